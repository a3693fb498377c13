#pragma once

#include <windows.h>

#include "app/Views.h"
#include "shell/win32/Gdi.h"

namespace ktrb {

class MainPresenter;

// The progress window of one write attempt: "Now writing..." and a Cancel
// button that asks the running write to stop. A window of its own owned by
// the main window: a title bar without buttons or system menu, always on
// top, not modal, so the write's message dispatch serves its button.
class TfrmMsg : public ProgressView {
public:
    // owner: the main window; presenter: the main window's, which the Cancel goes to.
    TfrmMsg(HWND owner, MainPresenter& presenter);
    ~TfrmMsg() override;
    TfrmMsg(const TfrmMsg&) = delete;
    TfrmMsg& operator=(const TfrmMsg&) = delete;

    void SetCaption(const std::string& text) override;
    void MoveTo(ScreenPoint at) override;
    void Show() override;
    void Hide() override;

    HWND Handle() const { return window_; }

    static constexpr int kCancelId = 100;
    static constexpr const wchar_t* kClassName = L"TfrmMsg";

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout(int dpi);

    MainPresenter& presenter_;
    HWND window_ = nullptr;
    HWND Label1 = nullptr;
    HWND btnWCancel = nullptr;
    FontHandle font_;
};

}  // namespace ktrb
