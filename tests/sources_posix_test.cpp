// The machine's values on Linux: this machine's figures against what the
// kernel says directly, the reader of /proc and /sys on trees of fixture
// files (sensors and batteries as odd machines have them), the time format
// against the C library, and commands under /bin/sh.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "KernelText.h"
#include "Readings.h"
#include "posix/LinuxMachine.h"
#include "sources_support.h"

namespace lumora::sources {
namespace {

using namespace test;

// Every conversion agrees with the C library's strftime (C locale) across
// years' ends, leap days and the ISO weeks that belong to the next or the
// previous year.
TEST(SourcesTimeFormat, AgreesWithTheCLibrary)
{
    // A single strftime call checks every conversion at once, and the 512-byte buffer must hold
    // the whole expansion, because strftime returns 0 when it does not fit.
    const std::string format =
        "%a %A %b %B %c %C %d %D %e %F %g %G %h %H %I %j %m %M %p %r %R %S %T %u %U %V %w %W "
        "%x %X %y %Y %z %Z %%";
    // 2000 is a leap century, 2100 a century that is not a leap year, and 2004, 2020 and 2024 are
    // ordinary leap years, so February 29 and day 366 are covered on both sides of each rule.
    for (int year : {1999, 2000, 2004, 2020, 2021, 2024, 2026, 2027, 2100}) {
        // At lets January run past its end, so day 365 gives January 366. In 1999 that is
        // 2000-01-01, and in 2000 it is 2000-12-31, so each year's last day and the next year's
        // first day both get checked.
        for (int day = 0; day < 366; day += 1) {
            CalendarTime time = At(year, 1, 1 + day, (day * 7) % 24, day % 60, (day * 13) % 60);
            // At fills the CalendarTime's own zone for FormatTime, and the struct tm field is set
            // as well so both sides print the same name.
            time.tm.tm_zone = "GMT";  // where glibc's %Z looks
            char expected[512];
            // Asserting first keeps a truncated expansion from being compared.
            ASSERT_GT(std::strftime(expected, sizeof expected, format.c_str(), &time.tm), 0u);
            // Streaming the year and day names the failing date.
            ASSERT_EQ(FormatTime(format, time), expected) << year << " day " << day;
        }
    }
}

TEST(SourcesThisMachine, ValuesAgreeWithTheKernel)
{
    // The disk share is taken for the root filesystem.
    ThisMachine machine("/");
    Values& values = machine.values;
    // The two extra handles are added before the first update so both are read with the rest.
    const int diskFree = values.Use({"disk.free", "/", 0});
    const int time = values.Use({"time", "%Y", 0});
    // Two updates with a pause between them give ExpectPlausible values that are read as
    // differences as well as plain ones.
    machine.ReadTwice();
    // These are the live kernel files at their real paths.
    machine.ExpectPlausible("/proc/meminfo", "/proc/uptime");

    // An unreadable file becomes an empty text, which fails the parse and stops the test at the
    // assertion.
    const std::optional<MemoryFacts> memory = ParseMeminfo(ReadAll("/proc/meminfo").value_or(""));
    ASSERT_TRUE(memory);
    // The text must match exactly what HumanSize makes of meminfo's total, not just be close to
    // it.
    EXPECT_EQ(values.Get(machine.memTotal).text, HumanSize(static_cast<double>(memory->total)));
    // Free space can change between reads, so only its presence is checked.
    EXPECT_TRUE(values.Get(diskFree).known);

    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(values.Get(machine.host).text, names.nodename);

    const Reading& load = values.Get(machine.load);
    ASSERT_TRUE(load.known);
    // A tolerance of 1 allows for the load moving between the two reads, and -1 stands in for a
    // load that could not be parsed.
    EXPECT_NEAR(load.value, ParseLoadavg(ReadAll("/proc/loadavg").value_or("")).value_or(-1), 1);
    // For example, "0.57" has size 4, its dot is at 1, and 1+3 is 4.
    EXPECT_EQ(load.text.size(), load.text.find('.') + 3);  // two decimals

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The "%Y" handle formats local time, so it is compared with localtime's year.
    EXPECT_EQ(values.Get(time).text, std::to_string(local.tm_year + 1900));
}

TEST(SourcesThisMachine, WhatIsNotThereIsUnknown)
{
    // A bare Values is used with names that cannot exist, so each lookup must come back unknown.
    Values values;
    const int missingInterface = values.Use({"net.rx", "nosuch0", 0});
    const int missingFile = values.Use({"file", "/nosuch/file", 0});
    const int missingDisk = values.Use({"disk", "/nosuch/path", 0});
    const int missingSensor = values.Use({"temp", "nosuch-sensor", 0});
    ReadTwice(values);
    for (int handle : {missingInterface, missingFile, missingDisk, missingSensor})
        EXPECT_FALSE(values.Get(handle).known) << handle;
}

// Sends that many bytes over the loopback in UDP datagrams (nobody listens;
// the loopback counts them all the same).
void SendOverLoopback(size_t bytes)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // discard
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // 64 MiB in 8192-byte datagrams is 8192 sends.
    const std::string datagram(8192, 'x');
    // The sendto result is not checked, so the loop counts bytes offered, not bytes accepted.
    for (size_t sent = 0; sent < bytes; sent += datagram.size())
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

TEST(SourcesThisMachine, TheLoopbackIsLeftOutOfTheSum)
{
    Values values;
    const int loopback = values.Use({"net.rx", "lo", 0});
    // An empty name is the total over interfaces, the sum that the test requires to leave lo out.
    const int all = values.Use({"net.rx", "", 0});
    // This update at 0 is the baseline that the later rates are measured from.
    values.Update(0);
    SendOverLoopback(64 << 20);
    // The pause gives the kernel time to count the datagrams before the second reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    values.Update(2000);  // due whatever the wall clock's phase: readings are 0.4 to 1.5 s apart
    ASSERT_TRUE(values.Get(loopback).known);
    ASSERT_TRUE(values.Get(all).known);
    // 64 MiB over 2 s is 32 MiB/s, so 30 MiB/s leaves some margin.
    EXPECT_GE(values.Get(loopback).value, 30 << 20);  // 64 MiB over the 2000 ms between the readings
    // Other traffic on the machine may add up to 8 MiB/s, which is far below the roughly 32 MiB/s
    // that the loopback carried.
    EXPECT_LT(values.Get(all).value, 8 << 20) << "the loopback's bytes were counted";
}

TEST(SourcesThisMachine, FileFirstLineAndNeverAWaitOnAPipe)
{
    // The process id keeps parallel test runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumora-sources-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string text = (folder / "text").string();
    const std::string fifo = (folder / "fifo").string();
    // The expected "first line" shows that the tab is shown as a space and the trailing CR is
    // dropped.
    std::ofstream(text) << "first\tline\r\nsecond\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        Values values;
        const int first = values.Use({"file", text, 0});
        const int pipe = values.Use({"file", fifo, 0});  // nobody writes: opening it must not wait
        // A directory opens but has no line, so it must read as unknown.
        const int folderItself = values.Use({"file", folder.string(), 0});
        // A single update reads files at once, with no second reading needed.
        values.Update(0);
        EXPECT_EQ(values.Get(first).text, "first line");
        EXPECT_FALSE(values.Get(pipe).known);
        EXPECT_FALSE(values.Get(folderItself).known);
    }
    std::filesystem::remove_all(folder);
}

// A tree shaped as / is, with the files a test gives.
class FixtureRoot {
public:
    // Every FixtureRoot in the process shares this path, so only one may live at a time. Leftovers
    // of an earlier run are removed first.
    FixtureRoot() : root_(std::filesystem::temp_directory_path() / ("lumora-root-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(root_);
    }
    ~FixtureRoot() { std::filesystem::remove_all(root_); }
    // Parent folders are made on demand, so a test gives only the leaf files.
    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::string Path() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

// Zones and hwmon devices come in numeric order, not text order, where thermal_zone10 would sort
// before thermal_zone2.
TEST(SourcesLinuxMachine, SensorsInTheOrderOfTheirNumbers)
{
    FixtureRoot root;
    root.Write("sys/class/thermal/thermal_zone10/type", "late\n");
    root.Write("sys/class/thermal/thermal_zone10/temp", "70000\n");
    root.Write("sys/class/thermal/thermal_zone2/type", "x86_pkg_temp\n");
    root.Write("sys/class/thermal/thermal_zone2/temp", "52000\n");
    root.Write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    // An empty temp yields no sensor, so zone 0 is absent from the expected list.
    root.Write("sys/class/thermal/thermal_zone0/temp", "\n");  // a zone that gives nothing
    // A cooling device sits in the same folder but is not a zone and must be skipped.
    root.Write("sys/class/thermal/cooling_device0/type", "Fan\n");
    root.Write("sys/class/hwmon/hwmon1/name", "coretemp\n");
    root.Write("sys/class/hwmon/hwmon1/temp10_input", "48000\n");
    // Inputs within one hwmon also go by number, so temp2 (61.5) comes before temp10 (48).
    root.Write("sys/class/hwmon/hwmon1/temp2_input", "61500\n");
    // A label with no temp1_input beside it adds no sensor.
    root.Write("sys/class/hwmon/hwmon1/temp1_label", "Package id 0\n");
    root.Write("sys/class/hwmon/hwmon0/name", "nvme\n");
    // Millidegrees are divided by 1000: 52000 gives 52, 61500 gives 61.5, and -5000 gives -5.
    root.Write("sys/class/hwmon/hwmon0/temp1_input", "-5000\n");
    LinuxMachine machine(root.Path());
    const std::vector<Sensor> sensors = machine.Sensors();
    const std::vector<std::pair<std::string, double>> expected = {
        {"x86_pkg_temp", 52}, {"late", 70}, {"nvme", -5}, {"coretemp", 61.5}, {"coretemp", 48}};
    ASSERT_EQ(sensors.size(), expected.size());
    for (size_t i = 0; i < sensors.size(); ++i) {
        EXPECT_EQ(sensors[i].name, expected[i].first);
        EXPECT_EQ(sensors[i].celsius, expected[i].second);
    }
    // With no sys tree at all, the list is empty rather than an error.
    EXPECT_TRUE(LinuxMachine(root.Path() + "/nowhere").Sensors().empty());
}

TEST(SourcesLinuxMachine, Batteries)
{
    // Each case lists power_supply files and the expected percent. Energy gives 25000000/50000000
    // = 50, charge gives 3000/4000 = 75, two batteries give (80+40)/2 = 60, and 104 is held at
    // 100.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // nullopt means no system battery: mains only, a Device-scope battery only, or text that
        // cannot be read, where energy_full of 0 gives no ratio.
        std::optional<double> percent;
    } cases[] = {
        {"none at all", {}, std::nullopt},
        {"mains only", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, std::nullopt},
        {"one", {{"AC/type", "Mains\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "87\n"}}, 87.0},
        {"two: their mean",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "80\n"}, {"BAT1/type", "Battery\n"}, {"BAT1/capacity", "40\n"}},
         60.0},
        {"a mouse's is not the system's",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/capacity", "50\n"},
          {"hid-mouse/type", "Battery\n"},
          {"hid-mouse/scope", "Device\n"},
          {"hid-mouse/capacity", "5\n"}},
         50.0},
        {"a mouse's alone",
         {{"hid-mouse/type", "Battery\n"}, {"hid-mouse/scope", "Device\n"}, {"hid-mouse/capacity", "5\n"}},
         std::nullopt},
        {"an empty bay",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/present", "0\n"},
          {"BAT0/capacity", "0\n"},
          {"BAT1/type", "Battery\n"},
          {"BAT1/capacity", "70\n"}},
         70.0},
        {"energy without capacity",
         {{"BAT0/type", "Battery\n"}, {"BAT0/energy_now", "25000000\n"}, {"BAT0/energy_full", "50000000\n"}},
         50.0},
        {"charge without capacity",
         {{"BAT0/type", "Battery\n"}, {"BAT0/charge_now", "3000\n"}, {"BAT0/charge_full", "4000\n"}},
         75.0},
        {"odd text",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "full\n"}, {"BAT0/energy_full", "0\n"}},
         std::nullopt},
        {"over 100", {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "104\n"}}, 100.0},
    };
    for (const auto& c : cases) {
        // Each iteration's root is destroyed before the next one is made, which is what lets them
        // share one path.
        FixtureRoot root;
        // The empty file makes the power_supply folder exist even in "none at all", so that case
        // covers an empty folder and not a missing one.
        root.Write("sys/class/power_supply/.keep", "");
        for (const auto& [path, text] : c.files) root.Write("sys/class/power_supply/" + path, text);
        EXPECT_EQ(LinuxMachine(root.Path()).BatteryPercent(), c.percent) << c.what;
    }
}

TEST(SourcesLinuxMachine, ProcFilesOfAnotherRoot)
{
    FixtureRoot root;
    root.Write("proc/loadavg", "1.50 1.00 0.50 1/100 4242\n");
    root.Write("proc/uptime", "90061.5 100.0\n");
    // kB is scaled by 1024, so 2048 kB gives 2097152.
    root.Write("proc/meminfo", "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n");
    // The cpu total is 1+2+3+4 = 10.
    root.Write("proc/stat", "cpu  1 2 3 4\n");
    // After two header lines, eth0's first field is received bytes (1) and its ninth is
    // transmitted bytes (2).
    root.Write("proc/net/dev",
               "Inter-| Receive | Transmit\n face |bytes|bytes\n  eth0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n");
    LinuxMachine machine(root.Path());
    EXPECT_EQ(machine.Load(), 1.5);
    EXPECT_EQ(machine.UptimeSeconds(), 90061.5);
    EXPECT_EQ(machine.Memory().value().total, 2048u * 1024);
    EXPECT_EQ(machine.Cpu().value().total, 10u);
    EXPECT_EQ(machine.Interfaces().value().at(0).sent, 2u);
    // Every reader returns empty for a root without proc files.
    LinuxMachine empty(root.Path() + "/nowhere");
    EXPECT_FALSE(empty.Load());
    EXPECT_FALSE(empty.Memory());
    EXPECT_FALSE(empty.Interfaces());
}

// True when no live process is left in the process group (a zombie that
// init has yet to reap counts as gone).
bool GroupGone(long group)
{
    // Entries that are not processes have no stat file, so getline fails and they are skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;
        // The name in parentheses may hold spaces or ')', so the fields after the last ')' are
        // parsed: state, parent, then process group.
        const size_t name = stat.rfind(')');
        if (name == std::string::npos) continue;
        char state = 0;
        long parent = 0, processGroup = 0;
        if (std::sscanf(stat.c_str() + name + 1, " %c %ld %ld", &state, &parent, &processGroup) != 3) continue;
        if (processGroup == group && state != 'Z') return false;
    }
    return true;
}

bool ProcessGone(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    // An unreadable stat means the process is gone and reaped.
    if (!std::getline(file, stat)) return true;
    const size_t name = stat.rfind(')');
    // The state sits two characters after ')', past the space.
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z';
}

TEST(SourcesExec, TheFirstLineAndAWake)
{
    std::atomic<int> wakes{0};
    // The callback counts wakes, which the test reads as a finished run signalling its owner.
    Values values([&] { ++wakes; });
    // stdout has two lines and stderr one, and only stdout's first line may show.
    const int handle = values.Use({"exec", "printf 'one\\ntwo\\n'; echo three >&2", 0});
    EXPECT_FALSE(values.Get(handle).known);  // before the first run ends
    ASSERT_TRUE(Eventually([&] { return wakes > 0; }));
    values.Update(NowMs());
    EXPECT_TRUE(values.Get(handle).known);
    // "one" is not numeric, so the reading is text only.
    EXPECT_FALSE(values.Get(handle).number);
    EXPECT_EQ(values.Get(handle).text, "one");
}

TEST(SourcesExec, TheCommandHasNoDescriptorOfOurs)
{
    // A descriptor above the three standard streams is opened without close-on-exec.
    const int ours = open("/dev/null", O_WRONLY);  // not close-on-exec, as a socket of a library might be
    ASSERT_GE(ours, 3);
    const std::string fd = std::to_string(ours);
    Values values;
    const int handle =
        values.Use({"exec", "if { true >&" + fd + "; } 2>/dev/null; then echo open; else echo closed; fi", 0});
    EXPECT_TRUE(UpdateUntil(values, [&] { return values.Get(handle).known; }));
    EXPECT_EQ(values.Get(handle).text, "closed");
    close(ours);
}

TEST(SourcesExec, AFailedRunKeepsTheLastGoodLine)
{
    Scratch scratch;
    const std::string runs = scratch / "runs";
    const std::string failing = scratch / "failing";
    // Every run appends a line to runs. A good run prints the nanoseconds, and once the marker
    // exists each run prints bad and exits 1.
    const std::string command =
        "echo run >> '" + runs + "'; if [ -e '" + failing + "' ]; then echo bad; exit 1; fi; date +%N";
    Values values;
    const int handle = values.Use({"exec", command, 1});
    ASSERT_TRUE(UpdateUntil(values, [&] { return values.Get(handle).known; }));
    const std::string good = values.Get(handle).text;
    EXPECT_FALSE(good.empty());
    std::ofstream(failing).put('x');
    // The run that was in flight when the marker appeared may be a good one, hence two more lines.
    const size_t before = LinesIn(runs);
    ASSERT_TRUE(UpdateUntil(values, [&] { return LinesIn(runs) >= before + 2; }));  // a whole failed run since
    values.Update(NowMs());
    EXPECT_TRUE(values.Get(handle).known);
    EXPECT_EQ(values.Get(handle).text, good);
}

TEST(SourcesExec, NothingBeforeTheFirstGoodRun)
{
    Scratch scratch;
    const std::string ran = scratch / "ran";
    Values values;
    // Output that ends in a nonzero exit must not become a value.
    const int handle = values.Use({"exec", "echo nope; echo 1 > '" + ran + "'; exit 3", 1});
    ASSERT_TRUE(Eventually([&] { return LinesIn(ran) > 0; }));
    // The pause gives the finished run time to be collected before the update.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    values.Update(NowMs());
    EXPECT_FALSE(values.Get(handle).known);
}

TEST(SourcesExec, AFloodIsCutAtOneKibibyteAndEnded)
{
    // As the server does: a write to a closed socket fails rather than ending
    // the program. The command must not inherit that.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    {
        Scratch scratch;
        const std::string pid = scratch / "pid";
        Values values;
        // The shell's $$ is later used as a process group, so the command has to lead its own
        // group. The pipe yields 100 MB of x on one line.
        const int handle = values.Use({"exec", "echo $$ > '" + pid + "'; head -c 100000000 /dev/zero | tr '\\0' x", 0});
        ASSERT_TRUE(UpdateUntil(values, [&] { return values.Get(handle).known; }));
        // Exactly 1024 bytes are kept.
        EXPECT_EQ(values.Get(handle).text, std::string(1024, 'x'));
        const std::optional<long> group = NumberIn(pid);
        ASSERT_TRUE(group);
        // head and tr are in the shell's group, so all of them must end once the output is cut.
        EXPECT_TRUE(Eventually([&] { return GroupGone(*group); }));
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(SourcesExec, ACommandThatHangsIsEndedAtItsLimit)
{
    Scratch scratch;
    const std::string pid = scratch / "pid";
    const std::string child = scratch / "child";
    Values values;
    // The shell waits on a 30 s sleep that it put in the background, so both the shell and its
    // child outlive the limit unless they are ended.
    const int handle = values.Use({"exec", "echo $$ > '" + pid + "'; sleep 30 & echo $! > '" + child + "'; wait", 1});
    std::optional<long> shell, sleeper;
    // The assignments inside the lambda keep both ids for the checks below.
    ASSERT_TRUE(Eventually([&] { return (shell = NumberIn(pid)) && (sleeper = NumberIn(child)); }));
    values.Update(NowMs());  // returns while the command runs: it never waits on it
    // Right after the update the child still runs, so the update neither waited on nor ended it.
    EXPECT_FALSE(ProcessGone(*sleeper));
    // The 8 s wait of Eventually bounds how late the limit may end the shell's group and its
    // child.
    EXPECT_TRUE(Eventually([&] { return GroupGone(*shell) && ProcessGone(*sleeper); }));
    values.Update(NowMs());
    // A run that was ended yields no value.
    EXPECT_FALSE(values.Get(handle).known);
}

TEST(SourcesExec, TheEndOfTheValuesEndsTheCommandsAtOnce)
{
    Scratch scratch;
    const std::string pid = scratch / "pid";
    const std::string child = scratch / "child";
    std::optional<long> shell, sleeper;
    Clock::time_point ending;
    {
        Values values;
        // Two commands run at once, so the destructor must end both of them.
        values.Use({"exec", "echo $$ > '" + pid + "'; sleep 30 & echo $! > '" + child + "'; wait", 86400});
        values.Use({"exec", "sleep 30", 0});
        ASSERT_TRUE(Eventually([&] { return (shell = NumberIn(pid)) && (sleeper = NumberIn(child)); }));
        // Timing starts just before the scope's end runs the destructor.
        ending = Clock::now();
    }
    // The destructor did not wait for the 10 s limit of either command.
    EXPECT_LT(Clock::now() - ending, std::chrono::seconds(5));
    EXPECT_TRUE(ProcessGone(*shell));  // reaped before the destructor returned
    // The backgrounded sleep is in the shell's group and must go as well.
    EXPECT_TRUE(Eventually([&] { return GroupGone(*shell) && ProcessGone(*sleeper); }));
}

}  // namespace
}  // namespace lumora::sources
