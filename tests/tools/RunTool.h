// Runs a program for a test and collects its exit status, standard output and standard error
// (through temporary files, so that neither pipe can fill up).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace fluxtest {

struct ToolRun {
    int status = -1; ///< exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

/// Starts args[0] with the arguments that follow, its standard output and error going to the
/// files `outPath` and `errPath` and no standard input; `environment` entries ("NAME=value") are
/// added to (or replace those of) the test's own environment. The process id, or -1.
inline pid_t spawnTool(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                       const std::filesystem::path& outPath, const std::filesystem::path& errPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : environment) {
            replaced =
                replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<char*> argv, envp;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

/// The whole content of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Runs args[0] with the arguments that follow (environment as spawnTool's) until it ends.
inline ToolRun runTool(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    const std::string stem = "fluxgrid-tool-" + std::to_string(getpid()) + "-";
    const fs::path outPath = dir / (stem + "out"), errPath = dir / (stem + "err");

    ToolRun run;
    const pid_t pid = spawnTool(args, environment, outPath, errPath);
    if (pid > 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        }
    }
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    std::error_code ec;
    fs::remove(outPath, ec);
    fs::remove(errPath, ec);
    return run;
}

} // namespace fluxtest
