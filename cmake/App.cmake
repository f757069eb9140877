# The vel_installer program: only the entry point lives here, everything else is in vel_window.
set(vel_app_options "")
if(WIN32)
    # The framework's own icon writer renders our artwork into 16, 32 and 48 pixel 32-bit bitmaps and a
    # 256 pixel PNG while configuring, so a change of the artwork configures again. The writer leaves out
    # sizes larger than the artwork's drawn area: it spans the whole 256 x 256 view box.
    set(vel_icon_artwork "${CMAKE_SOURCE_DIR}/resources/vel_installer_icon.svg")
    list(APPEND vel_app_options ICON_BIG "${vel_icon_artwork}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vel_icon_artwork}")
endif()

juce_add_gui_app(vel_installer
    PRODUCT_NAME "vel_installer"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Velmora"
    COMPANY_COPYRIGHT "Velmora"
    DESCRIPTION "vel_installer"
    ${vel_app_options})

target_sources(vel_installer PRIVATE app/Main.cpp)
target_link_libraries(vel_installer PRIVATE vel_window)

if(WIN32)
    # Our own resource script instead of the framework's generated one, which has no manifest and leaves
    # the product version of the fixed version block at 0.0.0.0.
    get_target_property(vel_generated_dir vel_installer JUCE_GENERATED_SOURCES_DIRECTORY)
    set_source_files_properties("${vel_generated_dir}/resources.rc" PROPERTIES HEADER_FILE_ONLY TRUE)

    get_target_property(VEL_ICON_FILE vel_installer JUCE_ICON_FILE)
    set(VEL_MANIFEST_FILE "${CMAKE_SOURCE_DIR}/app/vel_installer.manifest")
    configure_file(app/vel_installer.rc.in "${CMAKE_BINARY_DIR}/generated/vel_installer.rc" @ONLY)
    target_sources(vel_installer PRIVATE "${CMAKE_BINARY_DIR}/generated/vel_installer.rc")
    set_source_files_properties("${CMAKE_BINARY_DIR}/generated/vel_installer.rc" PROPERTIES
        OBJECT_DEPENDS "${VEL_MANIFEST_FILE};${VEL_ICON_FILE}")
endif()

if(MINGW)
    # One file that runs on any Windows machine: the compiler's runtime libraries are linked in, so the
    # program imports system DLLs only.
    target_link_options(vel_installer PRIVATE -static)
endif()

if(CMAKE_BUILD_TYPE STREQUAL "Release")
    # The released program carries no symbol table and no debug sections, which make up nearly half of
    # the .exe; an unstripped copy stays beside it for debugging (vel_installer_unstripped[.exe]).
    if(NOT CMAKE_STRIP)
        message(FATAL_ERROR "no strip tool for this toolchain")
    endif()
    set(vel_unstripped
        "$<TARGET_FILE_DIR:vel_installer>/$<TARGET_FILE_BASE_NAME:vel_installer>_unstripped$<TARGET_FILE_SUFFIX:vel_installer>")
    add_custom_command(TARGET vel_installer POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:vel_installer>" "${vel_unstripped}"
        COMMAND "${CMAKE_STRIP}" "$<TARGET_FILE:vel_installer>"
        VERBATIM)
endif()
