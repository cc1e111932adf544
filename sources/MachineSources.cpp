/*
 * Builds the sources that read the machine through the Machine interface and turns what they read
 * into Readings. Each source's Read calls one Machine method and keeps the result, and Get formats
 * that kept figure for the value asked for; before the first Read, or after a Read that failed,
 * Get gives an unknown reading. CPU and network sources keep the previous sample as well, because
 * their figures are rates. Each source holds a reference to the Machine, which must outlive it.
 * MakeMachineSource picks the source class for each Value.
 */
#include "MachineSources.h"

#include <optional>

#include "Figures.h"
#include "Machine.h"
#include "Readings.h"

namespace lumora::sources {

namespace {

// A source of one figure that one call of the machine reads, and shows for
// each value that uses it (mem, swap and mem.used all show the memory).
template <typename Figure>
class FigureSource : public Source {
public:
    using ReadFigure = std::optional<Figure> (Machine::*)();
    using Show = Reading (*)(const Figure& figure, Value value);

    // read_ is a pointer to a Machine member function, so one class serves host, uptime, load,
    // battery and memory.
    FigureSource(Machine& machine, ReadFigure read, Show show) : machine_(machine), read_(read), show_(show) {}
    // Each Read replaces the figure, so a failed call shows as unknown rather than as the last
    // good value.
    void Read(int64_t) override { figure_ = (machine_.*read_)(); }
    Reading Get(Value value, const std::string&) const override
    {
        return figure_ ? show_(*figure_, value) : UnknownReading();
    }

private:
    Machine& machine_;
    const ReadFigure read_;
    const Show show_;
    std::optional<Figure> figure_;
};

Reading ShowHost(const std::string& name, Value) { return TextReading(Printable(name)); }

Reading ShowUptime(const double& seconds, Value) { return TextReading(UptimeText(seconds)); }

Reading ShowLoad(const double& load, Value) { return DecimalReading(load, 2); }

Reading ShowBattery(const double& percent, Value) { return PercentReading(percent); }

// One MemoryFacts serves five values. mem.free shows the available bytes, not the kernel's
// MemFree.
Reading ShowMemory(const MemoryFacts& memory, Value value)
{
    switch (value) {
    case Value::Mem: return PercentReading(MemoryUsedPercent(memory));
    case Value::Swap: {
        const std::optional<double> used = SwapUsedPercent(memory);
        return used ? PercentReading(*used) : UnknownReading();
    }
    case Value::MemUsed: return SizeReading(static_cast<double>(memory.total - memory.available));
    case Value::MemTotal: return SizeReading(static_cast<double>(memory.total));
    case Value::MemFree: return SizeReading(static_cast<double>(memory.available));
    // Values that do not belong to memory read as unknown.
    default: return UnknownReading();
    }
}

// The wall clock, looked at every Update so that a clock with seconds ticks
// with them; the calendar is worked out once a second.
class ClockSource : public Source {
public:
    explicit ClockSource(Machine& machine) : machine_(machine) {}
    // Not paced, so it is read at every Update.
    bool Paced() const override { return false; }
    void Read(int64_t) override
    {
        const std::time_t now = std::time(nullptr);
        // The calendar is worked out only when the second changes. While time_ is empty, as on the
        // first Read or after LocalTime failed, every Read tries again.
        if (time_ && now == seconds_) return;
        seconds_ = now;
        time_ = machine_.LocalTime(now);
    }
    Reading Get(Value, const std::string& format) const override
    {
        // For this source the argument of Get is the time format.
        return time_ ? TextReading(Printable(FormatTime(format, *time_))) : UnknownReading();
    }

private:
    Machine& machine_;
    std::time_t seconds_ = 0;
    std::optional<CalendarTime> time_;
};

// % busy over the time between this reading and the one before.
class CpuSource : public Source {
public:
    explicit CpuSource(Machine& machine) : machine_(machine) {}
    // A rate needs two samples in a row: the first Read, and the Read after a failed one, give
    // unknown, since last_ takes the empty result.
    void Read(int64_t) override
    {
        const std::optional<CpuTimes> now = machine_.Cpu();
        busy_ = now && last_ ? BusyPercent(*last_, *now) : std::nullopt;
        last_ = now;
    }
    Reading Get(Value, const std::string&) const override { return busy_ ? PercentReading(*busy_) : UnknownReading(); }

private:
    Machine& machine_;
    std::optional<CpuTimes> last_;
    std::optional<double> busy_;
};

// net.rx and net.tx of any interface: the counters of all, the last two
// readings kept.
class NetSource : public Source {
public:
    explicit NetSource(Machine& machine) : machine_(machine) {}
    // The previous sample shifts into before_. A failed read leaves after_ empty, so Get stays
    // unknown until two reads in a row succeed. nowMs is stored with the counters so the rate can
    // use the time between them.
    void Read(int64_t nowMs) override
    {
        std::optional<std::vector<InterfaceBytes>> interfaces = machine_.Interfaces();
        before_ = std::move(after_);
        after_.reset();
        if (interfaces) after_ = NetSample{nowMs, std::move(*interfaces)};
    }
    Reading Get(Value value, const std::string& interfaceName) const override
    {
        if (!before_ || !after_) return UnknownReading();
        // NetRx asks for received bytes; any other value asks for sent bytes.
        const std::optional<double> rate = BytesPerSecond(
            *before_, *after_, interfaceName, value == Value::NetRx ? Direction::Received : Direction::Sent);
        return rate ? SizeReading(*rate) : UnknownReading();
    }

private:
    Machine& machine_;
    std::optional<NetSample> before_, after_;
};

// disk and disk.free of one path.
class DiskSource : public Source {
public:
    DiskSource(Machine& machine, std::string path) : machine_(machine), path_(std::move(path)) {}
    void Read(int64_t) override { space_ = machine_.Disk(path_); }
    Reading Get(Value value, const std::string&) const override
    {
        if (!space_) return UnknownReading();
        // disk.free gives the available bytes; any other value gives the used percent.
        if (value == Value::DiskFree) return SizeReading(static_cast<double>(space_->available));
        const std::optional<double> used = DiskUsedPercent(*space_);
        return used ? PercentReading(*used) : UnknownReading();
    }

private:
    Machine& machine_;
    const std::string path_;
    std::optional<DiskSpace> space_;
};

// temp of any sensor: all of them read at once.
class SensorsSource : public Source {
public:
    explicit SensorsSource(Machine& machine) : machine_(machine) {}
    void Read(int64_t) override { sensors_ = machine_.Sensors(); }
    Reading Get(Value, const std::string& name) const override
    {
        // An empty name takes the first sensor in the Machine's order. Otherwise the first sensor
        // with exactly that name is used.
        for (const Sensor& sensor : sensors_)
            if (name.empty() || sensor.name == name) return CelsiusReading(sensor.celsius);
        return UnknownReading();
    }

private:
    Machine& machine_;
    std::vector<Sensor> sensors_;
};

// Shows the first line of a file, read again at every Read from its first kFileHeadBytes bytes. A
// longer first line is cut there.
class FileSource : public Source {
public:
    FileSource(Machine& machine, std::string path) : machine_(machine), path_(std::move(path)) {}
    void Read(int64_t) override
    {
        const std::optional<std::string> head = machine_.FileHead(path_, kFileHeadBytes);
        // Cleared first, so a file that cannot be read shows unknown rather than a stale line.
        line_.reset();
        if (head) line_ = FirstLine(*head);
    }
    Reading Get(Value, const std::string&) const override { return line_ ? TextReading(*line_) : UnknownReading(); }

private:
    Machine& machine_;
    const std::string path_;
    std::optional<std::string> line_;
};

}  // namespace

// arg is used only for Disk, DiskFree and File; every other source reads its whole figure. Exec,
// and any value the switch does not name, give nullptr.
std::unique_ptr<Source> MakeMachineSource(Value value, const std::string& arg, Machine& machine)
{
    switch (value) {
    case Value::Host: return std::make_unique<FigureSource<std::string>>(machine, &Machine::HostName, ShowHost);
    case Value::Time: return std::make_unique<ClockSource>(machine);
    case Value::Uptime: return std::make_unique<FigureSource<double>>(machine, &Machine::UptimeSeconds, ShowUptime);
    case Value::Cpu: return std::make_unique<CpuSource>(machine);
    case Value::Load: return std::make_unique<FigureSource<double>>(machine, &Machine::Load, ShowLoad);
    case Value::Mem:
    case Value::Swap:
    case Value::MemUsed:
    case Value::MemTotal:
    case Value::MemFree: return std::make_unique<FigureSource<MemoryFacts>>(machine, &Machine::Memory, ShowMemory);
    case Value::Disk:
    case Value::DiskFree: return std::make_unique<DiskSource>(machine, arg);
    case Value::NetRx:
    case Value::NetTx: return std::make_unique<NetSource>(machine);
    case Value::Temp: return std::make_unique<SensorsSource>(machine);
    case Value::Battery: return std::make_unique<FigureSource<double>>(machine, &Machine::BatteryPercent, ShowBattery);
    case Value::File: return std::make_unique<FileSource>(machine, arg);
    // Exec sources are built by MakeSource with ExecSource, not here.
    case Value::Exec: break;
    }
    return nullptr;
}

}  // namespace lumora::sources
