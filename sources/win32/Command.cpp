// A command under cmd.exe /c, with no console window, its output through a
// pipe, in a job object that ends everything the command started when the
// run ends (and, should this program end first, when the job's last handle
// closes).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "Command.h"
#include "win32/Wide.h"

namespace lumora::sources {

struct Cancel::Impl {
    HANDLE event = nullptr;
};

Cancel::Cancel() : impl_(std::make_unique<Impl>()) { impl_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

Cancel::~Cancel()
{
    if (impl_->event != nullptr) CloseHandle(impl_->event);
}

bool Cancel::Ready() const { return impl_->event != nullptr; }

void Cancel::Set()
{
    if (impl_->event != nullptr) SetEvent(impl_->event);
}

bool Cancel::IsSet() const { return impl_->event == nullptr || WaitForSingleObject(impl_->event, 0) == WAIT_OBJECT_0; }

bool Cancel::WaitMs(int ms)
{
    if (impl_->event == nullptr) return true;
    return WaitForSingleObject(impl_->event, static_cast<DWORD>(ms < 0 ? 0 : ms)) == WAIT_OBJECT_0;
}

namespace {

using Clock = std::chrono::steady_clock;

// While the pipe has nothing to read, it is looked at again this often.
constexpr int kPollMs = 10;

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Closes a handle when it goes out of scope.
struct Handle {
    HANDLE handle = nullptr;
    ~Handle() { Close(); }
    void Close()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = nullptr;
    }
};

// The handles a child inherits are made and given away one child at a time,
// so that no other command of ours inherits this one's pipe and keeps it
// open past this command's end.
std::mutex starting;

std::wstring CommandShell()
{
    wchar_t folder[MAX_PATH];
    const UINT size = GetSystemDirectoryW(folder, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) return L"cmd.exe";
    return std::wstring(folder) + L"\\cmd.exe";
}

struct Started {
    Handle process;
    Handle job;
};

// Starts cmd.exe /d /s /c "command" suspended, puts it in a job that ends
// all it starts, and lets it run; false when it could not be started.
bool Start(const std::string& command, HANDLE output, Started& started)
{
    started.job.handle = CreateJobObjectW(nullptr, nullptr);
    if (started.job.handle != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(started.job.handle, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nothing;
    nothing.handle = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);
    if (nothing.handle == INVALID_HANDLE_VALUE) return false;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.handle;
    startup.hStdOutput = output;
    startup.hStdError = nothing.handle;
    // /d: no AutoRun commands of the registry; /s: the outer quotes are
    // taken off and the rest is the command as written.
    const std::wstring shell = CommandShell();
    std::wstring line = L"\"" + shell + L"\" /d /s /c \"" + Widen(command) + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process))
        return false;
    started.process.handle = process.hProcess;
    // Outside a job (Windows 7 when this program is already in one) the
    // command alone is ended, not what it started.
    if (started.job.handle != nullptr && !AssignProcessToJobObject(started.job.handle, process.hProcess))
        started.job.Close();
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return true;
}

void End(Started& started)
{
    if (started.job.handle != nullptr) TerminateJobObject(started.job.handle, 1);
    TerminateProcess(started.process.handle, 1);
    WaitForSingleObject(started.process.handle, INFINITE);
}

}  // namespace

CommandOutput RunCommand(const std::string& command, int limitMs, Cancel& cancel)
{
    CommandOutput result;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    Handle output;
    Started started;
    {
        std::lock_guard<std::mutex> lock(starting);
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handle writeEnd;
        if (!CreatePipe(&output.handle, &writeEnd.handle, &inheritable, 0)) return result;
        SetHandleInformation(output.handle, HANDLE_FLAG_INHERIT, 0);
        if (!Start(command, writeEnd.handle, started)) return result;
    }

    // The output, until it ends, reaches the limit, or time is up.
    bool full = false, ended = false, stopped = false;
    while (!full && !ended && !stopped) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(output.handle, nullptr, 0, nullptr, &waiting, nullptr)) {
            ended = true;  // every writer has closed it
        } else if (waiting > 0) {
            char buffer[kOutputLimitBytes];
            const DWORD want = static_cast<DWORD>(std::min<size_t>(waiting, kOutputLimitBytes - result.output.size()));
            DWORD got = 0;
            if (!ReadFile(output.handle, buffer, want, &got, nullptr) || got == 0) {
                ended = true;
            } else {
                result.output.append(buffer, got);
                full = result.output.size() >= kOutputLimitBytes;
            }
        } else if (MsUntil(deadline) == 0 || cancel.WaitMs(std::min(kPollMs, MsUntil(deadline)))) {
            stopped = true;
        }
    }
    output.Close();  // a command still writing finds the pipe broken

    // With its output ended, the command's own end, within the time left.
    if (ended) {
        HANDLE waits[2] = {started.process.handle, cancel.Handle().event};
        const DWORD count = waits[1] != nullptr ? 2 : 1;
        if (WaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(MsUntil(deadline))) != WAIT_OBJECT_0)
            ended = false;
    }
    DWORD status = 1;
    if (ended) GetExitCodeProcess(started.process.handle, &status);
    End(started);
    result.good = full || (ended && status == 0);
    if (!result.good) result.output.clear();
    return result;
}

}  // namespace lumora::sources
