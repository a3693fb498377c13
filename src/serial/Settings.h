#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/ProgramState.h"

namespace ktrb {

// The settings file keeps ComPortNo between runs: its whole content is the
// decimal number, with no line end. Its name has no directory part, so it is
// read and written in whatever directory is current at that moment. The web
// page keeps the number in the browser's storage instead (web/SettingsWeb.cpp),
// and takes it at start only while it names a port the browser lets it use.

// productName + ".ini".
std::string SettingsFileNameFor(std::string_view productName);

// The longest first line read as a number; the file's one number never
// comes near it, and nothing more of the file is ever read.
inline constexpr std::size_t kSettingsReadLimit = 64;

// Reads state.SettingsFileName. False when it cannot be opened or read, or is
// no regular file (a pipe, a device, a folder: nothing ever waits or reads
// without end), and ComPortNo is untouched; otherwise ComPortNo becomes the
// number of its first line, or 1 when that is not a number or longer than
// kSettingsReadLimit bytes, and the result is true.
bool ReadSettings(ProgramState& state);

// Replaces the settings file with the decimal ComPortNo. The new content is
// written to a temporary file beside the file and renamed over it, so the
// file is never left empty or half-written; a symbolic link stays and its
// file is replaced. A read-only file, and anything that is no regular file,
// stays as it is. Fails silently.
void WriteSettings(const ProgramState& state);

// "COM Port:COM" and the decimal number: the main window's port label.
std::string PortLabelText(std::int32_t portNo);

// Answers whether COMn opens (the boot link's ProbePort).
using PortProbe = std::function<bool(std::int32_t portNumber)>;

// The start-up port selection: ComPortNo from the settings file; when there
// is none, the first of the candidates that probe accepts (then written to
// the file, unless a file of that name is there but could not be read), else
// 0. Returns the port label text.
std::string SelectStartupPort(ProgramState& state, const PortProbe& probe, const std::vector<std::int32_t>& candidates);

// The same over this system's start-up candidates (StartupProbePorts).
std::string SelectStartupPort(ProgramState& state, const PortProbe& probe);

}  // namespace ktrb
