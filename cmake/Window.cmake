# The program's embedded bytes and the window code over vel_core.

# vel_resources: everything the program carries as bytes, with the per-format table of payloads and
# icons. It needs no framework module beyond vel_core's, so a tool that installs needs no window.
add_library(vel_resources STATIC
    resources/EmbeddedFormat.cpp
    "${VEL_RESOURCE_DIR}/BinaryData.S")
add_dependencies(vel_resources vel_payloads vel_typeface)
target_include_directories(vel_resources PUBLIC "${VEL_RESOURCE_DIR}")
target_link_libraries(vel_resources PUBLIC vel_core)

# vel_window: the main component, its panels, the theme and the platform code that needs the GUI
# modules, in one static library that the program and the tests link, so that a test sees exactly what
# ships. The GUI modules compile into it alone (juce_core's source is vel_core's, see Core.cmake).
add_library(vel_window STATIC
    theme/Palette.h
    theme/CustomLookAndFeel.cpp
    theme/ButtonFaces.cpp
    theme/Icons.cpp
    theme/Units.h
    platform/window/SquareWindow.cpp
    platform/window/WineRepaints.cpp
    platform/window/FolderDialog.cpp
    app/MainComponent.cpp
    app/CornerGrip.cpp
    app/WindowLimits.cpp
    app/vel_installerApplication.cpp
    panels/PanelShape.cpp
    panels/panel_support.cpp
    panels/panel_eula.cpp
    panels/panel_settings.cpp
    panels/panel_changelog.cpp)

target_link_libraries(vel_window
    PUBLIC
        vel_core
        vel_resources
    PRIVATE
        juce::juce_gui_basics)

# Whoever links vel_window gets the GUI modules' headers and settings, not a second copy of their
# sources.
target_include_directories(vel_window INTERFACE
    $<TARGET_PROPERTY:vel_window,INCLUDE_DIRECTORIES>)
target_compile_definitions(vel_window INTERFACE
    $<TARGET_PROPERTY:vel_window,COMPILE_DEFINITIONS>)

if(UNIX AND NOT APPLE)
    # Debian's framework decodes images with the system's libpng and libjpeg, which only the framework's
    # own app targets link by themselves.
    target_link_libraries(vel_window PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

    # The window-manager size hints that keep the window square are set directly through Xlib.
    find_package(X11 REQUIRED)
    target_link_libraries(vel_window PRIVATE X11::X11)
endif()

if(WIN32)
    # Debian's framework decodes images with an external libpng and libjpeg; for Windows they are
    # static builds of Debian's sources (scripts/build-windows.sh) over the mingw zlib, linked statically
    # like everything else in the program.
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(vel_window PUBLIC PNG::PNG JPEG::JPEG)
    target_include_directories(vel_window BEFORE PRIVATE "${CMAKE_SOURCE_DIR}/platform/window/mingw")
endif()
