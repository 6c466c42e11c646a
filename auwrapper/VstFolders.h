// Where the wrapper looks for the VST bundle it loads: each folder of $VST_PATH (colon-separated),
// then of $LXVST_PATH, then ~/.vst, /usr/local/lib/vst and /usr/lib/vst. Relative entries are
// skipped: the wrapper never depends on the host's working directory.
#pragma once

#include <string>
#include <vector>

namespace vsthost {

/// The folders to search, in order, as the environment gives them now.
std::vector<std::string> vstSearchFolders();

/// The path of `bundleName` (such as "Fluxgrid Efx.vst") in the first folder that holds it, or
/// an empty text.
std::string findVstBundle(const std::string& bundleName);

} // namespace vsthost
