// Waits, within the sockets' loop, for a descriptor that the loop does not
// own to become readable: the display's port, so that a key pressed wakes the
// loop instead of the loop looking at the port many times a second. Where
// Asio cannot wait on descriptors (Windows) it watches nothing, and the loop
// looks at the port from time to time instead.
#pragma once

#include <asio.hpp>
#include <functional>
#include <utility>

namespace lumora::server {

#if defined(ASIO_HAS_POSIX_STREAM_DESCRIPTOR)

class InputWatch {
public:
    explicit InputWatch(asio::io_context& io) : stream_(io) {}
    ~InputWatch() { Watch(-1); }
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // Watches this descriptor from now on (-1: none). The descriptor stays
    // its owner's: it is never closed here.
    void Watch(int descriptor)
    {
        if (descriptor == descriptor_) return;
        if (descriptor_ >= 0) {
            asio::error_code ignored;
            stream_.cancel(ignored);
            stream_.release();
        }
        descriptor_ = -1;
        armed_ = false;
        if (descriptor < 0) return;
        asio::error_code failure;
        stream_.assign(descriptor, failure);
        if (!failure) descriptor_ = descriptor;
    }

    // Calls readable once when the descriptor has bytes to read, unless a
    // wait is armed already.
    void Arm(std::function<void()> readable)
    {
        if (descriptor_ < 0 || armed_) return;
        stream_.async_wait(asio::posix::stream_descriptor::wait_read,
                           [this, readable = std::move(readable)](asio::error_code error) {
                               if (error == asio::error::operation_aborted) return;
                               armed_ = false;
                               readable();
                           });
        armed_ = true;  // not before: when memory runs out the wait is not armed, and the next Arm tries again
    }

private:
    asio::posix::stream_descriptor stream_;
    int descriptor_ = -1;
    bool armed_ = false;
};

#else

class InputWatch {
public:
    explicit InputWatch(asio::io_context&) {}
    void Watch(int) {}
    void Arm(std::function<void()>) {}
};

#endif

}  // namespace lumora::server
