// fluxgrid_with_xvfb COMMAND [ARGS...]: runs the command under a virtual X server of its own, with
// DISPLAY pointing there, and answers the command's exit status (128 + the signal that ended it).
// The server takes the first free display from :100 up and tells its number through a pipe, so
// tests running side by side never share a server or race for a number, as xvfb-run -a does.

#include "support/Xvfb.h"

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fluxgrid_with_xvfb COMMAND [ARGS...]\n");
        return 2;
    }
    fluxtest::Xvfb server("1280x1024x24");
    if (server.display.empty()) {
        std::fprintf(stderr, "fluxgrid_with_xvfb: no X server started\n");
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    const pid_t child = fork();
    if (child < 0) {
        return 1;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
