#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace ktrb {

// SIGTERM (kill, a session's end), SIGHUP (a closed terminal, a logout) and
// SIGINT (Ctrl-C in the terminal that started the program), turned into a
// call on the GUI thread: the handler only writes the signal's number into
// a pipe, which the event loop reads. Each signal is caught once: a second
// one of the same kind ends the process at once, as if nothing caught it.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // onSignal runs on the GUI thread with the signal's number.
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal caught, or 0.
    int Received() const { return received_; }

private:
    void Read();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

}  // namespace ktrb
