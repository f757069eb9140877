/*
 * Reads a format's state from disk. First it checks whether the bundle is present. Then it reads
 * the version resource of the bundle's versioned file and compares that with the product version
 * to decide needsUpdate.
 */
#include "core/FormatStatus.h"

#include "platform/PeFileVersion.h"

using namespace juce;

FormatStatus FormatStatus::detect(const File& installFolder, const PluginFormat& format,
                                  const String& productName, const String& productVersion)
{
    FormatStatus status;
    const auto bundle = format.bundleIn(installFolder, productName);
    status.installed = bundle.exists();

    if (!status.installed)
        return status;

    status.installedVersion = PeFileVersion::of(format.versionedFileOf(bundle));

    // An unreadable version leaves needsUpdate false, so text() shows a plain "INSTALLED".
    if (status.installedVersion.isNotEmpty())
        status.needsUpdate = compareVersions(status.installedVersion, productVersion) < 0;

    return status;
}

String FormatStatus::text() const
{
    if (!installed)
        return "NOT INSTALLED";

    if (installedVersion.isEmpty())
        return "INSTALLED";

    return "v" + installedVersion + " " + (needsUpdate ? "NEEDS UPDATE" : "INSTALLED");
}

int FormatStatus::compareVersions(const String& a, const String& b)
{
    return a.compareNatural(b, false);
}
