// A command under /bin/sh -c, in a process group of its own so that what it
// starts ends with it. It is started with posix_spawn, which is safe from a
// threaded program, with the signals the server ignores (SIGPIPE above all)
// back at their defaults, so that a command writing to a closed pipe ends.
#include "Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace lumora::sources {

struct Cancel::Impl {
    int readEnd = -1;
    int writeEnd = -1;
};

Cancel::Cancel() : impl_(std::make_unique<Impl>())
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    impl_->readEnd = ends[0];
    impl_->writeEnd = ends[1];
}

Cancel::~Cancel()
{
    if (impl_->readEnd >= 0) close(impl_->readEnd);
    if (impl_->writeEnd >= 0) close(impl_->writeEnd);
}

bool Cancel::Ready() const { return impl_->readEnd >= 0; }

void Cancel::Set()
{
    if (impl_->writeEnd < 0) return;
    const char byte = 1;
    // One byte is enough; a full pipe already says so.
    while (write(impl_->writeEnd, &byte, 1) < 0 && errno == EINTR) {
    }
}

bool Cancel::IsSet() const
{
    if (impl_->readEnd < 0) return true;
    pollfd wait{impl_->readEnd, POLLIN, 0};
    return poll(&wait, 1, 0) > 0;
}

bool Cancel::WaitMs(int ms)
{
    if (impl_->readEnd < 0) return true;
    pollfd wait{impl_->readEnd, POLLIN, 0};
    return poll(&wait, 1, ms < 0 ? 0 : ms) > 0;
}

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() { Close(); }
    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// The command gets no descriptor of this program's but its three (a socket
// or the display's port must not stay open while it runs). glibc 2.34 and
// later close them in the child; elsewhere only those opened close-on-exec
// are kept from it.
void CloseTheRest(posix_spawn_file_actions_t& actions)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#else
    (void)actions;
#endif
}

// Starts /bin/sh -c command with its output into the pipe, its input and
// errors to /dev/null; the process id, or -1.
pid_t Spawn(const std::string& command, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    CloseTheRest(actions);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char shell[] = "sh";
    char option[] = "-c";
    char* arguments[] = {shell, option, const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True once the shell has ended; it is left unreaped, so that its process
// id, which names the group, is not reused while the group is ended.
bool Ended(pid_t pid)
{
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
    return info.si_pid == pid;
}

// Ends whatever is left of the group, then reaps the shell: its status.
int EndGroup(pid_t pid)
{
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

CommandOutput RunCommand(const std::string& command, int limitMs, Cancel& cancel)
{
    CommandOutput result;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    Descriptor output;
    pid_t pid = -1;
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return result;
        output.fd = ends[0];
        Descriptor writeEnd{ends[1]};
        pid = Spawn(command, writeEnd.fd);
    }
    if (pid < 0) return result;

    // The output, until it ends, reaches the limit, or time is up.
    bool full = false, ended = false, stopped = false;
    while (!full && !ended && !stopped) {
        pollfd waits[2] = {{output.fd, POLLIN, 0}, {cancel.Handle().readEnd, POLLIN, 0}};
        const int ready = poll(waits, 2, MsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || waits[1].revents != 0) {
            stopped = true;
            break;
        }
        char buffer[kOutputLimitBytes];
        const ssize_t got = read(output.fd, buffer, kOutputLimitBytes - result.output.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
        } else {
            result.output.append(buffer, static_cast<size_t>(got));
            full = result.output.size() >= kOutputLimitBytes;
        }
    }
    output.Close();  // a command still writing gets SIGPIPE

    // With its output ended, the shell's own end, within the time left.
    while (ended && !Ended(pid)) {
        if (MsUntil(deadline) == 0 || cancel.WaitMs(std::min(10, MsUntil(deadline)))) {
            ended = false;
            stopped = true;
        }
    }
    const int status = EndGroup(pid);
    result.good = full || (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!result.good) result.output.clear();
    return result;
}

}  // namespace lumora::sources
