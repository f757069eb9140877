// libFuzzer target for the PE version reader's core: any bytes as a file. Besides crashes and undefined
// behaviour it stops on a read outside the file, a read over budget, and an answer that is not "" or
// four dotted numbers of at most 65535.
#include "platform/PeFileVersion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "pe_file_version_fuzz: %s\n", what);
    std::abort();
}

bool isDottedVersion(const std::string& text)
{
    int fields = 0;
    std::size_t start = 0;

    while (start <= text.size())
    {
        const auto end = std::min(text.find('.', start), text.size());
        const auto field = text.substr(start, end - start);

        if (field.empty() || field.size() > 5 || field.find_first_not_of("0123456789") != std::string::npos
            || (field.size() > 1 && field[0] == '0') || std::stoul(field) > 65535)
            return false;

        ++fields;
        start = end + 1;
    }

    return fields == 4;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int reads = 0;
    std::size_t bytes = 0;

    const auto readAt = [&](std::uint64_t offset, void* dest, std::size_t length)
    {
        if (length == 0 || length > size || offset > size - length)
            fail("read outside the file");

        ++reads;
        bytes += length;
        std::memcpy(dest, data + offset, length);
        return true;
    };

    const auto version = PeFileVersion::read(readAt, size);

    if (reads > PeFileVersion::maxReads || bytes > PeFileVersion::maxBytesRead)
        fail("read over budget");

    if (!version.empty() && !isDottedVersion(version))
        fail("answer is not a dotted version");

    return 0;
}
