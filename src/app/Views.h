#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/FileList.h"
#include "radio/WriteUi.h"

namespace ktrb {

class ConfigPresenter;

// The windows as the presenters see them. A desktop front end implements
// these and forwards its events to the presenters; it decides nothing.
// Texts are 8-bit (the Windows ANSI code page, or the locale's encoding),
// with CR LF where a text breaks lines; the front end converts them.

// The progress window of one write attempt: "Now writing..." and a Cancel
// button (which the front end forwards to MainPresenter::btnWCancelClick).
// No close box; it stays on top and is not modal. Destroying the object
// removes the window.
class ProgressView {
public:
    virtual ~ProgressView() = default;

    virtual void SetCaption(const std::string& text) = 0;
    // Puts the window's outer top-left corner at this screen point.
    virtual void MoveTo(ScreenPoint at) = 0;
    // Shows it on top and active.
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// The main window TfrmMain. File rows count from 0, the first file; -1 is no row.
class MainView {
public:
    virtual ~MainView() = default;

    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetVersionText(const std::string& text) = 0;              // Label2
    virtual void SetPortText(const std::string& text) = 0;                 // Label3
    virtual void SetStatusDirectory(const std::string& dir) = 0;           // panel 0 of StatusBar1
    virtual void SetInstruction(const std::string& text) = 0;              // Label1
    virtual void SetMemoLines(const std::vector<std::string>& lines) = 0;  // Memo1, replacing its text
    virtual void SetWriteEnabled(bool enabled) = 0;                        // btnWRITE

    // grdFileList: the title row's texts; the files of rows[1..n] with the
    // first current and highlighted (or nothing current when there is none).
    // Filling the list reports no row events.
    virtual void SetFileListTitles(const FileRow& titles) = 0;
    virtual void ShowFileList(const FileGrid& grid) = 0;
    // The current row (the one with the keyboard focus) and the highlighted
    // rows, which a toolkit may let drift apart; the presenter joins them.
    virtual int CurrentFileRow() const = 0;
    virtual void SetCurrentFileRow(int row) = 0;
    virtual std::vector<int> HighlightedFileRows() const = 0;
    virtual void HighlightFileRow(int row) = 0;  // this row alone

    // The three lamp pictures on the status bar, each shown or hidden.
    virtual void ShowLamps(bool red, bool green, bool yellow) = 0;

    // The whole window takes no input while a write runs; the progress
    // window stays usable.
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual bool MainWindowEnabled() const = 0;
    // The window's outer top-left corner on the screen.
    virtual ScreenPoint WindowOrigin() const = 0;

    // ProgressBar on Panel7: shown at position 0 with the segmented bar
    // colour kProgressBarColour, then moved block by block.
    virtual void ShowProgressBar() = 0;
    virtual void SetProgressMaximum(std::int32_t lastBlock) = 0;
    virtual void SetProgressPosition(std::int32_t block) = 0;
    virtual void HideProgressBar() = 0;

    // A new progress window TfrmMsg, not yet shown.
    virtual std::unique_ptr<ProgressView> CreateProgressWindow() = 0;
    // Creates the configuration dialog TfrmConfig over this window for the
    // presenter (its creation calls presenter.FormCreate), runs it modally
    // until the presenter closes it, and destroys it.
    virtual void RunConfigDialog(ConfigPresenter& presenter) = 0;

    // Closes the window, which ends the program.
    virtual void Close() = 0;
};

// The configuration dialog TfrmConfig: a pick-only list of port entries and
// its Ok and Cancel buttons. Entries count from 0; -1 is none.
class ConfigView {
public:
    virtual ~ConfigView() = default;

    virtual void SetPortEntries(const std::vector<std::string>& entries) = 0;  // cmbCom, replacing its list
    virtual void SelectPortEntry(int index) = 0;
    virtual int SelectedPortEntry() const = 0;
    virtual bool PortListEnabled() const = 0;
    virtual void FocusPortList() = 0;
    // Ends the dialog's modal run with the OK or the Cancel result.
    virtual void CloseDialog(bool ok) = 0;
};

// The platform's modal message boxes (codes as in WriteUi.h and
// MessageBoxRules.h). Each returns the result code of the button that
// closed it, kResultClosedBox when it was closed from its title bar.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Centred on the screen.
    virtual int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons) = 0;
    // Left edge at x and top edge at y, each only when it is 0 or more (a
    // negative one keeps the screen-centred value on that axis).
    virtual int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                          std::int32_t y) = 0;
    // The application's error box for an error that ends an event handler:
    // the stop icon, kApplicationTitle as caption, ErrorBoxText(message), OK.
    virtual void ShowErrorBox(const std::string& message) = 0;
};

// The platform's folder chooser, owned by the main window and centred.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;

    // The chosen folder's path (or, for an item without one, its display
    // name); an empty text when the user cancelled.
    virtual std::string ChooseFolder(const std::string& title, const std::string& startDir) = 0;
};

// The progress bar's colour during a transfer.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
inline constexpr Rgb kProgressBarColour{107, 194, 46};
// The status lamps' colours, which every front end's lamp pictures share.
inline constexpr Rgb kLampGreenColour{0x2E, 0xC4, 0x40};
inline constexpr Rgb kLampRedColour{0xE0, 0x28, 0x20};
inline constexpr Rgb kLampYellowColour{0xF5, 0xC8, 0x10};

}  // namespace ktrb
