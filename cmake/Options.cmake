# Which plug-in archives the program carries.
set(VEL_PAYLOAD_DIR "" CACHE PATH
    "Folder holding real vst3.zip, clap.zip and aax.zip; empty builds stand-ins")
option(VEL_REALISTIC_PAYLOADS
    "Stand-in plug-in files of realistic size (about 15.7 MB each) for benchmarks" OFF)
