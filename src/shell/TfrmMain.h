#pragma once

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/FileList.h"
#include "serial/Settings.h"
#include "shell/GuiHost.h"
#include "state/ProgramState.h"

namespace ktrb {

class VersionSource;

// What the main window takes from its surroundings. Each is the real thing
// when left empty; tests put in their own.
struct MainWindowOptions {
    const VersionSource* versionSource = nullptr;  // the executable's version block
    std::optional<DateTextFormat> dateFormat;      // the user's locale (QLocale())
    PortProbe probePort;                           // BootLink::ProbePort
    // The folder chooser: the chosen folder, or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& startDir)> chooseDirectory;
    ByteTrace* lineTrace = nullptr;  // sees every chunk a write sends and receives; none by default
};

// The program's one main window. It owns the process's program state; the
// rest of the program reaches both through frmMain.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // arguments: the command line after the program name (only the first counts).
    explicit TfrmMain(QStringList arguments, MainWindowOptions options = {});
    ~TfrmMain() override;

    ProgramState& state() { return state_; }
    GuiHost& host() { return host_; }
    const FileGrid& fileGrid() const { return grid_; }

    // The whole window takes no input while a write runs; the progress
    // window, a child window, stays usable. The close box is refused too.
    void SetMainWindowEnabled(bool enabled);
    bool MainWindowEnabled() const { return isEnabled() && Panel1->isEnabled(); }

    // Label1's text as it was set, CR LF kept; the label shows line breaks.
    const std::string& Instruction() const { return instruction_; }
    void SetInstruction(const std::string& text);

    // Handlers.
    void FormCreate();
    void btnReloadClick();
    void btnBrowseClick();
    void grdFileListClick();
    void btnWRITEClick();
    void btnConfigClick();
    void btnCloseClick();
    void TimerComTimer();
    void grdFileListMouseMove();
    void btnConfigMouseMove();
    void btnWRITEMouseMove();
    void btnCloseMouseMove();
    void Panel1MouseMove();

    // Controls, parents before their children. Qt's parent links do not own
    // them: each is released by its pointer, children first.
    std::unique_ptr<QFrame> Panel1;
    std::unique_ptr<QTableWidget> grdFileList;
    std::unique_ptr<QPlainTextEdit> Memo1;
    std::unique_ptr<QPushButton> btnReload;
    std::unique_ptr<QPushButton> btnBrowse;
    std::unique_ptr<QPushButton> btnConfig;
    std::unique_ptr<QLabel> Label3;
    std::unique_ptr<QLabel> Label2;
    std::unique_ptr<QLabel> Image1;
    std::unique_ptr<QPushButton> btnWRITE;
    std::unique_ptr<QPushButton> btnClose;
    std::unique_ptr<QFrame> Panel7;
    std::unique_ptr<QLabel> Label1;
    std::unique_ptr<QProgressBar> ProgressBar;
    std::unique_ptr<QFrame> StatusBar1;
    std::unique_ptr<QLabel> StatusPanel0;  // panel 0: the current directory
    std::unique_ptr<QFrame> StatusPanel1;  // panel 1: blank, under the lamp
    std::unique_ptr<QLabel> imgGreen;
    std::unique_ptr<QLabel> imgRed;
    std::unique_ptr<QLabel> imgYellow;
    std::unique_ptr<QTimer> TimerCom = std::make_unique<QTimer>();

    // The hint texts.
    static constexpr const char* kHintFileList = "Choose the file which should written.";
    static constexpr const char* kHintConfig = "Select the COM port which is connected to the radio.";
    static constexpr const char* kHintWrite =
        "When you click on this button, the firmware writing process begins.\r\n"
        "Before clicking on the button, follow the steps below.\r\n"
        "1. Disconnect the DC cable.\r\n"
        "2. Connect a USB cable.\r\n"
        "3. Connect the DC cable while pressing [TXW] and [SPLIT] button.";
    static constexpr const char* kHintClose = "Exit from the program.";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void showGrid();
    void startUpPortSelection();
    void setStatusDirectory(const std::string& dir);
    void centreOnScreen();
    void bringModalForward();
    void guarded(const std::function<void()>& handler);
    void fileListRowEvent(bool currentRowChanged, bool currentRowClickedAgain);

    ProgramState state_;
    MainWindowOptions options_;
    QStringList arguments_;
    FileGrid grid_{{FileRow{}}};  // design state: the title row without texts
    std::string instruction_;
    int rowAtPress_ = -1;  // the grid's current row when a mouse button last went down on it
    GuiHost host_{*TimerCom};  // declared after TimerCom: made after it, gone before it
};

// The one main window, set before its FormCreate runs.
extern TfrmMain* frmMain;

}  // namespace ktrb
