# vel_core: all of the system's code in one static library that the program and the tests link, so the
# framework is compiled once per configuration and a test sees exactly what ships.
add_library(vel_core STATIC
    theme/Palette.h
    theme/CustomLookAndFeel.cpp
    theme/ButtonFaces.cpp
    platform/MachineFolders.cpp
    platform/WindowsPath.cpp
    platform/SquareWindow.cpp
    platform/RegularFile.cpp
    platform/LeftoverFiles.cpp
    platform/PeFileVersion.cpp
    platform/OpenFolder.cpp
    platform/BundleLock.cpp
    platform/WineRepaints.cpp
    platform/WindowsVersion.cpp
    platform/ProgramOnPath.cpp
    platform/LinkOpener.cpp
    platform/FolderDialog.cpp
    app/NameTables.cpp
    app/PluginFormat.cpp
    app/SettingsDocument.cpp
    app/SettingsFile.cpp
    app/FormatStatus.cpp
    app/Crc32.cpp
    app/ZipDirectory.cpp
    app/MainScreenText.cpp
    app/BundleInstaller.cpp
    app/MainComponent.cpp
    app/CornerGrip.cpp
    app/WindowLimits.cpp
    app/vel_installerApplication.cpp
    panels/PanelShape.cpp
    panels/SupportMail.cpp
    panels/panel_support.cpp
    panels/EulaText.cpp
    panels/panel_eula.cpp
    panels/panel_settings.cpp
    panels/ChangelogMarkdown.cpp
    panels/panel_changelog.cpp
    "${VEL_RESOURCE_DIR}/BinaryData.S")
add_dependencies(vel_core vel_payloads vel_typeface)

target_include_directories(vel_core PUBLIC "${CMAKE_SOURCE_DIR}" "${VEL_RESOURCE_DIR}")

target_compile_definitions(vel_core PUBLIC
    VEL_INSTALLER_VERSION="${PROJECT_VERSION}"
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)

target_link_libraries(vel_core
    PRIVATE
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The framework's modules compile into vel_core only; whoever links vel_core gets their headers and
# settings, not a second copy of their sources.
target_include_directories(vel_core INTERFACE
    $<TARGET_PROPERTY:vel_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(vel_core INTERFACE
    $<TARGET_PROPERTY:vel_core,COMPILE_DEFINITIONS>)

if(UNIX AND NOT APPLE)
    # Debian's framework decodes images with the system's libpng and libjpeg, which only the framework's
    # own app targets link by themselves.
    target_link_libraries(vel_core PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

    # The window-manager size hints that keep the window square are set directly through Xlib.
    find_package(X11 REQUIRED)
    target_link_libraries(vel_core PRIVATE X11::X11)
endif()

if(WIN32)
    # Debian's framework decodes images with an external libpng and libjpeg; for Windows they are
    # static builds of Debian's sources (scripts/build-windows.sh) over the mingw zlib, linked statically
    # like everything else in the program.
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(vel_core PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    target_include_directories(vel_core BEFORE PRIVATE "${CMAKE_SOURCE_DIR}/platform/mingw")

    # A bundle is worked on by names relative to folder handles, which only the NT layer offers.
    target_link_libraries(vel_core PRIVATE ntdll)
endif()
