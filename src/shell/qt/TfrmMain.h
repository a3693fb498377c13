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
#include <optional>
#include <string>

#include "app/MainPresenter.h"
#include "app/Views.h"
#include "image/FileList.h"
#include "serial/Settings.h"
#include "shell/qt/GuiHost.h"
#include "shell/qt/U_Message.h"
#include "state/ProgramState.h"

namespace ktrb {

class VersionSource;

// What the main window takes from its surroundings. Each is the real thing
// when left empty; tests put in their own.
struct MainWindowOptions {
    const VersionSource* versionSource = nullptr;  // the executable's version block
    std::optional<DateTextFormat> dateFormat;      // the user's locale (QLocale())
    PortProbe probePort;                           // BootLink::ProbePort
    PortLister listPorts;                          // the Configure list: ListComPorts
    // The folder chooser: the chosen folder, or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& startDir)> chooseDirectory;
    ByteTrace* lineTrace = nullptr;  // sees every chunk a write sends and receives; none by default
};

// The program's one main window. It owns the process's program state; the
// rest of the program reaches both through frmMain. What its controls do is
// decided by its presenter: the window draws and forwards events.
class TfrmMain : public QWidget, public MainView, public FolderChooser {
    Q_OBJECT

public:
    // arguments: the command line after the program name (only the first counts).
    explicit TfrmMain(QStringList arguments, MainWindowOptions options = {});
    ~TfrmMain() override;

    ProgramState& State() { return state_; }
    GuiHost& GetHost() { return host_; }
    MainPresenter& Presenter() { return presenter_; }

    // Label1's text as it was set, CR LF kept; the label shows line breaks.
    const std::string& Instruction() const { return instruction_; }

    // The system asks the program to end (SIGTERM, SIGHUP): a running write
    // stops as by Cancel, an open box or dialog closes as by Escape (and any
    // box still to come is answered so), and the window closes once no write
    // runs, which ends the program.
    void EndRequested();

    // MainView
    void SetCaption(const std::string& text) override;
    void SetVersionText(const std::string& text) override;
    void SetPortText(const std::string& text) override;
    void SetStatusDirectory(const std::string& dir) override;
    void SetInstruction(const std::string& text) override;
    void SetMemoLines(const std::vector<std::string>& lines) override;
    void SetWriteEnabled(bool enabled) override;
    void SetFileListTitles(const FileRow& titles) override;
    void ShowFileList(const FileGrid& grid) override;
    int CurrentFileRow() const override;
    void SetCurrentFileRow(int row) override;
    std::vector<int> HighlightedFileRows() const override;
    void HighlightFileRow(int row) override;
    void ShowLamps(bool red, bool green, bool yellow) override;
    // The whole window takes no input while a write runs; the progress
    // window, a child window, stays usable. The close box is refused too.
    void SetMainWindowEnabled(bool enabled) override;
    bool MainWindowEnabled() const override { return isEnabled() && Panel1->isEnabled(); }
    ScreenPoint WindowOrigin() const override;
    void ShowProgressBar() override;
    void SetProgressMaximum(std::int32_t lastBlock) override;
    void SetProgressPosition(std::int32_t block) override;
    void HideProgressBar() override;
    std::unique_ptr<ProgressView> CreateProgressWindow() override;
    void RunConfigDialog(ConfigPresenter& presenter) override;
    void Close() override;

    // FolderChooser
    std::string ChooseFolder(const std::string& title, const std::string& startDir) override;

    // Controls, owned by their parents: the window, Panel1, Panel7 and
    // StatusBar1.
    QFrame* Panel1 = nullptr;
    QTableWidget* grdFileList = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnReload = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnConfig = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* btnWRITE = nullptr;
    QPushButton* btnClose = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QFrame* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;  // panel 0: the current directory
    QFrame* StatusPanel1 = nullptr;  // panel 1: blank, under the lamp
    QLabel* imgGreen = nullptr;
    QLabel* imgRed = nullptr;
    QLabel* imgYellow = nullptr;
    QTimer* TimerCom = new QTimer(this);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // An event handler of the presenter, run as every event is: an error
    // that escapes it is shown in the error box.
    void Run(void (MainPresenter::*handler)());
    // A mouse-move event: the hint of `handler` when the pointer really moved.
    void Hint(const QEvent& move, void (MainPresenter::*handler)());
    void FileListRowEvent(bool currentRowChanged, bool currentRowClickedAgain);
    void CentreOnScreen();
    void BringModalForward();
    void CloseOpenDialogs();

    MainWindowOptions options_;
    ProgramState state_;
    GuiHost host_{*TimerCom};
    QtMessageBoxes boxes_;
    MainPresenter presenter_;
    std::string instruction_;
    QFont label1Font_, label2Font_, label3Font_;  // as designed, before a text made them smaller
    int rowAtPress_ = -1;                         // the grid's current row when a mouse button last went down on it
    bool endRequested_ = false;
};

// The one main window, set before its FormCreate runs.
extern TfrmMain* frmMain;

}  // namespace ktrb
