#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/Views.h"
#include "image/FileList.h"
#include "radio/Host.h"
#include "serial/Settings.h"
#include "serial/TCRsDrv.h"
#include "state/ProgramState.h"

namespace ktrb {

class VersionSource;

// What the main window's behaviour takes from its surroundings besides its
// views. Each is the real thing when left empty, but for the dates, whose
// locale the front end knows; tests put in their own.
struct MainPresenterOptions {
    const VersionSource* versionSource = nullptr;         // ProcessVersionSource(): the executable's version block
    DateTextFormat dateFormat = DefaultDateTextFormat();  // the file list's dates: the user's locale, else year first
    PortProbe probePort;                                  // the start-up probe: a boot link's ProbePort
    PortLister listPorts;                                 // the Configure list: ListComPorts
    PortFactory ports;                                    // the ports a boot link opens: SystemPortFactory()
    ByteTrace* lineTrace = nullptr;                       // sees every chunk a write sends and receives
};

// The main window's behaviour: creation, the file list and its selection,
// reload and the folder chooser, hints, the lamp, WRITE, Configure and Close.
// It works on the program state it is given (the window owns the process's
// one state) and draws through the views; the window forwards every event
// to the handler of the same name.
class MainPresenter {
public:
    // arguments: the command line after the program name (only the first counts).
    MainPresenter(ProgramState& state, Host& host, MainView& view, FolderChooser& folders, MessageBoxes& boxes,
                  std::vector<std::string> arguments, MainPresenterOptions options = {});
    ~MainPresenter();
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    // The window exists with its controls in their design state: TimerCom
    // runs from now on at its design interval. FormCreate follows.
    void WindowCreated();
    // Runs an event handler: an error that escapes it is shown in the error
    // box, and the program goes on (for FormCreate: the window opens as far
    // as it got).
    void Guarded(const std::function<void()>& handler);

    // Handlers. They may throw; events reach them through Guarded.
    void FormCreate();
    void btnReloadClick();
    void btnBrowseClick();
    void grdFileListClick();
    void btnWRITEClick();
    void btnConfigClick();
    void btnCloseClick();
    void TimerComTimer();
    void btnWCancelClick();  // the progress window's Cancel
    // A front end without a command line (the web page) switches the file
    // mode on the window: the list then holds "*.mot" files, or the .SFL ones.
    void chkMotModeClick(bool motMode);
    void grdFileListMouseMove();
    void btnConfigMouseMove();
    void btnWRITEMouseMove();
    void btnCloseMouseMove();
    void Panel1MouseMove();

    // Hints follow a pointer that moves. A front end passes each mouse-move
    // event's screen point here first and runs the hint handler only when
    // the pointer moved: a move to the point of the last one acted on
    // changes nothing. Systems send such a move when a window over the main
    // window goes away (a box, the progress window), and it must not wipe
    // what the write left in Label1.
    bool PointerMoved(ScreenPoint at);
    // Where the pointer rests when the main window takes input again (a
    // write, a box or a dialog has ended): a move reported there is no move.
    void PointerRestsAt(ScreenPoint at);

    // The file list's one rule, after anything moved its current row or its
    // highlight (mouse anywhere, any button, Ctrl, keys): while files are
    // listed exactly one row is highlighted, and it is the current row, whose
    // file grdFileListClick selects. The list's click notification (a new
    // current row, or a click on the row that already was current) then
    // goes to grdFileListClick.
    void KeepOneRowHighlighted();

    // SetLamp: 2 red, 4 yellow, 5 green; any other code changes nothing.
    void SetLamp(std::int32_t code);

    // The hint texts.
    static constexpr const char* kHintFileList = "Choose the file which should written.";
    static constexpr const char* kHintConfig = "Select the COM port which is connected to the radio.";
    static constexpr const char* kHintWrite = "When you click on this button, the firmware writing process begins.\r\n"
                                              "Before clicking on the button, follow the steps below.\r\n"
                                              "1. Disconnect the DC cable.\r\n"
                                              "2. Connect a USB cable.\r\n"
                                              "3. Connect the DC cable while pressing [TXW] and [SPLIT] button.";
    static constexpr const char* kHintClose = "Exit from the program.";
    static constexpr const char* kFolderDialogTitle = "Select Directory";

    static constexpr int kTimerComDesignMs = 1000;  // TimerCom's interval before FormCreate sets its own
    static constexpr int kTimerComMs = 500;         // TimerCom's interval after FormCreate

private:
    void StartUpPortSelection();

    ProgramState& state_;
    Host& host_;
    MainView& view_;
    FolderChooser& folders_;
    MessageBoxes& boxes_;
    std::vector<std::string> arguments_;
    MainPresenterOptions options_;
    FileGrid grid_{{FileRow{}}};          // design state: the title row without texts
    std::optional<ScreenPoint> pointer_;  // where the pointer was when the hints last heard of it
};

}  // namespace ktrb
