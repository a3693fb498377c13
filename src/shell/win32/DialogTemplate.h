#pragma once

#include <windows.h>

#include <vector>

namespace ktrb {

// An in-memory dialog template with no controls and no font: the program's
// dialogs create their controls themselves, in pixels, at their monitor's DPI.
class EmptyDialogTemplate {
public:
    EmptyDialogTemplate(DWORD style, DWORD exStyle);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<DWORD> words_;  // DWORD-aligned, as the dialog manager wants
};

}  // namespace ktrb
