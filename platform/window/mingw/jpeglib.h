// Stands first on the Windows build's include path in front of libjpeg's own jpeglib.h. The framework
// includes that header inside a namespace of its own, after windows.h; libjpeg's Windows configuration
// then leaves out its "boolean" type (windows.h has one at global scope), which the framework's loader
// looks for inside that namespace.
#pragma GCC system_header // for #include_next, which is no standard C++

#ifndef HAVE_BOOLEAN
typedef unsigned char boolean;
#define HAVE_BOOLEAN
#endif

#include_next <jpeglib.h>
