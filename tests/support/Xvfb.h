// A virtual X server (Xvfb) for tests that show windows, started by the test on a free display
// and stopped with the object.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fluxtest {

// Xvfb on the first free display from :100 up. Not :0: X clients of the other tests running at the
// same time, which have no DISPLAY, try ":0.0", and would lose their connection when this server
// stops. The server writes the number it listens on to a pipe (-displayfd); one that cannot take
// its number exits without writing, and the next number is tried.
class Xvfb {
public:
    Xvfb() {
        for (int number = 100; number < 164 && display.empty(); ++number)
            Start(number);
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display; // empty when the server did not start

private:
    void Start(int number) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string name = ":" + std::to_string(number);
        pid = fork();
        if (pid == 0) {
            // The server goes with this process, however it ends, and keeps off its output.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            if (fds[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        std::string written;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            written += c;
        }
        close(fds[0]);
        if (!written.empty())
            display = ":" + written;
        else
            Stop();
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid = -1;
};

} // namespace fluxtest
