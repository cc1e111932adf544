/*
 * Runs the program under test as a POSIX child process and plays the serial display on a
 * pseudo-terminal. A Pty keeps an extra raw-mode descriptor on the slave so the line stays up
 * between the host's openings. A DevLink gives the pty a stable name under /dev, swapped in one
 * rename. A BackgroundProgram spawns the child with standard input from a pipe and its output in
 * files under a temporary directory. Running reaps the child and keeps its status, Collect drains
 * the pty into the run's wire bytes, and WaitFor and Finish loop over the two until a condition
 * holds, the child ends or a deadline passes.
 */
#include "PosixSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lumora::test {

namespace {

// The steady clock keeps deadlines from moving when the wall clock is changed.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Pty::Pty()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    // ptsname gives a path such as "/dev/pts/3", so name_ becomes "pts/3", the form PointAt puts
    // after "../../".
    name_ = std::string(ptsname(master_)).substr(std::strlen("/dev/"));
    // Keep the line from hanging up between openings by the host.
    holder_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // cfmakeraw turns off echo, canonical input and newline translation, so bytes cross the line
    // unchanged.
    termios raw{};
    tcgetattr(holder_, &raw);
    cfmakeraw(&raw);
    tcsetattr(holder_, TCSANOW, &raw);
}

Pty::~Pty()
{
    close(holder_);
    close(master_);
}

// Reads 512-byte chunks for as long as data arrives within quietMs of the last chunk. It stops on
// a quiet wait, on a poll result without POLLIN (such as a hangup), or on a read of zero or an
// error, giving an empty vector when nothing came.
Bytes Pty::Read(int quietMs)
{
    Bytes bytes;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) return bytes;
        unsigned char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

void Pty::Send(const Bytes& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

// Both descriptors are set to -1 so that the destructor's closes name no descriptor that may since
// have been reused.
void Pty::HangUp()
{
    close(holder_);
    close(master_);
    holder_ = master_ = -1;
}

namespace {
const std::string kDevLinks = "/dev/lumora-test-links";
}  // namespace

DevLink::DevLink(const std::string& name)
{
    // The folder is named after the process id, so concurrent runs of the suite never share a
    // folder.
    folder_ = kDevLinks + "/" + std::to_string(getpid());
    std::error_code error;
    // Another run may remove the shared parent just as this one makes it.
    for (int attempt = 0; attempt < 5 && !std::filesystem::is_directory(folder_); ++attempt)
        std::filesystem::create_directories(folder_, error);
    // Trouble is set only if the folder is still missing after five attempts; error holds the last
    // attempt's reason.
    if (!std::filesystem::is_directory(folder_))
        trouble_ = "cannot make " + folder_ + " (" + error.message() + "): these tests need to write under /dev";
    path_ = folder_ + "/" + name;
}

DevLink::~DevLink()
{
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    std::filesystem::remove(folder_, ignored);    // fails while another test's link is in it
    std::filesystem::remove(kDevLinks, ignored);  // fails while another run's folder is in it
}

void DevLink::PointAt(const Pty& pty)
{
    // The link is made under a temporary name and renamed over path_, so the name is never missing
    // while it is repointed. From /dev/lumora-test-links/<pid>/, "../../pts/3" resolves to
    // /dev/pts/3.
    const std::string next = path_ + ".next";
    std::error_code ignored;
    std::filesystem::remove(next, ignored);  // left by a run that ended half-way
    std::filesystem::create_symlink("../../" + pty.Name(), next);
    std::filesystem::rename(next, path_);
}

// This overload of remove throws std::filesystem::filesystem_error on failure; a link already gone
// just returns false.
void DevLink::Remove() { std::filesystem::remove(path_); }

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

BackgroundProgram::BackgroundProgram(std::vector<std::string> args, Pty* pty, const std::string& input,
                                     const std::string& program)
    : pty_(pty)
{
    // mkdtemp replaces the X's in place, so the array must be writable.
    char directory[] = "/tmp/lumora-run-XXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    directory_ = directory;
    const std::string out = directory_ + "/out";
    const std::string err = directory_ + "/err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    int pipeEnds[2] = {-1, -1};
    // With O_CLOEXEC both original ends close at exec, and only the dup2 copy (fd 0) reaches the
    // child. The child therefore holds no write end and sees end of input once input_ is closed.
    EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    EXPECT_EQ(write(pipeEnds[1], input.data(), input.size()), ssize_t(input.size()));
    input_ = pipeEnds[1];  // kept open for Type until the program ends
    posix_spawn_file_actions_adddup2(&files, pipeEnds[0], 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program meets signals as a person's shell would start it, whatever
    // the test runner blocked or ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&stops, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string path = program.empty() ? LUMORA_PROGRAM : program;
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    // The pointers point into args, which outlives the posix_spawn call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &files, &attributes, argv.data(), environ), 0) << path;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(pipeEnds[0]);
}

BackgroundProgram::~BackgroundProgram()
{
    // waitpid after the kill reaps the child, so none is left as a zombie.
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

bool BackgroundProgram::Running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    // A result of 0 from WNOHANG means the child has not changed state yet.
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Clearing pid_ keeps later calls from waiting on, or signalling, a pid the system may have
    // reused.
    pid_ = -1;
    return false;
}

void BackgroundProgram::Collect(int ms)
{
    if (pty_ == nullptr) {
        usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    const Bytes got = pty_->Read(ms);
    run_.wire.insert(run_.wire.end(), got.begin(), got.end());
}

bool BackgroundProgram::WaitFor(const std::function<bool()>& done, int ms)
{
    const int64_t deadline = NowMs() + ms;
    for (;;) {
        if (done()) return true;
        // done() is asked once more, so a condition met by the last output still counts.
        if (!Running() || NowMs() > deadline) return done();
        Collect();
    }
}

void BackgroundProgram::Type(const std::string& keys)
{
    EXPECT_EQ(write(input_, keys.data(), keys.size()), ssize_t(keys.size()));
}

void BackgroundProgram::Signal(int signal)
{
    if (pid_ > 0) kill(pid_, signal);
}

ProgramRun BackgroundProgram::Finish(int ms)
{
    const int64_t deadline = NowMs() + ms;
    while (Running()) {
        // After the deadline the child is killed, and the loop goes on until Running reaps it.
        if (NowMs() > deadline) {
            ADD_FAILURE() << "the program did not end within " << ms << " ms; killed";
            Signal(SIGKILL);
        }
        Collect();
    }
    if (pty_ != nullptr) Collect(100);  // what the line still held
    SoFar();
    return run_;
}

const ProgramRun& BackgroundProgram::SoFar()
{
    run_.out = ReadFile(directory_ + "/out");
    run_.err = ReadFile(directory_ + "/err");
    return run_;
}

ProgramRun RunProgram(std::vector<std::string> args, Pty* pty,
                      const std::function<void(const ProgramRun&)>& whileRunning, const std::string& input)
{
    BackgroundProgram program(std::move(args), pty, input);
    while (program.Running()) {
        // With a pty, each round waits for 20 ms of quiet on the line; without one, it sleeps 10
        // ms.
        program.Collect(pty != nullptr ? 20 : 10);
        if (whileRunning) whileRunning(program.Collected());
    }
    return program.Finish();
}

ServingProgram::ServingProgram(std::vector<std::string> args, Pty* pty) : BackgroundProgram(std::move(args), pty)
{
    const std::string said = "lumora: serving LCDproc clients on ";
    WaitFor([&] {
        const std::string& out = SoFar().out;
        const size_t at = out.find(said);
        const size_t end = at == std::string::npos ? at : out.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string address = out.substr(at + said.size(), end - at - said.size());
        port_ = std::atoi(address.substr(address.rfind(':') + 1).c_str());
        return true;
    });
}

ProgramRun ServingProgram::Stop(int signal)
{
    Signal(signal);
    return Finish();
}

void WriteLcdprocConfig(const std::string& path, const std::vector<std::string>& screens)
{
    std::ofstream config(path);
    config << "[lcdproc]\nReportToSyslog=false\n";
    // Every listed screen gets a section: Active=True if it is named, False otherwise. Named
    // screens not in this list are ignored.
    for (const char* screen : {"CPU", "Iface", "Memory", "Load", "TimeDate", "About", "SMP-CPU", "OldTime", "BigClock",
                               "Uptime", "Battery", "CPUGraph", "ProcSize", "Disk", "MiniClock"}) {
        const bool active = std::find(screens.begin(), screens.end(), screen) != screens.end();
        config << "[" << screen << "]\nActive=" << (active ? "True" : "False") << "\n";
    }
}

}  // namespace lumora::test
