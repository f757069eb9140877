/*
 * Builds the support e-mail as a mailto link: currentSystem gathers the machine's facts, body lays
 * them out under the product name and version, and mailtoUrl joins the address with the escaped
 * subject and body. Every function except currentSystem depends only on its arguments.
 */
#include "core/SupportMail.h"

using namespace juce;

namespace SupportMail
{
SystemFacts currentSystem()
{
    // When no Windows version is reported, as on other systems, the framework's own name for the
    // operating system is used instead.
    const auto windows = WindowsVersion::reported();
    return {windows ? windowsName(*windows) : SystemStats::getOperatingSystemName(),
            SystemStats::getDeviceDescription(), SystemStats::getCpuModel()};
}

String windowsName(const WindowsVersion& version)
{
    const struct
    {
        unsigned long major, minor, firstBuild;
        const char* name;
    } names[] = {
        {10, 0, 22000, "Windows 11"}, {10, 0, 0, "Windows 10"},  {6, 3, 0, "Windows 8.1"},
        {6, 2, 0, "Windows 8.0"},     {6, 1, 0, "Windows 7"},    {6, 0, 0, "Windows Vista"},
        {5, 1, 0, "Windows XP"},      {5, 0, 0, "Windows 2000"},
    };

    // Rows are tried in table order and the first match wins, so the Windows 11 row must stay
    // above Windows 10. For example, 10.0 build 19045 fails the 22000 floor and lands on Windows
    // 10.
    for (const auto& n : names)
        if (version.major == n.major && version.minor == n.minor && version.build >= n.firstBuild)
            return n.name;

    return "Unknown OS";
}

String subject(const String& productName)
{
    return productName + " help";
}

String body(const String& productName, const String& productVersion, const SystemFacts& system)
{
    return "Product: " + productName + " " + productVersion + "\n" + "Operating System: "
           + system.operatingSystem + "\n" + "Device: " + system.device + "\n" + "CPU: " + system.cpu + "\n"
           + "\n" + "Your problem, and the steps to recreate it, if possible:\n";
}

String escape(const String& text)
{
    return URL::addEscapeChars(text, true, true);
}

String mailtoUrl(const String& address, const String& productName, const String& productVersion,
                 const SystemFacts& system)
{
    return "mailto:" + address + "?subject=" + escape(subject(productName))
           + "&body=" + escape(body(productName, productVersion, system));
}
} // namespace SupportMail
