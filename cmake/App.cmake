# The vel_installer program: only the entry point lives here, everything else is in vel_core.
juce_add_gui_app(vel_installer
    PRODUCT_NAME "vel_installer"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Velmora"
    COMPANY_COPYRIGHT "Velmora"
    DESCRIPTION "vel_installer")

target_sources(vel_installer PRIVATE app/Main.cpp)
if(WIN32)
    # Installing into Program Files needs an elevated process.
    target_sources(vel_installer PRIVATE app/vel_installer.manifest)
endif()

target_link_libraries(vel_installer PRIVATE vel_core)
