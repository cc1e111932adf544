// Test pieces that need a POSIX system: a pseudo-terminal pair standing in
// for a serial line, and a run of the program lumora with its output and what
// it sent on such a line.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    Bytes wire;
};

std::string ReadFile(const std::string& path);

// Runs the program to its end, with input piped into its standard input; with
// a pty, collects what the program sent on it. whileRunning, when given, is
// called with the run so far (what reached the line) as the program works.
ProgramRun RunProgram(std::vector<std::string> args, Pty* pty = nullptr,
                      const std::function<void(const ProgramRun&)>& whileRunning = nullptr,
                      const std::string& input = "");

// A program left running while the test works with it: its standard input a
// pipe that the test writes to when it likes (keys typed on an emulated
// display), its output collected in files. Stopped as a person's Ctrl+C would
// stop it, or at the end of the test.
class RunningProgram {
public:
    // path: the program; LUMORA_PROGRAM when empty.
    RunningProgram(std::vector<std::string> args, std::string path = "");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void Type(const std::string& input);
    // What it has written on its standard output so far.
    std::string Out() const;
    // Waits up to ms for its output to hold text after byte from on; the
    // place just after it, or std::string::npos.
    size_t WaitForOut(const std::string& text, int ms, size_t from = 0) const;
    // SIGINT, then its end: status (-1 for killed by a signal) and output.
    ProgramRun Stop();

private:
    int pid_ = -1;
    int input_ = -1;
    std::string directory_;
};

}  // namespace lumora::test
