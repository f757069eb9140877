# vel_core: everything that needs no window (bundle steps, settings, format table and status, screen
# texts, Markdown, e-mail, licence text) and the platform code beneath it that needs no window either,
# in one static library over the framework's core module, zlib and expat alone. The window target, the
# tools, the install benchmark and the fuzz targets link it.
#
# The framework is compiled once per build tree: juce_core's source is compiled here and taken off the
# framework's juce_core target, so that a target linking the GUI modules compiles only theirs.
get_target_property(vel_juce_core_sources juce_core INTERFACE_SOURCES)
set_property(TARGET juce_core PROPERTY INTERFACE_SOURCES "")

# Where a class's two systems are long, each has a file of its own, as the framework's native/ files.
if(WIN32)
    set(vel_system_sources platform/OpenFolder_windows.cpp)
else()
    set(vel_system_sources platform/OpenFolder_posix.cpp)
endif()

add_library(vel_core STATIC
    core/BundleInstaller.cpp
    core/ChangelogMarkdown.cpp
    core/EulaText.cpp
    core/FormatStatus.cpp
    core/InstallRound.cpp
    core/InstallerVersion.cpp
    core/MainScreenText.cpp
    core/NameTables.cpp
    core/PluginFormat.cpp
    core/SettingsDocument.cpp
    core/SettingsFile.cpp
    core/SupportMail.cpp
    core/ZipDirectory.cpp
    platform/BundleLock.cpp
    platform/DialogStartFolder.cpp
    platform/LeftoverFiles.cpp
    platform/LinkOpener.cpp
    platform/MachineFolders.cpp
    platform/OpenFolder.cpp
    ${vel_system_sources}
    platform/PeFileVersion.cpp
    platform/ProgramOnPath.cpp
    platform/WatchedProgram.cpp
    platform/RegularFile.cpp
    platform/WholeFolder.cpp
    platform/WindowsPath.cpp
    platform/WindowsVersion.cpp
    ${vel_juce_core_sources})

target_include_directories(vel_core PUBLIC "${CMAKE_SOURCE_DIR}")

# The installer's version is the project's, and only this file sees it.
set_source_files_properties(core/InstallerVersion.cpp PROPERTIES
    COMPILE_DEFINITIONS VEL_INSTALLER_VERSION="${PROJECT_VERSION}")

target_compile_definitions(vel_core PUBLIC
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)

target_link_libraries(vel_core PUBLIC
    juce::juce_core
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# The framework's core module inflates with zlib, and the bundle steps check every entry with its crc32.
# The Windows program links it statically like everything else.
if(WIN32)
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
find_package(ZLIB REQUIRED)
target_link_libraries(vel_core PUBLIC ZLIB::ZLIB)

# The settings file is read with expat, which is made for untrusted input. The Windows program links
# the static library built from Debian's sources (scripts/build-windows.sh).
find_package(EXPAT REQUIRED)
target_link_libraries(vel_core PRIVATE EXPAT::EXPAT)
if(WIN32)
    target_compile_definitions(vel_core PRIVATE XML_STATIC)
endif()

if(WIN32)
    # A bundle is worked on by names relative to folder handles, which only the NT layer offers.
    target_link_libraries(vel_core PRIVATE ntdll)
endif()
