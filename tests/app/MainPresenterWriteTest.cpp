// WRITE against fake views, with the simulated radio on a pty behind COM33,
// in real time: the lamp, Label1, the disabled window, a progress window per
// attempt over the main window, the progress bar, the two boxes at their
// places, retry and Cancel.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <set>

#include "app/FakeViews.h"
#include "app/U_About.h"
#include "radio/WriteFirmware.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

constexpr std::uint32_t kImageBytes = 8 * 1024;  // 64 blocks
constexpr const char* kFileName = "QP318_V0001.SFL";
constexpr ScreenPoint kOrigin{60, 40};

// What the views show at one moment of the write.
struct Look {
    int lamp = 0;
    std::string instruction;
    bool mainEnabled = true;
    bool progressShown = false;
    std::optional<ScreenPoint> progressAt;
    std::string progressCaption;
    bool barShown = false;
    std::int32_t barMaximum = 0;
    std::int32_t barPosition = 0;
};

Look LookAt(const apptest::FakeMainView& view)
{
    Look look;
    look.lamp = view.Lamp();
    look.instruction = view.instruction;
    look.mainEnabled = view.mainEnabled;
    if (const apptest::ProgressRecord* window = view.LiveProgressWindow()) {
        look.progressShown = window->shown;
        look.progressAt = window->at;
        look.progressCaption = window->caption;
    }
    look.barShown = view.barShown;
    look.barMaximum = view.barMaximum;
    look.barPosition = view.barPosition;
    return look;
}

// A box as asked: its message, kind and buttons, and its place from the main
// window's top-left corner.
void ExpectBox(const apptest::AskedBox& box, const char* message, std::uint8_t kind, std::uint16_t buttons,
               ScreenPoint offset)
{
    EXPECT_EQ(box.message, message);
    EXPECT_EQ(box.kind, kind) << message;
    EXPECT_EQ(box.buttons, buttons) << message;
    EXPECT_EQ(box.x, kOrigin.x + offset.x) << message;
    EXPECT_EQ(box.y, kOrigin.y + offset.y) << message;
}

class MainPresenterWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd_.emplace(dir_.Path());
        std::filesystem::create_directory(dir_.Path() / "dev");
        ::setenv("KTRB583_DEV_ROOT", (dir_.Path() / "dev").c_str(), 1);
        dir_.Write("KTRB583.ini", "33");  // COM33: ttyUSB0 under the device root
        firmware_ = test::MakeFirmware(kImageBytes, 5);
        dir_.Write(kFileName, firmware_.text);
    }

    void StartRadio(sim::SimOptions options = {})
    {
        radio_ = std::make_unique<sim::SimulatedRadio>(options);
        std::string error;
        ASSERT_TRUE(radio_->Start((dir_.Path() / "dev" / "ttyUSB0").string(), error)) << error;
    }

    apptest::FakeWindow& Open()
    {
        MainPresenterOptions options;
        options.versionSource = &product_;
        options.probePort = [](std::int32_t) { return false; };
        window_ = std::make_unique<apptest::FakeWindow>(std::vector<std::string>{}, std::move(options));
        window_->view.origin = kOrigin;
        window_->Create();
        EXPECT_EQ(window_->state.ComPortNo, 33);
        EXPECT_TRUE(window_->view.writeEnabled);
        // Every dispatch of events during the write is a moment to look.
        window_->host.SetProcessMessagesHook([this] {
            looks_.push_back(LookAt(window_->view));
            if (during_) during_(looks_.back());
        });
        window_->boxes.onAsk = [this](const apptest::AskedBox&) { boxLooks_.push_back(LookAt(window_->view)); };
        return *window_;
    }

    void Write()
    {
        window_->log.clear();
        window_->presenter.Guarded([this] { window_->presenter.btnWRITEClick(); });
    }

    // The lamps the write showed, in order.
    std::vector<int> LampSequence() const
    {
        std::vector<int> lamps;
        for (const std::string& line : window_->log) {
            if (line == "ShowLamps 100")
                lamps.push_back(LampBusy);
            else if (line == "ShowLamps 010")
                lamps.push_back(LampReady);
            else if (line == "ShowLamps 001")
                lamps.push_back(LampFailed);
        }
        return lamps;
    }

    void ExpectIdleAfterWrite(int lamp = LampReady) const
    {
        const apptest::FakeMainView& view = window_->view;
        EXPECT_TRUE(view.mainEnabled);
        EXPECT_EQ(view.Lamp(), lamp);
        EXPECT_EQ(view.LiveProgressWindow(), nullptr);
        EXPECT_FALSE(view.barShown);
    }

    ScratchDir dir_;
    std::optional<WorkingDirectory> cwd_;
    const EmbeddedVersionSource product_{ProductVersionTable("KTRB583", "0.01")};
    test::Firmware firmware_;
    std::unique_ptr<sim::SimulatedRadio> radio_;
    std::unique_ptr<apptest::FakeWindow> window_;
    std::vector<Look> looks_;
    std::vector<Look> boxLooks_;
    std::function<void(const Look&)> during_;
};

// The radio takes the line's time for every block (35 ms at 38400 bit/s), so
// that the write waits, and dispatches events, at every block however fast
// the machine is.
sim::SimOptions AtTheLineRate()
{
    sim::SimOptions options;
    options.lineRate = true;
    return options;
}

TEST_F(MainPresenterWriteTest, GoodWriteShowsProgressThenSumsAndOkBox)
{
    StartRadio(AtTheLineRate());
    apptest::FakeWindow& w = Open();
    Write();

    EXPECT_EQ(radio_->Flash(), firmware_.image);
    EXPECT_EQ(w.view.instruction, test::SumsText(firmware_.sum, firmware_.sum) + kTextCompleted);
    ExpectIdleAfterWrite();

    EXPECT_EQ(LampSequence(), (std::vector<int>{LampBusy, LampReady}));
    std::set<std::int32_t> positions;
    for (const Look& look : looks_) {
        EXPECT_FALSE(look.mainEnabled);
        EXPECT_EQ(look.instruction, kTextNowWriting);
        EXPECT_TRUE(look.progressShown);
        ASSERT_TRUE(look.progressAt);
        EXPECT_EQ(look.progressAt->x, kOrigin.x + 150);
        EXPECT_EQ(look.progressAt->y, kOrigin.y + 150);
        EXPECT_EQ(look.progressCaption, "KTRB583");
        if (look.barShown) {
            EXPECT_EQ(look.barMaximum, firmware_.lastBlock);
            positions.insert(look.barPosition);
        }
    }
    EXPECT_GE(positions.size(), 4u);
    EXPECT_EQ(w.view.progressWindows.size(), 1u);

    // "Ok ?" at left + 250, top + 150, over the green lamp, the sums, the
    // hidden progress window and bar, the window still disabled.
    ASSERT_EQ(w.boxes.asked.size(), 1u);
    ExpectBox(w.boxes.asked[0], "Ok ?", kKindConfirmation, kButtonsOk, {250, 150});
    const Look& confirming = boxLooks_.at(0);
    EXPECT_EQ(confirming.lamp, LampReady);
    EXPECT_EQ(confirming.instruction, w.view.instruction);
    EXPECT_FALSE(confirming.mainEnabled);
    EXPECT_FALSE(confirming.progressShown);
    EXPECT_FALSE(confirming.barShown);
}

TEST_F(MainPresenterWriteTest, FailedAttemptThenOkWritesInASecondAttempt)
{
    sim::SimOptions options;
    options.nakBlock = 5;
    options.sessions = 2;
    StartRadio(options);
    apptest::FakeWindow& w = Open();
    w.boxes.answers = {kResultOk, kResultOk};  // "Problem on COM port": again; "Ok ?": OK
    Write();

    ASSERT_EQ(w.boxes.asked.size(), 2u);
    ExpectBox(w.boxes.asked[0], "Problem on COM port", kKindError, kButtonsOkCancel, {150, 150});
    const Look& failed = boxLooks_.at(0);
    EXPECT_EQ(failed.lamp, LampFailed);
    EXPECT_EQ(failed.instruction, kTextFailed);
    EXPECT_FALSE(failed.mainEnabled);
    EXPECT_FALSE(failed.progressShown);
    EXPECT_FALSE(failed.barShown);
    ExpectBox(w.boxes.asked[1], "Ok ?", kKindConfirmation, kButtonsOk, {250, 150});

    // The second attempt had a window of its own, in the same place.
    ASSERT_EQ(w.view.progressWindows.size(), 2u);
    for (const auto& window : w.view.progressWindows) {
        EXPECT_EQ(window->at->x, kOrigin.x + 150);
        EXPECT_EQ(window->at->y, kOrigin.y + 150);
    }
    EXPECT_EQ(LampSequence(), (std::vector<int>{LampBusy, LampFailed, LampBusy, LampReady}));
    EXPECT_EQ(radio_->Flash(), firmware_.image);
    EXPECT_EQ(w.view.instruction, test::SumsText(firmware_.sum, firmware_.sum) + kTextCompleted);
    ExpectIdleAfterWrite();
}

// Cancel once blocks have gone out: the yellow lamp and the text that asks
// for another write, no box.
TEST_F(MainPresenterWriteTest, CancelDuringProgrammingAsksForAnotherWrite)
{
    StartRadio(AtTheLineRate());
    apptest::FakeWindow& w = Open();
    bool pressed = false;
    during_ = [&](const Look& look) {
        if (!pressed && look.barShown && look.barPosition >= 3) {
            pressed = true;
            w.presenter.btnWCancelClick();
        }
    };
    Write();

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(w.boxes.asked.empty());
    EXPECT_EQ(w.view.instruction, kTextCancelledUnfinished);
    EXPECT_EQ(LampSequence(), (std::vector<int>{LampBusy, LampFailed}));
    ExpectIdleAfterWrite(LampFailed);
    EXPECT_FALSE(radio_->Report().endBlockSeen);
}

}  // namespace
}  // namespace ktrb
