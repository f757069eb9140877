#include "core/SettingsFile.h"

#include "core/SettingsDocument.h"
#include "platform/LeftoverFiles.h"
#include "platform/WholeFolder.h"
#include "platform/WindowsPath.h"

#include <regex>

using namespace juce;

namespace
{
constexpr const char* rootName = "Plugin_Manager_Settings";
constexpr const char* noteName = "Important_Note:";

// The order of the attributes in a new file, as every installer of the maker writes it: CLAP first.
constexpr std::array<size_t, PluginFormat::count> formatsInFileOrder{1, 0, 2};

// The framework's writer gives the shared layout with default options. The bytes go to a temporary file
// that replaces the old one only once it holds all of them: XmlElement::writeTo(File) would not notice a
// write cut short (a full disk) and would put the truncated document in place of a good one. A folder of
// that name is never replaced, not even an empty one.
bool write(const XmlElement& document, const File& settingsFile)
{
    if (settingsFile.isDirectory())
        return false;

    MemoryOutputStream text;
    document.writeTo(text, XmlElement::TextFormat());

    TemporaryFile temporary(settingsFile);
    {
        FileOutputStream out(temporary.getFile());

        if (!out.openedOk() || !out.write(text.getData(), text.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (int64) text.getDataSize()
           && temporary.overwriteTargetFileWithTemporary();
}

// The names TemporaryFile gives the writer's file beside the settings file: the name's stem, "_temp",
// an int in lower-case hex, then, only when that name was taken, a count from 2 (after "_" when the hex
// ends in a digit), and the extension.
bool isWritersTemporaryName(const String& name)
{
    static const std::regex pattern(
        "PluginManagerSettings_temp([0-9a-f]{1,8}(_[0-9]+)?|[0-9a-f]{0,7}[a-f][0-9]+)\\.txt");
    return std::regex_match(name.toStdString(), pattern);
}

// A writer at work replaces the file within moments; a temporary file this old is one whose writer
// was stopped.
const RelativeTime leftoverAge = RelativeTime::minutes(1);

void createIfMissing(const File& folder)
{
    if (folder != File() && !folder.exists())
        WholeFolder::create(folder);
}
} // namespace

const String SettingsFile::note =
    "These are the paths that all Velmora installers will use for their respective formats. Edit them to "
    "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
    "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
    "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VEL "
    "product, a new one with the default locations will be written.";

File SettingsFile::locate(const File& makerFolder)
{
    return makerFolder.getChildFile(fileName);
}

void SettingsFile::loadOrCreate(const File& settingsFile, std::array<File, PluginFormat::count>& folders)
{
    LeftoverFiles::remove(settingsFile.getParentDirectory(), isWritersTemporaryName, leftoverAge);

    if (settingsFile.existsAsFile())
        read(settingsFile, folders);
    else
        create(settingsFile, folders);
}

bool SettingsFile::read(const File& settingsFile, std::array<File, PluginFormat::count>& folders)
{
    const auto document = SettingsDocument::load(settingsFile);

    if (document == nullptr)
        return false;

    for (size_t i = 0; i < folders.size(); ++i)
    {
        folders[i] = WindowsPath::toNative(document->getStringAttribute(PluginFormat::all()[i].settingsKey));
        createIfMissing(folders[i]);
    }

    return true;
}

bool SettingsFile::create(const File& settingsFile, const std::array<File, PluginFormat::count>& folders)
{
    XmlElement document(rootName);
    document.setAttribute(noteName, note);

    for (const auto i : formatsInFileOrder)
        document.setAttribute(PluginFormat::all()[i].settingsKey, WindowsPath::fromNative(folders[i]));

    // Without the maker folder the file could not be written and no later pick would persist.
    settingsFile.getParentDirectory().createDirectory();
    return write(document, settingsFile);
}

bool SettingsFile::rewrite(const File& settingsFile, const String& key, const File& folder)
{
    const auto document = SettingsDocument::load(settingsFile);

    if (document == nullptr)
        return false;

    document->setAttribute(key, WindowsPath::fromNative(folder));
    return write(*document, settingsFile);
}
