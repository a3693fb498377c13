#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/MainPresenter.h"
#include "app/Views.h"
#include "shell/web/InPageRadio.h"
#include "shell/web/Page.h"
#include "shell/web/WebHost.h"
#include "shell/web/WebMessageBoxes.h"
#include "state/ProgramState.h"

namespace ktrb {

// The page's main window TfrmMain: it owns the program state and runs the
// program's message loop, handing each event the page queued to the
// presenter's handler of the same name. It draws what the presenter tells it
// and decides nothing. The progress windows, the configuration dialog and the
// folder chooser are its dialogs.
class WebMainWindow : public MainView, public FolderChooser {
public:
    // arguments: the page's command line (only the first counts).
    explicit WebMainWindow(std::vector<std::string> arguments);

    // Creation, then the message loop until the window is closed.
    void Run();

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
    void SetMainWindowEnabled(bool enabled) override;
    bool MainWindowEnabled() const override;
    ScreenPoint WindowOrigin() const override;
    void ShowProgressBar() override;
    void SetProgressMaximum(std::int32_t lastBlock) override;
    void SetProgressPosition(std::int32_t block) override;
    void HideProgressBar() override;
    std::unique_ptr<ProgressView> CreateProgressWindow() override;
    void RunConfigDialog(ConfigPresenter& presenter) override;
    void Close() override;

    // FolderChooser: the chosen files' folder in the page's memory.
    std::string ChooseFolder(const std::string& title, const std::string& startDir) override;

private:
    void DispatchPending();
    void Dispatch(const page::Event& event);
    void DispatchHint(const std::string& control);
    void DispatchClick(const std::string& control);

    ProgramState state_;
    WebHost host_{state_};
    WebMessageBoxes boxes_;
    InPageRadio radio_;
    MainPresenter presenter_;
    std::set<int> progressWindows_;  // the page's ids of the progress windows that exist
    std::int32_t progressMaximum_ = 0;
    bool closed_ = false;
};

}  // namespace ktrb
