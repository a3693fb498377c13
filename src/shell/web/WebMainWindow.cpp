/*
 * Drives the web program's main window. It places the desktop layout onto the page, starts the
 * presenter, and then loops: it waits on the page until an event or the TimerCom deadline and lets
 * the host dispatch what was queued. Page events are sent by name to the presenter's handlers,
 * most of them inside Guarded, and a disabled window drops everything except a Cancel from a
 * progress window that is still live. The configuration dialog and the folder chooser run their
 * own nested wait-and-poll loops until a closing event arrives. Progress windows register their
 * page ids in a shared set, which that Cancel check reads.
 */
#include "shell/web/WebMainWindow.h"

#include <iterator>
#include <optional>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/Layout.h"
#include "serial/web/WebPorts.h"

namespace ktrb {

namespace {

// The port list is wider than the desktop programs' (145): the browser's
// names of a port ("COM3   (VMQ-42)", "COM99   (Simulated radio)") are longer.
constexpr int kWebPortListWidth = 160;

// The user's locale writes the file list's dates.
DateTextFormat PageDateFormat()
{
    DateTextFormat format;
    format.shortDate = [](const DosDateTime& t) { return page::LocaleDate(t.year, t.month, t.day); };
    format.longTime = [](const DosDateTime& t) { return page::LocaleTime(t.hour, t.minute, t.second); };
    return format;
}

// The start-up choice takes the first port the browser had granted, without
// opening it.
MainPresenterOptions PageOptions(const ProgramState& state, const InPageRadio& radio)
{
    MainPresenterOptions options;
    options.dateFormat = PageDateFormat();
    options.probePort = IsGrantedPort;
    options.listPorts = InPageRadio::PortList();
    // The factory keeps references to state and radio, so both must live as long as these options
    // are used.
    options.ports = radio.Ports(state);
    return options;
}

// The progress window TfrmMsg of one attempt.
class WebProgressWindow : public ProgressView {
public:
    // Takes a page id when constructed and enters it in the shared set, so a progressCancel with
    // this id counts only while this object lives.
    explicit WebProgressWindow(std::set<int>& live) : live_(live), id_(page::CreateProgressWindow())
    {
        live_.insert(id_);
    }
    ~WebProgressWindow() override
    {
        // Erased before the page window is destroyed, so a Cancel queued for this id and
        // dispatched afterwards is ignored.
        live_.erase(id_);
        page::DestroyProgressWindow(id_);
    }
    // Copying is deleted because two copies would erase and destroy the same id twice.
    WebProgressWindow(const WebProgressWindow&) = delete;
    WebProgressWindow& operator=(const WebProgressWindow&) = delete;

    void SetCaption(const std::string& text) override { page::SetProgressCaption(id_, text); }
    void MoveTo(ScreenPoint at) override { page::MoveProgressWindow(id_, at); }
    void Show() override { page::ShowProgressWindow(id_, true); }
    void Hide() override { page::ShowProgressWindow(id_, false); }

private:
    std::set<int>& live_;
    int id_;
};

// The configuration dialog TfrmConfig, modal over the main window.
class WebConfigDialog : public ConfigView {
public:
    void SetPortEntries(const std::vector<std::string>& entries) override { page::SetConfigEntries(entries); }
    void SelectPortEntry(int index) override { page::SelectConfigEntry(index); }
    int SelectedPortEntry() const override { return page::SelectedConfigEntry(); }
    bool PortListEnabled() const override { return page::ConfigListEnabled(); }
    void FocusPortList() override { page::FocusConfigList(); }
    // Only sets a flag; RunConfigDialog's loop sees it and closes the page dialog. The argument is
    // ignored.
    void CloseDialog(bool) override { closed_ = true; }

    bool Closed() const { return closed_; }

private:
    bool closed_ = false;
};

// "P ok": the key and the focused control of a key press in the dialog.
void DispatchConfigKey(ConfigPresenter& presenter, const page::Event& event)
{
    const std::string& text = event.text;
    // For "P ok", find gives 1, so key is "P" and focus is "ok". With no space, find gives npos:
    // key is the whole text, and npos + 1 wraps to 0, so focus is the whole text too.
    const std::string key = text.substr(0, text.find(' '));
    const std::string focus = text.substr(text.find(' ') + 1);
    // A key name other than these three maps to Other, and below, a focus name other than the
    // three maps to None.
    const ConfigKey configKey = key == "P"        ? ConfigKey::P
                                : key == "Escape" ? ConfigKey::Escape
                                : key == "Enter"  ? ConfigKey::Enter
                                                  : ConfigKey::Other;
    const ConfigControl focused = focus == "ok"       ? ConfigControl::OkButton
                                  : focus == "cancel" ? ConfigControl::CancelButton
                                  : focus == "list"   ? ConfigControl::PortList
                                                      : ConfigControl::None;
    // A nonzero event value is passed as true.
    presenter.FormKeyDown(configKey, event.value != 0, focused);
}

// The windows laid out as the desktop programs lay them out.
void LayOutWindows()
{
    using Main = MainWindowLayout;
    // The main client area starts at the page origin with the layout's full client size.
    page::Place("#mainClient", {0, 0, Main::kClientWidth, Main::kClientHeight});
    page::Place("#Panel1", Main::kPanel1);
    page::Place("#grdFileList", Main::kFileList);
    page::SetColumnWidths(
        std::vector<int>(std::begin(Main::kFileListColumnWidths), std::end(Main::kFileListColumnWidths)));
    page::Place("#Memo1", Main::kMemo);
    page::Place("#btnReload", Main::kReload);
    page::Place("#btnBrowse", Main::kBrowse);
    page::Place("#btnConfig", Main::kConfig);
    page::Place("#Label3", Main::kLabel3);
    page::Place("#Label2", Main::kLabel2);
    page::Place("#Image1", Main::kImage1);
    page::Place("#btnWRITE", Main::kWrite);
    page::Place("#btnClose", Main::kClose);
    page::Place("#Panel7", Main::kPanel7);
    page::Place("#ProgressBar", Main::kProgressBar);
    page::Place("#StatusBar1", Main::kStatusBar);
    // A class selector places every lamp with the same rectangle.
    page::Place(".lamp", Main::kLamp);

    using Progress = ProgressWindowLayout;
    // These selectors name a kind of control, so progress windows that the page creates later take
    // this layout too.
    page::Place(".progress .client", {0, 0, Progress::kClientWidth, Progress::kClientHeight});
    page::Place(".progress .text", Progress::kLabel1);
    page::Place(".progress button", Progress::kCancel);

    using Config = ConfigDialogLayout;
    page::Place("#configWindow .client", {0, 0, Config::kClientWidth, Config::kClientHeight});
    page::Place("#Panel2", Config::kPortLabel);
    // The port list keeps the desktop position and height but takes the wider web width.
    Place portList = Config::kPortList;
    portList.width = kWebPortListWidth;
    page::Place("#cmbCom", portList);
    page::Place("#btnOk", Config::kOk);
    page::Place("#btnCancel", Config::kCancel);
}

}  // namespace

// The options are built from state_ and radio_ while the members are initialised, and their port
// factory keeps references to both.
WebMainWindow::WebMainWindow(std::vector<std::string> arguments)
    : presenter_(state_, host_, *this, *this, boxes_, std::move(arguments), PageOptions(state_, radio_))
{
    // The host calls this whenever it processes messages or checks for Cancel, so page events are
    // also handled inside the core's waits.
    host_.SetDispatcher([this] { DispatchPending(); });
}

void WebMainWindow::Run()
{
    // Places the controls before Start shows the main window.
    LayOutWindows();
    page::Start();
    presenter_.WindowCreated();
    // FormCreate runs inside Guarded, as the click handlers do.
    presenter_.Guarded([this] { presenter_.FormCreate(); });
    // The switch shows MotMode as it stands after FormCreate.
    page::SetMotMode(state_.MotMode);
    while (!closed_) {
        // With TimerCom off, value_or(-1) waits without limit until an event arrives. With it on,
        // the wait ends at the deadline; for example, 37 ms left gives Wait(37).
        page::Wait(host_.MillisecondsToTimerCom().value_or(-1));
        // Dispatches the queued events and fires TimerCom once its deadline has passed.
        host_.ProcessMessages();
    }
    page::End();
}

void WebMainWindow::DispatchPending()
{
    // Stops as soon as the window closes, leaving any later events queued.
    while (!closed_) {
        const std::optional<page::Event> event = page::Poll();
        if (!event) return;
        Dispatch(*event);
    }
}

// A disabled main window takes no input (clicks queued before it was
// disabled included); the progress window's Cancel always counts.
void WebMainWindow::Dispatch(const page::Event& event)
{
    // Checked before the enabled test, so Cancel works while the main window is disabled. An id no
    // longer in the set, because its window was destroyed, is ignored.
    if (event.name == "progressCancel") {
        if (progressWindows_.count(event.value) != 0) presenter_.btnWCancelClick();
        return;
    }
    if (!MainWindowEnabled()) return;
    if (event.name == "click") {
        DispatchClick(event.text);
    } else if (event.name == "hint") {
        DispatchHint(event.text);
    } else if (event.name == "row") {
        // Keeps one row highlighted before the guarded click handler runs; this step itself is not
        // guarded.
        presenter_.KeepOneRowHighlighted();
        presenter_.Guarded([this] { presenter_.grdFileListClick(); });
    } else if (event.name == "motMode") {
        presenter_.Guarded([this, on = event.value != 0] { presenter_.chkMotModeClick(on); });
    }
}

void WebMainWindow::DispatchClick(const std::string& control)
{
    // Compares the name against each button; an unknown name calls nothing.
    presenter_.Guarded([this, &control] {
        if (control == "btnReload") presenter_.btnReloadClick();
        if (control == "btnBrowse") presenter_.btnBrowseClick();
        if (control == "btnConfig") presenter_.btnConfigClick();
        if (control == "btnWRITE") presenter_.btnWRITEClick();
        if (control == "btnClose") presenter_.btnCloseClick();
    });
}

// Hints call the presenter without Guarded; an unknown control does nothing.
void WebMainWindow::DispatchHint(const std::string& control)
{
    if (control == "grdFileList") presenter_.grdFileListMouseMove();
    if (control == "btnConfig") presenter_.btnConfigMouseMove();
    if (control == "btnWRITE") presenter_.btnWRITEMouseMove();
    if (control == "btnClose") presenter_.btnCloseMouseMove();
    if (control == "Panel1") presenter_.Panel1MouseMove();
}

void WebMainWindow::SetCaption(const std::string& text) { page::SetCaption(text); }
void WebMainWindow::SetVersionText(const std::string& text) { page::SetText("Label2", text); }
void WebMainWindow::SetPortText(const std::string& text) { page::SetText("Label3", text); }
void WebMainWindow::SetStatusDirectory(const std::string& dir) { page::SetText("StatusPanel0", dir); }
void WebMainWindow::SetInstruction(const std::string& text) { page::SetText("Label1", text); }

void WebMainWindow::SetMemoLines(const std::vector<std::string>& lines)
{
    // Joins with single newlines and adds none at the end, so {"a","b"} gives "a\nb".
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    page::SetText("Memo1", text);
}

void WebMainWindow::SetWriteEnabled(bool enabled) { page::SetEnabled("btnWRITE", enabled); }

void WebMainWindow::SetFileListTitles(const FileRow& titles)
{
    // Sends three titles, the unused column's included.
    page::SetFileListTitles({titles.name, titles.date, titles.unused});
}

void WebMainWindow::ShowFileList(const FileGrid& grid)
{
    std::vector<std::string> names;
    std::vector<std::string> dates;
    // Skips grid row 0 and sends rows 1 on as two parallel lists of names and dates.
    for (std::size_t i = 1; i < grid.rows.size(); ++i) {
        names.push_back(grid.rows[i].name);
        dates.push_back(grid.rows[i].date);
    }
    page::ShowFileRows(names, dates);
}

int WebMainWindow::CurrentFileRow() const { return page::CurrentFileRow(); }
void WebMainWindow::SetCurrentFileRow(int row) { page::SetCurrentFileRow(row); }

// The page's list highlights its current row and nothing else.
std::vector<int> WebMainWindow::HighlightedFileRows() const
{
    // A negative current row means none, so the list is empty.
    const int current = page::CurrentFileRow();
    if (current < 0) return {};
    return {current};
}

void WebMainWindow::HighlightFileRow(int row) { page::SetCurrentFileRow(row); }

void WebMainWindow::ShowLamps(bool red, bool green, bool yellow) { page::ShowLamps(red, green, yellow); }
void WebMainWindow::SetMainWindowEnabled(bool enabled) { page::SetWindowEnabled(enabled); }
bool WebMainWindow::MainWindowEnabled() const { return page::WindowEnabled(); }
ScreenPoint WebMainWindow::WindowOrigin() const { return page::WindowOrigin(); }

void WebMainWindow::ShowProgressBar()
{
    // Keeps the maximum at 0 until SetProgressMaximum, because SetProgressPosition sends the
    // stored maximum with each position.
    progressMaximum_ = 0;
    page::SetProgress(0, 0);
    page::ShowProgressBar(true);
}

void WebMainWindow::SetProgressMaximum(std::int32_t lastBlock)
{
    // Stored so that each later position is drawn against this last block.
    progressMaximum_ = lastBlock;
    page::SetProgress(0, lastBlock);
}

void WebMainWindow::SetProgressPosition(std::int32_t block) { page::SetProgress(block, progressMaximum_); }
void WebMainWindow::HideProgressBar() { page::ShowProgressBar(false); }

std::unique_ptr<ProgressView> WebMainWindow::CreateProgressWindow()
{
    // Shares progressWindows_ so that Dispatch can tell whether a Cancel came from a live window.
    return std::make_unique<WebProgressWindow>(progressWindows_);
}

// Modal: the dialog's own events go to its presenter until it closes. A port
// the user granted meanwhile ("Add port...") joins its list.
void WebMainWindow::RunConfigDialog(ConfigPresenter& presenter)
{
    WebConfigDialog dialog;
    page::OpenConfigDialog();
    // The presenter fills the dialog after the page has opened it.
    presenter.FormCreate(dialog);
    while (!dialog.Closed()) {
        // Waits without limit. The host is not given a turn here, so TimerCom does not tick and
        // main-window events stay queued while the dialog is open.
        page::Wait(-1);
        // Drains events until none remain or the dialog closes. Events after the close stay queued
        // for the main loop.
        while (!dialog.Closed()) {
            const std::optional<page::Event> event = page::Poll();
            if (!event) break;
            if (event->name == "configOk") presenter.btnOkClick();
            if (event->name == "configCancel") presenter.btnCancelClick();
            if (event->name == "configKey") DispatchConfigKey(presenter, *event);
            // The event value goes to the presenter unchanged.
            if (event->name == "configPortAdded") presenter.PortsChanged(event->value);
        }
    }
    page::CloseConfigDialog();
}

// The page cannot close its browser tab: it ends the program and says so.
void WebMainWindow::Close() { closed_ = true; }

std::string WebMainWindow::ChooseFolder(const std::string& title, const std::string&)
{
    // The filter follows the file mode: .mot or .SFL. The second argument is ignored.
    page::OpenFolderChooser(title, state_.MotMode ? ".mot" : ".SFL");
    for (;;) {
        // Any other event that arrives while the chooser is open is polled and dropped.
        page::Wait(-1);
        while (const std::optional<page::Event> event = page::Poll()) {
            if (event->name == "folderChosen" || event->name == "folderCancel") {
                page::CloseFolderChooser();
                // A cancel gives an empty string, a choice the event's text.
                return event->name == "folderChosen" ? event->text : std::string();
            }
        }
    }
}

}  // namespace ktrb
