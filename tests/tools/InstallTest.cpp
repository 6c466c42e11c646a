// `cmake --install` of this build into a temporary prefix, as a user installs: the tree holds the
// two bundles with their Resources (bitmaps and the factory bank) and fluxgrid-host, and nothing
// else; the libraries and the program carry no debugging sections; the installed fluxgrid-host
// plays the installed instrument, whose first instance imports the bank from its installed bundle.
#include "RunTool.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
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
    if (bytes.size() < sizeof header)
        return {};
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
        header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > bytes.size())
        return {};
    auto section = [&](unsigned i) {
        Elf64_Shdr s{};
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    std::vector<std::string> result;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        if (names.sh_offset + s.sh_name < bytes.size())
            result.emplace_back(bytes.data() + names.sh_offset + s.sh_name);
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

    const std::vector<std::regex> expected = {
        std::regex("bin/fluxgrid-host"),
        std::regex("lib/vst/ZalkFluxgrid2\\.vst/ZalkFluxgrid2\\.so"),
        std::regex("lib/vst/ZalkFluxgrid2\\.vst/Resources/bmp[0-9]{5}\\.png"),
        std::regex("lib/vst/ZalkFluxgrid2\\.vst/Resources/autoload/Factory\\.xqb"),
        std::regex("lib/vst/Fluxgrid Efx\\.vst/Fluxgrid Efx\\.so"),
        std::regex("lib/vst/Fluxgrid Efx\\.vst/Resources/bmp[0-9]{5}\\.png"),
        std::regex("lib/vst/Fluxgrid Efx\\.vst/Resources/autoload/Factory\\.xqb"),
    };
    std::set<std::size_t> seen;
    int bitmaps = 0;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
        if (entry.is_directory())
            continue;
        const std::string relative = fs::relative(entry.path(), prefix).string();
        bool known = false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (std::regex_match(relative, expected[i])) {
                known = true;
                seen.insert(i);
                bitmaps += relative.find(".png") != std::string::npos;
            }
        EXPECT_TRUE(known) << "installed but not part of the product: " << relative;
    }
    EXPECT_EQ(seen.size(), expected.size()) << "something of the product is missing";
    EXPECT_GT(bitmaps, 100);

    for (const fs::path& binary :
         {prefix / "bin/fluxgrid-host", prefix / "lib/vst/ZalkFluxgrid2.vst/ZalkFluxgrid2.so",
          prefix / "lib/vst/Fluxgrid Efx.vst/Fluxgrid Efx.so"}) {
        const std::vector<std::string> sections = sectionNames(binary);
        ASSERT_FALSE(sections.empty()) << binary;
        for (const std::string& name : sections)
            EXPECT_NE(name.rfind(".debug", 0), 0u) << binary << " keeps " << name;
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
}

} // namespace
