// `cmake --install` of this build into a temporary prefix, as a user installs: the tree holds the
// two bundles with their Resources (bitmaps and the factory bank) and fluxgrid-host, and nothing
// else; the libraries and the program carry no debugging sections; the installed fluxgrid-host
// plays the installed instrument, whose first instance imports the bank from its installed bundle;
// Qtractor's plug-in scanner lists both installed plug-ins.
#include "RunTool.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fluxtest::runTool;

// The names of the sections of an ELF64 file; empty when it is not one.
std::vector<std::string> sectionNames(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header) {
        return {};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
        header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > bytes.size()) {
        return {};
    }
    auto section = [&](unsigned i) {
        Elf64_Shdr s{};
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    std::vector<std::string> result;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        if (names.sh_offset + s.sh_name < bytes.size()) {
            result.emplace_back(bytes.data() + names.sh_offset + s.sh_name);
        }
    }
    return result;
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("fluxgrid-install-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        prefix = root / "prefix";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, prefix;
};

TEST_F(Install, PutsBothBundlesAndTheHostStrippedAndNothingElse) {
    const auto install =
        runTool({FLUXGRID_CMAKE_COMMAND, "--install", FLUXGRID_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    // The product's files, and the bitmaps "bmpNNNNN.png" of each bundle's Resources.
    const std::set<std::string> files = {
        "bin/fluxgrid-host",
        "lib/vst/ZalkFluxgrid2.vst/ZalkFluxgrid2.so",
        "lib/vst/ZalkFluxgrid2.vst/Resources/autoload/Factory.xqb",
        "lib/vst/Fluxgrid Efx.vst/Fluxgrid Efx.so",
        "lib/vst/Fluxgrid Efx.vst/Resources/autoload/Factory.xqb",
    };
    const auto isBitmap = [](const std::string& relative) {
        for (const std::string bundle : {"lib/vst/ZalkFluxgrid2.vst/", "lib/vst/Fluxgrid Efx.vst/"}) {
            const std::string prefix = bundle + "Resources/bmp";
            if (relative.size() == prefix.size() + 9 && relative.compare(0, prefix.size(), prefix) == 0 &&
                relative.compare(prefix.size() + 5, 4, ".png") == 0 &&
                std::all_of(relative.begin() + static_cast<long>(prefix.size()),
                            relative.begin() + static_cast<long>(prefix.size()) + 5,
                            [](char c) { return c >= '0' && c <= '9'; })) {
                return true;
            }
        }
        return false;
    };
    std::set<std::string> seen;
    int bitmaps = 0;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
        if (entry.is_directory()) {
            continue;
        }
        const std::string relative = fs::relative(entry.path(), prefix).string();
        if (files.count(relative) == 1) {
            seen.insert(relative);
        } else if (isBitmap(relative)) {
            ++bitmaps;
        } else {
            ADD_FAILURE() << "installed but not part of the product: " << relative;
        }
    }
    EXPECT_EQ(seen, files) << "something of the product is missing";
    EXPECT_GT(bitmaps, 200) << "both bundles' bitmaps";

    for (const fs::path& binary :
         {prefix / "bin/fluxgrid-host", prefix / "lib/vst/ZalkFluxgrid2.vst/ZalkFluxgrid2.so",
          prefix / "lib/vst/Fluxgrid Efx.vst/Fluxgrid Efx.so"}) {
        const std::vector<std::string> sections = sectionNames(binary);
        ASSERT_FALSE(sections.empty()) << binary;
        for (const std::string& name : sections) {
            EXPECT_NE(name.rfind(".debug", 0), 0u) << binary << " keeps " << name;
        }
    }

    // The installed host plays the installed instrument: a new user's first note sounds.
    const fs::path out = root / "note.wav";
    const auto render = runTool({(prefix / "bin/fluxgrid-host").string(), "render",
                                 (prefix / "lib/vst/ZalkFluxgrid2.vst").string(), "-o", out.string(),
                                 "--note", "60,100,0.05,0.5"},
                                {"XDG_CONFIG_HOME=" + (root / "config").string()});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(fs::exists(root / "config/ZalkFluxgrid2/save/P0/B0/I0/Parametres"));
    EXPECT_EQ(render.out.find("peak 0.000000"), std::string::npos) << render.out;

    // An independent host lists both installed plug-ins: Qtractor's scanner, as Qtractor runs it.
    std::vector<std::string> environment;
    if (const std::string preload = FLUXGRID_SCAN_PRELOAD; !preload.empty()) {
        environment.push_back("FLUXGRID_SCAN_PRELOAD=" + preload);
    }
    const auto scan = runTool(
        {FLUXGRID_QTRACTOR_SCAN, "Fluxgrid", (prefix / "lib/vst/ZalkFluxgrid2.vst/ZalkFluxgrid2.so").string(),
         "Fluxgrid Efx", (prefix / "lib/vst/Fluxgrid Efx.vst/Fluxgrid Efx.so").string()},
        environment);
    if (scan.status == 77) {
        GTEST_SKIP() << scan.out;
    }
    EXPECT_EQ(scan.status, 0) << scan.out << scan.err;
}

} // namespace
