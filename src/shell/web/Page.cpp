// The calls into page.js. Texts cross as bytes (pointer and length) and lists
// as NUL-separated bytes, so that no text is changed on its way.
#include "shell/web/Page.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

namespace ktrb::page {

namespace {

// Buffer size for locale date and time texts. stringToUTF8 writes at most this many bytes, its NUL
// included, so a longer text comes back cut short rather than overrunning the array.
constexpr std::size_t kDateTextSize = 64;  // a locale's date or time

// clang-format off
EM_JS(int, JsPoll, (), {
    const page = Module.ktrbPage;
    page.event = page.Poll();
    return page.event ? 1 : 0;
});
// Reads the event that the last JsPoll stored on Module.ktrbPage.event, so it only means something
// after JsPoll returned 1.
EM_JS(int, JsEventValue, (), { return Module.ktrbPage.event.value; });
// Field 0 selects the event's name and any other value its text. The size counts the UTF-8 bytes
// plus one for the NUL that stringToUTF8 appends; for example, "click" gives 6.
EM_JS(int, JsEventSize, (int field), {
    const event = Module.ktrbPage.event;
    return lengthBytesUTF8(field === 0 ? event.name : event.text) + 1;
});
// Picks the field as JsEventSize does. The buffer must have the size JsEventSize gave for the
// whole text to fit.
EM_JS(void, JsEventString, (int field, char* buffer, int size), {
    const event = Module.ktrbPage.event;
    stringToUTF8(field === 0 ? event.name : event.text, buffer, size);
});
// EM_ASYNC_JS suspends the C++ stack through Asyncify while the promise from Wait is pending, so
// the browser runs other work before this call returns.
EM_ASYNC_JS(void, JsWait, (int milliseconds, int alsoInput), {
    await Module.ktrbPage.Wait(milliseconds, alsoInput !== 0);
});
// The arguments cross as one newline-joined text, measured here and copied by JsArguments;
// Arguments splits it again.
EM_JS(int, JsArgumentsSize, (), { return lengthBytesUTF8(Module.ktrbPage.Arguments().join("\n")) + 1; });
// Calls Arguments() a second time, so the buffer sized by JsArgumentsSize fits only if both calls
// give the same list.
EM_JS(void, JsArguments, (char* buffer, int size), { stringToUTF8(Module.ktrbPage.Arguments().join("\n"), buffer, size); });
// The page formats the date. The reply is copied into the caller's buffer and truncated at size
// bytes, NUL included.
EM_JS(void, JsLocaleDate, (int year, int month, int day, char* buffer, int size), {
    stringToUTF8(Module.ktrbPage.LocaleDate(year, month, day), buffer, size);
});
EM_JS(void, JsLocaleTime, (int hour, int minute, int second, char* buffer, int size), {
    stringToUTF8(Module.ktrbPage.LocaleTime(hour, minute, second), buffer, size);
});
// The selector crosses as a NUL-terminated C string, unlike the length-counted texts.
EM_JS(void, JsPlace, (const char* selector, int x, int y, int width, int height), {
    Module.ktrbPage.Place(UTF8ToString(selector), x, y, width, height);
});
// widths >> 2 turns the byte address into an index into the 32-bit heap view. For example, widths
// at byte 4096 with count 3 reads HEAP32[1024..1026].
EM_JS(void, JsSetColumnWidths, (const int* widths, int count), {
    Module.ktrbPage.SetColumnWidths(Array.from(HEAP32.subarray(widths >> 2, (widths >> 2) + count)));
});
EM_JS(void, JsStart, (), { Module.ktrbPage.Start(); });
EM_JS(void, JsEnd, (), { Module.ktrbPage.End(); });
// The caption goes to page.Text as a byte view of exactly size bytes. No terminator is read, so
// any byte, NUL included, reaches the page.
EM_JS(void, JsSetCaption, (const char* text, int size), {
    const page = Module.ktrbPage;
    page.SetCaption(page.Text(HEAPU8.subarray(text, text + size)));
});
// The id is a C string, but the text is length-counted bytes like the caption's.
EM_JS(void, JsSetText, (const char* id, const char* text, int size), {
    const page = Module.ktrbPage;
    page.SetText(UTF8ToString(id), page.Text(HEAPU8.subarray(text, text + size)));
});
EM_JS(void, JsSetEnabled, (const char* id, int enabled), { Module.ktrbPage.SetEnabled(UTF8ToString(id), enabled !== 0); });
EM_JS(void, JsSetMotMode, (int on), { Module.ktrbPage.SetMotMode(on !== 0); });
// A list of texts: NUL-separated bytes.
EM_JS(void, JsSetTitles, (const char* texts, int size), {
    const page = Module.ktrbPage;
    page.SetTitles(page.Texts(HEAPU8.subarray(texts, texts + size)));
});
// Names and dates cross as two separate NUL-separated byte runs, each with its own length.
EM_JS(void, JsShowRows, (const char* names, int namesSize, const char* dates, int datesSize), {
    const page = Module.ktrbPage;
    page.ShowRows(page.Texts(HEAPU8.subarray(names, names + namesSize)),
                  page.Texts(HEAPU8.subarray(dates, dates + datesSize)));
});
// HighlightedFileRows treats a negative row as no current row.
EM_JS(int, JsCurrentRow, (), { return Module.ktrbPage.CurrentRow(); });
EM_JS(void, JsSetCurrentRow, (int row), { Module.ktrbPage.SetCurrentRow(row); });
EM_JS(void, JsShowLamps, (int red, int green, int yellow), {
    Module.ktrbPage.ShowLamps(red !== 0, green !== 0, yellow !== 0);
});
EM_JS(void, JsSetWindowEnabled, (int enabled), { Module.ktrbPage.SetWindowEnabled(enabled !== 0); });
EM_JS(int, JsWindowEnabled, (), { return Module.ktrbPage.WindowEnabled() ? 1 : 0; });
// Axis 0 reads the first element of the pair that WindowOrigin returns and axis 1 the second.
EM_JS(int, JsWindowOrigin, (int axis), { return Module.ktrbPage.WindowOrigin()[axis]; });
EM_JS(void, JsShowProgressBar, (int shown), { Module.ktrbPage.ShowProgressBar(shown !== 0); });
EM_JS(void, JsSetProgress, (int position, int maximum), { Module.ktrbPage.SetProgress(position, maximum); });
// The returned number is the id that every later JsProgress* call passes back.
EM_JS(int, JsCreateProgressWindow, (), { return Module.ktrbPage.CreateProgressWindow(); });
EM_JS(void, JsProgressCaption, (int window, const char* text, int size), {
    const page = Module.ktrbPage;
    page.ProgressCaption(window, page.Text(HEAPU8.subarray(text, text + size)));
});
EM_JS(void, JsProgressMoveTo, (int window, int x, int y), { Module.ktrbPage.ProgressMoveTo(window, x, y); });
EM_JS(void, JsProgressShow, (int window, int shown), { Module.ktrbPage.ProgressShow(window, shown !== 0); });
EM_JS(void, JsProgressDestroy, (int window), { Module.ktrbPage.ProgressDestroy(window); });
EM_JS(void, JsConfigOpen, (), { Module.ktrbPage.ConfigOpen(); });
EM_JS(void, JsConfigEntries, (const char* texts, int size), {
    const page = Module.ktrbPage;
    page.ConfigEntries(page.Texts(HEAPU8.subarray(texts, texts + size)));
});
EM_JS(void, JsConfigSelect, (int index), { Module.ktrbPage.ConfigSelect(index); });
EM_JS(int, JsConfigSelected, (), { return Module.ktrbPage.ConfigSelected(); });
EM_JS(int, JsConfigListEnabled, (), { return Module.ktrbPage.ConfigListEnabled() ? 1 : 0; });
EM_JS(void, JsConfigFocusList, (), { Module.ktrbPage.ConfigFocusList(); });
EM_JS(void, JsConfigClose, (), { Module.ktrbPage.ConfigClose(); });
EM_JS(void, JsFolderOpen, (const char* title, const char* accept), {
    Module.ktrbPage.FolderOpen(UTF8ToString(title), UTF8ToString(accept));
});
EM_JS(void, JsFolderClose, (), { Module.ktrbPage.FolderClose(); });
// Mixes all three crossings: the caption as a C string, the text as counted bytes, the button
// captions NUL-separated, and the results as a HEAP32 slice of count ints.
EM_JS(void, JsBoxOpen, (const char* caption, int kind, const char* text, int textSize, const char* captions,
                        int captionsSize, const int* results, int count, int defaultResult, int escapeResult, int x,
                        int y), {
    const page = Module.ktrbPage;
    page.BoxOpen(UTF8ToString(caption), kind, page.Text(HEAPU8.subarray(text, text + textSize)),
                 page.Texts(HEAPU8.subarray(captions, captions + captionsSize)),
                 Array.from(HEAP32.subarray(results >> 2, (results >> 2) + count)), defaultResult, escapeResult, x, y);
});
EM_JS(void, JsBoxClose, (), { Module.ktrbPage.BoxClose(); });
// clang-format on

int Size(const std::string& text) { return static_cast<int>(text.size()); }

// The texts one after the other, each ended by a NUL.
std::string Joined(const std::vector<std::string>& texts)
{
    // Every text, the last included, gets its NUL. So {"a","b"} gives "a\0b\0" (4 bytes), no texts
    // give an empty string, and {""} gives a lone NUL, which tells one empty text apart from none.
    std::string joined;
    for (const std::string& text : texts) {
        joined += text;
        joined += '\0';
    }
    return joined;
}

// Takes 0 for the name and 1 for the text, as JsEventSize and JsEventString read them.
std::string EventString(int field)
{
    // Sized for the text plus its NUL, so stringToUTF8 never has to cut it.
    std::string text(static_cast<std::size_t>(JsEventSize(field)), '\0');
    JsEventString(field, text.data(), Size(text));
    text.resize(text.size() - 1);  // the NUL
    return text;
}

}  // namespace

// JsPoll stores the event on the page side first. A braced initialiser evaluates its elements left
// to right, so name, value and text all come from that stored event.
std::optional<Event> Poll()
{
    if (JsPoll() == 0) return std::nullopt;
    return Event{EventString(0), JsEventValue(), EventString(1)};
}

void Wait(int milliseconds, bool alsoInput) { JsWait(milliseconds, alsoInput ? 1 : 0); }

std::vector<std::string> Arguments()
{
    // Same sizing as EventString: the byte count includes the NUL that is dropped below.
    std::string joined(static_cast<std::size_t>(JsArgumentsSize()), '\0');
    JsArguments(joined.data(), Size(joined));
    joined.resize(joined.size() - 1);
    std::vector<std::string> arguments;
    // Splits at each newline; find returns npos when none is left, and the min turns that into the
    // end. "-M\nx" gives {"-M","x"}, an empty text gives no argument, and "a\n" gives only {"a"},
    // because start then equals the size and the loop stops.
    for (std::size_t start = 0; start < joined.size();) {
        const std::size_t end = std::min(joined.find('\n', start), joined.size());
        arguments.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::string LocaleDate(int year, int month, int day)
{
    // Zero-filled, so the std::string built from text.data() ends at the first NUL, whatever the
    // page wrote.
    std::array<char, kDateTextSize> text{};
    JsLocaleDate(year, month, day, text.data(), static_cast<int>(text.size()));
    return text.data();
}

std::string LocaleTime(int hour, int minute, int second)
{
    // Same zero-filled buffer and conversion as LocaleDate.
    std::array<char, kDateTextSize> text{};
    JsLocaleTime(hour, minute, second, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// Passes the rectangle's four fields apart, since the JS side takes plain ints.
void Place(const char* selector, const ktrb::Place& place)
{
    JsPlace(selector, place.x, place.y, place.width, place.height);
}

void SetColumnWidths(const std::vector<int>& widths)
{
    // The page copies widths.size() ints from the vector's buffer; an empty vector sends count 0.
    JsSetColumnWidths(widths.data(), static_cast<int>(widths.size()));
}

void Start() { JsStart(); }
void End() { JsEnd(); }

// Size passes the length as int to match the JS side's parameters.
void SetCaption(const std::string& text) { JsSetCaption(text.data(), Size(text)); }
void SetText(const char* id, const std::string& text) { JsSetText(id, text.data(), Size(text)); }
void SetEnabled(const char* id, bool enabled) { JsSetEnabled(id, enabled ? 1 : 0); }
void SetMotMode(bool on) { JsSetMotMode(on ? 1 : 0); }

void SetFileListTitles(const std::vector<std::string>& titles)
{
    // The joined string must live until the call returns, because the page reads the bytes through
    // HEAPU8 during the call.
    const std::string joined = Joined(titles);
    JsSetTitles(joined.data(), Size(joined));
}

void ShowFileRows(const std::vector<std::string>& names, const std::vector<std::string>& dates)
{
    // Each list is joined on its own, so the page gets names and dates as two NUL-separated runs.
    const std::string joinedNames = Joined(names);
    const std::string joinedDates = Joined(dates);
    JsShowRows(joinedNames.data(), Size(joinedNames), joinedDates.data(), Size(joinedDates));
}

int CurrentFileRow() { return JsCurrentRow(); }
void SetCurrentFileRow(int row) { JsSetCurrentRow(row); }
void ShowLamps(bool red, bool green, bool yellow) { JsShowLamps(red ? 1 : 0, green ? 1 : 0, yellow ? 1 : 0); }
void SetWindowEnabled(bool enabled) { JsSetWindowEnabled(enabled ? 1 : 0); }
bool WindowEnabled() { return JsWindowEnabled() != 0; }
ScreenPoint WindowOrigin() { return {JsWindowOrigin(0), JsWindowOrigin(1)}; }
void ShowProgressBar(bool shown) { JsShowProgressBar(shown ? 1 : 0); }
// Position and maximum go on unchanged; how a maximum of 0 is drawn is up to the page.
void SetProgress(std::int32_t position, std::int32_t maximum) { JsSetProgress(position, maximum); }

int CreateProgressWindow() { return JsCreateProgressWindow(); }
void SetProgressCaption(int window, const std::string& text) { JsProgressCaption(window, text.data(), Size(text)); }
void MoveProgressWindow(int window, ScreenPoint at) { JsProgressMoveTo(window, at.x, at.y); }
void ShowProgressWindow(int window, bool shown) { JsProgressShow(window, shown ? 1 : 0); }
void DestroyProgressWindow(int window) { JsProgressDestroy(window); }

void OpenConfigDialog() { JsConfigOpen(); }

void SetConfigEntries(const std::vector<std::string>& entries)
{
    // Joined like the file list titles: each entry ends with a NUL.
    const std::string joined = Joined(entries);
    JsConfigEntries(joined.data(), Size(joined));
}

void SelectConfigEntry(int index) { JsConfigSelect(index); }
int SelectedConfigEntry() { return JsConfigSelected(); }
bool ConfigListEnabled() { return JsConfigListEnabled() != 0; }
void FocusConfigList() { JsConfigFocusList(); }
void CloseConfigDialog() { JsConfigClose(); }

void OpenFolderChooser(const std::string& title, const std::string& accept)
{
    // Title and filter cross as C strings, so each ends at its first NUL.
    JsFolderOpen(title.c_str(), accept.c_str());
}
void CloseFolderChooser() { JsFolderClose(); }

void OpenMessageBox(const BoxLayout& box)
{
    // Captions and results go to the page as separate lists; the caller keeps them in the same
    // order. x and y of -1 are passed as they stand.
    const std::string captions = Joined(box.captions);
    JsBoxOpen(box.caption.c_str(), box.kind, box.text.data(), Size(box.text), captions.data(), Size(captions),
              box.results.data(), static_cast<int>(box.results.size()), box.defaultResult, box.escapeResult, box.x,
              box.y);
}

void CloseMessageBox() { JsBoxClose(); }

}  // namespace ktrb::page
