#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Views.h"
#include "state/ProgramState.h"

namespace ktrb {

// Fills a list with the machine's port entries ("COM3", "COM33   (VMQ-42)").
using PortLister = std::function<void(std::vector<std::string>& list)>;

// The keys and controls the configuration dialog's key handler tells apart.
enum class ConfigKey { P, Escape, Enter, Other };
enum class ConfigControl { None, OkButton, CancelButton, PortList };

// The port configuration dialog's behaviour, for one run of the dialog: the
// machine's COM ports with ComPortNo preselected, Ok, Cancel and the keys.
// The caller puts the current port in SelectedPortNo and, after an OK,
// reads the chosen one from it.
class ConfigPresenter {
public:
    // listPorts: ListComPorts when left empty.
    ConfigPresenter(const ProgramState& state, PortLister listPorts, MessageBoxes& boxes);

    // The dialog's creation, once its controls exist: fills the list and
    // preselects the first entry that contains "COM" and ComPortNo, else the
    // first entry.
    void FormCreate(ConfigView& view);
    // The machine's ports changed while the dialog is open (a port the user
    // granted the web page): lists them again and selects COMselect, else the
    // port selected before, else as at the dialog's creation.
    void PortsChanged(std::int32_t select);
    void btnOkClick();
    void btnCancelClick();  // also the close box
    // Every key press, before the focused control sees it (focused: the
    // enabled control that has the focus). True when the key was used:
    // Alt+P (with or without Shift and Ctrl) goes to the port list while it is
    // enabled; Esc without Alt is Cancel; Enter presses the focused button,
    // since neither button is the default.
    bool FormKeyDown(ConfigKey key, bool alt, ConfigControl focused);

    std::int32_t SelectedPortNo = 0;
    // The dialog closed with OK.
    bool Accepted() const { return accepted_; }

    static constexpr const char* kTextSettingError = "COM port Setting Error";

private:
    void ListPorts();
    void Close(bool ok);

    const ProgramState& state_;
    PortLister listPorts_;
    MessageBoxes& boxes_;
    ConfigView* view_ = nullptr;  // from FormCreate on
    std::vector<std::string> entries_;
    bool accepted_ = false;
};

}  // namespace ktrb
