# The three plug-in archives. Real builds come from VEL_PAYLOAD_DIR; otherwise tools/make_payloads.py
# makes stand-ins with genuine PE plug-in files, so installing and version reading are exercised for real.
set(VEL_PAYLOAD_NAMES vst3.zip clap.zip aax.zip)

if(VEL_PAYLOAD_DIR)
    set(VEL_PAYLOAD_FILES "")
    foreach(name IN LISTS VEL_PAYLOAD_NAMES)
        if(NOT EXISTS "${VEL_PAYLOAD_DIR}/${name}")
            message(FATAL_ERROR "VEL_PAYLOAD_DIR has no ${name}")
        endif()
        list(APPEND VEL_PAYLOAD_FILES "${VEL_PAYLOAD_DIR}/${name}")
    endforeach()
    add_custom_target(vel_payloads)
    return()
endif()

if(VEL_REALISTIC_PAYLOADS)
    set(payload_dir "${CMAKE_BINARY_DIR}/payloads/realistic")
    set(payload_flags --realistic)
else()
    set(payload_dir "${CMAKE_BINARY_DIR}/payloads/small")
    set(payload_flags "")
endif()

set(VEL_PAYLOAD_FILES "")
foreach(name IN LISTS VEL_PAYLOAD_NAMES)
    list(APPEND VEL_PAYLOAD_FILES "${payload_dir}/${name}")
endforeach()

file(GLOB payload_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/payload/*")
add_custom_command(
    OUTPUT ${VEL_PAYLOAD_FILES}
    COMMAND "${VEL_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/make_payloads.py"
            --out "${payload_dir}" --work "${payload_dir}/work" ${payload_flags}
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/make_payloads.py" ${payload_sources}
    COMMENT "Making stand-in plug-in archives"
    VERBATIM)
add_custom_target(vel_payloads DEPENDS ${VEL_PAYLOAD_FILES})
