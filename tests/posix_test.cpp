// What needs a POSIX system: real serial lines (pseudo-terminal pairs), the
// program end to end on one, and the settings file on disk.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/PosixSupport.h"

// While set, every new (std::nothrow) in the process fails, drivers' included:
// this program exports its operator new, which the loaded libraries bind to.
static bool failNothrowNew = false;

// Replaces the nothrow form of new for the whole process. While failNothrowNew is set it gives
// null without trying to allocate. Otherwise it forwards to the plain new below and turns its
// std::bad_alloc into null, so setting failNew also makes nothrow new give null. Default
// visibility exports the symbol, so driver libraries loaded later bind to this definition rather
// than to their own.
__attribute__((visibility("default"))) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNothrowNew) return nullptr;
    // Going through plain new keeps one allocation path, the malloc below, for both forms.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

// While set, plain new throws std::bad_alloc, in the host library too. The
// deletes match the replacement, so that the sanitizers see malloc and free.
static bool failNew = false;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replaces plain new. It allocates with malloc and throws std::bad_alloc instead of returning
// null, as plain new must.
__attribute__((visibility("default"))) void* operator new(std::size_t size)
{
    if (!failNew) {
        // A request for zero bytes asks malloc for one. new must give a distinct non-null block
        // even for size zero, and malloc(0) may give null, which this code would take for
        // exhaustion and throw.
        if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    }
    // Reached both when failNew is set and when malloc itself fails.
    throw std::bad_alloc();
}

__attribute__((visibility("default"))) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((visibility("default"))) void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace lumora::test {
namespace {

TEST(SerialLine, CarriesEveryByteUnchangedBothWays)
{
    Pty pty;
    LineDevice device(pty.Name());
    ASSERT_TRUE(device.Open()) << device.GetLastError();
    // The lambda plays the far end of the line: it checks that the host's bytes arrived unchanged,
    // then sends the same values back, which ExchangeEveryByte's result must show as events.
    const auto events = ExchangeEveryByte(device, [&] {
        EXPECT_EQ(Hex(pty.Read()), Hex(EveryByte()));
        pty.Send(EveryByte());
    });
    ExpectEveryByteAsEvents(events);
    device.Close();
}

// A keypad is pressed long after input starts: the idle line is not taken for
// one that hung up.
TEST(SerialLine, WaitsForBytesThatHaveNotComeYet)
{
    Pty pty;
    LineDevice device(pty.Name());
    ASSERT_TRUE(device.Open()) << device.GetLastError();
    ASSERT_TRUE(device.StartInput());
    TakeEvents();
    // Three services on a line with nothing to read. If an idle line were taken for a hang-up,
    // input would stop here and the key sent next would never become an event.
    for (int i = 0; i < 3; ++i) device.Service();
    pty.Send({'K'});
    std::vector<std::string> events;
    // Polls about every 10 ms for at most 200 rounds, stopping at the first batch of events.
    for (int i = 0; i < 200 && events.empty(); ++i) {
        WaitMs(10);
        device.Service();
        events = TakeEvents();
    }
    // On failure GetLastError shows why input stopped, if it did.
    EXPECT_EQ(events, std::vector<std::string>{"K"}) << device.GetLastError();
    device.Close();
}

TEST(SerialLine, PortsThatCannotBeOpenedSayWhy)
{
    // Each case pairs a port as given with the words its error must contain. Both the port name
    // and the reason are checked, so the message says which port and why.
    const struct {
        const char* port;
        const char* reason;
    } cases[] = {
        {"ttyNON9", "No such file or directory"},
        {"null", "is not a serial port"},  // /dev/null opens, but is no terminal
        {"serial/by-id/lumora-unplugged", "No such file or directory"},
    };
    for (const auto& c : cases) {
        LineDevice device(c.port);
        EXPECT_FALSE(device.Open()) << c.port;
        EXPECT_NE(std::string(device.GetLastError()).find(c.port), std::string::npos) << device.GetLastError();
        EXPECT_NE(std::string(device.GetLastError()).find(c.reason), std::string::npos) << device.GetLastError();
    }
}

// A real pseudo-terminal line with the plover driver. The bytes are 1F on open, 10 with a position
// byte, the text, and 1F on close. The position byte fits row times 20 plus column: WriteText(3,
// 19) gives 3*20+19 = 79 = 0x4F.
TEST(SerialLine, PloverDrivesAFutabaOnARealLine)
{
    Pty pty;
    LoadedDriver driver("plover");
    auto device = driver.Create();
    ASSERT_TRUE(device->SetPortName(pty.Name().c_str()));
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    ASSERT_TRUE(device->WriteText(3, 19, "X", 1));
    device->Close();
    EXPECT_EQ(Hex(pty.Read()), "1F 10 4F 58 1F");
}

TEST(Creation, GivesNullWhenNoMemoryCanBeHad)
{
    LoadedDriver driver("plover");
    // The flag covers only Create; it is cleared before the expectations, because gtest may
    // allocate while reporting.
    failNothrowNew = true;
    auto device = driver.Create();
    failNothrowNew = false;
    EXPECT_EQ(device, nullptr);
    // A second Create with memory available shows the failure left the driver usable.
    EXPECT_NE(driver.Create(), nullptr);
}

// No service that drivers call lets an exception out when memory runs out: each
// answers as the contract does, with 0 or a null key. (Nothing here may
// allocate while failNew is set, so the results are checked afterwards.)
TEST(Creation, NoServiceThrowsIntoADriverWhenMemoryRunsOut)
{
    // Gives the test its own settings profile, so the key opened below writes no other test's
    // file.
    IsolatedProfile("no-memory");
    HKEY key = DisplayDevice::GetSettingsKey();
    ASSERT_NE(key, nullptr);
    Pty pty;
    LineDevice device(pty.Name());
    ASSERT_TRUE(device.Open());
    int number = 3;
    char text[16] = "kept";

    // From here until failNew is cleared, only the calls under test may run. Their results go into
    // plain ints, and every expectation waits until the flag is off, since gtest itself allocates.
    failNew = true;
    const HKEY another = DisplayDevice::GetSettingsKey();
    const int storedNumber = DisplayDevice::SetSettingInt(key, "Number", 1);
    // The text is longer than a short string's inline room, so any std::string built from it must
    // allocate and meets the failure.
    const int storedText = DisplayDevice::SetSettingString(key, "Text", "a text too long for a short string's room");
    const int readNumber = DisplayDevice::GetSettingInt(key, "Number", number);
    const int readText = DisplayDevice::GetSettingString(key, "Text", text, sizeof text);
    const int sent = DisplaySendEvent("an event too long for a short string's room");
    device.Close();
    const int reopened = device.Open();
    failNew = false;

    EXPECT_EQ(another, nullptr);
    EXPECT_EQ(storedNumber, 0);
    EXPECT_EQ(storedText, 0);
    EXPECT_EQ(readNumber, 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(readText, 0);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(reopened, 0);
    EXPECT_STREQ(device.GetLastError(), "out of memory");
    DisplayDevice::CloseSettingsKey(key);
}

// ---- The program, end to end ---------------------------------------------------

TEST(Program, DrivesPloverOnALineByteForByte)
{
    Pty pty;
    const ProgramRun run =
        RunProgram({"--driver", "plover", "--port", pty.Name(), "clear", "write", "1", "5", "Hi"}, &pty);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Worked from the bytes: 1F opens, 1F clears, 10 19 places "write 1 5" (row 1, column 5:
    // 1*20+5 = 25 = 0x19), 48 69 is "Hi", and 1F closes.
    EXPECT_EQ(Hex(run.wire), "1F 1F 10 19 48 69 1F");  // open, clear, write, close
}

TEST(Program, RefusesBadRequestsWithOneLineAndSendsNothing)
{
    Pty pty;
    const std::string port = pty.Name();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--driver", "nosuch", "--port", port, "clear"}, 1, "unknown driver 'nosuch'"},
        {{"--driver", "plover", "--port", "ttyNON9", "clear"},
         1,
         "cannot open port ttyNON9 (/dev/ttyNON9): No such file"},
        {{"--driver", "plover", "--port", "/" + port, "clear"},
         2,
         "--port /" + port + ": a port is a device under /dev"},
        {{"--driver", "plover", "--port", "../etc/passwd", "clear"}, 2, "may not leave /dev"},
        {{"--driver", "plover", "--port", "tty\x01", "clear"}, 2, "cannot hold control characters"},
        {{"--driver", "plover", "--port", port, "write", "1", "x", "Hi"}, 2, "write COL must be a whole number"},
        {{"--driver", "plover", "--port", port, "clear", "blink"}, 2, "unknown action 'blink'"},
        {{"--driver", "plover", "--port", port}, 2, "no action given"},
        {{"--driver", "plover", "--port", port, "clear", "write", "0", "20", "late"},
         2,
         "column 20 is past the last column of a 20x4 display"},
        {{"--driver", "plover", "--port", port, "--size", "40x2", "clear"}, 2, "size is fixed at 20x4"},
        {{"--driver", "plover", "--port", port, "--contrast", "40", "clear"}, 2, "has no contrast control"},
        {{"--driver", "plover", "--port", port, "gpo", "1", "on"}, 2, "has 0 general-purpose outputs"},
        {{"--driver", "plover", "--port", port, "input", "10"}, 1, "input: this display has no input"},
        {{"--driver", "plover", "--port", port, "--profile", "../x", "clear"}, 2, "cannot be a profile name"},
        {{"--driver", "./liblumora.so", "--port", port, "clear"}, 1, "is not a lumora driver"},
        {{"--driver", "plover", "--port", "sim", "--model", "x", "clear"}, 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The placeholder becomes the path of liblumora.so beside the program binary. It is a real
        // shared library, but it must be refused as a driver.
        for (std::string& a : args)
            if (a == "./liblumora.so") a = std::filesystem::path(LUMORA_PROGRAM).parent_path() / "liblumora.so";
        const ProgramRun run = RunProgram(args, &pty);
        EXPECT_EQ(run.status, c.status) << c.says << "\n" << run.err;
        // The success case has no message to check, so only its status counts.
        if (c.status == 0) continue;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << "said: " << run.err << "expected: " << c.says;
        // Each refusal is one line on stderr, never a usage dump or several messages.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // input fails after the display opened: the display was opened and closed, nothing else
        const std::string expected = c.says.rfind("input:", 0) == 0 ? "1F 1F" : "";
        EXPECT_EQ(Hex(run.wire), expected) << c.says;
    }
}

TEST(Program, ShowsTheEmulatedDisplayOnTheVirtualPort)
{
    // The "sim" port needs no line. The program draws the emulated display on stdout instead.
    const ProgramRun run = RunProgram({"--driver", "plover", "--port", "sim", "write", "2", "3", "Hello", "info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Futaba VFD 20x4"), std::string::npos) << run.out;
    // Row 2 drawn between the frame's side bars: three blanks for column 3, the five letters of
    // Hello, then twelve blanks. 3+5+12 = 20 columns.
    EXPECT_NE(run.out.find("\xE2\x94\x82   Hello            \xE2\x94\x82"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("display: 20 columns x 4 rows"), std::string::npos) << run.out;
}

TEST(Program, StoresSettingsGivenOnTheCommandLine)
{
    // One --setting names a number and one names text. The file written must store the number bare
    // and quote the text.
    const ProgramRun run = RunProgram({"--driver", "plover", "--port", "sim", "--profile", "cli-settings", "--setting",
                                       "StrobeTime=12", "--setting", "Label=two words", "clear"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Relies on XDG_CONFIG_HOME being set for the test run; the settings live under it in
    // lumora/PROFILE.conf.
    const std::string file = ReadFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumora/cli-settings.conf");
    EXPECT_NE(file.find("StrobeTime = 12\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Label = \"two words\"\n"), std::string::npos) << file;
}

TEST(Program, HelpPrintsTheUsage)
{
    const ProgramRun run = RunProgram({"--help"});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 tests that the output begins with the usage line.
    EXPECT_EQ(run.out.rfind("usage: lumora --driver NAME|PATH", 0), 0u) << run.out;
}

TEST(Program, VersionPrintsTheProjectsVersion)
{
    const ProgramRun run = RunProgram({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "lumora " LUMORA_EXPECTED_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

// finch needs no port: its display is our LCDriver library's, drawn as the
// program runs, and the library's marquee moves while the program waits.
TEST(Program, ShowsLCDriversDisplayWithoutAPortAndTracesItsCalls)
{
    const std::string trace = std::string(std::getenv("XDG_CONFIG_HOME")) + "/finch.trace";
    ProgramRun run;
    {
        // The variable is set only for this scope, so later runs are not traced.
        ScopedEnvironment tracing("LCDRIVER_TRACE", trace.c_str());
        run = RunProgram({"--driver", "finch", "marquee", "0", "1", "100", "Breaking news", "wait", "500"});
    }
    EXPECT_EQ(run.status, 0) << run.err;
    // The trace lists the library calls in order. The marquee call's arguments include the text
    // and its length 13, and lcdFree comes last, so the program releases the display before it
    // ends.
    EXPECT_EQ(ReadFile(trace),
              "lcdGetWidth\nlcdGetHeight\nlcdRequest\nlcdSetCursor 0\nlcdSetWrapMode 0 0\nlcdClearDisplay\n"
              "lcdEnableMarquee \"Breaking news\" 13 0 1 9\nlcdFree\n");

    // The last frame drawn: the marquee some steps on (a step every 9/96 s),
    // its row the text and its blanks turned round by as many places.
    const std::string bar = "\xE2\x94\x82";
    // The marquee's circle is the 13 letters plus 7 blanks, filling the 20 columns.
    const std::string circle = "Breaking news       ";
    EXPECT_NE(run.out.find(bar + circle + bar), std::string::npos) << run.out;
    const size_t last = run.out.rfind("every 9/96 s, step ");
    ASSERT_NE(last, std::string::npos) << run.out;
    // atoi reads the step number that follows the last label printed.
    const int steps = std::atoi(run.out.c_str() + last + std::strlen("every 9/96 s, step "));
    // With a step every 9/96 s (about 94 ms), a 500 ms wait allows about 5 steps. Requiring 3
    // leaves room for a slow start.
    EXPECT_GE(steps, 3) << run.out;
    // Turns the circle left by steps modulo 20. With 3 steps: "aking news       " followed by
    // "Bre".
    const std::string turned = circle.substr(steps % 20) + circle.substr(0, steps % 20);
    const size_t title = run.out.rfind("LCDriver virtual display", last);
    // The turned row must lie in the last frame, after the last title and before the last step
    // line. So the drawing matches the step it reports.
    EXPECT_LT(run.out.find(bar + turned + bar, title), last) << "step " << steps << "\n" << run.out;
}

// ---- The settings file ----------------------------------------------------------

class SettingsFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        // The profile is named after the running test, so each test here writes its own file.
        profile = IsolatedProfile(testing::UnitTest::GetInstance()->current_test_info()->name());
        path = std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumora/" + profile + ".conf";
    }

    // Each call opens the key, writes and closes it. So every call is a full write of the file
    // through the settings code, as a driver would cause.
    int Store(const char* name, int value)
    {
        HKEY key = DisplayDevice::GetSettingsKey();
        const int ok = DisplayDevice::SetSettingInt(key, name, value);
        DisplayDevice::CloseSettingsKey(key);
        return ok;
    }

    std::string profile;
    std::string path;
};

TEST_F(SettingsFileOnDisk, IsWrittenWholeForItsOwnerAlone)
{
    ASSERT_TRUE(Store("First", 1));
    ASSERT_TRUE(Store("Second", 2));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the owner may read or write: the mode bits must be exactly 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path), "# lumora settings: NAME = number, or NAME = \"text\"\nFirst = 1\nSecond = 2\n");
    // No temporary file may stay in the settings directory after the two writes.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(SettingsFileOnDisk, AFailedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE(Store("Kept", 5));
    const std::string before = ReadFile(path);
    // The temporary file cannot be created where a directory stands.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    HKEY key = DisplayDevice::GetSettingsKey();
    EXPECT_FALSE(DisplayDevice::SetSettingInt(key, "Lost", 6));
    DisplayDevice::CloseSettingsKey(key);
    // The blocking directory is removed before the check, so it cannot affect what follows.
    std::filesystem::remove(temporary);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(SettingsFileOnDisk, ADamagedFileIsSetAsideAndTheDefaultsStand)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "RecordedNumber = 3\nthis line is not a setting\n";

    class Numbered : public LineDevice {
    public:
        Numbered() : LineDevice("nowhere") {}
        int number = 41;

    protected:
        // DeviceLoadSettings is the hook that LoadSettings calls with the key. It reads
        // RecordedNumber into number only if the file yields it.
        void DeviceLoadSettings(HKEY key) override { GetSettingInt(key, "RecordedNumber", number); }
    } device;
    EXPECT_FALSE(device.LoadSettings());
    EXPECT_NE(std::string(device.GetLastError()).find("is damaged (line 2"), std::string::npos)
        << device.GetLastError();
    EXPECT_EQ(device.number, 41);
    // The damaged file is kept unchanged under the .bad name, and the original name is gone, so
    // the next load starts from defaults.
    EXPECT_EQ(ReadFile(path + ".bad"), "RecordedNumber = 3\nthis line is not a setting\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---- Faults ----------------------------------------------------------------------

TEST(Faults, AnUnpluggedDisplayIsReportedOnceAndEndsTheRun)
{
    Pty pty;
    bool unplugged = false;
    // The marquee writes every 20 ms; the line goes away after the first bytes.
    const ProgramRun run = RunProgram(
        {"--driver", "plover", "--port", pty.Name(), "marquee", "0", "1", "20", "Going, going, gone", "wait", "20000"},
        &pty, [&](const ProgramRun& soFar) {
            if (!unplugged && soFar.wire.size() > 10) {
                pty.HangUp();
                unplugged = true;
            }
        });
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("lumora: lost the display: port " + pty.Name() + ": "), std::string::npos) << run.err;
    // The loss is reported once, in one line, however many marquee writes fail after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Faults, AnUnpluggedDisplayFailsEachWriteAtOnceAndIsReportedOnce)
{
    Pty pty;
    LineDevice device(pty.Name());
    ASSERT_TRUE(device.Open()) << device.GetLastError();
    EXPECT_EQ(device.GetPortFailure(), nullptr);
    pty.HangUp();
    // The writes still return true. The loss is recorded in GetPortFailure rather than returned by
    // each write.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(device.WriteText(0, 0, "lost", 4));
    ASSERT_NE(device.GetPortFailure(), nullptr);
    EXPECT_NE(std::string(device.GetPortFailure()).find(pty.Name()), std::string::npos) << device.GetPortFailure();
    device.Close();
    // Close clears the recorded failure, so an opening afterwards starts without it.
    EXPECT_EQ(device.GetPortFailure(), nullptr);
}

// A display that stops reading for a while (flow control holding the line)
// makes one write fail after two seconds; what follows still goes out once
// it reads again, its closing sequence included.
TEST(Faults, WritesAfterAStalledWriteStillGoOut)
{
    Pty pty;
    LoadedDriver heron("heron");
    auto device = heron.Create("LK204");
    ASSERT_TRUE(device->SetPortName(pty.Name().c_str()));
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    // Drains the opening sequence, so the line starts empty before the flood.
    pty.Read(50);
    const std::string row(20, 'x');
    // Nobody reads the line: it fills, and a write gives up.
    int writes = 0;
    // Writes 20-byte rows over the four rows until a write gives up. The 100000 cap ends the loop
    // if the line never fills.
    while (device->GetPortFailure() == nullptr && writes < 100000) {
        device->WriteText(writes % 4, 0, row.c_str(), 20);
        ++writes;
    }
    ASSERT_NE(device->GetPortFailure(), nullptr) << "the line never filled";
    EXPECT_NE(std::string(device->GetPortFailure()).find("stopped taking data"), std::string::npos)
        << device->GetPortFailure();
    // The display reads again.
    pty.Read(200);
    ASSERT_TRUE(device->WriteText(1, 0, "again", 5));
    // 61 67 61 69 6E is "again". The stalled write did not leave the port unusable.
    EXPECT_EQ(Hex(pty.Read(200)), "FE 47 01 02 61 67 61 69 6E");
    device->Close();
    // The closing sequence FE 58 FE 46 still goes out after the stall.
    EXPECT_EQ(Hex(pty.Read(200)), "FE 58 FE 46");
}

// A signal that comes while a write waits for a display that stopped reading
// for a moment (a child process ending, a timer) is no failure of the port:
// the write waits on and ends once the display reads again.
TEST(Faults, ASignalDuringAStalledWriteIsNoPortFailure)
{
    Pty pty;
    class BlockDevice : public LineDevice {
    public:
        using LineDevice::LineDevice;
        // Exposes the protected WriteSerial so the test can send one large block.
        int Send(const Bytes& bytes) { return WriteSerial(bytes.data(), static_cast<unsigned int>(bytes.size())); }
    } device(pty.Name());
    ASSERT_TRUE(device.Open()) << device.GetLastError();
    struct sigaction ignoring {};
    struct sigaction old {};
    // A handler that does nothing, with sa_flags left at zero and so no SA_RESTART. A blocked
    // write is then interrupted by each signal, which is the case under test.
    ignoring.sa_handler = [](int) {};
    sigemptyset(&ignoring.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &ignoring, &old), 0);

    // Far more than the line holds: the write waits for the display.
    Bytes block(256 * 1024);
    // Multiplying by 7 makes the bytes vary through the block, so lost or reordered bytes would
    // show in the comparison.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
    const pthread_t writer = pthread_self();
    Bytes received;
    std::thread display([&] {
        for (int i = 0; i < 10; ++i) {
            WaitMs(30);
            // pthread_kill aims each of the ten signals at the writing thread, which is blocked in
            // Send while nobody reads.
            pthread_kill(writer, SIGALRM);
        }
        // Only after the signals does the far end read, letting the blocked write finish.
        received = pty.Read(500);
    });
    const int sent = device.Send(block);
    display.join();
    // Restores the earlier SIGALRM handling before the checks.
    sigaction(SIGALRM, &old, nullptr);

    EXPECT_EQ(sent, 1) << device.GetLastError();
    EXPECT_EQ(device.GetPortFailure(), nullptr) << device.GetPortFailure();
    EXPECT_TRUE(received == block) << received.size() << " of " << block.size() << " bytes arrived";
    device.Close();
}

TEST(Faults, AFullDiskKeepsTheOldSettingsAndIsReported)
{
    const std::string profile = IsolatedProfile("full-disk");
    const std::string path = std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumora/" + profile + ".conf";
    // A text setting of about a hundred bytes, so the file is already large before the second run.
    const std::string kept = "Kept=" + std::string(100, 'k');
    ASSERT_EQ(
        RunProgram({"--driver", "plover", "--port", "sim", "--profile", profile, "--setting", kept, "clear"}).status,
        0);
    const std::string before = ReadFile(path);
    ASSERT_NE(before.find("Kept"), std::string::npos);

    // No file of the program may grow past 160 bytes: the settings file cannot be written again.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 160;
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // process. The limit is inherited by the program the test starts.
    sighandler_t oldSignal = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProgramRun run = RunProgram({"--driver", "plover", "--port", "sim", "--profile", profile, "--setting",
                                       "Lost=" + std::string(60, 'l'), "clear"});
    // The limit and the signal are restored before the checks, so later tests and gtest's own
    // output are not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--setting could not be stored in " + path), std::string::npos) << run.err;
    // The failed store leaves the file exactly as it was.
    EXPECT_EQ(ReadFile(path), before);
}

TEST(Faults, ADamagedSettingsFileIsSetAsideByTheProgram)
{
    const std::string profile = IsolatedProfile("damaged");
    const std::string path = std::string(std::getenv("XDG_CONFIG_HOME")) + "/lumora/" + profile + ".conf";
    // Four kinds of damage: an unterminated quote, a number with trailing letters, a setting
    // without a name, and a NUL inside a name. The last is built with an explicit length of 11,
    // since the literal would otherwise stop at the NUL.
    const std::string damaged[] = {"Truncated = \"no end", "Number = 12x\n", "= 3\n", std::string("Zero\0 = 1\n", 11)};
    for (const std::string& text : damaged) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        const ProgramRun run = RunProgram({"--driver", "plover", "--port", "sim", "--profile", profile, "clear"});
        // A damaged file does not stop the run: it warns, names the .bad file, and goes on with
        // defaults.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("lumora: warning: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(path + ".bad"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(path + ".bad"), text);
    }
}

TEST(Faults, TenThousandOpeningsOfASerialLineLeaveNothingBehind)
{
    Pty pty;
    LoadedDriver plover("plover");
    auto device = plover.Create();
    ASSERT_TRUE(device->SetPortName(pty.Name().c_str()));
    // Opens and closes 10000 times. The lambda drains the line between openings, so the bytes each
    // opening sends never fill it.
    ExpectOpeningsLeaveNothingBehind(*device, 10000, [&] { pty.Read(0); });
}

TEST(Faults, BytesArrivingWhileTheHostWritesEachBecomeOneEvent)
{
    Pty pty;
    LineDevice device(pty.Name());
    ASSERT_TRUE(device.Open()) << device.GetLastError();
    ASSERT_TRUE(device.StartInput());
    TakeEvents();
    // The display sends 20 rounds of every byte value while the host writes a
    // row after every service; a reader keeps the line from filling up.
    std::atomic<bool> sent{false};
    std::thread display([&] {
        for (int round = 0; round < 20; ++round) {
            pty.Send(EveryByte());
            // A reader on the display side keeps the host's row writes from filling the line while
            // bytes arrive.
            pty.Read(1);
        }
        sent = true;
    });
    std::vector<std::string> events;
    auto collect = [&] {
        device.Service();
        for (std::string& e : TakeEvents()) events.push_back(std::move(e));
    };
    // Writing and servicing alternate, so input is read between writes rather than only once
    // writing stops.
    while (!sent) {
        device.WriteText(0, 0, "busy writing", 12);
        collect();
        usleep(200);
    }
    ASSERT_EQ(device.GetPortFailure(), nullptr) << device.GetPortFailure();
    display.join();
    // After the sender is done, up to 50 more services 2 ms apart collect what is still on the
    // line.
    for (int i = 0; i < 50 && events.size() < 20 * 256; ++i) {
        usleep(2000);
        collect();
    }
    // 20 rounds of 256 byte values must give exactly 5120 events: none lost, none merged.
    ASSERT_EQ(events.size(), 20u * 256u);
    for (size_t i = 0; i < events.size(); ++i)  // byte 0 ends its event string at once
        ASSERT_EQ(events[i], std::string(i % 256 == 0 ? 0 : 1, static_cast<char>(i % 256))) << "event " << i;
    device.Close();
}

// ---- heron, end to end -----------------------------------------------------------

// Each event's line, in the order the events came, among the program's output.
void ExpectEventsInOrder(const std::string& out, const std::vector<std::string>& events)
{
    // Each search starts after the line found before, so the events must appear in the given
    // order.
    size_t at = 0;
    for (const std::string& event : events) {
        const std::string line = "event \"" + event + "\"\n";
        const size_t found = out.find(line, at);
        // ASSERT in a void helper ends only the helper. The calling test goes on.
        ASSERT_NE(found, std::string::npos) << "no " << line << "after byte " << at << " of:\n" << out;
        at = found + line.size();
    }
}

TEST(Program, PrintsTheKeysPipedToTheEmulatedKeypad)
{
    const ProgramRun run = RunProgram({"--driver", "heron", "--model", "LK204", "--port", "sim", "input", "500"},
                                      nullptr, nullptr, std::string("AY\0\xFE\xFF", 5));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Matrix Orbital LK204 20x4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key debounce 8 (about 52 ms)"), std::string::npos) << run.out;
    // The NUL gives an empty event. The bytes FE and FF are printed as escapes.
    ExpectEventsInOrder(run.out, {"A", "Y", "", "\\xFE", "\\xFF"});
}

TEST(Program, PrintsTheKeysOfAMatrixOrbitalOnALine)
{
    Pty pty;
    bool pressed = false;
    const ProgramRun run = RunProgram({"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "input", "1500"},
                                      &pty, [&](const ProgramRun& soFar) {
                                          // the display is open once its opening has come
                                          if (pressed || soFar.wire.size() < 19) return;
                                          // 65 is 'A' and 0x59 is 'Y'. The NUL between them
                                          // becomes the empty event.
                                          pty.Send({65, 0, 0x59});
                                          pressed = true;
                                      });
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectEventsInOrder(run.out, {"A", "", "Y"});
    // The 19 opening bytes, then FE 58 FE 46 from the close: 23 bytes in all.
    EXPECT_EQ(Hex(run.wire), "FE 42 00 FE 44 FE 52 FE 4B FE 54 FE 50 7F FE 55 08 FE 58 FE 58 FE 46");
}

}  // namespace
}  // namespace lumora::test
