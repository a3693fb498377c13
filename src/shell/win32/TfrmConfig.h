#pragma once

#include <windows.h>

#include "app/ConfigPresenter.h"
#include "shell/win32/Gdi.h"

namespace ktrb {

// The port configuration dialog: the machine's COM ports in a pick-only
// list, with Ok and Cancel. Its presenter fills the list, preselects the
// current port and decides what the buttons and keys do. It runs its own
// modal loop, so that every key reaches the presenter before the dialog
// navigation sees it.
class TfrmConfig : public ConfigView {
public:
    // owner: the main window, over which the dialog is centred. The dialog's
    // creation runs the presenter's FormCreate.
    TfrmConfig(HWND owner, ConfigPresenter& presenter);
    ~TfrmConfig() override;
    TfrmConfig(const TfrmConfig&) = delete;
    TfrmConfig& operator=(const TfrmConfig&) = delete;

    // Shows the dialog and returns when the presenter has closed it.
    void RunModal();

    void SetPortEntries(const std::vector<std::string>& entries) override;
    void SelectPortEntry(int index) override;
    int SelectedPortEntry() const override;
    bool PortListEnabled() const override;
    void FocusPortList() override;
    void CloseDialog(bool ok) override;

    HWND Handle() const { return dialog_; }

    static constexpr int kPortListId = 100;
    static constexpr int kOkId = 101;
    static constexpr int kCancelId = 102;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Build();
    void Layout(int dpi);
    void CentreOverOwner();
    // A key before the focused control sees it: true when the presenter used it.
    bool KeyDown(const MSG& message);

    HWND owner_;
    ConfigPresenter& presenter_;
    HWND dialog_ = nullptr;
    HWND Panel2 = nullptr;  // a sunken panel used as the list's label
    HWND cmbCom = nullptr;
    HWND btnOk = nullptr;
    HWND btnCancel = nullptr;
    FontHandle font_;
    bool closed_ = false;
};

}  // namespace ktrb
