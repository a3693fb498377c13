#include "app/MainPresenter.h"

#include <exception>
#include <stdexcept>

#include "app/ProcessDirectory.h"
#include "app/U_About.h"
#include "app/WindowWriteUi.h"
#include "radio/BootLink.h"
#include "radio/WriteFirmware.h"
#include "serial/PortChoice.h"
#include "writer/MakeBootLink.h"

namespace ktrb {

namespace {

// The first argument alone chooses the file mode, compared whole and case-sensitively.
bool IsModeSwitch(const std::string& argument)
{
    return argument == "-M" || argument == "-m" || argument == "/M" || argument == "/m";
}

// A found version text ends in its NUL; an empty one stays empty.
std::string WithoutNul(std::string text)
{
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace

MainPresenter::MainPresenter(ProgramState& state, Host& host, MainView& view, FolderChooser& folders,
                             MessageBoxes& boxes, std::vector<std::string> arguments, MainPresenterOptions options)
    : state_(state),
      host_(host),
      view_(view),
      folders_(folders),
      boxes_(boxes),
      arguments_(std::move(arguments)),
      options_(std::move(options))
{
}

MainPresenter::~MainPresenter() = default;

// TimerCom runs from the window's creation; FormCreate shortens its interval.
void MainPresenter::WindowCreated()
{
    host_.SetTimerComInterval(kTimerComDesignMs);
    host_.SetTimerComEnabled(true);
}

void MainPresenter::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        boxes_.ShowErrorBox(error.what());
    }
}

void MainPresenter::FormCreate()
{
    state_.MotMode = !arguments_.empty() && IsModeSwitch(arguments_.front());

    const VersionSource& source = options_.versionSource ? *options_.versionSource : ProcessVersionSource();
    const std::string productName = WithoutNul(GetVersionString(kVersionProductName, source, ""));
    const std::string version = WithoutNul(GetVersionString(kVersionProductVersion, source, ""));
    state_.ProductName = productName;
    view_.SetVersionText(productName + " Ver." + version);
    view_.SetCaption(productName + " for QV-614 Series");
    state_.SettingsFileName = SettingsFileNameFor(productName);

    grid_.rows[0] = FileRow{"SFL File", "Date", ""};
    view_.SetFileListTitles(grid_.rows[0]);
    view_.SetWriteEnabled(false);

    state_.CurrentDir = NativeSeparators(ProcessDirectory());
    view_.SetStatusDirectory(state_.CurrentDir);

    btnReloadClick();
    StartUpPortSelection();
    host_.SetTimerComInterval(kTimerComMs);
    SetLamp(LampReady);
    // A toolkit without a hidden application window has nothing to hide:
    // the main window alone has a taskbar button.
}

// Start-up port selection: the settings file's port, or on the first run
// the first of COM1 to COM10 that opens; then the port label.
void MainPresenter::StartUpPortSelection()
{
    std::unique_ptr<BootLink> link;
    PortProbe probe = options_.probePort;
    if (!probe) {
        link = MakeBootLink(state_, host_, options_.ports);
        probe = [&link](std::int32_t portNumber) { return link->ProbePort(portNumber); };
    }
    view_.SetPortText(SelectStartupPort(state_, probe));
}

void MainPresenter::btnReloadClick()
{
    state_.SelectedFile.clear();
    grid_.rows.resize(1);  // the title row alone
    const bool found =
        ListFirmwareFiles(state_.CurrentDir, FirmwarePattern(state_.MotMode), options_.dateFormat, grid_);
    view_.SetWriteEnabled(found);
    SortFileList(grid_);
    view_.ShowFileList(grid_);
    grdFileListClick();
}

void MainPresenter::KeepOneRowHighlighted()
{
    if (grid_.FileCount() == 0) return;
    if (view_.CurrentFileRow() < 0)
        view_.SetCurrentFileRow(0);  // the list reports it as a new current row, which selects its file
    const int current = view_.CurrentFileRow();
    const std::vector<int> highlighted = view_.HighlightedFileRows();
    if (highlighted.size() != 1 || highlighted[0] != current) view_.HighlightFileRow(current);
}

void MainPresenter::grdFileListClick()
{
    // With no file listed the title row is the current row.
    const int current = view_.CurrentFileRow();
    const int row = (grid_.FileCount() > 0 && current >= 0 && current < grid_.FileCount()) ? current + 1 : 0;
    const FileSelection selection = SelectFirmwareFile(state_, grid_.rows[static_cast<std::size_t>(row)].name);
    view_.SetMemoLines(selection.memoLines);
    if (selection.disableWrite) view_.SetWriteEnabled(false);
    if (!selection.error.empty()) throw std::runtime_error(selection.error);
}

void MainPresenter::btnBrowseClick()
{
    const std::string chosen = folders_.ChooseFolder(kFolderDialogTitle, state_.CurrentDir);
    if (chosen.empty() || !SetProcessDirectory(chosen))
        return;  // cancelled, or the folder cannot be made current: nothing changes
    state_.CurrentDir = NativeSeparators(chosen);
    view_.SetStatusDirectory(state_.CurrentDir);
    btnReloadClick();
}

// The write from the window: WriteFirmware with this window as its face.
// It returns when the write has ended; meanwhile its waits dispatch events.
void MainPresenter::btnWRITEClick()
{
    // Its idle poll as KTRB583_POLL says (waiting for input by default).
    const std::unique_ptr<BootLink> link = MakeBootLink(state_, host_, options_.ports);
    link->SetTrace(options_.lineTrace);
    WindowWriteUi ui(view_, boxes_);
    try {
        WriteFirmware(*link, ui);
    } catch (...) {
        // Whatever escapes still leaves the window usable and the port free.
        link->CloseBootLink();
        ui.DestroyProgressWindow();
        ui.HideProgressBar();
        SetLamp(LampReady);
        view_.SetMainWindowEnabled(true);
        throw;
    }
}

// The port configuration dialog; a new port is stored and shown in Label3.
void MainPresenter::btnConfigClick()
{
    ConfigPresenter dialog(state_, options_.listPorts, boxes_);
    dialog.SelectedPortNo = state_.ComPortNo;
    view_.RunConfigDialog(dialog);
    if (dialog.Accepted() && ApplyChosenPort(state_, dialog.SelectedPortNo))
        view_.SetPortText(PortLabelText(state_.ComPortNo));
}

void MainPresenter::chkMotModeClick(bool motMode)
{
    state_.MotMode = motMode;
    btnReloadClick();
}

void MainPresenter::btnCloseClick() { view_.Close(); }

void MainPresenter::TimerComTimer() { ktrb::TimerComTimer(state_, host_); }

// Sets StopFlag, and keeps the Cancel for the rest of the write: an
// exchange that clears StopFlag after its send cannot lose it.
void MainPresenter::btnWCancelClick() { RequestCancel(state_); }

void MainPresenter::SetLamp(std::int32_t code) { ShowLamp(view_, code); }

void MainPresenter::grdFileListMouseMove() { view_.SetInstruction(kHintFileList); }
void MainPresenter::btnConfigMouseMove() { view_.SetInstruction(kHintConfig); }
void MainPresenter::btnWRITEMouseMove() { view_.SetInstruction(kHintWrite); }
void MainPresenter::btnCloseMouseMove() { view_.SetInstruction(kHintClose); }
void MainPresenter::Panel1MouseMove() { view_.SetInstruction(""); }

bool MainPresenter::PointerMoved(ScreenPoint at)
{
    if (pointer_ && pointer_->x == at.x && pointer_->y == at.y) return false;
    pointer_ = at;
    return true;
}

void MainPresenter::PointerRestsAt(ScreenPoint at) { pointer_ = at; }

}  // namespace ktrb
