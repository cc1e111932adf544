#include "display/Doorbell.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace lumora::server {

// A pipe: a ring is a byte written to it, and stays until a Wait reads it.
struct Doorbell::Impl {
    int pipe[2] = {-1, -1};
};

Doorbell::Doorbell() : impl_(std::make_unique<Impl>())
{
    if (pipe2(impl_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) impl_->pipe[0] = impl_->pipe[1] = -1;
}

Doorbell::~Doorbell()
{
    for (const int end : impl_->pipe)
        if (end >= 0) close(end);
}

void Doorbell::Ring()
{
    const char byte = 1;
    // A full pipe has rung already.
    [[maybe_unused]] const ssize_t ignored = write(impl_->pipe[1], &byte, 1);
}

void Doorbell::Wait(int descriptor, int ms)
{
    pollfd fds[2] = {{impl_->pipe[0], POLLIN, 0}, {descriptor, POLLIN, 0}};
    // Without its pipe (none could be had) the doorbell still keeps time,
    // and looks every second when no time is set.
    if (impl_->pipe[0] < 0 && ms < 0) ms = 1000;
    if (poll(fds, descriptor >= 0 ? 2 : 1, ms) > 0 && (fds[0].revents & POLLIN) != 0) {
        char rings[64];
        while (read(impl_->pipe[0], rings, sizeof rings) > 0) {
        }
    }
}

}  // namespace lumora::server
