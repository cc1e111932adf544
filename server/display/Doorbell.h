// How the display's thread sleeps until it has something to do: a new frame
// or a stop (the doorbell rung from another thread), a key on the display's
// port, or the time it set.
#pragma once

#include <memory>

namespace lumora::server {

class Doorbell {
public:
    Doorbell();
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // Any thread: the Wait that sleeps now, or else the next one, ends at once.
    void Ring();
    // Sleeps until the doorbell rings, descriptor is readable (-1: none;
    // where descriptors cannot be waited on, Windows, none either) or ms have
    // passed (-1: no time set).
    void Wait(int descriptor, int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::server
