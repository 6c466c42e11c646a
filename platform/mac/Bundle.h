// Bundles as CoreFoundation offers them, on Linux: a bundle is a folder "<Name>.<ext>" whose
// executable is the library "<Name>.so" inside it. Loading the executable is dlopen (each bundle
// object holds its own load, so the library stays loaded while any bundle object has it loaded);
// functions are found by name among the library's own exported symbols.
//
// Linux bundles carry no resource map: the resource-file calls are kept so that code written
// for bundles reads the same, and do nothing.
#pragma once

#include <cstdint>
#include <string>

namespace mac {

/// A bundle reference. Made with bundleCreate (one reference), counted with bundleRetain and
/// bundleRelease; the last release unloads a loaded executable and frees the object.
struct Bundle;

/// The bundle at the folder `path`, or null when `path` is no folder.
Bundle* bundleCreate(const std::string& path);
void bundleRetain(Bundle* bundle);
void bundleRelease(Bundle* bundle);
int bundleRetainCount(const Bundle* bundle);

/// Loads the bundle's executable; false (with nothing loaded) when it is missing or does not load.
bool bundleLoadExecutable(Bundle* bundle);
/// Unloads what bundleLoadExecutable loaded; nothing when it is not loaded.
void bundleUnloadExecutable(Bundle* bundle);
bool bundleIsExecutableLoaded(const Bundle* bundle);
/// The function exported by the loaded executable under `name` (not one of a library it uses),
/// or null.
void* bundleGetFunctionPointer(const Bundle* bundle, const char* name);
/// True when `symbol` (found with dlsym on `library`) lies in that library itself: dlsym also
/// searches the libraries it depends on.
bool symbolDefinedIn(void* library, void* symbol);
/// The bundle's folder and its executable's path.
const std::string& bundlePath(const Bundle* bundle);
std::string bundleExecutablePath(const Bundle* bundle);

/// Resource maps: reference numbers, 0 for none.
using ResFileRefNum = std::int16_t;
/// Opens the bundle's resource map; Linux bundles have none: 0.
ResFileRefNum bundleOpenResourceMap(Bundle* bundle);
/// Closes a resource map; nothing to do on Linux.
void bundleCloseResourceMap(Bundle* bundle, ResFileRefNum map);
/// The current resource file; always 0 on Linux.
ResFileRefNum CurResFile();
/// Makes a resource file current; nothing to do on Linux.
void UseResFile(ResFileRefNum map);

/// The main bundle's identifier of the running process: empty on Linux, where a host process
/// is no bundle.
std::string mainBundleIdentifier();

} // namespace mac
