// Port names that stay with a USB adapter: links under /dev such as udev makes
// in /dev/serial/by-id, longer than the contract's 8-byte portName field, and
// followed at each opening to whatever device the adapter is now.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PosixSupport.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

// A folder of links under /dev, as /dev/serial/by-id, made for one test and
// removed after it (with its parent, once no other run of the suite uses it).
class ByIdLink : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = kParent + "/" + std::to_string(getpid());
        std::error_code error;
        // Another run may remove the shared parent just as this one makes it.
        for (int attempt = 0; attempt < 5 && !fs::is_directory(folder_); ++attempt)
            fs::create_directories(folder_, error);
        if (!fs::is_directory(folder_))
            GTEST_SKIP() << "cannot make " << folder_ << " (" << error.message()
                         << "): these tests need to write under /dev";
        link_ = folder_ + "/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::remove(kParent, ignored);  // fails while another run's folder is in it
    }

    // The adapter is (again) the pty's device: the link, relative as udev
    // makes it (../../ttyUSB0), points at it; replaced in one step.
    void PointAt(const Pty& pty)
    {
        const std::string next = link_ + ".next";
        std::error_code ignored;
        fs::remove(next, ignored);  // left by a run that ended half-way
        fs::create_symlink("../../" + pty.Name(), next);
        fs::rename(next, link_);
    }

    static inline const std::string kParent = "/dev/lumora-test-by-id";
    std::string folder_;
    std::string link_;
};

TEST_F(ByIdLink, TheProgramDrivesTheDisplayThroughTheLinkAndFollowsItToANewDevice)
{
    ASSERT_GT(link_.size(), 7u) << "longer than the contract's portName field holds";
    Pty first;
    Pty second;
    PointAt(first);
    const std::vector<std::string> args = {"--driver", "plover", "--port", link_, "clear",
                                           "write",    "1",      "5",      "Hi",  "info"};
    const ProgramRun before = RunProgram(args, &first);
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(Hex(before.wire), "1F 1F 10 19 48 69 1F");  // open, clear, write, close
    EXPECT_NE(before.out.find("port: " + link_ + " at 9600 bit/s\n"), std::string::npos) << before.out;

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
    ASSERT_TRUE(device->SetPortName(link_.c_str())) << device->GetLastError();
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    EXPECT_EQ(Hex(first.Read()), "1F");

    first.HangUp();
    fs::remove(link_);
    device->WriteText(0, 0, "lost", 4);
    ASSERT_NE(device->GetPortFailure(), nullptr);
    EXPECT_EQ(std::string(device->GetPortFailure()).rfind("port " + link_ + ": ", 0), 0u) << device->GetPortFailure();
    device->Close();
    EXPECT_FALSE(device->Open());
    EXPECT_EQ(std::string(device->GetLastError()), "cannot open port " + link_ + ": No such file or directory");

    PointAt(second);
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    ASSERT_TRUE(device->WriteText(3, 19, "X", 1));
    device->Close();
    EXPECT_EQ(Hex(second.Read()), "1F 10 4F 58 1F");
    EXPECT_EQ(device->GetPortName(), link_);
}

}  // namespace
}  // namespace lumora::test
