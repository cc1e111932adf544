// Where the screens file's values come from: the machine (MachineValues, on
// sources::Values), or a table of readings in a test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Values.h"

namespace lumora::server::screens {

class ValueSource {
public:
    virtual ~ValueSource() = default;
    // The handle of a value, taken into use.
    virtual int Use(const sources::Request& request) = 0;
    // Reads what is due; true when any reading changed.
    virtual bool Update(int64_t nowMs) = 0;
    virtual const sources::Reading& Get(int handle) const = 0;
    // When Update next has anything to do.
    virtual int64_t NextUpdateMs(int64_t nowMs) const = 0;
};

// Makes the source for one loading of the file; wake is called, from any
// thread, when a value changed between two Updates.
using ValueSourceMaker = std::function<std::unique_ptr<ValueSource>(std::function<void()> wake)>;

// The machine's values.
class MachineValues final : public ValueSource {
public:
    explicit MachineValues(std::function<void()> wake) : values_(std::move(wake)) {}
    int Use(const sources::Request& request) override { return values_.Use(request); }
    bool Update(int64_t nowMs) override { return values_.Update(nowMs); }
    const sources::Reading& Get(int handle) const override { return values_.Get(handle); }
    int64_t NextUpdateMs(int64_t nowMs) const override { return values_.NextUpdateMs(nowMs); }

    static std::unique_ptr<ValueSource> Make(std::function<void()> wake)
    {
        return std::make_unique<MachineValues>(std::move(wake));
    }

private:
    sources::Values values_;
};

}  // namespace lumora::server::screens
