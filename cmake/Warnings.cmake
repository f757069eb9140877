# The project's own sources are held at zero warnings with more than the framework's recommended set, and
# under CI a warning fails the build. The framework's sources, compiled into the same targets, and the
# files generated into the build tree keep what they have.
set(VEL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wconversion)
if(DEFINED ENV{CI})
    list(APPEND VEL_WARNING_FLAGS -Werror)
endif()

get_property(vel_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${vel_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
        if(path MATCHES "\\.(cpp|c)$" AND path MATCHES "^${CMAKE_SOURCE_DIR}/"
           AND NOT path MATCHES "^${CMAKE_BINARY_DIR}/")
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                ${VEL_WARNING_FLAGS})
        endif()
    endforeach()
endforeach()
