// Control maps across host sessions. Each session is a process of its own (ControlMapSessionProbe)
// with one plug-in instance on the same data directory, so a session knows only what the one before
// it left on disk.
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

class ControlMapRestartTest : public testing::Test {
protected:
    // Runs one session of the probe with args and XDG_CONFIG_HOME at the test's folder; answers its
    // exit status, -1 when it did not exit by itself.
    int session(const std::vector<std::string>& args) const {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0) {
                environment.emplace_back(*variable);
            }
        }
        environment.push_back("XDG_CONFIG_HOME=" + home.root().getFullPathName().toStdString());
        std::vector<std::string> arguments{FLUXGRID_CONTROL_MAP_SESSION_PROBE};
        arguments.insert(arguments.end(), args.begin(), args.end());

        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> result;
            for (std::string& text : texts) {
                result.push_back(text.data());
            }
            result.push_back(nullptr);
            return result;
        };
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            return -1;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What a new session finds: its current configuration, then every configuration with its rows.
    std::string report() const {
        const juce::File file = reports.root().getChildFile("report.txt");
        file.deleteFile();
        const int status = session({"report", file.getFullPathName().toStdString()});
        EXPECT_EQ(status, 0);
        return file.loadFileAsString().toStdString();
    }

    std::vector<std::string> controlFiles() const {
        std::vector<std::string> names;
        for (const auto& file : control.findChildFiles(juce::File::findFilesAndDirectories, false, "*")) {
            names.push_back(file.getFileName().toStdString());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder home;    // XDG_CONFIG_HOME of every session
    TemporaryFolder reports; // the reports, outside the data directory
    juce::File data = home.root().getChildFile("ZalkFluxgrid2");
    juce::File control = data.getChildFile("control");
};

TEST_F(ControlMapRestartTest, ConfigurationSavedOnAFreshDataDirectoryAndItsDefaultOutliveTheHost) {
    ASSERT_FALSE(data.exists());

    // A fresh machine: "Save Config As" Pads, controller 7 learnt for parameter 10, the host quits.
    ASSERT_EQ(session({"save", "Pads", "7", "10"}), 0);
    EXPECT_EQ(controlFiles(), (std::vector<std::string>{"Pads.xml", "configurations.props"}));
    // The next start selects it, as the only configuration, and the assignment came along.
    EXPECT_EQ(report(), "current Pads\n"
                        "Pads: cc 7 -> 10 [0, 1]\n");

    // Pads is now the default on disk: a configuration saved later before it in name order does not
    // take its place at the next start.
    ASSERT_EQ(session({"save", "Live", "8", "11"}), 0);
    EXPECT_EQ(report(), "current Pads\n"
                        "Live: cc 7 -> 10 [0, 1]; cc 8 -> 11 [0, 1]\n"
                        "Pads: cc 7 -> 10 [0, 1]\n");
}

} // namespace
