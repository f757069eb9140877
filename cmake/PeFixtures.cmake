# The PE version reader's fixture DLLs, linked into the build tree at build time; both test sets read
# them (the Linux one against pefile, the Windows one against Wine's version API).
set(VEL_PE_FIXTURE_DIR "${CMAKE_BINARY_DIR}/pe_fixtures")
add_custom_command(
    OUTPUT "${VEL_PE_FIXTURE_DIR}/fixtures.stamp"
    COMMAND "${VEL_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/make_pe_fixtures.py" --out "${VEL_PE_FIXTURE_DIR}"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/make_pe_fixtures.py" "${CMAKE_SOURCE_DIR}/tools/make_payloads.py"
    COMMENT "Linking the PE version reader's fixture DLLs"
    VERBATIM)
add_custom_target(vel_pe_fixtures ALL DEPENDS "${VEL_PE_FIXTURE_DIR}/fixtures.stamp")
