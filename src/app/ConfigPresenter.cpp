/*
 * Drives one run of the port configuration dialog: it fills the view's list through the given
 * lister or ListComPorts, preselects an entry, and on OK or Cancel records the outcome and closes
 * the view. FormCreate must run first, because it stores the view that every other handler uses.
 * The listed entries stay in entries_, so a list index reported by the view maps back to a port
 * number.
 */
#include "app/ConfigPresenter.h"

#include <optional>

#include "serial/ComPorts.h"
#include "serial/PortChoice.h"

namespace ktrb {

ConfigPresenter::ConfigPresenter(const ProgramState& state, PortLister listPorts, MessageBoxes& boxes)
    : state_(state), listPorts_(std::move(listPorts)), boxes_(boxes)
{
}

void ConfigPresenter::FormCreate(ConfigView& view)
{
    view_ = &view;
    ListPorts();
    // When PreselectedEntry finds no entry, -1 is passed to the view as the selection.
    const std::optional<std::size_t> preselected = PreselectedEntry(entries_, state_.ComPortNo);
    view.SelectPortEntry(preselected ? static_cast<int>(*preselected) : -1);
}

void ConfigPresenter::ListPorts()
{
    entries_.clear();
    if (listPorts_)
        listPorts_(entries_);
    else
        ListComPorts(entries_);
    view_->SetPortEntries(entries_);
}

void ConfigPresenter::PortsChanged(std::int32_t select)
{
    // The old selection is read before ListPorts replaces entries_, since afterwards its index
    // would point into the new list; an index outside the old list counts as port 0.
    const int before = view_->SelectedPortEntry();
    const std::int32_t selected = before >= 0 && before < static_cast<int>(entries_.size())
                                      ? PortNumberOfEntry(entries_[static_cast<std::size_t>(before)], 0)
                                      : 0;
    ListPorts();
    // The select port is tried before the one selected earlier, and a value of 0 or less skips a
    // candidate: with select 0 and COM5 selected before, COM5 is selected again wherever it now
    // stands.
    for (const std::int32_t wanted : {select, selected}) {
        for (std::size_t i = 0; wanted > 0 && i < entries_.size(); ++i) {
            if (PortNumberOfEntry(entries_[i], 0) == wanted) {
                view_->SelectPortEntry(static_cast<int>(i));
                return;
            }
        }
    }
    const std::optional<std::size_t> preselected = PreselectedEntry(entries_, state_.ComPortNo);
    view_->SelectPortEntry(preselected ? static_cast<int>(*preselected) : -1);
}

void ConfigPresenter::btnOkClick()
{
    std::int32_t chosen = SelectedPortNo;
    const int selected = view_->SelectedPortEntry();
    // With no valid entry, SelectedPortNo keeps the value the caller put there, yet the dialog
    // still closes as accepted.
    if (selected < 0 || selected >= static_cast<int>(entries_.size()))
        boxes_.AskUser(kTextSettingError, kKindError, kButtonsOk);  // no port to choose; the answer does not matter
    else
        chosen = PortNumberOfEntry(entries_[static_cast<std::size_t>(selected)], state_.ComPortNo);
    SelectedPortNo = chosen;
    Close(true);
}

void ConfigPresenter::btnCancelClick() { Close(false); }

bool ConfigPresenter::FormKeyDown(ConfigKey key, bool alt, ConfigControl focused)
{
    // Any Alt combination other than Alt+P, and Alt+P while the list is disabled, goes to the
    // focused control; Escape and Enter count only without Alt.
    if (alt) {
        if (key == ConfigKey::P && view_->PortListEnabled()) {
            view_->FocusPortList();
            return true;
        }
        return false;
    }
    if (key == ConfigKey::Escape) {
        btnCancelClick();
        return true;
    }
    if (key == ConfigKey::Enter) {
        if (focused == ConfigControl::OkButton) {
            btnOkClick();
            return true;
        }
        if (focused == ConfigControl::CancelButton) {
            btnCancelClick();
            return true;
        }
    }
    // Enter on the port list, and every other key, is left to the control.
    return false;
}

void ConfigPresenter::Close(bool ok)
{
    // accepted_ is set before CloseDialog, so it is already final when the view ends the dialog.
    accepted_ = ok;
    view_->CloseDialog(ok);
}

}  // namespace ktrb
