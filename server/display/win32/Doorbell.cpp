#include "display/Doorbell.h"

#include <windows.h>

namespace lumora::server {

// An event that a Wait resets as it ends. The display's port cannot be
// waited on here: a display with keys is looked at every step instead.
struct Doorbell::Impl {
    HANDLE event = nullptr;
};

Doorbell::Doorbell() : impl_(std::make_unique<Impl>()) { impl_->event = CreateEventA(nullptr, FALSE, FALSE, nullptr); }

Doorbell::~Doorbell()
{
    if (impl_->event != nullptr) CloseHandle(impl_->event);
}

void Doorbell::Ring()
{
    if (impl_->event != nullptr) SetEvent(impl_->event);
}

void Doorbell::Wait(int, int ms)
{
    const DWORD timeout = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
    if (impl_->event != nullptr)
        WaitForSingleObject(impl_->event, timeout);
    else
        Sleep(ms < 0 ? 1000 : timeout);  // without its event the doorbell still keeps time
}

}  // namespace lumora::server
