/*
 * Builds the main screen's captions and help texts from plain inputs. Most of them are simple
 * joins. resultCaption lists the failed formats in their given order. hoverHelp tries the fixed
 * button texts first, then the format names, for which it checks the disk, and then INSTALL.
 */
#include "core/MainScreenText.h"

using namespace juce;

namespace MainScreenText
{
String title(const String& productName)
{
    return productName.toUpperCase() + " DEMO";
}

String versionLine(const String& productVersion, const String& platformSuffix)
{
    return "Version " + productVersion + platformSuffix;
}

String installCaption(bool uninstallMode)
{
    return uninstallMode ? "UNINSTALL" : "INSTALL";
}

String resultCaption(const StringArray& failedFormats)
{
    const auto count = failedFormats.size();

    if (count == 0)
        return "SUCCESS!";

    if (count == 1)
        return failedFormats[0] + " FAILED";

    // Example: {"VST3", "CLAP", "AAX"} leaves {"VST3", "CLAP"} here, which joins to "VST3, CLAP".
    // The caption becomes "VST3, CLAP AND AAX FAILED".
    StringArray leading(failedFormats);
    leading.removeRange(count - 1, 1);
    return leading.joinIntoString(", ") + " AND " + failedFormats[count - 1] + " FAILED";
}

std::optional<String> hoverHelp(const String& buttonName,
                                const std::array<File, PluginFormat::count>& installFolders,
                                const String& productName, const String& productVersion)
{
    static const std::pair<const char*, const char*> fixedTexts[] = {
        {"EULA", "Click to read End-User License Agreement"},
        {"MANUAL", "Click to open product manual in your web browser"},
        {"WEBSITE", "Click to open product page on the Velmora website"},
        {"SUPPORT", "Email and Discord support"},
        {"SETTINGS", "Click to set the install folder for each format"},
        {"CHANGES", "Click to view release notes"},
    };

    // No fixed name is also a format name, so the order of these lookups never changes a result.
    for (const auto& [name, text] : fixedTexts)
        if (buttonName == name)
            return String(text);

    const auto& formats = PluginFormat::all();

    // Index i of formats matches index i of installFolders, so each box checks its own format's
    // folder.
    for (size_t i = 0; i < formats.size(); ++i)
    {
        if (buttonName != formats[i].name)
            continue;

        // Presence alone decides, as for the box's selection at start: no version is read here.
        if (formats[i].bundleIn(installFolders[i], productName).exists())
            return "Select to update " + buttonName + " to " + productVersion;

        return "Select to install " + buttonName;
    }

    // The text is the same whether or not Shift is held, and it names both actions.
    if (buttonName == "INSTALL")
        return String("Click to install selected. ") + "Shift-click to uninstall selected";

    // Any other name, such as SELECT_ALL, leaves the help line as it was.
    return std::nullopt;
}
} // namespace MainScreenText
