// The machine's values on Windows, under Wine here: this machine's figures
// against Linux's own seen through Wine, and commands under cmd.exe, with
// sources_helper as a command that sleeps, floods or starts a child.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <initializer_list>

#include "KernelText.h"
#include "sources_support.h"

namespace lumora::sources {
namespace {

using namespace test;

TEST(SourcesThisMachine, ValuesArePlausible)
{
    // Use registers each wanted value and returns a handle; Get reads the value back through that
    // handle after the updates.
    ThisMachine machine("C:\\");
    Values& values = machine.values;
    const int temp = values.Use({"temp", "", 0});
    const int net = values.Use({"net.rx", "", 0});
    machine.ReadTwice();
    // Under Wine, Linux's own figures are there to compare with.
    machine.ExpectPlausible("Z:\\proc\\meminfo", "Z:\\proc\\uptime");
    EXPECT_TRUE(values.Get(net).known);
    EXPECT_FALSE(values.Get(machine.load).known);  // Windows has none
    EXPECT_FALSE(values.Get(temp).known);
}

TEST(SourcesThisMachine, TimeAndFile)
{
    Scratch scratch;
    const std::string text = scratch / "text";
    // The file is written in binary so its \r\n line ends stay as written; the first-line value is
    // expected to be "first line" with neither \r nor \n.
    std::ofstream(text, std::ios::binary) << "first line\r\nsecond\r\n";
    Values values;
    const int year = values.Use({"time", "%Y", 0});
    // An hour and minute, a space and a signed four-digit offset make 11 characters, e.g. "14:05
    // +0200" is 5 + 1 + 5.
    const int minutes = values.Use({"time", "%H:%M %z", 0});
    const int first = values.Use({"file", text, 0});
    const int missing = values.Use({"file", scratch / "nosuch", 0});
    const int console = values.Use({"file", "CONIN$", 0});  // no file on a disk: never waited on
    // One Update is enough here for the time and file values, whereas the exec tests below poll
    // with UpdateUntil.
    values.Update(0);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // %Y must give the same decimal year that the system's local clock reports.
    EXPECT_EQ(values.Get(year).text, std::to_string(local.wYear));
    EXPECT_EQ(values.Get(minutes).text.size(), 11u) << values.Get(minutes).text;
    EXPECT_EQ(values.Get(first).text, "first line");
    EXPECT_FALSE(values.Get(missing).known);
    EXPECT_FALSE(values.Get(console).known);
}

// The folder of this test program, where sources_helper.exe is.
std::string Helper()
{
    wchar_t path[MAX_PATH];
    // size is the number of characters copied, without the terminating null, so the wstring holds
    // exactly the path.
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // parent_path drops the program's own file name, leaving its folder.
    return (std::filesystem::path(std::wstring(path, size)).parent_path() / "sources_helper.exe").string();
}

// The command line that runs sources_helper with those arguments, each quoted.
std::string HelperCommand(std::initializer_list<std::string> arguments)
{
    // The helper's path is quoted so that a folder with spaces stays one word under cmd.exe. For
    // example, {"flood", pid} gives "<folder>\sources_helper.exe" "flood" "<pid>".
    std::string line = "\"";
    line += Helper();
    line += '"';
    for (const std::string& argument : arguments) {
        line += " \"";
        line += argument;
        line += '"';
    }
    return line;
}

bool ProcessGone(long pid, int timeoutMs = 8000)
{
    // SYNCHRONIZE is all that a wait needs. A pid that cannot be opened counts as gone.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return true;
    // With timeoutMs 0 this only polls; otherwise it waits for the process to end, up to the
    // timeout.
    const bool gone = WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

// Polls without waiting, so this is true only while the process can still be opened and has not
// ended.
bool ProcessAlive(long pid) { return !ProcessGone(pid, 0); }

TEST(SourcesExec, TheFirstLineThroughCmd)
{
    std::atomic<int> wakes{0};
    // Values calls this callback. The count being above zero shows that exec results signalled it.
    Values values([&] { ++wakes; });
    const int hello = values.Use({"exec", "echo hello", 0});
    // cmd prints two lines, but only the first, "one", is kept as the value.
    const int first = values.Use({"exec", "(echo one& echo two)", 0});
    // exit /b 3 ends with a non-zero status after printing, and the test expects this value to
    // still be unknown once the other two are known.
    const int failing = values.Use({"exec", "echo nope& exit /b 3", 0});
    ASSERT_TRUE(UpdateUntil(values, [&] { return values.Get(hello).known && values.Get(first).known; }));
    EXPECT_EQ(values.Get(hello).text, "hello");
    EXPECT_EQ(values.Get(first).text, "one");
    EXPECT_GT(wakes, 0);
    EXPECT_FALSE(values.Get(failing).known);
}

TEST(SourcesExec, ACommandThatHangsIsEndedWithWhatItStarted)
{
    Scratch scratch;
    const std::string pid = scratch / "pid";
    const std::string child = scratch / "child";
    Values values;
    values.Use({"exec", HelperCommand({"tree", pid, child}), 1});
    std::optional<long> parent, sleeper;
    // The helper writes its own pid and its child's pid into the two scratch files; both must be
    // read before going on.
    ASSERT_TRUE(Eventually([&] { return (parent = NumberIn(pid)) && (sleeper = NumberIn(child)); }));
    values.Update(NowMs());  // returns while the command runs
    // This is checked before the waits below, so the child was still running when Update returned.
    EXPECT_TRUE(ProcessAlive(*sleeper));
    EXPECT_TRUE(ProcessGone(*parent));
    EXPECT_TRUE(ProcessGone(*sleeper));
}

TEST(SourcesExec, AFloodIsCutAtOneKibibyteAndEnded)
{
    Scratch scratch;
    const std::string pid = scratch / "pid";
    Values values;
    const int handle = values.Use({"exec", HelperCommand({"flood", pid}), 0});
    ASSERT_TRUE(UpdateUntil(values, [&] { return values.Get(handle).known; }));
    // Exactly 1024 bytes of the helper's endless 'x' output are kept.
    EXPECT_EQ(values.Get(handle).text, std::string(1024, 'x'));
    const std::optional<long> flooder = NumberIn(pid);
    ASSERT_TRUE(flooder);
    // Waits up to the default 8 s for the flooding process to end.
    EXPECT_TRUE(ProcessGone(*flooder));
}

TEST(SourcesExec, TheEndOfTheValuesEndsTheCommandsAtOnce)
{
    Scratch scratch;
    const std::string pid = scratch / "pid";
    const std::string child = scratch / "child";
    std::optional<long> parent, sleeper;
    Clock::time_point ending;
    {
        Values values;
        values.Use({"exec", HelperCommand({"tree", pid, child}), 86400});
        ASSERT_TRUE(Eventually([&] { return (parent = NumberIn(pid)) && (sleeper = NumberIn(child)); }));
        // The time is taken just before Values is destroyed at the closing brace, so the span
        // checked below is mostly its destructor.
        ending = Clock::now();
    }
    EXPECT_LT(Clock::now() - ending, std::chrono::seconds(5));  // not the 10 s limit
    // A zero wait: the parent must already be gone when the destructor has returned.
    EXPECT_TRUE(ProcessGone(*parent, 0));
    EXPECT_TRUE(ProcessGone(*sleeper));
}

}  // namespace
}  // namespace lumora::sources
