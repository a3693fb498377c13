#pragma once

// Test support: another program that holds things open. A child process,
// under a command name of its own, opens what the test asks for and keeps it
// until the object is destroyed. It starts with none of the test's
// descriptors, as an unrelated program would. POSIX only.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ktrb::test {

class HoldingProcess {
public:
    // setup runs in the child: it opens what the child holds and returns a
    // line for the test (a path, say); "" tells the test that it failed.
    HoldingProcess(const char* name, const std::function<std::string()>& setup)
    {
        int ready[2] = {-1, -1};
        int stop[2] = {-1, -1};
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only the two pipe ends, at 3 and 4; everything else goes.
            const int readyEnd = ::fcntl(ready[1], F_DUPFD, kHighFd);
            const int stopEnd = ::fcntl(stop[0], F_DUPFD, kHighFd);
            ::dup2(readyEnd, kReadyFd);
            ::dup2(stopEnd, kStopFd);
            ::close_range(kStopFd + 1, ~0U, 0);
            ::prctl(PR_SET_NAME, name);
            const std::string line = setup() + "\n";
            if (::write(kReadyFd, line.data(), line.size()) < 0) ::_exit(1);
            char byte = 0;
            while (::read(kStopFd, &byte, 1) < 0) {}
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') line_ += c;
        ::close(ready[0]);
        if (line_.empty()) ADD_FAILURE() << "the holding process " << name << " did not start";
    }
    ~HoldingProcess() { End(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    pid_t Pid() const { return pid_; }
    const std::string& Line() const { return line_; }

    // Closes everything the child holds: it exits.
    void End()
    {
        if (stop_ >= 0) {
            ::close(stop_);
            stop_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    static constexpr int kReadyFd = 3;
    static constexpr int kStopFd = 4;
    static constexpr int kHighFd = 100;  // out of the way while the pipe ends move to 3 and 4

    pid_t pid_ = -1;
    int stop_ = -1;
    std::string line_;
};

// A pid that belonged to a process that has ended.
inline pid_t DeadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace ktrb::test
