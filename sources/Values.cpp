#include "Values.h"

#include <chrono>
#include <limits>
#include <map>
#include <vector>

#include "Machine.h"
#include "Names.h"
#include "Readings.h"
#include "Source.h"

namespace lumora::sources {

namespace {

// A paced source is next read at the first wall-clock second at least this
// far from its last reading (so readings are 0.4 to 1.5 s apart), and counts
// as due from a little before that second, so that a wake-up that comes a
// few milliseconds early does not skip a second.
constexpr int kLeastApartMs = 500;
constexpr int kEarlyMs = 100;
// The caller is asked back this long after the wall clock's second begins.
constexpr int kAfterSecondMs = 20;

// Milliseconds into the wall clock's current second.
int WallPhaseMs()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    return static_cast<int>(((ms % 1000) + 1000) % 1000);
}

// When, on the caller's clock, the wall clock next begins a second at least
// leastAheadMs after nowMs.
int64_t NextWallSecondMs(int64_t nowMs, int leastAheadMs)
{
    int64_t ahead = 1000 - WallPhaseMs();
    while (ahead < leastAheadMs) ahead += 1000;
    return nowMs + ahead;
}

// The request as it is kept: the defaults written out, so that a request
// that spells them and one that leaves them out are the same.
Request Normalized(Request request, Value value)
{
    if (value == Value::Exec && request.every == 0) request.every = kDefaultEverySeconds;
    if (value != Value::Exec) request.every = 0;
    if (value == Value::Time && request.arg.empty()) request.arg = std::string(kDefaultTimeFormat);
    return request;
}

}  // namespace

struct Values::Impl {
    struct Slot {
        std::unique_ptr<Source> source;
        int64_t dueMs = std::numeric_limits<int64_t>::min();
    };
    struct Entry {
        std::string key;
        Value value = Value::Host;
        std::string arg;
        Source* source = nullptr;  // none for a request that did not pass Check
        Reading reading;
    };

    ~Impl()
    {
        for (auto& [key, slot] : sources)
            if (slot.source) slot.source->Stop();
    }

    std::function<void()> wake;
    std::unique_ptr<Machine> machine;  // outlives the sources, which read it
    std::map<std::string, Slot> sources;
    std::vector<Entry> entries;
};

Values::Values(std::function<void()> wake) : Values(std::move(wake), MakeMachine()) {}

Values::Values(std::function<void()> wake, std::unique_ptr<Machine> machine) : impl_(std::make_unique<Impl>())
{
    impl_->wake = std::move(wake);
    impl_->machine = std::move(machine);
}

Values::~Values() = default;

int Values::Use(const Request& request)
{
    try {
        return Add(request);
    } catch (...) {
        return -1;  // out of memory: a handle that reads as unknown
    }
}

int Values::Add(const Request& request)
{
    const bool valid = Check(request).empty() && impl_->machine != nullptr;
    const std::optional<ValueName> name = FindValue(request.name);
    const Request kept = name ? Normalized(request, name->value) : request;
    const std::string key = (valid ? "" : "!") + kept.name + "\n" + std::to_string(kept.every) + "\n" + kept.arg;
    for (size_t i = 0; i < impl_->entries.size(); ++i)
        if (impl_->entries[i].key == key) return static_cast<int>(i);

    Impl::Entry entry;
    entry.key = key;
    if (valid) {
        entry.value = name->value;
        entry.arg = kept.arg;
        Impl::Slot& slot = impl_->sources[SourceKey(entry.value, kept)];
        if (!slot.source) {
            try {
                slot.source = MakeSource(entry.value, kept, *impl_->machine, impl_->wake);
            } catch (...) {
                // Without its source the value stays unknown.
            }
        }
        entry.source = slot.source.get();
    }
    impl_->entries.push_back(std::move(entry));
    return static_cast<int>(impl_->entries.size() - 1);
}

bool Values::Update(int64_t nowMs)
{
    bool changed = false;
    try {
        for (auto& [key, slot] : impl_->sources) {
            if (!slot.source) continue;
            if (slot.source->Paced()) {
                if (nowMs < slot.dueMs) continue;
                slot.dueMs = NextWallSecondMs(nowMs, kLeastApartMs) - kEarlyMs;
            }
            try {
                slot.source->Read(nowMs);
            } catch (...) {
                // Out of memory: this source stands as it was.
            }
        }
        for (Impl::Entry& entry : impl_->entries) {
            if (!entry.source) continue;
            Reading reading = entry.source->Get(entry.value, entry.arg);
            if (reading == entry.reading) continue;
            entry.reading = std::move(reading);
            changed = true;
        }
    } catch (...) {
        // Out of memory: the readings stand as they were.
    }
    return changed;
}

const Reading& Values::Get(int handle) const
{
    static const Reading unknown;
    if (handle < 0 || static_cast<size_t>(handle) >= impl_->entries.size()) return unknown;
    return impl_->entries[static_cast<size_t>(handle)].reading;
}

int64_t Values::NextUpdateMs(int64_t nowMs) const
{
    bool used = false;
    for (const auto& [key, slot] : impl_->sources) {
        if (!slot.source) continue;
        if (slot.source->Paced() && slot.dueMs <= nowMs) return nowMs;
        used = true;
    }
    if (!used) return std::numeric_limits<int64_t>::max();
    return NextWallSecondMs(nowMs, 1) + kAfterSecondMs;
}

}  // namespace lumora::sources
