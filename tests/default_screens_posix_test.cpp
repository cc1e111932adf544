// The default screens file (packaging/screens.toml) as a person sees it on
// displays of 16 x 2, 20 x 2, 20 x 4 and 40 x 4: the program serves it to
// Matrix Orbital modules of those sizes on ptys, and their emulators decode
// what arrives. Every screen shows every one of its rows, each row whole
// (no value cut at the display's edge), and nothing else is on the display.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "MatrixOrbitalEmulator.h"
#include "support/PosixSupport.h"

namespace lumora::test {
namespace {

// A display size and the Matrix Orbital model that has it.
struct Size {
    const char* model;
    int columns;
    int rows;
};
const Size kSizes[] = {{"LK162", 16, 2}, {"LK202", 20, 2}, {"LK204", 20, 4}, {"LK404", 40, 4}};

// What each screen's rows must read, whole: a custom character (a bar's
// cells, a big digit's pieces) reads as '#', and the row's trailing spaces
// are left out. A screen is told by its first pattern.
struct Screen {
    const char* name;
    std::vector<std::string> rows;  // regular expressions; "HOST" stands for the machine's name
};
const std::string kDay = "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
const std::string kRate = "[0-9]+(\\.[0-9])?[kMG]?/s";
const std::string kSize = "[0-9]+(\\.[0-9])?[kMGT]?";
const Screen kScreens[] = {
    {"Host", {"HOST", kDay + " [0-2][0-9]:[0-5][0-9]"}},
    {"CPU and memory", {"CPU [ 1][ 0-9][0-9]% [# ]*", "Mem [ 1][ 0-9][0-9]% [# ]*"}},
    {"Network", {"In  " + kRate, "Out " + kRate}},
    {"Disk", {"Disk / [ 1][ 0-9][0-9]% [# ]*", kSize + " free"}},
    {"Uptime", {"Up [0-9]+d [0-2][0-9]:[0-5][0-9]", "Load [0-9]+\\.[0-9][0-9]"}},
    // Big digits fill two rows of a 2-row display, four of a 4-row one.
    {"Clock", {" *#[# ]*", " *#[# ]*", " *#[# ]*", " *#[# ]*"}},
};

std::string Trimmed(std::string row) { return row.erase(row.find_last_not_of(' ') + 1); }

// The default file with turns of two seconds instead of four, so that every
// screen comes round soon.
std::string QuickerDefaultFile(const std::string& folder)
{
    std::ifstream in(LUMORA_DEFAULT_SCREENS);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        out << line << "\n";
        if (line.rfind("name = ", 0) == 0) out << "duration = 2\n";
    }
    const std::string path = folder + "/screens.toml";
    std::ofstream(path) << out.str();
    return path;
}

// One display of one size, served the default screens, and what it showed.
class Watched {
public:
    Watched(const Size& size, const std::string& file, const std::string& host)
        : size_(size),
          emulator_(std::make_unique<sim::MatrixOrbitalEmulator>(size.model, size.columns, size.rows)),
          program_(std::make_unique<BackgroundProgram>(
              std::vector<std::string>{"--driver", "heron", "--model", size.model, "--port", pty_.Name(), "serve",
                                       "--listen", "off", "--screens", file},
              &pty_))
    {
        host_ = host.substr(0, static_cast<size_t>(size.columns));
    }

    // Takes what reached the display; true once every screen has been seen
    // whole.
    bool Look()
    {
        program_->Collect(10);
        const Bytes& wire = program_->Collected().wire;
        emulator_->Receive(wire.data() + fed_, wire.size() - fed_);
        fed_ = wire.size();
        std::vector<std::string> rows;
        for (int r = 0; r < size_.rows; ++r) {
            std::string row;
            for (int c = 0; c < size_.columns; ++c) {
                const unsigned char cell = emulator_->Cell(r, c);
                row += cell < 8 ? '#' : static_cast<char>(cell);
            }
            rows.push_back(Trimmed(row));
        }
        if (rows != last_) {
            last_ = rows;
            if (history_.size() < 20000)
                for (const std::string& row : rows) history_ += "|" + row + "|\n";
            for (const Screen& screen : kScreens)
                if (Shows(screen, rows)) whole_.insert(screen.name);
        }
        return whole_.size() == std::size(kScreens);
    }

    // The screens never seen whole, with what the display showed.
    std::string Missing() const
    {
        std::string missing;
        for (const Screen& screen : kScreens)
            if (!whole_.count(screen.name)) missing += std::string(" \"") + screen.name + "\"";
        return std::string(size_.model) + " (" + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) +
               "): never whole:" + missing + "\n" + history_;
    }

    ProgramRun Stop()
    {
        program_->Signal(SIGINT);
        return program_->Finish();
    }

private:
    // Whether rows are screen's, every row whole: each of its rows that the
    // display has matches all of it, and the rows below are empty.
    bool Shows(const Screen& screen, const std::vector<std::string>& rows) const
    {
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r >= screen.rows.size()) {
                if (!rows[r].empty()) return false;
                continue;
            }
            const bool matches = screen.rows[r] == "HOST" ? rows[r] == Trimmed(host_)
                                                          : std::regex_match(rows[r], std::regex(screen.rows[r]));
            if (!matches) return false;
        }
        return true;
    }

    Size size_;
    Pty pty_;
    std::unique_ptr<sim::Emulator> emulator_;
    std::unique_ptr<BackgroundProgram> program_;
    std::string host_;
    size_t fed_ = 0;
    std::vector<std::string> last_;
    std::string history_;
    std::set<std::string> whole_;
};

TEST(DefaultScreens, EveryScreenReadsWholeOnEachSize)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumora-default-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = QuickerDefaultFile(folder.string());
    char host[256] = {};
    gethostname(host, sizeof host - 1);

    // The four displays at once: six screens of two seconds come round in
    // twelve.
    std::vector<std::unique_ptr<Watched>> displays;
    for (const Size& size : kSizes) displays.push_back(std::make_unique<Watched>(size, file, host));
    std::map<std::string, bool> done;
    for (int round = 0; round < kPatienceMs / 50 && done.size() < displays.size(); ++round)
        for (size_t i = 0; i < displays.size(); ++i)
            if (!done.count(kSizes[i].model) && displays[i]->Look()) done[kSizes[i].model] = true;

    for (size_t i = 0; i < displays.size(); ++i) {
        EXPECT_TRUE(done.count(kSizes[i].model)) << displays[i]->Missing();
        const ProgramRun run = displays[i]->Stop();
        EXPECT_EQ(run.status, 0) << run.err;
        // Every row of every screen shows: nothing is said to be left out.
        EXPECT_EQ(run.err, "") << kSizes[i].model;
    }
    std::filesystem::remove_all(folder);
}

// In a build tree --screens default is the file the build put beside the
// program, and the program says which file it shows.
TEST(DefaultScreens, ServeFindsTheFileBesideTheProgram)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    Pty pty;
    sim::MatrixOrbitalEmulator display("LK204", 20, 4);
    BackgroundProgram program({"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--listen",
                               "off", "--screens", "default"},
                              &pty);
    size_t fed = 0;
    const std::string shown = std::string(host).substr(0, 20);
    EXPECT_TRUE(program.WaitFor([&] {
        const Bytes& wire = program.Collected().wire;
        display.Receive(wire.data() + fed, wire.size() - fed);
        fed = wire.size();
        std::string row;
        for (int c = 0; c < 20; ++c) row += static_cast<char>(display.Cell(0, c));
        return Trimmed(row) == shown;
    })) << program.SoFar().err;
    const std::string beside = (std::filesystem::path(LUMORA_PROGRAM).parent_path() / "screens.toml").string();
    EXPECT_NE(program.SoFar().out.find("lumora: showing the screens of " + beside + "\n"), std::string::npos)
        << program.SoFar().out;
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish().status, 0);
}

// A lumora with no default file beside it nor installed says where it
// looked, in one line, ends with status 2 and sends nothing to the display.
TEST(DefaultScreens, NoDefaultFileIsSaidWithWhereItLooked)
{
    const std::filesystem::path bin = std::filesystem::path(LUMORA_PROGRAM).parent_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumora-no-default-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* file : {"lumora", "liblumora.so", "heron.so"})
        std::filesystem::copy_file(bin / file, folder / file, std::filesystem::copy_options::overwrite_existing);
    if (std::filesystem::exists(LUMORA_INSTALLED_SCREENS))
        GTEST_SKIP() << "this machine has an installed " << LUMORA_INSTALLED_SCREENS;

    Pty pty;
    BackgroundProgram program({"--driver", "heron", "--model", "LK204", "--port", pty.Name(), "serve", "--listen",
                               "off", "--screens", "default"},
                              &pty, "", (folder / "lumora").string());
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "lumora: --screens default: there is no default screens file (looked for " +
                           (folder / "screens.toml").string() + " or " + LUMORA_INSTALLED_SCREENS +
                           "); give a file's name, ./default for a file of that name\n");
    EXPECT_EQ(Hex(run.wire), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lumora::test
