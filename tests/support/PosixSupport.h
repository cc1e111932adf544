// Test pieces that need a POSIX system: a pseudo-terminal pair standing in
// for a serial line, runs of the program lumora (to their end, or in the
// background while the test plays the display and the clients) with their
// output and what they sent on such a line; and the client socket.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClientSocket.h"
#include "TestSupport.h"

namespace lumora::test {

// A pseudo-terminal pair: the host opens the slave by its name under /dev
// ("pts/N") as it would a serial port; the test plays the display on the master.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& Name() const { return name_; }

    // What the host sent, waiting until quiet for quietMs.
    Bytes Read(int quietMs = 200);
    void Send(const Bytes& bytes);
    // The display is unplugged: the line goes away under the host.
    void HangUp();

private:
    int master_ = -1;
    int holder_ = -1;
    std::string name_;
};

// A link under /dev to a pty, as udev makes /dev/serial/by-id for a USB
// adapter: the name a person gives the program, which stays while the device
// behind it changes. Made in a folder of the test's own, removed with it (and
// the folders' parent once no other run of the suite uses it).
class DevLink {
public:
    explicit DevLink(const std::string& name);
    ~DevLink();
    DevLink(const DevLink&) = delete;
    DevLink& operator=(const DevLink&) = delete;

    // Empty when the link can be made; else why not (a test then skips).
    const std::string& Trouble() const { return trouble_; }
    const std::string& Path() const { return path_; }
    // The adapter is (again) the pty's device: the link, relative as udev
    // makes it (../../pts/N), points at it; replaced in one step.
    void PointAt(const Pty& pty);
    // The adapter is unplugged: udev removes its link.
    void Remove();

private:
    std::string folder_;
    std::string path_;
    std::string trouble_;
};

struct ProgramRun {
    int status = -1;  // the exit status; -1 when a signal ended it
    std::string out;
    std::string err;
    Bytes wire;
};

std::string ReadFile(const std::string& path);

// A program started in the background (lumora unless another is named), with
// input piped into its standard input and its output kept in files; with a
// pty, what it sends on the line is collected whenever the test waits. One
// still running when the object goes is killed.
class BackgroundProgram {
public:
    explicit BackgroundProgram(std::vector<std::string> args, Pty* pty = nullptr, const std::string& input = "",
                               const std::string& program = "");
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // What the program sends is collected from another pty from now on (the
    // display plugged in again as another device), added to what came so far.
    void UsePty(Pty* pty) { pty_ = pty; }
    pid_t Pid() const { return pid_; }
    // Whether it still runs (once ended, its status is kept).
    bool Running();
    // Collects the line for a while: until it has been quiet for ms, or
    // sleeps ms without a pty.
    void Collect(int ms = 20);
    // Collects until done() holds, the program ends or ms have passed; done()'s last answer.
    bool WaitFor(const std::function<bool()>& done, int ms = kPatienceMs);
    void Signal(int signal);
    // Writes to its standard input, which stays open until the program ends:
    // keys typed on an emulated display.
    void Type(const std::string& keys);
    // Waits for its end (killing it after ms) and gives the whole run.
    ProgramRun Finish(int ms = kPatienceMs);

    // The run so far: what reached the line, and what it printed.
    const ProgramRun& SoFar();
    // What reached the line so far, the output files left unread.
    const ProgramRun& Collected() const { return run_; }

private:
    Pty* pty_;
    std::string directory_;
    pid_t pid_ = -1;
    int input_ = -1;
    ProgramRun run_;
};

// Runs the program to its end, with input piped into its standard input; with
// a pty, collects what the program sent on it. whileRunning, when given, is
// called with the run so far (what reached the line) as the program works.
ProgramRun RunProgram(std::vector<std::string> args, Pty* pty = nullptr,
                      const std::function<void(const ProgramRun&)>& whileRunning = nullptr,
                      const std::string& input = "");

// The program serving LCDproc clients (its arguments end with serve and
// serve's options), watched until it says where it serves.
class ServingProgram : public BackgroundProgram {
public:
    explicit ServingProgram(std::vector<std::string> args, Pty* pty = nullptr);
    // The port it serves on; 0 when it ended, or never said, within the patience.
    int Port() const { return port_; }
    // A person stops it (SIGTERM, or SIGINT for Ctrl+C): the whole run.
    ProgramRun Stop(int signal);

private:
    int port_ = 0;
};

// A configuration for Debian's lcdproc client in which only the named
// screens are active (CPU, Memory, Uptime ...), written to path.
void WriteLcdprocConfig(const std::string& path, const std::vector<std::string>& screens);

}  // namespace lumora::test
