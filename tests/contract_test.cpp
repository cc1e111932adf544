// The virtual table as drivers built apart from the host lay it out: each of
// the twenty operations is called through its slot number alone, on a driver
// library built on its own (contract_probe), and must reach that operation.
// The slots are those of the Itanium C++ ABI that GCC and MinGW-w64 follow, in
// which the virtual destructor takes two: the complete-object destructor and
// the deleting one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace lumora::test {
namespace {

// A member function called through a plain pointer takes the object first:
// in ECX (thiscall) on 32-bit Windows, as the first argument elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define MEMBER_CALL __attribute__((thiscall))
#else
#define MEMBER_CALL
#endif

template <typename Result, typename... Args>
Result CallSlot(DisplayDevice* device, int slot, Args... args)
{
    using Function = Result(MEMBER_CALL*)(DisplayDevice*, Args...);
    void** table = *reinterpret_cast<void***>(device);
    return reinterpret_cast<Function>(table[slot])(device, args...);
}

struct SlotCase {
    int slot;
    std::function<int(DisplayDevice*)> call;  // the slot's result, or 0 for none
    int result;
    std::string event;
};

TEST(Contract, EachOperationIsReachedThroughItsSlotNumber)
{
    LoadedDriver probe("contract_probe");
    std::unique_ptr<DisplayDevice> owned = probe.Create();
    ASSERT_NE(owned, nullptr);
    DisplayDevice* device = owned.get();
    TakeEvents();
    const unsigned char text[] = {'H', 'i'};
    const unsigned char bitmap[8] = {1, 2, 3, 4, 5, 6, 7, 31};
    HKEY key = DisplayDevice::GetSettingsKey();
    ASSERT_NE(key, nullptr);

    const SlotCase cases[] = {
        {2, [&](DisplayDevice* d) { return CallSlot<void>(d, 2, 1, 5, text, 2), 0; }, 0, "DeviceWrite 1 5 72"},
        {3, [&](DisplayDevice* d) { return CallSlot<void>(d, 3, 6, bitmap), 0; }, 0, "DeviceSetCustomChar 6 31"},
        {4, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 4); }, 101, "DeviceOpen"},
        {5, [](DisplayDevice* d) { return CallSlot<void>(d, 5), 0; }, 0, "DeviceClose"},
        {6, [](DisplayDevice* d) { return CallSlot<void>(d, 6), 0; }, 0, "DeviceClear"},
        {7, [](DisplayDevice* d) { return CallSlot<void>(d, 7), 0; }, 0, "DeviceSetMarquee"},
        {8, [](DisplayDevice* d) { return CallSlot<void>(d, 8), 0; }, 0, "DeviceClearMarquee"},
        {9, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 9); }, 102, "DeviceHasSetSize"},
        {10, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 10); }, 103, "DeviceHasContrast"},
        {11, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 11); }, 104, "DeviceHasBrightness"},
        {12, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 12); }, 105, "DeviceHasBacklight"},
        {13, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 13); }, 106, "DeviceHasKeypad"},
        {14, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 14); }, 107, "DeviceEnableInput"},
        {15, [](DisplayDevice* d) { return CallSlot<void>(d, 15), 0; }, 0, "DeviceDisableInput"},
        {16, [](DisplayDevice* d) { return CallSlot<void>(d, 16, static_cast<unsigned char>(200)), 0; }, 0,
         "DeviceInput 200"},
        {17, [](DisplayDevice* d) { return CallSlot<int32_t>(d, 17); }, 108, "DeviceGetGPOs"},
        {18, [](DisplayDevice* d) { return CallSlot<void>(d, 18, 4, 1), 0; }, 0, "DeviceSetGPO 4 1"},
        {19, [&](DisplayDevice* d) { return CallSlot<void>(d, 19, key), 0; }, 0, "DeviceLoadSettings 1"},
        {20, [&](DisplayDevice* d) { return CallSlot<void>(d, 20, key), 0; }, 0, "DeviceSaveSettings 1"},
    };
    for (const SlotCase& c : cases) {
        EXPECT_EQ(c.call(device), c.result) << "slot " << c.slot;
        EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.event}) << "slot " << c.slot;
    }
    DisplayDevice::CloseSettingsKey(key);

    // Slot 1 is the deleting destructor: the object is destroyed and its
    // memory goes back to the library that made it.
    CallSlot<void>(owned.release(), 1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"destroyed"});
}

// The host's own calls take the same slots: what the application interface
// asks for reaches the operation it names.
TEST(Contract, TheHostCallsTheOperationsItMeans)
{
    LoadedDriver probe("contract_probe");
    std::unique_ptr<DisplayDevice> device = probe.Create();
    ASSERT_NE(device, nullptr);
    TakeEvents();
    EXPECT_EQ(device->HasSetSize(), 1);  // the host reports any nonzero answer as 1
    EXPECT_EQ(device->GetOutputCount(), 108);
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(device->WriteText(0, 3, "A", 1));
    device->Close();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"DeviceHasSetSize", "DeviceGetGPOs", "DeviceOpen",
                                                      "DeviceWrite 0 3 65", "DeviceClose"}));
}

}  // namespace
}  // namespace lumora::test
