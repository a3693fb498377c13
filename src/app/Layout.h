#pragma once

namespace ktrb {

// The desktop windows as designed: sizes, places and fonts at 96 DPI, in
// pixels relative to each control's parent. Every desktop front end lays
// its windows out by these (and scales them to the screen's DPI), so that
// the windows look alike wherever they run.

// A control's top-left corner and size.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// TfrmMain: a fixed client area; the controls sit on Panel1, which fills it.
struct MainWindowLayout {
    static constexpr int kClientWidth = 617;
    static constexpr int kClientHeight = 397;

    static constexpr Place kPanel1{0, 0, 617, 400};
    static constexpr Place kFileList{12, 12, 341, 161};  // grdFileList
    static constexpr int kFileListColumnWidths[] = {133, 132, 52};
    static constexpr int kFileListRowHeight = 18;  // the rows and the title row
    static constexpr Place kMemo{12, 190, 341, 176};
    static constexpr Place kReload{368, 12, 98, 25};
    static constexpr Place kBrowse{368, 60, 98, 25};
    static constexpr Place kConfig{504, 12, 98, 25};
    static constexpr Place kLabel3{498, 42, 110, 15};   // "COM Port:COMn"
    static constexpr Place kLabel2{468, 95, 130, 15};   // product name and version
    static constexpr Place kImage1{463, 112, 141, 29};  // the logo
    static constexpr Place kWrite{368, 147, 98, 25};
    static constexpr Place kClose{502, 147, 98, 25};
    static constexpr Place kPanel7{368, 190, 235, 177};    // the instruction area, Label1 filling it
    static constexpr Place kProgressBar{10, 74, 207, 25};  // on Panel7
    static constexpr Place kStatusBar{1, 370, 615, 28};
    static constexpr int kStatusPanel0Width = 580;  // the current directory; panel 1 takes the rest
    static constexpr Place kLamp{592, 7, 16, 16};   // on the status bar, the three lamps on one spot

    // Character heights: the window's Arial, Label3's bold Arial, Label2's
    // bold system font, Memo1's Courier New, Label1's Tahoma.
    static constexpr int kFontPixels = 12;
    static constexpr int kLabelFontPixels = 12;
    static constexpr int kMemoFontPixels = 11;
    static constexpr int kInstructionFontPixels = 11;
};

// TfrmMsg, the progress window of a write attempt.
struct ProgressWindowLayout {
    static constexpr int kClientWidth = 186;
    static constexpr int kClientHeight = 104;
    static constexpr Place kLabel1{14, 24, 158, 17};  // "Now writing..."
    static constexpr Place kCancel{56, 56, 75, 25};   // btnWCancel
    static constexpr int kFontPixels = 12;            // Arial
};

// TfrmConfig, the port configuration dialog.
struct ConfigDialogLayout {
    static constexpr int kClientWidth = 311;
    static constexpr int kClientHeight = 139;
    static constexpr Place kPortLabel{26, 26, 105, 21};  // Panel2, " Com &Port"
    static constexpr Place kPortList{138, 26, 145, 21};  // cmbCom
    static constexpr Place kOk{130, 90, 75, 25};
    static constexpr Place kCancel{210, 90, 75, 25};
    static constexpr int kFontPixels = 11;  // Tahoma
};

}  // namespace ktrb
