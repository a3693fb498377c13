#pragma once

#include <cstdint>
#include <string>

namespace ktrb {

// The values that the subsystems share. The desktop program's main window owns
// the process's one instance; the command-line writer owns its own; every test
// makes a fresh one. Nothing here is saved between runs except ComPortNo, which
// the settings file keeps.
struct ProgramState {
    // Fields of the main window.
    bool StopFlag = false;  // set by Cancel and by a successful handshake; ends a reply wait
    // The user's Cancel (or Ctrl-C), kept until the next write starts. StopFlag
    // is also the exchanges' own flag, which they clear after their sends; this
    // one is cleared by nothing else, so a Cancel is never lost.
    bool CancelRequested = false;
    bool ReplyTimedOut = false;  // set by the TimerCom tick; cleared by WaitReply
    bool MotMode = false;        // list "*.mot" instead of "QP318_V????.SFL"
    std::int32_t KeyIndex = 0;   // position in DecipherKey of the next key byte, 0..42
    std::string ProductName;
    std::string SettingsFileName;

    // Unit-level globals.
    std::string CurrentDir;    // the listed directory, equal to the process's working directory
    std::string SelectedFile;  // bare name of the selected firmware file
    std::int32_t ComPortNo = 0;

    // Texts of the radio subsystem that outlive one write.
    std::string LinkPortName;  // "COM" and the number last given to the driver's Open
    std::string ChipSumText;   // the radio's sum as last read back
    std::string PcSumText;     // the image's sum as last programmed
};

}  // namespace ktrb
