// WRITE as the window does it, against fake views, with a simulated radio
// behind COM33 on the test program's line: a cable in memory
// (app_presenter_write_test, every system, also under Wine) or the real
// driver on a pty (e2e_presenter_write_test). Each scenario checks the lamp
// sequence, Label1, the boxes with their kinds, buttons and places, a
// progress window per attempt over the main window, the progress bar, the
// disabled window during the write and a usable window and a free port
// after it.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>

#include "app/FakeViews.h"
#include "app/U_About.h"
#include "radio/BootLink.h"
#include "radio/WriteFirmware.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"
#include "support/TestLine.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

constexpr std::uint32_t kImageBytes = 8 * 1024;  // 64 blocks
constexpr const char* kFileName = "QP318_V0001.SFL";
constexpr ScreenPoint kOrigin{60, 40};
constexpr ScreenPoint kOkBoxAt{250, 150};       // from the main window's top-left corner
constexpr ScreenPoint kProblemBoxAt{150, 150};  // the same
constexpr ScreenPoint kProgressWindowAt{150, 150};

// What the views show at one moment of the write.
struct Look {
    int lamp = 0;
    std::string instruction;
    bool mainEnabled = true;
    bool progressShown = false;
    std::optional<ScreenPoint> progressAt;
    std::string progressCaption;
    bool barShown = false;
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
    return look;
}

// What the user does while the write runs.
enum class User {
    Answers,                  // only answers the boxes
    CancelsAtBlock3,          // presses Cancel as the bar shows block 3
    CancelsInSecondAttempt,   // presses Cancel as the second attempt's handshake begins
    RemovedTheFileBeforehand  // the selected file is gone when WRITE is pressed
};

struct Box {
    std::string message;
    std::uint8_t kind;
    std::uint16_t buttons;
    ScreenPoint at;  // from the main window's top-left corner
};

const Box kOkBox{kTextOkQuestion, kKindConfirmation, kButtonsOk, kOkBoxAt};
const Box kProblemBox{kTextProblemOnPort, kKindError, kButtonsOkCancel, kProblemBoxAt};

// Label1 at the end; kSums: the two sums and the completion message.
const std::string kSums = "(the sums)";

struct Scenario {
    const char* name;
    sim::SimOptions radio;
    std::deque<int> answers;  // to the boxes, in order
    User user;
    std::vector<int> lamps;  // the lamps the write showed, in order
    std::vector<Box> boxes;
    std::string instruction;
    int progressWindows;
    bool written;  // the radio holds the image
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

sim::SimOptions Radio(std::function<void(sim::SimOptions&)> change)
{
    sim::SimOptions options;
    change(options);
    return options;
}

const sim::SimOptions kGoodRadio{};
const sim::SimOptions kRefusesBlock5Once = Radio([](auto& o) {
    o.nakBlock = 5;
    o.sessions = 2;
});

const Scenario kScenarios[] = {
    {"GoodRadio", kGoodRadio, {}, User::Answers, {LampBusy, LampReady}, {kOkBox}, kSums, 1, true},
    {"RefusedBlockThenOkWritesInASecondAttempt",
     kRefusesBlock5Once,
     {kResultOk, kResultOk},
     User::Answers,
     {LampBusy, LampFailed, LampBusy, LampReady},
     {kProblemBox, kOkBox},
     kSums,
     2,
     true},
    {"RefusedBlockThenCancelStops",
     kRefusesBlock5Once,
     {kResultCancel},
     User::Answers,
     {LampBusy, LampFailed, LampReady},
     {kProblemBox},
     kTextFailed,
     1,
     false},
    // Closed from its title bar, "Ok ?" answers 2: a problem on the port.
    {"OkBoxClosedFromItsTitleBarIsAProblemOnThePort",
     kGoodRadio,
     {kResultCancel, kResultCancel},
     User::Answers,
     {LampBusy, LampReady, LampFailed, LampReady},
     {kOkBox, kProblemBox},
     kTextFailed,
     1,
     true},
    // Once blocks have gone out the radio is half written: the yellow lamp
    // and the request to write again, no box.
    {"CancelDuringProgrammingAsksForAnotherWrite",
     kGoodRadio,
     {},
     User::CancelsAtBlock3,
     {LampBusy, LampFailed},
     {},
     kTextCancelledUnfinished,
     1,
     false},
    // The first attempt half wrote the radio; a Cancel before the second
    // attempt's first block does not make it look ready.
    {"HalfWrittenThenCancelledInTheNextHandshake",
     kRefusesBlock5Once,
     {kResultOk},
     User::CancelsInSecondAttempt,
     {LampBusy, LampFailed, LampBusy, LampFailed},
     {kProblemBox},
     kTextCancelledUnfinished,
     2,
     false},
    // The file error box over a usable window; nothing reaches the radio,
    // and Label1 keeps what it showed.
    {"FileThatCannotBeReadShowsTheErrorBox",
     kGoodRadio,
     {},
     User::RemovedTheFileBeforehand,
     {LampReady},
     {},
     "",
     0,
     false},
};

class PresenterWrite : public testing::TestWithParam<Scenario> {
protected:
    void SetUp() override
    {
        dir_.Write("KTRB583.ini", "33");  // COM33, where the line is a port
        firmware_ = test::MakeFirmware(kImageBytes, 5);
        dir_.Write(kFileName, firmware_.text);
    }

    apptest::FakeWindow& Open()
    {
        MainPresenterOptions options;
        options.versionSource = &product_;
        options.probePort = [](std::int32_t) { return false; };
        options.ports = line_->Ports();
        window_ = std::make_unique<apptest::FakeWindow>(std::vector<std::string>{}, std::move(options), line_->Time());
        window_->view.origin = kOrigin;
        window_->Create();
        EXPECT_EQ(window_->state.ComPortNo, 33);
        EXPECT_TRUE(window_->view.writeEnabled);
        return *window_;
    }

    bool PortIsFree()
    {
        BootLink idle(window_->state, window_->host, line_->Ports());  // holds nothing: only the port is looked at
        return line_->PortIsFree(idle);
    }

    ScratchDir dir_;
    WorkingDirectory cwd_{dir_.Path()};
    std::unique_ptr<test::TestLine> line_ = test::MakeTestLine();
    const EmbeddedVersionSource product_{ProductVersionTable("KTRB583", "0.01")};
    test::Firmware firmware_;
    std::unique_ptr<apptest::FakeWindow> window_;
};

TEST_P(PresenterWrite, ShowsEachStepAndEndsUsable)
{
    const Scenario& sc = GetParam();
    const std::unique_ptr<sim::Radio> radio = line_->StartRadio(sc.radio);
    ASSERT_TRUE(radio);
    apptest::FakeWindow& w = Open();
    w.boxes.answers = sc.answers;

    // Every dispatch of events during the write is a moment to look, and
    // the user's moment to act.
    std::vector<Look> looks;
    std::vector<Look> boxLooks;
    bool pressed = false;
    const auto press = [&] {
        if (pressed) return;
        pressed = true;
        w.presenter.btnWCancelClick();
    };
    w.host.SetProcessMessagesHook([&] {
        looks.push_back(LookAt(w.view));
        if (sc.user == User::CancelsInSecondAttempt && w.view.progressWindows.size() == 2) press();
    });
    w.view.onProgressPosition = [&](std::int32_t block) {
        if (sc.user == User::CancelsAtBlock3 && block >= 3) press();
    };
    w.boxes.onAsk = [&](const apptest::AskedBox&) { boxLooks.push_back(LookAt(w.view)); };
    if (sc.user == User::RemovedTheFileBeforehand) std::filesystem::remove(dir_.Path() / kFileName);

    w.log.clear();
    w.presenter.Guarded([&w] { w.presenter.btnWRITEClick(); });
    radio->RequestStop();
    radio->WaitDone(std::chrono::seconds(5));

    // The lamps, in order.
    std::vector<int> lamps;
    for (const std::string& line : w.log) {
        if (line == "ShowLamps 100") lamps.push_back(LampBusy);
        if (line == "ShowLamps 010") lamps.push_back(LampReady);
        if (line == "ShowLamps 001") lamps.push_back(LampFailed);
    }
    EXPECT_EQ(lamps, sc.lamps);

    // The boxes: each where it belongs, over the window as the write leaves it.
    const std::vector<apptest::AskedBox> asked = w.boxes.asked;
    const bool errorBox = sc.user == User::RemovedTheFileBeforehand;
    ASSERT_EQ(asked.size(), sc.boxes.size() + (errorBox ? 1 : 0));
    for (std::size_t i = 0; i < sc.boxes.size(); ++i) {
        const Box& box = sc.boxes[i];
        EXPECT_EQ(asked[i].message, box.message);
        EXPECT_EQ(asked[i].kind, box.kind) << box.message;
        EXPECT_EQ(asked[i].buttons, box.buttons) << box.message;
        EXPECT_EQ(asked[i].x, kOrigin.x + box.at.x) << box.message;
        EXPECT_EQ(asked[i].y, kOrigin.y + box.at.y) << box.message;
        const Look& over = boxLooks.at(i);
        EXPECT_FALSE(over.mainEnabled) << box.message;
        EXPECT_FALSE(over.progressShown) << box.message;
        EXPECT_FALSE(over.barShown) << box.message;
        if (box.message == kTextOkQuestion) {
            EXPECT_EQ(over.lamp, LampReady);
            EXPECT_EQ(over.instruction, test::SumsText(firmware_.sum, firmware_.sum) + kTextCompleted);
        } else {
            EXPECT_EQ(over.lamp, LampFailed);
            EXPECT_EQ(over.instruction, kTextFailed);
        }
    }
    if (errorBox) {
        EXPECT_TRUE(asked.back().errorBox);
        EXPECT_NE(asked.back().message.find(kFileName), std::string::npos) << asked.back().message;
    }

    // While an attempt runs: the red lamp, "Now writing...", the window
    // disabled and the attempt's progress window over it.
    for (const Look& look : looks) {
        EXPECT_FALSE(look.mainEnabled);
        if (look.lamp != LampBusy) continue;
        EXPECT_EQ(look.instruction, kTextNowWriting);
        EXPECT_TRUE(look.progressShown);
        ASSERT_TRUE(look.progressAt);
        EXPECT_EQ(look.progressAt->x, kOrigin.x + kProgressWindowAt.x);
        EXPECT_EQ(look.progressAt->y, kOrigin.y + kProgressWindowAt.y);
        EXPECT_EQ(look.progressCaption, "KTRB583");
    }
    EXPECT_EQ(w.view.progressWindows.size(), static_cast<std::size_t>(sc.progressWindows));

    // The end: Label1, the window usable, the progress window gone, the port free.
    if (sc.instruction == kSums) {
        EXPECT_EQ(w.view.instruction, test::SumsText(firmware_.sum, firmware_.sum) + kTextCompleted);
        EXPECT_EQ(w.view.barMaximum, firmware_.lastBlock);
        EXPECT_EQ(w.view.barPosition, firmware_.lastBlock);  // the bar went to the last block
    } else {
        EXPECT_EQ(w.view.instruction, sc.instruction);
    }
    EXPECT_TRUE(w.view.mainEnabled);
    EXPECT_EQ(w.view.Lamp(), sc.lamps.back());
    EXPECT_EQ(w.view.LiveProgressWindow(), nullptr);
    EXPECT_FALSE(w.view.barShown);
    EXPECT_TRUE(PortIsFree());

    // The radio.
    const sim::SimReport report = radio->Report();
    EXPECT_EQ(radio->Flash() == firmware_.image, sc.written);
    if (sc.user == User::RemovedTheFileBeforehand) {
        EXPECT_EQ(report.bytesReceived, 0);
    }
    if (sc.user == User::CancelsAtBlock3 || sc.user == User::CancelsInSecondAttempt) {
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(report.endBlockSeen);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PresenterWrite, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ktrb
