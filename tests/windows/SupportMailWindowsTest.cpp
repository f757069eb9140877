// The support e-mail's system line as the Windows program writes it, run under Wine: the name of the
// Windows version that the system itself reports through ntdll's RtlGetVersion, whatever version the
// files of the system carry.
#include <gtest/gtest.h>

#include "core/SupportMail.h"

#include <windows.h>

using namespace juce;

namespace
{
// What the system reports, asked here directly, as the mail's writer must ask it.
RTL_OSVERSIONINFOW systemsOwnVersion()
{
    using GetVersion = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);

    if (auto* ntdll = GetModuleHandleW(L"ntdll.dll"))
        if (auto getVersion = (GetVersion) (void*) GetProcAddress(ntdll, "RtlGetVersion"))
            getVersion(&info);

    return info;
}

// The name that the e-mail gives the version the system itself reports, asked here without the
// program's own call.
String nameOf(const RTL_OSVERSIONINFOW& v)
{
    return SupportMail::windowsName({v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber});
}
} // namespace

TEST(WindowsSupportMail, TheSystemLineNamesTheVersionThatTheSystemReports)
{
    const auto version = systemsOwnVersion();
    ASSERT_GT(version.dwMajorVersion, 0u) << "ntdll gave no version";
    const auto expected = nameOf(version);

    const auto system = SupportMail::currentSystem();
    EXPECT_EQ(system.operatingSystem, expected) << "the system reports " << version.dwMajorVersion << "."
                                                << version.dwMinorVersion << "." << version.dwBuildNumber;
    EXPECT_TRUE(
        SupportMail::body("Nimbral2", "2.3.0", system).contains("\nOperating System: " + expected + "\n"));
}
