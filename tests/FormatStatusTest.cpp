/*
 * Tests FormatStatus in three ways: how an installed version compares with the carried product
 * version, how the status text is built from the installed flag, installed version and update
 * flag, and detection from a folder on disk. Detection is checked for two kinds of item. Bare
 * items named like the bundle count as installed without a version. Real installs report the file
 * version set on their plug-in file, which decides whether an update is needed.
 */
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "core/FormatStatus.h"
#include "resources/EmbeddedFormat.h"
#include "tests/PluginFiles.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

namespace
{
const auto& formats = PluginFormat::all();
const String productName = "Nimbral2";
const String productVersion = "2.3.0";

// Detects one format by its index, with 0 VST3, 1 CLAP and 2 AAX as the tests below use them,
// against the product's name and version.
FormatStatus statusOf(const File& folder, size_t format)
{
    return FormatStatus::detect(folder, formats[format], productName, productVersion);
}

} // namespace

TEST(FormatStatus, VersionsSortInNaturalOrderAgainstTheCarriedOne)
{
    const struct
    {
        const char* installed;
        int sign;
    } cases[] = {
        {"2.3.0.0", 1},  {"2.3.0.7", 1},   {"2.3.1.0", 1},  {"2.10.0.0", 1}, {"3.0.0.0", 1},
        {"2.2.9.0", -1}, {"1.12.0.0", -1}, {"0.0.0.0", -1}, {"2.3.0", 0},
    };

    for (const auto& c : cases)
    {
        const int result = FormatStatus::compareVersions(c.installed, productVersion);
        // Only the sign is checked, so the result is reduced to -1, 0 or 1; for example, 5 becomes
        // 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.installed;
    }
}

TEST(FormatStatus, TextNamesTheStateAndTheInstalledVersion)
{
    const struct
    {
        // Given as installed, installed version and needs-update, as the expected texts show. An
        // empty version drops the "v..." prefix.
        FormatStatus status;
        const char* text;
    } cases[] = {
        {{false, "", false}, "NOT INSTALLED"},
        {{true, "", false}, "INSTALLED"},
        {{true, "2.3.0.0", false}, "v2.3.0.0 INSTALLED"},
        {{true, "2.2.0.0", true}, "v2.2.0.0 NEEDS UPDATE"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.status.text(), c.text);
}

TEST(FormatStatus, AnyItemOfTheBundlesNameCountsAsInstalledWithoutAVersion)
{
    TempWinePrefix prefix;
    const auto folder = prefix.commonFiles();

    // Two folders and a plain file: an item of either kind with the bundle's name is enough.
    ASSERT_TRUE(folder.getChildFile("VST3/Nimbral2.vst3").createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("CLAP/Nimbral2.clap").createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("AAX/Nimbral2.aaxplugin").create().wasOk());

    for (const auto& [subfolder, format] : {std::pair{"VST3", 0}, {"CLAP", 1}, {"AAX", 2}})
    {
        const auto status = statusOf(folder.getChildFile(subfolder), (size_t) format);
        EXPECT_TRUE(status.installed) << subfolder;
        EXPECT_EQ(status.text(), "INSTALLED") << subfolder;
        EXPECT_FALSE(status.needsUpdate) << subfolder;
    }

    // A missing subfolder and a default File both read as not installed.
    EXPECT_EQ(statusOf(folder.getChildFile("Empty"), 0).text(), "NOT INSTALLED");
    EXPECT_EQ(statusOf(File(), 1).text(), "NOT INSTALLED");
}

TEST(FormatStatus, OnlyTheFileVersionOfThePluginFileDecides)
{
    TempWinePrefix prefix;
    const struct
    {
        size_t format;
        uint16 version[4];
        const char* text;
        bool needsUpdate;
    } cases[] = {
        {1, {2, 3, 0, 0}, "v2.3.0.0 INSTALLED", false},   {2, {2, 2, 0, 0}, "v2.2.0.0 NEEDS UPDATE", true},
        {0, {2, 10, 0, 0}, "v2.10.0.0 INSTALLED", false}, {1, {0, 0, 0, 0}, "v0.0.0.0 NEEDS UPDATE", true},
        {0, {3, 0, 0, 0}, "v3.0.0.0 INSTALLED", false},
    };

    for (const auto& c : cases)
    {
        const auto& format = formats[c.format];
        const auto folder = prefix.commonFiles().getChildFile(format.name);
        const auto bundle = folder.getChildFile(productName + format.extension);
        ASSERT_TRUE(BundleInstaller::install(folder, bundle.getFileName(), EmbeddedFormat::of(format).payload,
                                             (size_t) EmbeddedFormat::of(format).payloadSize));

        const auto plugin = format.versionedFileOf(bundle);
        ASSERT_TRUE(setFileVersion(plugin, c.version[0], c.version[1], c.version[2], c.version[3]));

        const auto status = statusOf(folder, c.format);
        EXPECT_EQ(status.text(), c.text) << format.name;
        EXPECT_EQ(status.needsUpdate, c.needsUpdate) << format.name;
    }
}
