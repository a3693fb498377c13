#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <string>
#include <vector>

#include "app/MainPresenter.h"
#include "app/Views.h"
#include "shell/win32/Gdi.h"
#include "shell/win32/U_Message.h"
#include "shell/win32/Win32Host.h"
#include "state/ProgramState.h"

namespace ktrb {

// The program's one main window. It owns the process's program state; the
// rest of the program reaches both through frmMain. What its controls do is
// decided by its presenter: the window draws and forwards events.
class TfrmMain : public MainView, public FolderChooser {
public:
    // arguments: the command line after the program name (only the first
    // counts). The window is created (not yet shown) and FormCreate has run.
    explicit TfrmMain(std::vector<std::string> arguments, MainPresenterOptions options = {});
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    HWND Handle() const { return window_; }
    ProgramState& State() { return state_; }
    Win32Host& GetHost() { return host_; }
    MainPresenter& Presenter() { return presenter_; }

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
    // The whole window takes no input while a write runs (its close box
    // neither); the progress window, a window of its own, stays usable.
    void SetMainWindowEnabled(bool enabled) override;
    bool MainWindowEnabled() const override { return enabled_; }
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

    // Controls (ids as below): children of the window, but Label1 and
    // ProgressBar on Panel7.
    HWND grdFileList = nullptr;
    HWND Memo1 = nullptr;
    HWND btnReload = nullptr;
    HWND btnBrowse = nullptr;
    HWND btnConfig = nullptr;
    HWND Label3 = nullptr;
    HWND Label2 = nullptr;
    HWND Image1 = nullptr;
    HWND btnWRITE = nullptr;
    HWND btnClose = nullptr;
    HWND Panel7 = nullptr;
    HWND Label1 = nullptr;
    HWND ProgressBar = nullptr;
    HWND StatusBar1 = nullptr;

    enum ControlId : int {
        kFileListId = 100,
        kMemoId,
        kReloadId,
        kBrowseId,
        kConfigId,
        kWriteId,
        kCloseId,
        kLabel3Id,
        kLabel2Id,
        kImage1Id,
        kPanel7Id,
        kLabel1Id,
        kProgressBarId,
        kStatusBarId,
    };
    static constexpr const wchar_t* kClassName = L"TfrmMain";

private:
    // A control's text from the file system (a folder, file names, header
    // lines) in its font, or in a face that has its characters where that
    // font's face lacks them.
    class TextInFace {
    public:
        TextInFace() = default;
        TextInFace(HWND control, const FontHandle& base) : control_(control), base_(&base) {}
        void Show(const std::wstring& text);
        void Show();  // again, after the base font changed

    private:
        HWND control_ = nullptr;
        const FontHandle* base_ = nullptr;
        std::wstring text_;
        FontHandle shown_;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Layout(int dpi);
    void CentreOnScreen();
    void OnCommand(int id, int code);
    void OnFileListNotify(const NMHDR& header, LPARAM lParam);
    LRESULT DrawFileListRow(NMLVCUSTOMDRAW& draw) const;
    void FileListRowEvent();
    // An event handler of the presenter, run as every event is: an error
    // that escapes it is shown in the error box.
    void Run(void (MainPresenter::*handler)());
    // A mouse-move at `at` in `source`'s client area: the hint of `handler`
    // when the pointer really moved.
    void Hint(HWND source, POINT at, void (MainPresenter::*handler)());
    void OnMouseMove(POINT at);
    void OnEnable(bool enabled);
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnActivate(bool active);

    ProgramState state_;
    Win32Host host_;
    Win32MessageBoxes boxes_;
    MainPresenter presenter_;
    HWND window_ = nullptr;
    HWND lastFocus_ = nullptr;
    FontHandle formFont_, boldFont_, versionFont_, memoFont_, instructionFont_;
    TextInFace memoText_, statusText_, listText_;
    HIMAGELIST rowHeightImages_ = nullptr;           // sets the list's row height
    std::array<bool, 3> lamps_{false, true, false};  // red, green, yellow: green at rest
    bool enabled_ = true;
    bool filling_ = false;         // the list is being filled: no row events
    bool rowEventPosted_ = false;  // a row event waits in the queue
    bool currentRowClickedAgain_ = false;
    int reportedRow_ = -1;  // the current row the presenter last heard of
    int rowAtPress_ = -1;   // the current row when the left button last went down on the list
};

// The one main window, set before its FormCreate runs.
extern TfrmMain* frmMain;

}  // namespace ktrb
