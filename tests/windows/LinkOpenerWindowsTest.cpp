// Links in the Windows program, run under Wine by tests/windows/under_wine.sh: the system's default
// handler gets each address as it is. Wine's handler passes web addresses on to the machine's xdg-open,
// which that script replaces with one that notes its arguments in VEL_LINK_RECORD. (mailto: goes to
// Wine's own mail bridge instead, which no stand-in can watch.)
#include <gtest/gtest.h>

#include "platform/LinkOpener.h"

using namespace juce;

namespace
{
File recordFile()
{
    const auto record = SystemStats::getEnvironmentVariable("VEL_LINK_RECORD", {});
    return record.startsWithChar('/') ? File("Z:" + record.replaceCharacter('/', '\\')) : File();
}

StringArray recordedLines(int count)
{
    StringArray lines;

    for (int waited = 0; waited < 20000 && lines.size() < count; waited += 50)
    {
        Thread::sleep(50);
        lines = StringArray::fromLines(recordFile().loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
    }

    return lines;
}
} // namespace

TEST(WindowsLinks, EachAddressReachesTheSystemsHandlerAsItIs)
{
    ASSERT_NE(recordFile(), File()) << "VEL_LINK_RECORD names no record";

    const StringArray addresses{"https://velmora.example/products/nimbral2",
                                "https://velmora.example/manuals/Nimbral2-Manual.pdf",
                                "https://discord.velmora.example/invite/velmora"};
    StringArray expected;

    for (const auto& address : addresses)
    {
        SCOPED_TRACE(address);
        EXPECT_TRUE(LinkOpener::open(address));
        expected.add("count=1 argument=" + address);

        // One at a time: each handler runs in a process of its own.
        EXPECT_EQ(recordedLines(expected.size()).joinIntoString("\n"), expected.joinIntoString("\n"));
    }
}
