// libFuzzer target for the whole start-up read of the settings file: any bytes as the file, read with
// the size bound, parsed from memory by expat within the reader's bounds, and each format's path mapped
// to a folder without creating it. Besides crashes, hangs and undefined behaviour it stops on a document
// deeper or wider than the reader allows, on a folder that is not an absolute path or does not map back
// to the same folder, on anything created in the Wine prefix, and on a changed file.
#include "core/SettingsDocument.h"
#include "platform/WindowsPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "settings_read_fuzz: %s\n", what);
    std::abort();
}

// A prefix of its own with one drive besides C: and Z:, so paths on a present and on a missing drive
// are both mapped.
struct Prefix
{
    fs::path root;
    fs::path settings;

    Prefix()
    {
        std::string pattern = (fs::temp_directory_path() / "settings_read_fuzz.XXXXXX").string();

        if (mkdtemp(pattern.data()) == nullptr)
            fail("no temporary folder");

        root = pattern;
        fs::create_directories(root / "dosdevices" / "d:");
        settings = root / "PluginManagerSettings.txt";
        setenv("WINEPREFIX", root.c_str(), 1);
    }

    ~Prefix() { fs::remove_all(root); }

    // The settings file and the drive's empty folder, and nothing else.
    bool isAsLaid() const
    {
        std::size_t entries = 0;

        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
            ++entries;

        return entries == 3;
    }
};

Prefix& prefix()
{
    static Prefix instance;
    return instance;
}

// Elements only: text is held as child elements too, but it adds no level.
int depthOf(const juce::XmlElement& element)
{
    int deepest = 0;

    for (const auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = std::max(deepest, depthOf(*child));

    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& laid = prefix();
    {
        std::ofstream out(laid.settings, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    const auto document = SettingsDocument::load(juce::File(laid.settings.string()));

    if (document != nullptr)
    {
        if (depthOf(*document) > SettingsDocument::maxDepth)
            fail("a document deeper than the reader allows");

        if (document->getNumAttributes() > SettingsDocument::maxAttributes)
            fail("an element with more attributes than the reader allows");

        for (const auto* key : {"VST3_Path", "CLAP_Path", "AAX_Path"})
        {
            const auto folder = WindowsPath::toNative(document->getStringAttribute(key));

            if (folder != juce::File() && !folder.getFullPathName().startsWithChar('/'))
                fail("a folder that is not an absolute path");

            if (WindowsPath::toNative(WindowsPath::fromNative(folder)) != folder)
                fail("a folder that does not map back to itself");
        }
    }

    if (!laid.isAsLaid() || fs::file_size(laid.settings) != size)
        fail("the read changed the prefix or the file");

    return 0;
}
