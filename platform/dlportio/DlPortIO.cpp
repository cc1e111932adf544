/*
 * Each write takes one process-wide lock. On the first write it reads the hardware switch and the
 * trace path. It then sends the byte to the real port when writes are switched on, appends a line
 * to the trace file, and calls each observer in the order added. Observers live in a fixed array
 * of sixteen entries kept packed at the front, so removing one shifts the later entries down.
 * DlPortDescribeHardware reads the switches afresh without the lock, so its answer can differ from
 * what the writes follow, because they were set up at the first write.
 */
#include "DlPortIO.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Hardware.h"

namespace {

constexpr int kMaxObservers = 16;
// WriteHardware refuses addresses above this rather than cutting them to uint16_t: 0xFFFF is
// written, 0x10000 is not.
constexpr uint32_t kLastPort = 0xFFFF;  // the I/O space of a PC

// Where real port writes were switched on, or null when they are off.
const char* HardwareSwitch()
{
    // Only the exact text "1" counts, so "0", "yes" or an empty value fall through to the
    // platform's settings check.
    const char* environment = std::getenv("DLPORTIO_HARDWARE");
    if (environment != nullptr && std::strcmp(environment, "1") == 0) return "DLPORTIO_HARDWARE=1";
    if (dlportio::SwitchedOnInSettings()) return "the DlPortIO settings";
    return nullptr;
}

struct Observer {
    DlPortObserver function;
    void* context;
};

// Everything a write touches, behind one lock so that the lines of the trace
// and the calls to the observers keep the order of the writes.
struct State {
    std::mutex lock;
    // Entries 0 to observerCount-1 are the live observers, in the order they were added.
    Observer observers[kMaxObservers] = {};
    int observerCount = 0;
    bool configured = false;
    bool hardware = false;
    bool toldRange = false;
    bool toldUnseen = false;
    std::FILE* trace = nullptr;

    // The switches are read at the first write.
    void Configure()
    {
        // Set before anything can fail, so a trace file that cannot be opened is reported once and
        // not tried again at later writes.
        configured = true;
        hardware = HardwareSwitch() != nullptr;
        const char* tracePath = std::getenv("DLPORTIO_TRACE");
        if (tracePath == nullptr || *tracePath == '\0') return;
        // Append mode keeps the lines of earlier runs, so successive runs add to one file.
        trace = std::fopen(tracePath, "a");
        if (trace == nullptr) std::fprintf(stderr, "DlPortIO: cannot write the trace file %s\n", tracePath);
    }

    void WriteHardware(uint32_t port, uint8_t value)
    {
        if (port <= kLastPort) {
            dlportio::WriteHardwarePort(static_cast<uint16_t>(port), value);
            return;
        }
        // toldRange limits the warning to the first out-of-range address; later ones are dropped
        // silently.
        if (!toldRange)
            std::fprintf(stderr, "DlPortIO: %X is not an I/O port address; such writes are not made\n",
                         static_cast<unsigned>(port));
        toldRange = true;
    }
};

State& TheState()
{
    // Built on first use; C++11 initializes a local static once even when threads race to the
    // first call, so the mutex exists before anyone locks it.
    static State state;
    return state;
}

}  // namespace

extern "C" DLPORTIO_API void DLPORTIO_STDCALL DlPortWritePortUchar(uint32_t port, uint8_t value)
{
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    // Configuration runs under the lock, so two first writes on different threads cannot both open
    // the trace file.
    if (!s.configured) s.Configure();
    if (s.hardware) s.WriteHardware(port, value);
    if (s.trace != nullptr) {
        std::fprintf(s.trace, "%X %02X\n", static_cast<unsigned>(port), static_cast<unsigned>(value));
        std::fflush(s.trace);  // a person may follow the trace while it grows
    }
    // Observers run with the lock held, which keeps them in write order; this is why an observer
    // must not add or remove observers, since that would take the lock its own thread already
    // holds.
    for (int i = 0; i < s.observerCount; ++i) s.observers[i].function(s.observers[i].context, port, value);
    // The notice appears only for a write that reached no port, no trace and no observer, and at
    // most once per process.
    if (!s.hardware && s.trace == nullptr && s.observerCount == 0 && !s.toldUnseen) {
        std::fprintf(stderr, "DlPortIO: I/O ports are written only when switched on: %s\n", dlportio::SwitchHint());
        s.toldUnseen = true;
    }
}

extern "C" DLPORTIO_API int DlPortAddObserver(DlPortObserver observer, void* context)
{
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    // Duplicates are not checked: the same pair added twice is called twice per write, and each
    // DlPortRemoveObserver call removes one copy.
    if (observer == nullptr || s.observerCount == kMaxObservers) return 0;
    s.observers[s.observerCount++] = Observer{observer, context};
    return 1;
}

extern "C" DLPORTIO_API void DlPortRemoveObserver(DlPortObserver observer, void* context)
{
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    for (int i = 0; i < s.observerCount; ++i) {
        if (s.observers[i].function != observer || s.observers[i].context != context) continue;
        // Shifting the later entries down keeps the live entries packed and in their original
        // order.
        for (int j = i + 1; j < s.observerCount; ++j) s.observers[j - 1] = s.observers[j];
        --s.observerCount;
        return;
    }
}

extern "C" DLPORTIO_API int DlPortDescribeHardware(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) return 0;
    const char* where = HardwareSwitch();
    if (where != nullptr)
        std::snprintf(buffer, static_cast<size_t>(size), "on (%s)", where);
    else
        std::snprintf(buffer, static_cast<size_t>(size), "off (%s)", dlportio::SwitchHint());
    // snprintf cuts the sentence to size-1 characters plus a terminator, so a small buffer still
    // gets a terminated prefix.
    return where != nullptr ? 1 : 0;
}
