// The server's menu end to end: Debian's lcdexec puts a menu of commands on
// lumora serve, a person types keys on the emulated heron LK204's keypad,
// and the command chosen on the display runs.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/PosixSupport.h"

namespace lumora::test {
namespace {

constexpr const char* kLcdexec = "/usr/bin/lcdexec";
// The emulated LK204's keys: A-F are Up, Down, Left, Right, Enter and Escape.
constexpr const char* kEnter = "E";
constexpr const char* kEscape = "F";
constexpr const char* kDown = "B";

class ServeMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(kLcdexec, X_OK) != 0) GTEST_SKIP() << "Debian's lcdexec is not installed (apt-get install lcdproc)";
        char directory[] = "/tmp/lumora-menu-XXXXXX";
        ASSERT_NE(mkdtemp(directory), nullptr);
        directory_ = directory;
    }
    void TearDown() override
    {
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    // lcdexec's configuration: two commands that each make a file, one in a menu of its own.
    std::string WriteConfig(int port)
    {
        const std::string path = directory_ + "/lcdexec.conf";
        std::ofstream config(path);
        config << "[lcdexec]\nAddress=127.0.0.1\nPort=" << port << "\nForeground=true\nDisplayName=Tools\n"
               << "Shell=/bin/sh\n\n[MainMenu]\nEntry=Hello\nEntry=More\n\n"
               << "[Hello]\nDisplayName=\"Say hello\"\nExec=\"touch " << directory_ << "/hello\"\n\n"
               << "[More]\nDisplayName=\"More things\"\nEntry=Bye\n\n"
               << "[Bye]\nDisplayName=\"Say bye\"\nExec=\"touch " << directory_ << "/bye\"\n";
        return path;
    }

    bool Appears(const std::string& file, int ms) const
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            if (std::filesystem::exists(directory_ + "/" + file)) return true;
            usleep(20000);
        }
        return false;
    }

    std::string directory_;
};

// Waits up to ms for the program's output to hold text after byte from on;
// the place just after it, or std::string::npos.
size_t WaitForOut(BackgroundProgram& program, const std::string& text, int ms, size_t from = 0)
{
    size_t at = std::string::npos;
    program.WaitFor(
        [&] {
            const std::string& out = program.SoFar().out;
            at = from <= out.size() ? out.find(text, from) : std::string::npos;
            return at != std::string::npos;
        },
        ms);
    return at == std::string::npos ? at : at + text.size();
}

TEST_F(ServeMenu, LcdexecRunsTheCommandChosenWithTheKeypad)
{
    ServingProgram lumora(
        {"--driver", "heron", "--model", "LK204", "--port", "sim", "serve", "--listen", "127.0.0.1:0"});
    ASSERT_NE(lumora.Port(), 0) << lumora.SoFar().out << lumora.SoFar().err;
    BackgroundProgram lcdexec({"-f", "-c", WriteConfig(lumora.Port())}, nullptr, "", kLcdexec);
    // lcdexec has connected and built its menu once the menu key shows it.
    size_t shown = std::string::npos;
    for (int attempt = 0; attempt < 50 && shown == std::string::npos; ++attempt) {
        const size_t from = lumora.SoFar().out.size();
        lumora.Type(kEscape);
        shown = WaitForOut(lumora, "Tools", 200, from);
        if (shown == std::string::npos) lumora.Type(kEscape);  // closes the menu again
    }
    ASSERT_NE(shown, std::string::npos) << "lcdexec's menu never showed:\n" << lumora.SoFar().out;
    // The menu may have opened before lcdexec's menu came, with another entry
    // selected: opened again, it starts at its first entry, lcdexec's.
    lumora.Type(kEscape);
    const size_t closed = WaitForOut(lumora, "Clients: 1", 5000, shown);
    ASSERT_NE(closed, std::string::npos) << lumora.SoFar().out;
    lumora.Type(kEscape);
    shown = WaitForOut(lumora, "Tools", 5000, closed);
    ASSERT_NE(shown, std::string::npos) << lumora.SoFar().out;

    // Into Tools, then its first entry.
    lumora.Type(kEnter);
    ASSERT_NE(WaitForOut(lumora, "== Tools ===", 5000, shown), std::string::npos) << lumora.SoFar().out;
    lumora.Type(kEnter);
    EXPECT_TRUE(Appears("hello", 5000)) << "the command chosen did not run";
    // lcdexec's commands close the menu: the server's screen is back.
    EXPECT_NE(WaitForOut(lumora, "Clients: 1", 5000, shown), std::string::npos);

    // Again, into the menu in its menu.
    const size_t from = lumora.SoFar().out.size();
    lumora.Type(std::string(kEscape) + kEnter + kDown + kEnter);
    ASSERT_NE(WaitForOut(lumora, "== More things ===", 5000, from), std::string::npos) << lumora.SoFar().out;
    lumora.Type(kEnter);
    EXPECT_TRUE(Appears("bye", 5000));

    lcdexec.Signal(SIGINT);
    lcdexec.Finish();
    const ProgramRun run = lumora.Stop(SIGINT);
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace lumora::test
