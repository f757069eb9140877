#include <gtest/gtest.h>

#include "platform/PeFileVersion.h"
#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace juce;

namespace
{
// A fresh folder of its own, removed with what it holds when the test ends.
class TempFolder
{
public:
    TempFolder()
        : folder(File::getSpecialLocation(File::tempDirectory)
                     .getChildFile("vel_tests_regular_file_" + Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const File folder;
};

// Cuts the file to `length` bytes through a handle of its own, as another program would.
bool shrink(const File& file, int64 length)
{
    FileOutputStream out(file);
    return out.openedOk() && out.setPosition(length) && out.truncate().wasOk();
}

// The call's answer, or nothing when it has not returned within a time far above what reading a few
// kilobytes takes, so that a read that never ends fails the test instead of hanging it. What the call
// uses it must own: a call that hangs is left running until the tests end.
std::optional<bool> answerUnlessHung(std::function<bool()> call)
{
    auto task = std::make_shared<std::packaged_task<bool()>>(std::move(call));
    auto answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();

    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return std::nullopt;

    return answer.get();
}
} // namespace

// A file that becomes shorter between its opening and its reading: a plug-in being replaced while the
// screen is painted, a settings file rewritten by another program. Each read says it could not read and
// returns at once; the read that asks for more than is left gets a short read, then nothing.
TEST(RegularFile, AFileThatShrinksAfterItsOpeningReadsAsNothingAtOnce)
{
    const TempFolder temp;
    const auto plugin = File(VEL_PE_FIXTURE_DIR).getChildFile("version_2_3_0_0.dll");
    const auto size = plugin.getSize();
    ASSERT_GT(size, 1024);

    struct Read
    {
        const char* what;
        std::function<bool(const RegularFile&)> readsSomething;
    };

    const Read reads[] = {
        {"all of it, at its first size",
         [](const RegularFile& opened)
         {
             std::vector<char> bytes((size_t) opened.size());
             return opened.readAt(0, bytes.data(), bytes.size());
         }},
        {"its last byte",
         [](const RegularFile& opened)
         {
             char last = 0;
             return opened.readAt(opened.size() - 1, &last, 1);
         }},
        {"the whole of it, as the settings are read",
         [](const RegularFile& opened) { return opened.readAll(64 * 1024).getSize() > 0; }},
        {"the version, as the main screen reads it",
         [](const RegularFile& opened)
         {
             const auto readAt = [&opened](std::uint64_t offset, void* dest, std::size_t length)
             { return opened.readAt(offset, dest, length); };
             return !PeFileVersion::read(readAt, opened.size()).empty();
         }},
    };

    // Empty, cut inside the headers, and at half, which is before the end of the version resource.
    const int64 lengths[] = {0, 100, size / 2};

    for (const auto& read : reads)
    {
        for (const auto length : lengths)
        {
            const auto what = String(read.what) + ", cut to " + String(length) + " bytes";
            const auto file = temp.folder.getChildFile("shrinking.dll");
            ASSERT_TRUE(plugin.copyFileTo(file)) << what;

            const auto opened = std::make_shared<const RegularFile>(file);
            ASSERT_EQ(opened->size(), std::uint64_t(size)) << what;
            ASSERT_TRUE(read.readsSomething(*opened)) << what << ": the whole file reads";

            ASSERT_TRUE(shrink(file, length)) << what;
            const auto readsSomething = read.readsSomething;
            const auto answer =
                answerUnlessHung([opened, readsSomething] { return readsSomething(*opened); });

            ASSERT_TRUE(answer.has_value()) << what << ": the read never returned";
            EXPECT_FALSE(*answer) << what;
        }
    }
}
