// One thing the values are read from (the processor's counters, the memory
// figures, one disk, one command...), shared by every request that reads it,
// so that it is read once however many placeholders show it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Names.h"
#include "Values.h"

namespace lumora::sources {

class Machine;

class Source {
public:
    virtual ~Source() = default;

    // A paced source is read at most once a second; one that is not (the
    // clock, a command's output taken in) at every Update.
    virtual bool Paced() const { return true; }
    virtual void Read(int64_t nowMs) = 0;
    // A value of this source as it stands after the last Read.
    virtual Reading Get(Value value, const std::string& arg) const = 0;
    // Ends what runs on other threads, without waiting for it: called on
    // every source before any is destroyed, so that they end together.
    virtual void Stop() {}
};

// The key of the source a checked request reads: equal for requests that
// share one ("mem" and "swap" read the same figures; "disk /home" its own).
std::string SourceKey(Value value, const Request& request);

// A new source for that key; wake is for sources that change between Updates.
std::unique_ptr<Source> MakeSource(Value value, const Request& request, Machine& machine, std::function<void()> wake);

}  // namespace lumora::sources
