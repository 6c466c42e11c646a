# JUCE's modules, compiled once into static libraries with one set of definitions.
# The modules come from Debian's juce-modules-source, which builds against the system's
# zlib, libpng and libjpeg.

find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)

set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "Folder holding JUCE's modules")
if(NOT EXISTS ${JUCE_MODULES_DIR}/juce_core/juce_core.h)
    message(FATAL_ERROR "JUCE modules not found in ${JUCE_MODULES_DIR} (install juce-modules-source)")
endif()

set(FLUXGRID_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XSHM=1
    JUCE_USE_XRENDER=0
    JUCE_USE_XCURSOR=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_STANDALONE_APPLICATION=0
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

# JUCE's own sources build warning-free with our warnings but for -Wdangling-pointer,
# which GCC 12 raises falsely inside them.
set(FLUXGRID_JUCE_FLAGS -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

add_library(juce STATIC
    ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
    ${JUCE_MODULES_DIR}/juce_events/juce_events.cpp
    ${JUCE_MODULES_DIR}/juce_data_structures/juce_data_structures.cpp
    ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
    ${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp)
target_compile_options(juce PRIVATE ${FLUXGRID_JUCE_FLAGS})
target_compile_definitions(juce PUBLIC ${FLUXGRID_JUCE_DEFINITIONS})
target_include_directories(juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_link_libraries(juce PUBLIC
    PkgConfig::FREETYPE PkgConfig::FONTCONFIG PNG::PNG JPEG::JPEG ZLIB::ZLIB
    Threads::Threads ${CMAKE_DL_LIBS} rt)

# Audio file and MIDI file support, for the command-line host and the tests only.
add_library(juce_audio STATIC
    ${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp
    ${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp)
target_compile_options(juce_audio PRIVATE ${FLUXGRID_JUCE_FLAGS})
target_compile_definitions(juce_audio PUBLIC
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1)
target_link_libraries(juce_audio PUBLIC juce)
