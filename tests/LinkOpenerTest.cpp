#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/SupportMail.h"
#include "panels/panel_support.h"
#include "platform/LinkOpener.h"
#include "tests/FakeCommand.h"
#include "tests/ProcessDescriptors.h"
#include "tests/TempWinePrefix.h"
#include "tests/WorkingFolder.h"

#include <csignal>
#include <set>
#include <unistd.h>

using namespace juce;

namespace
{
TextButton& sideButton(MainComponent& main, const String& name)
{
    for (auto& button : main.sideButtons)
        if (button->getName() == name)
            return *button;

    std::abort();
}

void clickLink(MainComponent& main, const String& name)
{
    if (name == "WEBSITE" || name == "MANUAL")
        return main.buttonClicked(&sideButton(main, name));

    main.buttonClicked(&sideButton(main, "SUPPORT"));
    auto& panel = *main.supportPanel;
    panel.buttonClicked(name == "DISCORD" ? panel.discordButton.get() : panel.mailButton.get());
}

// Processes of this one that have ended and were never waited for.
std::set<String> zombieChildren()
{
    std::set<String> zombies;
    const auto self = String((int) getpid());

    for (const auto& entry : RangedDirectoryIterator(File("/proc"), false, "*", File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        const auto fields =
            StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", {});

        if (fields.size() > 2 && fields[0] == "Z" && fields[1] == self)
            zombies.insert(entry.getFile().getFileName());
    }

    return zombies;
}

bool leavesNoZombieBeyond(const std::set<String>& before)
{
    for (int waited = 0; waited < 5000; waited += 20)
    {
        const auto now = zombieChildren();

        if (std::includes(before.begin(), before.end(), now.begin(), now.end()))
            return true;

        Thread::sleep(20);
    }

    return false;
}

// A program at the address's name taken as a path relative to the working folder ("https:" and
// "velmora.example" are folders, the last part the program), which notes in `marker` that it ran. A
// name that no file system can hold (the support e-mail is longer than a file name may be) plants
// nothing.
void plantProgramAt(const File& folder, const String& address, const File& marker)
{
    auto parts = StringArray::fromTokens(address, "/", {});
    parts.removeEmptyStrings();
    auto program = folder;

    for (const auto& part : parts)
        program = program.getChildFile(part);

    if (program.getFileName().getNumBytesAsUTF8() > 255)
        return;

    ASSERT_TRUE(program.getParentDirectory().createDirectory().wasOk()) << address;
    {
        // Written in place: replaceWithText's temporary sibling would need a name longer than the
        // program's, which a name near the limit cannot have.
        FileOutputStream out(program);
        ASSERT_TRUE(out.openedOk()) << address;
        ASSERT_TRUE(out.writeText("#!/bin/sh\necho ran >> " + marker.getFullPathName().quoted('\'') + "\n",
                                  false, false, "\n"));
    }
    ASSERT_TRUE(program.setExecutePermission(true));
}
} // namespace

TEST(Links, EachLinkGoesToXdgOpenAsItsOneArgumentAndNeverRunsAProgramOfItsName)
{
    struct Case
    {
        const char* button;
        String address;
    };
    const Case cases[] = {
        {"WEBSITE", "https://velmora.example/products/nimbral2"},
        {"MANUAL", "https://velmora.example/manuals/Nimbral2-Manual.pdf"},
        {"DISCORD", panel_support::discordInviteUrl},
        {"MAIL", SupportMail::mailtoUrl(panel_support::supportMailAddress, "Nimbral2", "2.3.0",
                                        SupportMail::currentSystem())},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        TempWinePrefix prefix;
        WorkingFolder working;
        const auto marker = prefix.folder().getChildFile("planted program ran");
        plantProgramAt(working.folder(), c.address, marker);
        FakeCommand xdgOpen("xdg-open", "{ printf 'count=%s\\n' \"$#\"; printf 'argument=%s\\n' \"$@\"; } >> "
                                        "\"$record\"");
        MainComponent main;
        const auto zombiesBefore = zombieChildren();

        clickLink(main, c.button);

        EXPECT_EQ(xdgOpen.waitForLines(2), StringArray("count=1", "argument=" + c.address));
        EXPECT_FALSE(marker.exists()) << "the program planted at the address ran";
        EXPECT_TRUE(leavesNoZombieBeyond(zombiesBefore)) << "the handler's process was never waited for";
        EXPECT_EQ(File::getCurrentWorkingDirectory(), working.folder());
    }
}

// The handler, and every browser that it starts, gets the three standard streams and nothing else of the
// installer's: no socket of the framework's, no file of the installer's kept open for the browser's life.
TEST(Links, TheHandlerGetsOnlyTheStandardStreams)
{
    InheritableDescriptors inheritable;
    FakeCommand xdgOpen("xdg-open", "echo $$ >> \"$record\"; exec sleep 30");

    ASSERT_TRUE(LinkOpener::open("https://velmora.example/products/nimbral2"));
    const auto lines = xdgOpen.waitForLines(1);
    ASSERT_EQ(lines.size(), 1);
    const auto handler = (pid_t) lines[0].getIntValue();
    ASSERT_GT(handler, 0);
    ASSERT_TRUE(becomes(handler, "sleep"));

    EXPECT_EQ(openDescriptors(handler), (std::set<int>{0, 1, 2}));
    kill(handler, SIGTERM);
}

// The handler is the xdg-open of PATH's absolute folders. A shell would look up the name itself, and an
// empty or relative entry of PATH would have it run the xdg-open that anyone left in the working folder.
TEST(Links, TheHandlerIsTheXdgOpenOfAnAbsoluteFolderWhateverElsePathHolds)
{
    WorkingFolder working;
    const auto plantedRan = working.folder().getChildFile("planted ran");
    const auto realRan = working.folder().getChildFile("real ran");
    const auto real = working.folder().getChildFile("real bin");

    const auto plant = [](const File& folder, const File& marker)
    {
        const auto file = folder.getChildFile("xdg-open");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        ASSERT_TRUE(file.replaceWithText(
            "#!/bin/sh\necho \"$1\" >> " + marker.getFullPathName().quoted('\'') + "\n", false, false, "\n"));
        ASSERT_TRUE(file.setExecutePermission(true));
    };
    plant(working.folder(), plantedRan);
    plant(working.folder().getChildFile("sub"), plantedRan);
    plant(real, realRan);

    for (const String& entries :
         {String("::") + real.getFullPathName(), ":" + real.getFullPathName(), ".:" + real.getFullPathName(),
          "sub:" + real.getFullPathName(), real.getFullPathName() + ":"})
    {
        SCOPED_TRACE(entries);
        realRan.deleteFile();
        const auto previous = SystemStats::getEnvironmentVariable("PATH", {});
        setenv("PATH", entries.toRawUTF8(), 1);
        const bool started = LinkOpener::open("https://velmora.example/products/nimbral2");
        setenv("PATH", previous.toRawUTF8(), 1);

        EXPECT_TRUE(started);

        for (int waited = 0; waited < 10000 && !realRan.exists(); waited += 20)
            Thread::sleep(20);

        EXPECT_EQ(realRan.loadFileAsString(), String("https://velmora.example/products/nimbral2\n"));
        EXPECT_FALSE(plantedRan.exists()) << "the xdg-open of the working folder ran";
    }
}
