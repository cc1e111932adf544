// Our DlPortIO: what its observers and its trace file see of each port write.
// The hardware is never switched on here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DlPortIO.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

// The library reads its environment at the first write, so the trace file
// is named before any test runs; one file per test process.
const std::string& TracePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("dlportio-trace-" + std::to_string(getpid()) + ".txt")).string();
    return path;
}

class TraceEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        std::filesystem::remove(TracePath());
#if defined(_WIN32)
        _putenv_s("DLPORTIO_TRACE", TracePath().c_str());
        _putenv_s("DLPORTIO_HARDWARE", "");
#else
        setenv("DLPORTIO_TRACE", TracePath().c_str(), 1);
        unsetenv("DLPORTIO_HARDWARE");
#endif
    }
    // Windows keeps the file while the library holds it open: it may stay.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(TracePath(), ignored);
    }
};
const testing::Environment* const traceEnvironment = testing::AddGlobalTestEnvironment(new TraceEnvironment);

struct Seen {
    uint32_t port;
    uint8_t value;
    bool operator==(const Seen& o) const { return port == o.port && value == o.value; }
};

void Record(void* context, uint32_t port, uint8_t value)
{
    static_cast<std::vector<Seen>*>(context)->push_back({port, value});
}

std::string ReadTrace()
{
    std::ifstream in(TracePath());
    std::stringstream trace;
    trace << in.rdbuf();
    return trace.str();
}

TEST(DlPortIO, TracesEveryWriteAsPortAndValueInHexadecimal)
{
    const size_t before = ReadTrace().size();
    DlPortWritePortUchar(0x37A, 0x03);
    DlPortWritePortUchar(0x378, 0x41);
    DlPortWritePortUchar(0x3BC, 0x00);
    DlPortWritePortUchar(0x10000, 0xFF);
    EXPECT_EQ(ReadTrace().substr(before), "37A 03\n378 41\n3BC 00\n10000 FF\n");
}

TEST(DlPortIO, ShowsEveryWriteToEachObserverInOrderUntilItIsRemoved)
{
    std::vector<Seen> first;
    std::vector<Seen> second;
    ASSERT_TRUE(DlPortAddObserver(Record, &first));
    ASSERT_TRUE(DlPortAddObserver(Record, &second));
    DlPortWritePortUchar(0x278, 0x38);
    DlPortWritePortUchar(0x27A, 0x0E);
    DlPortRemoveObserver(Record, &first);  // the same function with the other context stays
    DlPortWritePortUchar(0x27A, 0x06);
    DlPortRemoveObserver(Record, &second);
    DlPortWritePortUchar(0x27A, 0x02);
    EXPECT_EQ(first, (std::vector<Seen>{{0x278, 0x38}, {0x27A, 0x0E}}));
    EXPECT_EQ(second, (std::vector<Seen>{{0x278, 0x38}, {0x27A, 0x0E}, {0x27A, 0x06}}));
}

// The switch is read afresh when asked; nothing is written meanwhile.
TEST(DlPortIO, SaysWhetherRealPortWritesAreSwitchedOn)
{
    char said[256] = {};
    EXPECT_EQ(DlPortDescribeHardware(said, sizeof said), 0);
    EXPECT_EQ(std::string(said).rfind("off (set DLPORTIO_HARDWARE=1", 0), 0u) << said;
#if defined(_WIN32)
    _putenv_s("DLPORTIO_HARDWARE", "1");
#else
    setenv("DLPORTIO_HARDWARE", "1", 1);
#endif
    const int on = DlPortDescribeHardware(said, sizeof said);
#if defined(_WIN32)
    _putenv_s("DLPORTIO_HARDWARE", "");
#else
    unsetenv("DLPORTIO_HARDWARE");
#endif
    EXPECT_EQ(on, 1);
    EXPECT_STREQ(said, "on (DLPORTIO_HARDWARE=1)");
    EXPECT_EQ(DlPortDescribeHardware(said, 8), 0);
    EXPECT_STREQ(said, "off (se");  // cut to the buffer, always terminated
}

TEST(DlPortIO, RefusesAnObserverPastItsRoom)
{
    std::vector<Seen> seen[17];
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(DlPortAddObserver(Record, &seen[i])) << i;
    EXPECT_FALSE(DlPortAddObserver(Record, &seen[16]));
    EXPECT_FALSE(DlPortAddObserver(nullptr, nullptr));
    DlPortWritePortUchar(0x378, 0x01);
    for (int i = 0; i < 16; ++i) DlPortRemoveObserver(Record, &seen[i]);
    EXPECT_EQ(seen[15].size(), 1u);
    EXPECT_TRUE(seen[16].empty());
    EXPECT_TRUE(DlPortAddObserver(Record, &seen[16]));  // room again
    DlPortRemoveObserver(Record, &seen[16]);
}

#if defined(_WIN32)
// A driver built elsewhere finds the write by its plain name, as wren's import
// table names it, and calls it as stdcall: on x86 the callee pops its eight
// bytes of arguments, so a convention that does not match would move the
// stack by eight bytes a call and the loop below would not come back intact.
TEST(DlPortIO, ThePlainExportIsAStdcallWriteFoundByName)
{
    HMODULE library = GetModuleHandleA("DlPortIO.dll");
    ASSERT_NE(library, nullptr);
    using Write = void(__stdcall*)(ULONG port, UCHAR value);
    const auto write =
        reinterpret_cast<Write>(reinterpret_cast<void*>(GetProcAddress(library, "DlPortWritePortUchar")));
    ASSERT_NE(write, nullptr);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(GetProcAddress(library, "DlPortWritePortUchar@8"), nullptr);
    }

    std::vector<Seen> seen;
    ASSERT_TRUE(DlPortAddObserver(Record, &seen));
    volatile uint32_t guard = 0x5EA1ED;
    for (uint32_t i = 0; i < 10000; ++i) write(0x378 + (i & 3), static_cast<UCHAR>(i));
    DlPortRemoveObserver(Record, &seen);
    EXPECT_EQ(guard, 0x5EA1EDu);
    ASSERT_EQ(seen.size(), 10000u);
    EXPECT_EQ(seen[9999], (Seen{0x378 + 3, static_cast<uint8_t>(9999)}));
}
#endif

}  // namespace
