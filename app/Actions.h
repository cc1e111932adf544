// The actions of a command line, run one after another on the open display.
#pragma once

#include <cstdio>
#include <vector>

#include "CommandLine.h"
#include "Display.h"
#include "loop/StopRequests.h"

namespace lumora::app {

// Every action must fit the display before anything is sent to it: 0, or 2
// with the reason said on err.
int CheckActions(Display& display, const std::vector<Action>& actions);

// Runs the actions in order until one fails, the port fails, a person
// closes the display's window or asks the program to stop. 0, or the exit
// status of the failure (128 and the signal's number for a stop request that
// cut the actions short).
int RunActions(Display& display, const std::vector<Action>& actions, const server::StopRequests& stop, std::FILE* out);

}  // namespace lumora::app
