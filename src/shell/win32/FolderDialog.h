#pragma once

#include <windows.h>

#include <string>

namespace ktrb {

// The system's folder chooser (IFileDialog picking folders), modal over
// `owner`, which the system centres it on. The chosen folder's path, or for
// an item without one its display name, in the ANSI code page; an empty
// text when the user cancelled or the dialog could not be shown.
std::string ChooseFolderDialog(HWND owner, const std::string& title, const std::string& startDir);

}  // namespace ktrb
