#pragma once

#include <atomic>

#include "radio/PollingHost.h"
#include "state/ProgramState.h"

namespace ktrb {

// An interruption (Ctrl-C, a signal) as the write's Cancel button. The
// signal only sets `interrupted`; the host turns it into the Cancel at every
// event dispatch and right before every byte the write sends, so that
// nothing goes out after it.
inline void ConnectInterruption(PollingHost& host, ProgramState& state, const std::atomic<bool>& interrupted)
{
    const auto notice = [&state, &interrupted] {
        if (interrupted) RequestCancel(state);
    };
    host.SetProcessMessagesHook(notice);
    host.SetCancelCheck(notice);
}

}  // namespace ktrb
