// Port names that stay with a USB adapter: links under /dev such as udev makes
// in /dev/serial/by-id, longer than the contract's 8-byte portName field, and
// followed at each opening to whatever device the adapter is now.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/PosixSupport.h"

namespace lumora::test {
namespace {

// A link as /dev/serial/by-id holds for a USB adapter.
class ByIdLink : public testing::Test {
protected:
    void SetUp() override
    {
        if (!link_.Trouble().empty()) GTEST_SKIP() << link_.Trouble();
        path_ = link_.Path();
    }
    void PointAt(const Pty& pty) { link_.PointAt(pty); }

    DevLink link_{"usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0"};
    std::string path_;
};

TEST_F(ByIdLink, TheProgramDrivesTheDisplayThroughTheLinkAndFollowsItToANewDevice)
{
    ASSERT_GT(path_.size(), 7u) << "longer than the contract's portName field holds";
    Pty first;
    Pty second;
    PointAt(first);
    const std::vector<std::string> args = {"--driver", "plover", "--port", path_, "clear",
                                           "write",    "1",      "5",      "Hi",  "info"};
    const ProgramRun before = RunProgram(args, &first);
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(Hex(before.wire), "1F 1F 10 19 48 69 1F");  // open, clear, write, close
    EXPECT_NE(before.out.find("port: " + path_ + " at 9600 bit/s\n"), std::string::npos) << before.out;

    // Unplugged and plugged in again, the adapter is another device.
    PointAt(second);
    const ProgramRun after = RunProgram(args, &second);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(Hex(after.wire), "1F 1F 10 19 48 69 1F");
    EXPECT_EQ(Hex(first.Read(100)), "") << "the device the link left";
}

// What a display server lives through with one display object: the adapter
// is unplugged (the line goes, and udev removes the link), the next opening
// fails, and once it is back as another device the next opening reaches it.
// Each message names the port as it was given.
TEST_F(ByIdLink, ADisplayOpenedAgainAfterAReplugReachesTheNewDevice)
{
    Pty first;
    Pty second;
    PointAt(first);
    LoadedDriver plover("plover");
    auto device = plover.Create();
    ASSERT_TRUE(device->SetPortName(path_.c_str())) << device->GetLastError();
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    EXPECT_EQ(Hex(first.Read()), "1F");

    first.HangUp();
    link_.Remove();
    device->WriteText(0, 0, "lost", 4);
    ASSERT_NE(device->GetPortFailure(), nullptr);
    EXPECT_EQ(std::string(device->GetPortFailure()).rfind("port " + path_ + ": ", 0), 0u) << device->GetPortFailure();
    device->Close();
    EXPECT_FALSE(device->Open());
    EXPECT_EQ(std::string(device->GetLastError()), "cannot open port " + path_ + ": No such file or directory");

    PointAt(second);
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    ASSERT_TRUE(device->WriteText(3, 19, "X", 1));
    device->Close();
    EXPECT_EQ(Hex(second.Read()), "1F 10 4F 58 1F");
    EXPECT_EQ(device->GetPortName(), path_);
}

}  // namespace
}  // namespace lumora::test
