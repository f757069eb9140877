/*
 * Checks how SupportMail composes a support request. The body is a plain-text message listing
 * product and version, operating system, device and CPU, followed by a prompt for the problem.
 * Escape percent-encodes that text as UTF-8 bytes, leaving letters, digits and _-.~() alone.
 * MailtoUrl joins the mailbox, a subject of "<product> help" and the escaped body into a mailto
 * address. Further cases check that the framework's URL parser returns the body unchanged, how
 * Windows versions are named, and what currentSystem reports off Windows.
 */
#include <gtest/gtest.h>

#include "core/SupportMail.h"

using namespace juce;

namespace
{
// The CPU brand is empty, so the body still carries a "CPU: " line with nothing after it, which
// escapes to CPU%3A%20%0A.
const SupportMail::SystemFacts windows11WithoutBrand{"Windows 11", "Windows (Desktop)", ""};
}

TEST(SupportMail, BodyForWindows11WithoutABrandStringTravelsByteForByte)
{
    // Spaces become %20, newlines %0A, colons %3A and commas %2C, while the parentheses around
    // Desktop pass through.
    EXPECT_EQ(SupportMail::escape(SupportMail::body("Nimbral2", "2.3.0", windows11WithoutBrand)),
              "Product%3A%20Nimbral2%202.3.0%0AOperating%20System%3A%20Windows%2011%0ADevice%3A%20Windows%20("
              "Desktop)%0ACPU%3A%20%0A%0AYour%20problem%2C%20and%20the%20steps%20to%20recreate%20it%2C%20if%"
              "20possible%3A%0A");
}

TEST(SupportMail, UrlNamesTheMailboxTheSubjectAndTheBody)
{
    const auto url = SupportMail::mailtoUrl("support@velmora.example", "Nimbral2", "2.3.0",
                                            {"Windows 10", "Windows (Desktop)", "Intel(R) Core(TM) i7"});

    // The subject comes first, then &body=, so the body is the second query parameter.
    EXPECT_TRUE(url.startsWith("mailto:support@velmora.example?subject=Nimbral2%20help&body=Product%3A"))
        << url;
    EXPECT_TRUE(url.contains("%0ADevice%3A%20Windows%20(Desktop)%0A")) << url;
    EXPECT_TRUE(url.contains("%0ACPU%3A%20Intel(R)%20Core(TM)%20i7%0A%0A")) << url;
    EXPECT_TRUE(url.endsWith("if%20possible%3A%0A")) << url;
}

TEST(SupportMail, EscapingKeepsOnlyLettersDigitsAndSixMarksAndWritesUtf8BytesInUpperCaseHex)
{
    struct Case
    {
        const char* utf8;
        const char* escaped;
    };
    // Any character of several UTF-8 bytes gives one upper-case %XX per byte: a two-byte letter
    // gives two escapes, a four-byte one gives four. The empty string stays empty.
    const Case cases[] = {
        {"AZaz09_-.~()", "AZaz09_-.~()"},     {" \n:,", "%20%0A%3A%2C"},
        {"&=?#+%/", "%26%3D%3F%23%2B%25%2F"}, {"\"$`\\'!*", "%22%24%60%5C%27%21%2A"},
        {"Nimbr\xc3\xa9l2", "Nimbr%C3%A9l2"}, {"\xe2\x84\xa2", "%E2%84%A2"},
        {"\xf0\x9f\x8e\xb9", "%F0%9F%8E%B9"}, {"", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SupportMail::escape(String::fromUTF8(c.utf8)), c.escaped) << c.utf8;
}

TEST(SupportMail, ALetterOutsideAsciiInTheProductNameTravelsAsItsUtf8Bytes)
{
    const auto url = SupportMail::mailtoUrl("support@velmora.example", String::fromUTF8("Nimbr\xc3\xa9l2"),
                                            "2.3.0", windows11WithoutBrand);

    EXPECT_TRUE(url.contains("?subject=Nimbr%C3%A9l2%20help&body=Product%3A%20Nimbr%C3%A9l2%202.3.0%0A"))
        << url;
}

// The launcher takes the text apart into parameters and puts it together again before handing it on;
// whatever a processor's brand string holds, the mail program must get exactly what was composed.
TEST(SupportMail, TheFrameworkLauncherHandsOnTheComposedTextUnchanged)
{
    // The brand holds &, =, +, #, ? and a literal %41, each of which would split or change a query
    // if it went out unescaped.
    const SupportMail::SystemFacts awkward{"Windows 10", "Windows (Desktop)",
                                           String::fromUTF8("A&B=C+D %41 #1 ?x caf\xc3\xa9")};
    const auto url = SupportMail::mailtoUrl("support@velmora.example", "Nimbral2", "2.3.0", awkward);

    // Parsing the address into parameters and rebuilding it must give back the same bytes.
    EXPECT_EQ(URL(url).toString(true), url);
    // Parameter 0 is the subject and parameter 1 the body; decoded, the body must equal what
    // body() composed.
    EXPECT_EQ(URL(url).getParameterValues()[1], SupportMail::body("Nimbral2", "2.3.0", awkward));
}

TEST(SupportMail, WindowsIsNamedByTheVersionTheSystemReports)
{
    // Only 10.0 looks at the build: 22000 and up is Windows 11, lower builds are Windows 10. Every
    // major.minor pair outside the table, such as 10.1, 11.0, 5.2, 6.4 or 0.0, gives Unknown OS.
    const struct
    {
        WindowsVersion version;
        const char* name;
    } cases[] = {
        {{10, 0, 22000}, "Windows 11"}, {{10, 0, 22631}, "Windows 11"},  {{10, 0, 21999}, "Windows 10"},
        {{10, 0, 19045}, "Windows 10"}, {{6, 3, 9600}, "Windows 8.1"},   {{6, 2, 9200}, "Windows 8.0"},
        {{6, 1, 7601}, "Windows 7"},    {{6, 0, 6002}, "Windows Vista"}, {{5, 1, 2600}, "Windows XP"},
        {{5, 0, 2195}, "Windows 2000"}, {{10, 1, 0}, "Unknown OS"},      {{11, 0, 0}, "Unknown OS"},
        {{5, 2, 3790}, "Unknown OS"},   {{6, 4, 0}, "Unknown OS"},       {{0, 0, 0}, "Unknown OS"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(SupportMail::windowsName(c.version), c.name)
            << c.version.major << "." << c.version.minor << "." << c.version.build;
}

TEST(SupportMail, OffWindowsTheSystemLineIsTheFrameworksNameOfTheSystem)
{
    // The assertion pins the test to a system that reports no Windows version, so currentSystem
    // takes the framework's name of the system.
    ASSERT_FALSE(WindowsVersion::reported().has_value());
    EXPECT_EQ(SupportMail::currentSystem().operatingSystem, SystemStats::getOperatingSystemName());
}
