// Where the bundle's resources (the bitmaps "bmpNNNNN.png") are: the folder "Resources" beside
// the shared object that holds this code, as a Linux VST bundle lays them out
// (Name.vst/Name.so and Name.vst/Resources/).
#pragma once

#include <string>

namespace kit {

/// The Resources folder of the bundle, as an absolute UTF-8 path: the folder set by
/// setResourcesFolder when there is one, else "Resources" beside the shared object (or the
/// executable) that contains this code, found with dladdr. Empty when that lookup fails.
std::string getResourcesFolder();

/// Makes getResourcesFolder answer `folder` (tests); an empty text restores the lookup.
void setResourcesFolder(const std::string& folder);

} // namespace kit
