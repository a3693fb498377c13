#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Layout.h"
#include "radio/WriteUi.h"

namespace ktrb::page {

// The page's script (page.js) as the C++ views see it: what it draws and the
// events it queues. Texts are 8-bit; the page shows them as UTF-8 where they
// are, else in the user's legacy code page.

// One thing the user did: its name ("click", "row", "box", ...), a number and
// a text, as page.js posts them.
struct Event {
    std::string name;
    int value = 0;
    std::string text;
};

// The next queued event, without waiting.
std::optional<Event> Poll();
// Yields to the browser until an event is queued, the time has passed (no
// limit when negative; 0 lets the browser run its pending work once) or, with
// alsoInput, bytes arrive on a serial port.
void Wait(int milliseconds, bool alsoInput = false);

// The page's command line: "-M" when its address asks for ?mode=mot.
std::vector<std::string> Arguments();
// The user's locale's short date and time with seconds.
std::string LocaleDate(int year, int month, int day);
std::string LocaleTime(int hour, int minute, int second);

// Where the controls that `selector` names stand, and their size (a CSS
// selector: one control, or a kind that windows made later hold).
void Place(const char* selector, const ktrb::Place& place);
void SetColumnWidths(const std::vector<int>& widths);  // the file list's

void Start();  // shows the main window and takes the user's input from now on
void End();    // the program has ended: the page says so

void SetCaption(const std::string& text);
void SetText(const char* id, const std::string& text);  // a label or the status panel
void SetEnabled(const char* id, bool enabled);          // a button
void SetMotMode(bool on);                               // the file mode switch
void SetFileListTitles(const std::vector<std::string>& titles);
void ShowFileRows(const std::vector<std::string>& names, const std::vector<std::string>& dates);
int CurrentFileRow();
void SetCurrentFileRow(int row);
void ShowLamps(bool red, bool green, bool yellow);
void SetWindowEnabled(bool enabled);
bool WindowEnabled();
ScreenPoint WindowOrigin();  // in page coordinates
void ShowProgressBar(bool shown);
void SetProgress(std::int32_t position, std::int32_t maximum);

int CreateProgressWindow();
void SetProgressCaption(int window, const std::string& text);
void MoveProgressWindow(int window, ScreenPoint at);
void ShowProgressWindow(int window, bool shown);
void DestroyProgressWindow(int window);

void OpenConfigDialog();
void SetConfigEntries(const std::vector<std::string>& entries);
void SelectConfigEntry(int index);
int SelectedConfigEntry();
bool ConfigListEnabled();
void FocusConfigList();
void CloseConfigDialog();

void OpenFolderChooser(const std::string& title, const std::string& accept);
void CloseFolderChooser();

struct BoxLayout {
    std::string caption;
    std::uint8_t kind = 0;
    std::string text;
    std::vector<std::string> captions;  // the buttons, left to right
    std::vector<int> results;           // what each gives
    int defaultResult = 0;              // Enter's, 0 for none
    int escapeResult = 0;               // Escape's, 0 for none
    std::int32_t x = -1;                // page point, each only when 0 or more
    std::int32_t y = -1;
};
void OpenMessageBox(const BoxLayout& box);
void CloseMessageBox();

}  // namespace ktrb::page
