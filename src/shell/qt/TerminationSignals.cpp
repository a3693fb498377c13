/*
 * Installs handlers for SIGTERM, SIGHUP and SIGINT that only write the signal's number into a
 * socket pair. A QSocketNotifier on the read end wakes the event loop, and Read drains the bytes
 * and calls the callback on the GUI thread. The handler and the object share the pipe ends through
 * a file-level array.
 */
#include "shell/qt/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ktrb {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop: [0] read, [1] written.
int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal)
{
    // write can change errno; restoring it leaves the interrupted code's errno as it was.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal) : onSignal_(std::move(onSignal))
{
    // Both ends are nonblocking, so the handler never blocks on a full buffer and Read's loop
    // stops once the pipe is empty. If creating the pair fails, no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the signal's default comes back for a second one.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The handlers are removed first, so no signal writes to an end that is about to close.
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    notifier_.reset();
    for (int& end : signalPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void TerminationSignals::Read()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        // Only the first number is kept; later ones still reach onSignal_.
        if (received_ == 0) received_ = number;
        if (onSignal_) onSignal_(number);
    }
}

}  // namespace ktrb
