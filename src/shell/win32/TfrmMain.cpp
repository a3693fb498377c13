#include "shell/win32/TfrmMain.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "app/Layout.h"
#include "shell/win32/Dpi.h"
#include "shell/win32/FolderDialog.h"
#include "shell/win32/Pictures.h"
#include "shell/win32/TfrmConfig.h"
#include "shell/win32/TfrmMsg.h"
#include "shell/win32/WideText.h"

namespace ktrb {

TfrmMain* frmMain = nullptr;

namespace {

// Fixed single border, a system menu and a minimise box, no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;  // its own taskbar button
constexpr UINT kRowEventMessage = WM_APP + 1;                      // the list's row event, after the list has settled

using L = MainWindowLayout;

void RegisterClassOnce()
{
    static const bool registered = [] {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, L"MAINICON");
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(
            instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = TfrmMain::kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

void MoveTo(HWND control, const Place& place, int dpi)
{
    MoveWindow(control, Scale(place.x, dpi), Scale(place.y, dpi), Scale(place.width, dpi), Scale(place.height, dpi),
               TRUE);
}

void SetFont(HWND control, const FontHandle& font)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
}

}  // namespace

TfrmMain::TfrmMain(std::vector<std::string> arguments, MainPresenterOptions options)
    : boxes_([this] { return window_ != nullptr && IsWindowVisible(window_) ? window_ : nullptr; }),
      presenter_(state_, host_, *this, *this, boxes_, std::move(arguments), std::move(options))
{
    frmMain = this;
    RegisterClassOnce();
    window_ = CreateWindowExW(kExStyle, kClassName, L"KTRB583 for QV-614", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              L::kClientWidth, L::kClientHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmMain::WindowProc));
    CreateControls();
    Layout(WindowDpi(window_));
    CentreOnScreen();
    host_.SetTimerWindow(window_);
    presenter_.WindowCreated();
    // An error that escapes FormCreate is shown, and the window opens as far as it got.
    Run(&MainPresenter::FormCreate);
}

TfrmMain::~TfrmMain()
{
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // nothing more reaches the presenter
        DestroyWindow(window_);
    }
    if (rowHeightImages_ != nullptr) ImageList_Destroy(rowHeightImages_);
    if (frmMain == this) frmMain = nullptr;
}

// The window as designed, before FormCreate: the state it keeps when FormCreate fails.
void TfrmMain::CreateControls()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                          HWND parent) {
        return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    // Created in the tab order: the list, WRITE, Close, Reload, Browse, Configure.
    grdFileList = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                       WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                       kFileListId, window_);
    ListView_SetExtendedListViewStyle(grdFileList, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        info.fmt = LVCFMT_LEFT;
        info.pszText = const_cast<wchar_t*>(L"");
        info.cx = L::kFileListColumnWidths[column];
        ListView_InsertColumn(grdFileList, column, &info);
    }
    btnWRITE = make(0, L"BUTTON", L"&WRITE", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, kWriteId, window_);
    btnClose = make(0, L"BUTTON", L"Cl&ose", WS_TABSTOP | BS_PUSHBUTTON, kCloseId, window_);
    btnReload = make(0, L"BUTTON", L"&Reload", WS_TABSTOP | BS_PUSHBUTTON, kReloadId, window_);
    btnBrowse = make(0, L"BUTTON", L"&Browse", WS_TABSTOP | BS_PUSHBUTTON, kBrowseId, window_);
    btnConfig = make(0, L"BUTTON", L"&Configure", WS_TABSTOP | BS_PUSHBUTTON, kConfigId, window_);

    // Display only.
    Memo1 = make(WS_EX_CLIENTEDGE, L"EDIT", nullptr, WS_DISABLED | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kMemoId,
                 window_);
    Label3 = make(0, L"STATIC", L"COM Port:COM1", SS_CENTER | SS_NOPREFIX, kLabel3Id, window_);
    Label2 = make(0, L"STATIC", L"KTRB583 x.xx", SS_RIGHT | SS_NOPREFIX, kLabel2Id, window_);
    Image1 = make(0, L"STATIC", nullptr, SS_OWNERDRAW, kImage1Id, window_);
    Panel7 = make(WS_EX_CLIENTEDGE, L"STATIC", nullptr, SS_LEFT | WS_CLIPCHILDREN, kPanel7Id, window_);
    Label1 = make(0, L"STATIC", nullptr, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kLabel1Id, Panel7);
    ProgressBar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, Panel7,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)), instance, nullptr);
    // Visual styles would draw the bar in the theme's colour: this one is
    // drawn classic, in separate blocks of the colour it is given.
    SetWindowTheme(ProgressBar, L" ", L" ");

    StatusBar1 =
        make(0, STATUSCLASSNAMEW, nullptr, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, kStatusBarId, window_);
    memoText_ = TextInFace(Memo1, memoFont_);
    statusText_ = TextInFace(StatusBar1, formFont_);
    listText_ = TextInFace(grdFileList, formFont_);

    // Hints follow the pointer over these; the window sees the rest.
    for (HWND control : {grdFileList, ListView_GetHeader(grdFileList), btnConfig, btnWRITE, btnClose})
        SetWindowSubclass(control, &TfrmMain::ControlProc, 0, reinterpret_cast<DWORD_PTR>(this));
    lastFocus_ = grdFileList;
    SetFocus(grdFileList);
}

void TfrmMain::Layout(int dpi)
{
    const SIZE outer = OuterSize(Scale(L::kClientWidth, dpi), Scale(L::kClientHeight, dpi), kStyle, kExStyle, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    formFont_ = ArialFont(L::kFontPixels, dpi);
    boldFont_ = ArialFont(L::kLabelFontPixels, dpi, true);
    versionFont_ = MessageFont(L::kLabelFontPixels, dpi, true);
    memoFont_ = CourierFont(L::kMemoFontPixels, dpi);
    instructionFont_ = TahomaFont(L::kInstructionFontPixels, dpi);
    for (HWND control : {btnReload, btnBrowse, btnConfig, btnWRITE, btnClose}) SetFont(control, formFont_);
    SetFont(Label3, boldFont_);
    SetFont(Label2, versionFont_);
    SetFont(Label1, instructionFont_);
    // Texts from the file system in faces that have their characters.
    for (TextInFace* text : {&memoText_, &statusText_, &listText_}) text->Show();

    MoveTo(grdFileList, L::kFileList, dpi);
    MoveTo(Memo1, L::kMemo, dpi);
    MoveTo(btnReload, L::kReload, dpi);
    MoveTo(btnBrowse, L::kBrowse, dpi);
    MoveTo(btnConfig, L::kConfig, dpi);
    MoveTo(Label3, L::kLabel3, dpi);
    MoveTo(Label2, L::kLabel2, dpi);
    MoveTo(Image1, L::kImage1, dpi);
    MoveTo(btnWRITE, L::kWrite, dpi);
    MoveTo(btnClose, L::kClose, dpi);
    MoveTo(Panel7, L::kPanel7, dpi);
    MoveTo(ProgressBar, L::kProgressBar, dpi);
    MoveTo(StatusBar1, L::kStatusBar, dpi);
    // Label1 fills Panel7 but for a small margin.
    RECT inside{};
    GetClientRect(Panel7, &inside);
    const int margin = Scale(2, dpi);
    MoveWindow(Label1, margin, margin, inside.right - 2 * margin, inside.bottom - 2 * margin, TRUE);

    // A list's rows are as high as its small images.
    if (rowHeightImages_ != nullptr) ImageList_Destroy(rowHeightImages_);
    rowHeightImages_ = ImageList_Create(1, Scale(L::kFileListRowHeight, dpi), ILC_COLOR32, 1, 0);
    ListView_SetImageList(grdFileList, rowHeightImages_, LVSIL_SMALL);
    for (int column = 0; column < 3; ++column)
        ListView_SetColumnWidth(grdFileList, column, Scale(L::kFileListColumnWidths[column], dpi));

    // Panel 0: the directory; panel 1: blank, under the lamp (drawn by the window).
    const int parts[] = {Scale(L::kStatusPanel0Width, dpi), -1};
    SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    SendMessageW(StatusBar1, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0);
    InvalidateRect(window_, nullptr, TRUE);
}

void TfrmMain::CentreOnScreen()
{
    RECT area{}, self{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window_, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmMain::Run(void (MainPresenter::*handler)())
{
    presenter_.Guarded([this, handler] { (presenter_.*handler)(); });
}

// Whatever moved the list's current row or highlight (mouse anywhere, any
// button, Ctrl, keys), once the list has settled: the presenter keeps one
// row highlighted. A new current row, or a click on the row that already
// was current, is the list's click notification.
void TfrmMain::FileListRowEvent()
{
    rowEventPosted_ = false;
    presenter_.KeepOneRowHighlighted();
    const int current = CurrentFileRow();
    const bool clickedAgain = currentRowClickedAgain_;
    currentRowClickedAgain_ = false;
    if (current != reportedRow_ || clickedAgain) {
        reportedRow_ = current;
        Run(&MainPresenter::grdFileListClick);
    }
}

void TfrmMain::OnFileListNotify(const NMHDR& header, LPARAM lParam)
{
    if (filling_) return;
    if (header.code == LVN_ITEMCHANGED) {
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
        if ((change.uChanged & LVIF_STATE) == 0 ||
            ((change.uNewState ^ change.uOldState) & (LVIS_FOCUSED | LVIS_SELECTED)) == 0)
            return;
    } else if (header.code == NM_CLICK) {
        const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (click.iItem < 0 || click.iItem != rowAtPress_) return;
        currentRowClickedAgain_ = true;
    } else {
        return;
    }
    // A click or a key changes the selection in several steps; the row event waits until they are done.
    if (!rowEventPosted_) rowEventPosted_ = PostMessageW(window_, kRowEventMessage, 0, 0) != FALSE;
}

// The highlighted row in the system's highlight colours, whether or not the
// list has the focus: a list without it would draw the row in the face
// colour, which is near white on white under many themes, and the row must
// be seen at all times.
LRESULT TfrmMain::DrawFileListRow(NMLVCUSTOMDRAW& draw) const
{
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    if (ListView_GetItemState(grdFileList, row, LVIS_SELECTED) == 0) return CDRF_DODEFAULT;
    draw.nmcd.uItemState &= ~CDIS_SELECTED;  // else the list puts its own colours back
    draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
    return CDRF_NEWFONT;
}

void TfrmMain::TextInFace::Show(const std::wstring& newText)
{
    text_ = newText;
    Show();
}

void TfrmMain::TextInFace::Show()
{
    if (control_ == nullptr || !*base_) return;
    shown_ = FontShowing(base_->get(), text_);
    SendMessageW(control_, WM_SETFONT, reinterpret_cast<WPARAM>(shown_.get()), TRUE);
}

void TfrmMain::SetCaption(const std::string& text) { SetWindowTextW(window_, WideFromAnsi(text).c_str()); }

void TfrmMain::SetVersionText(const std::string& text) { SetWindowTextW(Label2, WideFromAnsi(text).c_str()); }

void TfrmMain::SetPortText(const std::string& text) { SetWindowTextW(Label3, WideFromAnsi(text).c_str()); }

void TfrmMain::SetStatusDirectory(const std::string& dir)
{
    const std::wstring wide = WideFromAnsi(dir);
    statusText_.Show(wide);
    SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TfrmMain::SetInstruction(const std::string& text) { SetWindowTextW(Label1, WideFromAnsi(text).c_str()); }

void TfrmMain::SetMemoLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    const std::wstring wide = WideFromAnsi(text);
    memoText_.Show(wide);
    SetWindowTextW(Memo1, wide.c_str());
}

void TfrmMain::SetWriteEnabled(bool enabled) { EnableWindow(btnWRITE, enabled); }

void TfrmMain::SetFileListTitles(const FileRow& titles)
{
    int column = 0;
    for (const std::string* text : {&titles.name, &titles.date, &titles.unused}) {
        std::wstring wide = WideFromAnsi(*text);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT;
        info.pszText = wide.data();
        ListView_SetColumn(grdFileList, column++, &info);
    }
}

// The first file row becomes current and highlighted.
void TfrmMain::ShowFileList(const FileGrid& grid)
{
    filling_ = true;
    SendMessageW(grdFileList, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(grdFileList);
    std::wstring allTexts;
    for (const FileRow& file : grid.rows) allTexts += WideFromAnsi(file.name + file.date);
    listText_.Show(allTexts);
    for (int row = 1; row <= grid.FileCount(); ++row) {
        const FileRow& file = grid.rows[static_cast<std::size_t>(row)];
        std::wstring name = WideFromAnsi(file.name);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row - 1;
        item.pszText = name.data();
        const int index = ListView_InsertItem(grdFileList, &item);
        std::wstring date = WideFromAnsi(file.date);
        std::wstring unused = WideFromAnsi(file.unused);
        ListView_SetItemText(grdFileList, index, 1, date.data());
        ListView_SetItemText(grdFileList, index, 2, unused.data());
    }
    if (grid.FileCount() > 0) {
        ListView_SetItemState(grdFileList, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        ListView_EnsureVisible(grdFileList, 0, FALSE);
    }
    SendMessageW(grdFileList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(grdFileList, nullptr, TRUE);
    reportedRow_ = CurrentFileRow();
    filling_ = false;
}

int TfrmMain::CurrentFileRow() const { return ListView_GetNextItem(grdFileList, -1, LVNI_FOCUSED); }

void TfrmMain::SetCurrentFileRow(int row)
{
    ListView_SetItemState(grdFileList, row, LVIS_FOCUSED, LVIS_FOCUSED);
    ListView_EnsureVisible(grdFileList, row, FALSE);
}

std::vector<int> TfrmMain::HighlightedFileRows() const
{
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(grdFileList, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(grdFileList, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

void TfrmMain::HighlightFileRow(int row)
{
    for (int other : HighlightedFileRows())
        if (other != row) ListView_SetItemState(grdFileList, other, 0, LVIS_SELECTED);
    ListView_SetItemState(grdFileList, row, LVIS_SELECTED, LVIS_SELECTED);
}

void TfrmMain::ShowLamps(bool red, bool green, bool yellow)
{
    lamps_ = {red, green, yellow};
    InvalidateRect(StatusBar1, nullptr, FALSE);
    UpdateWindow(StatusBar1);
}

void TfrmMain::SetMainWindowEnabled(bool enabled)
{
    enabled_ = enabled;
    EnableWindow(window_, enabled);
}

// The outer top-left corner, as the boxes and the progress window are placed.
ScreenPoint TfrmMain::WindowOrigin() const
{
    RECT outer{};
    GetWindowRect(window_, &outer);
    return {outer.left, outer.top};
}

void TfrmMain::ShowProgressBar()
{
    const COLORREF colour = RGB(kProgressBarColour.red, kProgressBarColour.green, kProgressBarColour.blue);
    SendMessageW(ProgressBar, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
    SendMessageW(ProgressBar, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar, PBM_SETPOS, 0, 0);
    ShowWindow(ProgressBar, SW_SHOW);
}

// A range of 0 to 0 would show nothing at all; a file of one block keeps an empty bar.
void TfrmMain::SetProgressMaximum(std::int32_t lastBlock)
{
    SendMessageW(ProgressBar, PBM_SETRANGE32, 0, std::max(lastBlock, 1));
}

void TfrmMain::SetProgressPosition(std::int32_t block)
{
    SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(block), 0);
}

void TfrmMain::HideProgressBar() { ShowWindow(ProgressBar, SW_HIDE); }

std::unique_ptr<ProgressView> TfrmMain::CreateProgressWindow()
{
    return std::make_unique<TfrmMsg>(window_, presenter_);
}

void TfrmMain::RunConfigDialog(ConfigPresenter& presenter)
{
    TfrmConfig dialog(window_, presenter);
    dialog.RunModal();
}

// The window closes once the handler that asked for it has returned.
void TfrmMain::Close() { PostMessageW(window_, WM_CLOSE, 0, 0); }

std::string TfrmMain::ChooseFolder(const std::string& title, const std::string& startDir)
{
    return ChooseFolderDialog(window_, title, startDir);
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TfrmMain::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self)
{
    return reinterpret_cast<TfrmMain*>(self)->OnControlMessage(control, message, wParam, lParam);
}

LRESULT TfrmMain::OnControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE && enabled_) {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (control == btnConfig)
            Hint(control, at, &MainPresenter::btnConfigMouseMove);
        else if (control == btnWRITE)
            Hint(control, at, &MainPresenter::btnWRITEMouseMove);
        else if (control == btnClose)
            Hint(control, at, &MainPresenter::btnCloseMouseMove);
        else
            Hint(control, at, &MainPresenter::grdFileListMouseMove);  // the list or its title row
    } else if (message == WM_LBUTTONDOWN && control == grdFileList) {
        // Before the list sees the press: a click on the row that is current already selects it again.
        rowAtPress_ = CurrentFileRow();
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, &TfrmMain::ControlProc, 0);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// The background, or a disabled control, which passes its moves on to its
// parent; labels, the picture and the panels keep the hint as it is.
void TfrmMain::OnMouseMove(POINT at)
{
    if (!enabled_) return;
    HWND control = ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE);
    if (control == nullptr || control == window_ || !IsWindowEnabled(control))
        Hint(window_, at, &MainPresenter::Panel1MouseMove);
}

void TfrmMain::Hint(HWND source, POINT at, void (MainPresenter::*handler)())
{
    ClientToScreen(source, &at);
    if (presenter_.PointerMoved({at.x, at.y})) Run(handler);
}

// The window takes input again (a write, a box or a dialog has ended): the
// move the system sends for the pointer where it rests is no move.
void TfrmMain::OnEnable(bool enabled)
{
    POINT pointer{};
    if (enabled && GetCursorPos(&pointer)) presenter_.PointerRestsAt({pointer.x, pointer.y});
}

void TfrmMain::OnCommand(int id, int code)
{
    if (id == IDOK) {
        // Enter from the dialog navigation: the focused button, if any, is pressed.
        HWND focused = GetFocus();
        for (HWND button : {btnReload, btnBrowse, btnConfig, btnWRITE, btnClose})
            if (focused == button && IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
        case kReloadId: Run(&MainPresenter::btnReloadClick); break;
        case kBrowseId: Run(&MainPresenter::btnBrowseClick); break;
        case kConfigId: Run(&MainPresenter::btnConfigClick); break;
        case kWriteId: Run(&MainPresenter::btnWRITEClick); break;
        case kCloseId: Run(&MainPresenter::btnCloseClick); break;
        default: break;  // IDCANCEL (Escape) and the rest: nothing
    }
}

void TfrmMain::OnDrawItem(const DRAWITEMSTRUCT& item)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (item.hwndItem == Image1) {
        PaintLogo(item.hDC, item.rcItem, face);
    } else if (item.hwndItem == StatusBar1) {
        // Panel 1: blank but for the lamps that are shown (green, red, yellow from the bottom up).
        const int dpi = WindowDpi(window_);
        RECT lamp{Scale(L::kLamp.x, dpi), Scale(L::kLamp.y, dpi), 0, 0};
        lamp.right = lamp.left + Scale(L::kLamp.width, dpi);
        lamp.bottom = lamp.top + Scale(L::kLamp.height, dpi);
        const Rgb colours[] = {kLampGreenColour, kLampRedColour, kLampYellowColour};
        const bool shown[] = {lamps_[1], lamps_[0], lamps_[2]};
        for (int i = 0; i < 3; ++i)
            if (shown[i]) PaintLamp(item.hDC, lamp, colours[i], face);
    }
}

// While a dialog or the progress window holds the main window disabled,
// activating the main window brings that window forward instead; else the
// control that had the focus gets it back.
void TfrmMain::OnActivate(bool active)
{
    if (!active) {
        HWND focused = GetFocus();
        if (focused != nullptr && IsChild(window_, focused)) lastFocus_ = focused;
        return;
    }
    if (!IsWindowEnabled(window_)) {
        if (HWND popup = GetWindow(window_, GW_ENABLEDPOPUP); popup != nullptr && popup != window_)
            SetActiveWindow(popup);
        return;
    }
    SetFocus(lastFocus_ != nullptr && IsWindowEnabled(lastFocus_) ? lastFocus_ : grdFileList);
}

LRESULT TfrmMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (header.hwndFrom == grdFileList && header.code == NM_CUSTOMDRAW)
                return DrawFileListRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
            if (header.hwndFrom == grdFileList) OnFileListNotify(header, lParam);
            return 0;
        }
        case kRowEventMessage: FileListRowEvent(); return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        case WM_TIMER:
            if (wParam == Win32Host::kTimerComId && host_.TimerComEnabled()) Run(&MainPresenter::TimerComTimer);
            return 0;
        case WM_DRAWITEM: OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_CTLCOLORSTATIC:
            // The labels and the panel on the window's face, not the dialog colour of a theme.
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_ACTIVATE: OnActivate(LOWORD(wParam) != WA_INACTIVE); return 0;
        case WM_ENABLE: OnEnable(wParam != FALSE); return 0;
        case WM_CLOSE:
            if (enabled_)  // refused while a write runs
                DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            host_.SetTimerComEnabled(false);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            HWND window = window_;
            window_ = nullptr;  // gone: the destructor has nothing to destroy
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_DPICHANGED: Layout(MoveForNewDpi(window_, wParam, lParam)); return 0;
        default: return DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace ktrb
