// Bad input to the core: a settings file that cannot be read, a folder named
// like a firmware file, a firmware file that changes between its selection
// and the write, port names and devices that are no serial port. Each gets a
// clear error, sends nothing it should not, and loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "image/FileList.h"
#include "image/ImageFile.h"
#include "radio/ProgramImage.h"
#include "serial/ComPortRules.h"
#include "serial/Settings.h"
#include "serial/TCRsDrv.h"
#include "support/Firmware.h"
#include "support/ScriptedPeer.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

namespace fs = std::filesystem;
using test::WriteRig;

constexpr std::uint32_t kSmallImage = 128 * 3 + 16;  // four blocks
const std::string kFirmwareName = "QP318_V0001.mot";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The selection works on names in the current folder, as the window's list
// does: each test runs inside the rig's temporary folder.
class BadInput : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(rig_.dir.Path());
    }
    void TearDown() override { fs::current_path(previous_); }

    // The write ended with the file error box naming the file, nothing sent,
    // the port free.
    void ExpectFileErrorAndNothingSent(const test::ScriptedPeer& peer, const std::string& name)
    {
        EXPECT_EQ(rig_.result.outcome, WriteOutcome::FileError);
        ASSERT_EQ(rig_.ui.errors.size(), 1u);
        EXPECT_NE(rig_.ui.errors[0].find(name), std::string::npos) << rig_.ui.errors[0];
        EXPECT_TRUE(peer.Frames().empty());
        EXPECT_EQ(rig_.result.attempts, 1);
        EXPECT_TRUE(rig_.result.NothingSent());
        EXPECT_TRUE(rig_.ui.mainWindowEnabled);
        EXPECT_TRUE(rig_.PortIsFree());
    }

    WriteRig rig_{0.2};
    fs::path previous_;
};

// --- The settings file ---------------------------------------------------------

// A settings file that is there but cannot be read: the probed port serves
// this run, and the file stays as it was.
TEST_F(BadInput, AnUnreadableSettingsFileIsNotReplaced)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: cannot be made here
    };
    const Case cases[] = {
        {"a folder of that name", [](const std::string& path) { return fs::create_directory(path); }},
        {"a file without read permission",
         [](const std::string& path) {
             std::ofstream(path) << "7";
             ::chmod(path.c_str(), 0);
             return ::geteuid() != 0;  // root reads it anyway
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        state.SettingsFileName = (rig_.dir.Path() / (std::string(c.name) + ".ini")).string();
        if (!c.make(state.SettingsFileName)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": running as root, permissions do not stop reading\n";
            continue;
        }
        std::vector<std::int32_t> probed;
        const std::string label = SelectStartupPort(
            state,
            [&](std::int32_t n) {
                probed.push_back(n);
                return n == 3;
            },
            ClassicProbeOrder());
        EXPECT_EQ(state.ComPortNo, 3);
        EXPECT_EQ(label, "COM Port:COM3");
        EXPECT_EQ(probed, (std::vector<std::int32_t>{1, 2, 3}));
        const fs::file_status status = fs::status(state.SettingsFileName);
        if (fs::is_directory(status)) {
            EXPECT_TRUE(fs::is_empty(state.SettingsFileName));
        } else {
            EXPECT_EQ(status.permissions(), fs::perms::none);
            ::chmod(state.SettingsFileName.c_str(), 0600);
            EXPECT_EQ(ReadAll(state.SettingsFileName), "7");
        }
        // No temporary file left beside it.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(rig_.dir.Path())) ++entries;
        EXPECT_EQ(entries, 1);
        fs::remove_all(state.SettingsFileName);
    }
}

// A missing settings file is still written with the probed port.
TEST_F(BadInput, AMissingSettingsFileIsWrittenWithTheProbedPort)
{
    ProgramState state;
    state.SettingsFileName = (rig_.dir.Path() / "KTRB583.ini").string();
    SelectStartupPort(
        state, [](std::int32_t n) { return n == 2; }, ClassicProbeOrder());
    EXPECT_EQ(ReadAll(state.SettingsFileName), "2");
}

// --- Firmware files ---------------------------------------------------------------

TEST_F(BadInput, AFolderNamedLikeAFirmwareFileIsListedButNeitherSelectedNorWritten)
{
    fs::create_directory("QP318_V0002.SFL");
    FileGrid grid;
    ListFirmwareFiles(".", FirmwarePattern(false), DefaultDateTextFormat(), grid);
    ASSERT_EQ(grid.FileCount(), 1);
    EXPECT_EQ(grid.rows[1].name, "QP318_V0002.SFL");

    const FileSelection selection = SelectFirmwareFile(rig_.state, "QP318_V0002.SFL");
    EXPECT_NE(selection.error.find("QP318_V0002.SFL"), std::string::npos) << selection.error;

    test::ScriptedPeer peer;
    ASSERT_TRUE(peer.Start(*rig_.line));
    rig_.Run();
    peer.Stop();
    ExpectFileErrorAndNothingSent(peer, "QP318_V0002.SFL");
    EXPECT_TRUE(fs::is_directory("QP318_V0002.SFL"));
}

// Between the selection and WRITE the file goes away or goes bad: nothing is
// sent. When it changes to another good image, that image is written, and
// the sums shown are the new file's.
TEST_F(BadInput, AFileChangedBetweenSelectionAndWrite)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        bool written;
    };
    const test::Firmware before = test::MakeFirmware(kSmallImage, 1);
    const test::Firmware after = test::MakeFirmware(kSmallImage + 128, 2);
    const Case cases[] = {
        {"deleted", [] { fs::remove(kFirmwareName); }, false},
        {"emptied", [] { std::ofstream(kFirmwareName, std::ios::trunc); }, false},
        {"a bad record", [] { std::ofstream(kFirmwareName, std::ios::app) << "S2140000ZZ\r\n"; }, false},
        {"replaced by a folder",
         [] {
             fs::remove(kFirmwareName);
             fs::create_directory(kFirmwareName);
         },
         false},
        {"another good image", [&] { std::ofstream(kFirmwareName, std::ios::trunc) << after.text; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kFirmwareName);
        std::ofstream(kFirmwareName, std::ios::binary) << before.text;
        rig_.ui = test::RecordingUi{};
        const FileSelection selection = SelectFirmwareFile(rig_.state, kFirmwareName);
        ASSERT_TRUE(selection.error.empty()) << selection.error;
        c.change();

        if (c.written) {
            const std::unique_ptr<sim::Radio> radio = rig_.line->StartRadio({});
            ASSERT_TRUE(radio);
            EXPECT_EQ(rig_.Run(), WriteOutcome::Written);
            radio->RequestStop();
            radio->WaitDone(std::chrono::seconds(5));
            EXPECT_TRUE(radio->Flash() == after.image);
            EXPECT_EQ(rig_.state.PcSumText, FormatPcSum(after.sum));
            EXPECT_TRUE(rig_.PortIsFree());
        } else {
            test::ScriptedPeer peer;
            ASSERT_TRUE(peer.Start(*rig_.line));
            rig_.Run();
            peer.Stop();
            ExpectFileErrorAndNothingSent(peer, kFirmwareName);
        }
    }
}

// --- Ports --------------------------------------------------------------------------

// Names longer than "COM" and eight digits are no port, even when their
// number would map to a device that exists.
TEST_F(BadInput, APortNameOfTwelveCharactersOpensNothing)
{
    test::ScriptedPeer peer;  // a radio behind COM33
    ASSERT_TRUE(peer.Start(*rig_.line));
    for (const char* name : {"COM000000033", "COM123456789", "COM33       "}) {
        SCOPED_TRACE(name);
        TCRsDrv driver;
        EXPECT_NE(driver.Open(name), 0);
        EXPECT_FALSE(driver.IsOpen());
        EXPECT_EQ(driver.Handle, TCRsDrv::kInvalidHandle);
        EXPECT_EQ(driver.LastError, "Port Open Error");
        EXPECT_FALSE(driver.SystemError.empty());
    }

    // ComPortNo 123456789 makes a twelve-character name: the attempt fails
    // at the handshake and says which port would not open.
    rig_.state.ComPortNo = 123456789;
    rig_.UseFile(kFirmwareName, test::MakeFirmware(kSmallImage).text);
    EXPECT_EQ(rig_.Run(), WriteOutcome::GaveUp);
    peer.Stop();
    ASSERT_EQ(rig_.ui.failures.size(), 1u);
    EXPECT_EQ(rig_.ui.failures[0].step, "BootHandshake");
    EXPECT_NE(rig_.ui.failures[0].detail.find("COM123456789"), std::string::npos) << rig_.ui.failures[0].detail;
    EXPECT_TRUE(peer.Frames().empty());
    EXPECT_FALSE(rig_.link.ProbePort(123456789));
}

// A device or file that is no tty: refused as "not a serial device", and a
// regular file keeps its content.
TEST_F(BadInput, ADeviceThatIsNoTtyIsRefusedAndKeepsItsContent)
{
    const std::string regular = rig_.dir.Write("notes.txt", "keep me\n");
    for (const std::string& path : {regular, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        rig_.ui = test::RecordingUi{};
        rig_.link.SetPortOverride(path);
        rig_.UseFile(kFirmwareName, test::MakeFirmware(kSmallImage).text);
        EXPECT_EQ(rig_.Run(), WriteOutcome::GaveUp);
        ASSERT_EQ(rig_.ui.failures.size(), 1u);
        EXPECT_EQ(rig_.ui.failures[0].step, "BootHandshake");
        EXPECT_NE(rig_.ui.failures[0].detail.find("not a serial device"), std::string::npos)
            << rig_.ui.failures[0].detail;
        EXPECT_EQ(rig_.link.RsDrv(), nullptr);
    }
    EXPECT_EQ(ReadAll(regular), "keep me\n");
}

}  // namespace
}  // namespace ktrb
