// A command for the Windows exec tests, as small as the tests need:
//   sources_helper flood PIDFILE              its id to PIDFILE, then 100 MB of 'x' on one line
//   sources_helper sleep SECONDS PIDFILE       its id to PIDFILE, then sleeps
//   sources_helper tree PIDFILE CHILDFILE      its id to PIDFILE, starts "sleep 30 CHILDFILE", sleeps
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WriteOwnId(const char* path)
{
    const std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) std::exit(2);
    std::fprintf(file, "%lu\n", GetCurrentProcessId());
    std::fclose(file);
    MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);  // there whole, or not at all
}

int Flood()
{
    static char block[65536];
    std::memset(block, 'x', sizeof block);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (size_t written = 0; written < 100000000; written += sizeof block) {
        DWORD done = 0;
        if (!WriteFile(output, block, sizeof block, &done, nullptr)) return 1;  // the pipe was closed
    }
    return 0;
}

bool StartChild(const char* childFile)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" sleep 30 \"" + childFile + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "flood") == 0) {
        WriteOwnId(argv[2]);
        return Flood();
    }
    if (argc == 4 && std::strcmp(argv[1], "sleep") == 0) {
        WriteOwnId(argv[3]);
        Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "tree") == 0) {
        if (!StartChild(argv[3])) return 1;
        WriteOwnId(argv[2]);
        Sleep(30000);
        return 0;
    }
    std::fprintf(stderr, "usage: sources_helper flood PIDFILE | sleep SECONDS PIDFILE | tree PIDFILE CHILDFILE\n");
    return 2;
}
