// The parameters of widget_set, read by the widget's type.
#pragma once

#include <span>
#include <string>

#include "model/Model.h"

namespace lumora::server {

// Gives widget the parameters of one widget_set (the words after the
// widget's id): all of them, or on failure none, with the reason in why.
// Its texts may grow by at most room bytes, what its client may still add.
bool SetWidgetParameters(Widget& widget, std::span<const std::string> params, size_t room, std::string& why);

}  // namespace lumora::server
