#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/MainPresenter.h"
#include "app/Views.h"
#include "radio/PollingHost.h"

namespace ktrb::apptest {

// Every call the views, the boxes, the chooser and the host got, in order,
// one line each ("SetCaption KTRB583 for QV-614 Series"): the order of the
// steps shows in it.
using CallLog = std::vector<std::string>;

inline std::string Joined(const std::vector<std::string>& texts, char separator = '|')
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? std::string(1, separator) : "") + texts[i];
    return joined;
}

// A host without an event loop whose TimerCom settings go into the log; on
// the machine's clock, or on a test line's (test::CableLine::Time()).
class LoggingHost : public PollingHost {
public:
    LoggingHost(ProgramState& state, CallLog& log, Clock& clock = SteadyClock()) : PollingHost(state, clock), log_(log)
    {
    }
    void SetTimerComInterval(int milliseconds) override
    {
        log_.push_back("SetTimerComInterval " + std::to_string(milliseconds));
        PollingHost::SetTimerComInterval(milliseconds);
    }

private:
    CallLog& log_;
};

// What became of one progress window; it outlives the window.
struct ProgressRecord {
    std::string caption;
    std::optional<ScreenPoint> at;
    bool shown = false;
    bool destroyed = false;
};

class FakeProgressWindow : public ProgressView {
public:
    FakeProgressWindow(std::shared_ptr<ProgressRecord> record, bool throwOnShow)
        : record_(std::move(record)), throwOnShow_(throwOnShow)
    {
    }
    ~FakeProgressWindow() override { record_->destroyed = true; }

    void SetCaption(const std::string& text) override { record_->caption = text; }
    void MoveTo(ScreenPoint at) override { record_->at = at; }
    void Show() override
    {
        if (throwOnShow_) throw std::runtime_error("the progress window cannot be shown");
        record_->shown = true;
    }
    void Hide() override { record_->shown = false; }

private:
    std::shared_ptr<ProgressRecord> record_;
    bool throwOnShow_;
};

// The configuration dialog: what it was told, and the closing.
class FakeConfigView : public ConfigView {
public:
    void SetPortEntries(const std::vector<std::string>& list) override { entries = list; }
    void SelectPortEntry(int index) override { selected = index; }
    int SelectedPortEntry() const override { return selected; }
    bool PortListEnabled() const override { return listEnabled; }
    void FocusPortList() override { listFocused = true; }
    void CloseDialog(bool ok) override { closedWith = ok; }

    std::vector<std::string> entries;
    int selected = -1;
    bool listEnabled = true;
    bool listFocused = false;
    std::optional<bool> closedWith;
};

// The main window. Like a toolkit's list, it reports a change of the current
// row and of the highlight to the presenter, when it has one.
class FakeMainView : public MainView {
public:
    explicit FakeMainView(CallLog& log) : log_(log) {}

    void SetCaption(const std::string& text) override { Log("SetCaption " + (caption = text)); }
    void SetVersionText(const std::string& text) override { Log("SetVersionText " + (versionText = text)); }
    void SetPortText(const std::string& text) override { Log("SetPortText " + (portText = text)); }
    void SetStatusDirectory(const std::string& dir) override { Log("SetStatusDirectory " + (statusDir = dir)); }
    void SetInstruction(const std::string& text) override { Log("SetInstruction " + (instruction = text)); }
    void SetMemoLines(const std::vector<std::string>& lines) override
    {
        memo = lines;
        Log("SetMemoLines " + Joined(lines));
    }
    void SetWriteEnabled(bool enabled) override
    {
        writeEnabled = enabled;
        Log("SetWriteEnabled " + std::to_string(enabled));
    }
    void SetFileListTitles(const FileRow& row) override
    {
        titles = row;
        Log("SetFileListTitles " + Joined({row.name, row.date, row.unused}));
    }
    void ShowFileList(const FileGrid& grid) override
    {
        rows.assign(grid.rows.begin() + 1, grid.rows.end());
        currentRow = rows.empty() ? -1 : 0;
        highlighted = rows.empty() ? std::vector<int>{} : std::vector<int>{0};
        std::vector<std::string> names;
        for (const FileRow& row : rows) names.push_back(row.name);
        Log("ShowFileList " + Joined(names));
    }
    int CurrentFileRow() const override { return currentRow; }
    void SetCurrentFileRow(int row) override
    {
        Log("SetCurrentFileRow " + std::to_string(row));
        const bool changed = row != currentRow;
        currentRow = row;
        if (changed) RowEvent(true, false);
    }
    std::vector<int> HighlightedFileRows() const override { return highlighted; }
    void HighlightFileRow(int row) override
    {
        Log("HighlightFileRow " + std::to_string(row));
        highlighted = {row};
        RowEvent(false, false);
    }
    void ShowLamps(bool red, bool green, bool yellow) override
    {
        lamps = {red, green, yellow};
        Log("ShowLamps " + std::to_string(red) + std::to_string(green) + std::to_string(yellow));
    }
    void SetMainWindowEnabled(bool enabled) override { mainEnabled = enabled; }
    bool MainWindowEnabled() const override { return mainEnabled; }
    ScreenPoint WindowOrigin() const override { return origin; }
    void ShowProgressBar() override
    {
        barShown = true;
        barPosition = 0;
    }
    void SetProgressMaximum(std::int32_t lastBlock) override { barMaximum = lastBlock; }
    void SetProgressPosition(std::int32_t block) override
    {
        barPosition = block;
        if (onProgressPosition) onProgressPosition(block);
    }
    void HideProgressBar() override { barShown = false; }
    std::unique_ptr<ProgressView> CreateProgressWindow() override
    {
        progressWindows.push_back(std::make_shared<ProgressRecord>());
        return std::make_unique<FakeProgressWindow>(progressWindows.back(), throwOnProgressShow);
    }
    // The dialog's creation fills it; then configAction plays the user.
    void RunConfigDialog(ConfigPresenter& dialogPresenter) override
    {
        FakeConfigView dialog;
        dialogPresenter.FormCreate(dialog);
        configSeen = dialog.entries;
        configSelectedAtOpen = dialog.selected;
        if (configAction) configAction(dialogPresenter, dialog);
        Log("RunConfigDialog closed " + (dialog.closedWith ? std::to_string(*dialog.closedWith) : "never"));
    }
    void Close() override
    {
        closed = true;
        Log("Close");
    }

    // What a desktop front end does when its list reports a change (here:
    // the user's or the presenter's): the presenter keeps one row
    // highlighted, and a new current row or a click on the current one is
    // the list's click notification.
    void RowEvent(bool currentRowChanged, bool currentRowClickedAgain)
    {
        if (presenter == nullptr) return;
        presenter->KeepOneRowHighlighted();
        if (currentRowChanged || currentRowClickedAgain) presenter->Guarded([this] { presenter->grdFileListClick(); });
    }

    // The one shown and not yet destroyed, or nullptr.
    const ProgressRecord* LiveProgressWindow() const
    {
        for (const auto& record : progressWindows)
            if (!record->destroyed) return record.get();
        return nullptr;
    }
    // The lamp code the pictures show, 0 when none or several.
    int Lamp() const
    {
        if (lamps.red + lamps.green + lamps.yellow != 1) return 0;
        return lamps.red ? LampBusy : lamps.green ? LampReady : LampFailed;
    }

    MainPresenter* presenter = nullptr;
    std::string caption, versionText, portText, statusDir, instruction;
    std::vector<std::string> memo;
    bool writeEnabled = false;
    FileRow titles;
    std::vector<FileRow> rows;
    int currentRow = -1;
    std::vector<int> highlighted;
    struct {
        bool red = false, green = true, yellow = false;  // the design state: green
    } lamps;
    bool mainEnabled = true;
    ScreenPoint origin{100, 60};
    bool barShown = false;
    std::int32_t barMaximum = 0;
    std::int32_t barPosition = 0;
    std::vector<std::shared_ptr<ProgressRecord>> progressWindows;
    bool throwOnProgressShow = false;
    std::function<void(std::int32_t)> onProgressPosition;  // the user's moment while the bar moves
    std::function<void(ConfigPresenter&, FakeConfigView&)> configAction;
    std::vector<std::string> configSeen;
    int configSelectedAtOpen = -2;
    bool closed = false;

private:
    void Log(const std::string& line) { log_.push_back(line); }

    CallLog& log_;
};

struct AskedBox {
    std::string message;
    std::uint8_t kind = 0;
    std::uint16_t buttons = 0;
    std::int32_t x = -1;  // -1: centred
    std::int32_t y = -1;
    bool errorBox = false;
};

// Boxes answered from a queue; each one asked is kept. Without a queued
// answer a box is answered so that it asks no more: OK where OK is alone,
// Cancel where it is offered ("Problem on COM port": no retry). A window that
// keeps asking all the same fails the test and is answered Cancel, so that a
// write that fails again and again ends.
class FakeMessageBoxes : public MessageBoxes {
public:
    static constexpr std::size_t kMostBoxes = 20;  // more than any test asks

    explicit FakeMessageBoxes(CallLog& log) : log_(log) {}

    int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons) override
    {
        return AskUserAt(message, kind, buttons, -1, -1);
    }
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override
    {
        asked.push_back({message, kind, buttons, x, y, false});
        log_.push_back("AskUser " + message);
        if (asked.size() > kMostBoxes) {
            ADD_FAILURE() << "the window keeps asking: box " << asked.size() << ", \"" << message << "\"";
            return kResultCancel;
        }
        if (onAsk) onAsk(asked.back());
        if (answers.empty()) return buttons == kButtonsOkCancel ? kResultCancel : kResultOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowErrorBox(const std::string& message) override
    {
        asked.push_back({message, kKindError, kButtonsOk, -1, -1, true});
        log_.push_back("ShowErrorBox " + message);
    }

    std::deque<int> answers;
    std::vector<AskedBox> asked;
    std::function<void(const AskedBox&)> onAsk;  // while the box is "open"

private:
    CallLog& log_;
};

class FakeFolderChooser : public FolderChooser {
public:
    std::string ChooseFolder(const std::string& title, const std::string& startDir) override
    {
        offeredTitle = title;
        offeredStart = startDir;
        return answer;
    }

    std::string answer;  // empty: cancelled
    std::string offeredTitle;
    std::string offeredStart;
};

// One main window: its state, host, views and presenter; its host on the
// clock given (a test line's, for a write in virtual time).
struct FakeWindow {
    FakeWindow(std::vector<std::string> arguments, MainPresenterOptions options, Clock& clock = SteadyClock())
        : host(state, log, clock),
          view(log),
          boxes(log),
          presenter(state, host, view, folders, boxes, std::move(arguments), std::move(options))
    {
        view.presenter = &presenter;
    }

    // What the window's creation does once its controls exist.
    void Create()
    {
        presenter.WindowCreated();
        presenter.Guarded([this] { presenter.FormCreate(); });
    }

    CallLog log;
    ProgramState state;
    LoggingHost host;
    FakeMainView view;
    FakeFolderChooser folders;
    FakeMessageBoxes boxes;
    MainPresenter presenter;
};

}  // namespace ktrb::apptest
