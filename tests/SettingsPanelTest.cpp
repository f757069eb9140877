/*
 * Tests the settings panel's whole round trip. On opening, it reads three path keys from the
 * settings XML file and never writes it. When a folder is chosen, it writes the folder in Windows
 * form, reports the native path through an optional callback, and refuses folders the file cannot
 * name exactly. It also opens the system folder chooser modally, with the rest of the window
 * blocked until the answer arrives. Most cases call folderChosen directly in place of the dialog's
 * answer, while the chooser tests drive a FakeCommand named zenity that records or prints what a
 * real one would. Every test makes its own TempWinePrefix before touching the settings file, and
 * compares the file as raw bytes through writeBytes and bytesOf.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/SettingsDocument.h"
#include "core/SettingsFile.h"
#include "panels/panel_settings.h"
#include "platform/MachineFolders.h"
#include "platform/WindowsPath.h"
#include "tests/FakeCommand.h"
#include "tests/FileBytes.h"
#include "tests/MessagePump.h"
#include "tests/PixelChecks.h"
#include "tests/TempWinePrefix.h"
#include "tests/WorkingFolder.h"
#include "theme/CustomLookAndFeel.h"
#include "theme/Palette.h"

#include <string>
#include <sys/stat.h>

using namespace juce;

namespace
{
// The XML declaration and two CRLFs that start every rewritten file; each expected "after" text
// that is not left untouched begins with it.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// Looked up again on each call rather than kept, so a case that makes a new TempWinePrefix never
// reuses a path found under an earlier one.
File settingsFile()
{
    return SettingsFile::locate(MachineFolders::commonApplicationData().getChildFile("Velmora"));
}

// Texts come back in pathEditors order, which the cases show to be VST3, CLAP, AAX: a file with
// AAX_Path "E:\A", VST3_Path "c:/lower/v" and CLAP_Path "relative\clap" yields {"c:/lower/v",
// "relative\clap", "E:\A"}.
StringArray editorTexts(const panel_settings& panel)
{
    StringArray texts;

    for (const auto& editor : panel.pathEditors)
        texts.add(editor->getText());

    return texts;
}

// Draws with the program's typeface for as long as it lives, as the running installer does.
struct ProgramLookAndFeel
{
    // Installed in the constructor body, so the member is already built when it becomes the
    // default.
    ProgramLookAndFeel() { LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    // The destructor body runs before the member is destroyed, so the default is cleared while
    // lookAndFeel still exists, and later tests draw with the library's own look.
    ~ProgramLookAndFeel() { LookAndFeel::setDefaultLookAndFeel(nullptr); }
    CustomLookAndFeel lookAndFeel;
};

// One call of the path-changed callback, kept so a test can check both how many calls came and
// what each carried.
struct Report
{
    String key, path;
};
} // namespace

// Keys are matched by exact attribute name on whatever root tag the file has, in any order, and
// the text is shown as written, without normalising slashes or case.
TEST(SettingsPanel, EditorsShowTheFilesTextAsItStands)
{
    struct Case
    {
        const char* what;
        std::string file; // empty: no file
        StringArray shown;
    };
    const Case cases[] = {
        {"no settings file", "", {"", "", ""}},
        {"all three keys, in another tag and order",
         "<Other AAX_Path=\"E:\\A\" VST3_Path=\"c:/lower/v\" CLAP_Path=\"relative\\clap\"/>",
         {"c:/lower/v", "relative\\clap", "E:\\A"}},
        {"AAX_Path missing, a key of another case ignored",
         "<S VST3_Path=\"C:\\V\" aax_path=\"C:\\A\"/>",
         {"C:\\V", "", ""}},
        {"not XML", "VST3_Path=\"C:\\V\"", {"", "", ""}},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;

        // The first case writes nothing, so the panel meets a file that does not exist at all.
        if (!c.file.empty())
            writeBytes(settingsFile(), c.file);

        panel_settings panel(settingsFile(), nullptr);
        EXPECT_EQ(editorTexts(panel), c.shown) << c.what;
        // bytesOf of a missing file compares equal to the empty text, so this line also proves
        // that the first case leaves no file behind.
        EXPECT_EQ(bytesOf(settingsFile()), c.file) << c.what << ": reading never writes";
    }
}

// The editors read the file as start-up does: nothing it names is opened, and a pipe in its place is
// not waited on.
TEST(SettingsPanel, EditorsReadNothingButTheSettingsFileItself)
{
    // The DTD sits beside the settings file and defines the entity the attribute uses; an empty
    // editor shows that the external subset was not loaded.
    TempWinePrefix prefix;
    writeBytes(settingsFile().getSiblingFile("entities.dtd"), "<!ENTITY elsewhere \"C:\\Elsewhere\">");
    const std::string file = "<!DOCTYPE S SYSTEM \"entities.dtd\"><S VST3_Path=\"&elsewhere;\"/>";
    writeBytes(settingsFile(), file);

    EXPECT_EQ(editorTexts(panel_settings(settingsFile(), nullptr)), StringArray("", "", ""));
    EXPECT_EQ(bytesOf(settingsFile()), file);

    // mkfifo fails on an existing path, so the file must go first.
    ASSERT_TRUE(settingsFile().deleteFile());
    // Opening a FIFO for reading would block until a writer appears; the panel is built on the
    // same thread, so this case would hang rather than fail if the panel waited on it.
    ASSERT_EQ(mkfifo(settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(editorTexts(panel_settings(settingsFile(), nullptr)), StringArray("", "", ""));
}

TEST(SettingsPanel, TheMainWindowsPanelShowsTheFileNotTheFoldersInForce)
{
    TempWinePrefix prefix;
    MainComponent main;
    // Deleted after construction, so the folders main loaded stay in force while the file is gone.
    ASSERT_TRUE(settingsFile().deleteFile());
    main.installFolders[0] = prefix.folder().getChildFile("elsewhere");

    // The fifth side button is the one that opens settingsPanel, as the later tests rely on too.
    main.buttonClicked(main.sideButtons[4].get());
    EXPECT_EQ(editorTexts(*main.settingsPanel), StringArray({"", "", ""}));

    // A second window under the same prefix shows the three default folders in VST3, CLAP, AAX row
    // order.
    MainComponent fresh;
    fresh.buttonClicked(fresh.sideButtons[4].get());
    EXPECT_EQ(editorTexts(*fresh.settingsPanel),
              StringArray({"C:\\Program Files\\Common Files\\VST3", "C:\\Program Files\\Common Files\\CLAP",
                           "C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins"}));
}

// Every row gets the same editor styling, and each button is named by its zero-based row, so the
// third one is "BROWSE2".
TEST(SettingsPanel, EditorsAreReadOnlyInkFieldsAndButtonsAreNamedByRow)
{
    TempWinePrefix prefix;
    panel_settings panel(settingsFile(), nullptr);

    ASSERT_EQ(panel.pathEditors.size(), 3u);
    ASSERT_EQ(panel.browseButtons.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& editor = *panel.pathEditors[i];
        EXPECT_TRUE(editor.isReadOnly());
        EXPECT_FALSE(editor.isCaretVisible());
        EXPECT_FALSE(editor.isMultiLine());
        EXPECT_EQ(editor.findColour(TextEditor::backgroundColourId), Palette::ink);
        EXPECT_EQ(editor.findColour(TextEditor::outlineColourId).getARGB(), 0x4CAAA6A6u);
        EXPECT_EQ(editor.findColour(TextEditor::textColourId), Palette::text);
        EXPECT_EQ(editor.getParentComponent(), &panel);

        const auto& button = *panel.browseButtons[i];
        EXPECT_EQ(button.getName(), "BROWSE" + String((int) i));
        EXPECT_EQ(button.getAlpha(), 0.0f);
        EXPECT_EQ(button.getButtonText(), "");
        EXPECT_EQ(button.getParentComponent(), &panel);
    }

    EXPECT_EQ(panel.closeButton->getName(), "X");
    // The same title reaches zenity as its --title argument in the browse test below.
    EXPECT_EQ(panel_settings::chooserTitle("AAX"), "Choose the AAX install folder");
}

TEST(SettingsPanel, AChosenFolderIsShownWrittenInWindowsFormAndReported)
{
    // The colon in Important_Note: is part of the attribute's name; the cases show that it
    // survives every rewrite in its place.
    const std::string threeKeys = "<Plugin_Manager_Settings Important_Note:=\"keep\" CLAP_Path=\"C:\\C\" "
                                  "VST3_Path=\"C:\\V\" AAX_Path=\"C:\\A\"/>";
    const std::string noAax = "<Plugin_Manager_Settings Important_Note:=\"keep\" CLAP_Path=\"C:\\C\" "
                              "VST3_Path=\"C:\\V\"/>";

    struct Case
    {
        const char* what;
        std::string before; // empty: no file
        int row;
        const char* chosen; // below the prefix; empty: cancelled
        bool withCallback;
        std::string after;
        const char* shown;
    };
    // The expected bytes fix the writer's exact output: the header, CRLF line ends, and in the
    // first case a break before AAX_Path indented to sit under the first attribute.
    const Case cases[] = {
        {"an existing key keeps its place", threeKeys, 0, "drive_c/Chosen/VST3", true,
         header
             + "<Plugin_Manager_Settings Important_Note:=\"keep\" CLAP_Path=\"C:\\C\" "
               "VST3_Path=\"C:\\Chosen\\VST3\"\r\n                         AAX_Path=\"C:\\A\"/>\r\n",
         "C:\\Chosen\\VST3"},
        {"a missing key is appended after the others", noAax, 2, "dosdevices/d:/Avid", true,
         header
             + "<Plugin_Manager_Settings Important_Note:=\"keep\" CLAP_Path=\"C:\\C\" VST3_Path=\"C:\\V\" "
               "AAX_Path=\"D:\\Avid\"/>\r\n",
         "D:\\Avid"},
        {"the folder already shown is written again", threeKeys, 1, "drive_c/C", true,
         header + threeKeys + "\r\n", "C:\\C"},
        {"without a callback the file is still written", noAax, 1, "drive_c/New CLAP", false,
         header
             + "<Plugin_Manager_Settings Important_Note:=\"keep\" CLAP_Path=\"C:\\New CLAP\" "
               "VST3_Path=\"C:\\V\"/>\r\n",
         "C:\\New CLAP"},
        {"a missing file is not created", "", 1, "drive_c/New CLAP", true, "", "C:\\New CLAP"},
        {"a file that is not XML is left alone", "not xml", 1, "drive_c/New CLAP", true, "not xml",
         "C:\\New CLAP"},
        {"cancelling changes nothing", threeKeys, 1, "", true, threeKeys, "C:\\C"},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;

        if (!c.before.empty())
            writeBytes(settingsFile(), c.before);

        std::vector<Report> reports;
        PathChangedCallback callback;

        if (c.withCallback)
            callback = [&](const String& key, const String& path) { reports.push_back({key, path}); };

        panel_settings panel(settingsFile(), callback);
        const auto before = editorTexts(panel);
        // An empty chosen becomes File(), which folderChosen takes as a cancelled dialog.
        const auto chosen = String(c.chosen).isEmpty() ? File() : prefix.folder().getChildFile(c.chosen);

        // The chooser only answers with a folder that is there.
        if (chosen != File())
        {
            ASSERT_TRUE(chosen.createDirectory().wasOk());
        }

        panel.folderChosen(c.row, chosen);

        EXPECT_EQ(bytesOf(settingsFile()), c.after) << c.what;
        // An empty expected text means the file must not exist, not that it holds nothing.
        EXPECT_EQ(settingsFile().exists(), !c.after.empty()) << c.what;

        // Only the chosen row may change; the others must keep what they showed after loading.
        auto expectedTexts = before;
        expectedTexts.set(c.row, c.shown);
        EXPECT_EQ(editorTexts(panel), expectedTexts) << c.what;

        // Reporting depends only on a callback and a non-cancelled choice, so the missing-file and
        // non-XML cases still report although nothing is written.
        const bool reported = c.withCallback && chosen != File();
        ASSERT_EQ(reports.size(), reported ? 1u : 0u) << c.what;

        if (reported)
        {
            EXPECT_EQ(reports[0].key, panel.formats[c.row].key) << c.what;
            // The callback gets the Unix path below the prefix, while the file and editor get the
            // Windows form, such as "C:\Chosen\VST3" for drive_c/Chosen/VST3.
            EXPECT_EQ(reports[0].path, chosen.getFullPathName()) << c.what << ": the native folder";
        }
    }
}

TEST(SettingsPanel, TheMainWindowInstallsIntoTheChosenFolderAtOnce)
{
    TempWinePrefix prefix;
    MainComponent main;
    main.buttonClicked(main.sideButtons[4].get());
    const auto chosen = prefix.driveC().getChildFile("My Plug-Ins/CLAP");
    ASSERT_TRUE(chosen.createDirectory().wasOk());

    // The choice takes effect at once in installFolders and in the file, with no separate save
    // step.
    main.settingsPanel->folderChosen(1, chosen);
    EXPECT_EQ(main.installFolders[1], chosen);
    const auto stored = SettingsDocument::load(settingsFile());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getStringAttribute("CLAP_Path"), "C:\\My Plug-Ins\\CLAP");

    main.settingsPanel->buttonClicked(main.settingsPanel->closeButton.get());
    // The second format button and then install, so the CLAP file goes only to the chosen folder
    // and not to the default under Common Files.
    main.buttonClicked(main.formatButtons[1].get());
    main.buttonClicked(main.installButton.get());

    EXPECT_TRUE(chosen.getChildFile("Nimbral2.clap").existsAsFile());
    EXPECT_FALSE(prefix.commonFiles().getChildFile("CLAP/Nimbral2.clap").exists());

    // The next start reads the folder back from the file.
    MainComponent next;
    // A new window rebuilds installFolders[1] from CLAP_Path, and that row comes back selected.
    EXPECT_EQ(next.installFolders[1], chosen);
    EXPECT_TRUE(next.selected[1]);
}

// Three rows cover the chooser's starting folder: an existing folder opens there, while a path to
// a missing folder or an empty editor both open the home folder.
TEST(SettingsPanel, BrowseOpensTheSystemsFolderChooserForItsRowAtTheEditorsFolder)
{
    WorkingFolder working;
    TempWinePrefix prefix;
    const auto home = File::getSpecialLocation(File::userHomeDirectory);
    const auto existing = prefix.driveC().getChildFile("Existing VST3");
    ASSERT_TRUE(existing.createDirectory().wasOk());
    writeBytes(settingsFile(), "<S VST3_Path=\"C:\\Existing VST3\" CLAP_Path=\"C:\\Gone\"/>");

    // The chooser is the system's; this one only notes, one line a call, where it runs and with what.
    FakeCommand zenity("zenity",
                       "{ printf 'cwd=%s' \"$PWD\"; printf '|%s' \"$@\"; printf '|\\n'; } >> \"$record\"; "
                       "exit 1");
    // Built after the fake is in place, so every chooser the panel starts runs the recording
    // script, which cancels by exiting 1.
    panel_settings panel(settingsFile(), nullptr);

    struct Case
    {
        int row;
        const char* format;
        File openedIn;
    };
    const Case cases[] = {
        {0, "VST3", existing}, // an existing folder
        {1, "CLAP", home},     // a folder that is not there: the home folder
        {2, "AAX", home},      // an empty editor
    };

    int calls = 0;

    for (const auto& c : cases)
    {
        panel.buttonClicked(panel.browseButtons[(size_t) c.row].get());
        ASSERT_NE(panel.chooser, nullptr);

        // Waits until the record holds one line per click so far, so a click that starts no
        // process fails here instead of passing on an old line.
        const auto lines = zenity.waitForLines(++calls);
        // Exactly as many lines as clicks: one launch per click, none repeated.
        ASSERT_EQ(lines.size(), calls);
        const auto call = lines[calls - 1];

        // The folder to show ends in a separator, so zenity opens it rather than selecting it.
        EXPECT_TRUE(call.contains("|--filename=" + c.openedIn.getFullPathName() + "/|"))
            << c.format << ": " << call;
        EXPECT_TRUE(call.startsWith("cwd=" + working.folder().getFullPathName() + "|")) << call;
        EXPECT_TRUE(call.contains("|--title=Choose the " + String(c.format) + " install folder|")) << call;
        EXPECT_TRUE(call.contains("|--file-selection|")) << call;
        EXPECT_TRUE(call.contains("|--directory|")) << call;
        // The chooser is asked to open a folder, never to save a file.
        EXPECT_FALSE(call.contains("--save")) << call;
    }
}

TEST(SettingsPanel, WhileTheFolderDialogIsOpenNothingElseTakesInput)
{
    WorkingFolder working;
    TempWinePrefix prefix;
    // The fake sleeps for ten seconds, so the dialog is still open for the whole test.
    FakeCommand zenity("zenity", "sleep 10");
    MainComponent main;
    main.buttonClicked(main.sideButtons[4].get());
    auto& panel = *main.settingsPanel;

    const std::vector<Component*> others = {panel.closeButton.get(), panel.browseButtons[0].get(),
                                            panel.browseButtons[2].get(), main.installButton.get()};

    for (auto* other : others)
        EXPECT_FALSE(other->isCurrentlyBlockedByAnotherModalComponent());

    // The install button of the main window is blocked as well as the panel's own buttons, because
    // the panel's modal block covers the whole window.
    panel.buttonClicked(panel.browseButtons[1].get());

    for (auto* other : others)
        EXPECT_TRUE(other->isCurrentlyBlockedByAnotherModalComponent()) << other->getName();

    // Cancelled or chosen alike, the dialog's answer gives the window back.
    panel.folderChosen(1, File());

    for (auto* other : others)
        EXPECT_FALSE(other->isCurrentlyBlockedByAnotherModalComponent()) << other->getName();
}

// The settings file holds Windows paths that every installer of the maker reads, on Windows too, where a
// name ending in a blank or a dot loses them and a backslash parts two names. A folder that the file
// cannot name exactly is refused at the choice: nothing written, nothing reported, the row as it was.
TEST(SettingsPanel, AFolderTheSettingsFileCannotNameExactlyIsRefusedAtTheChoice)
{
    // Only the last component's trailing blank is not what decides it: "foo /bar" is refused for
    // its inner folder, while a leading blank, an inner dot and a non-ASCII name are all taken.
    const std::string file =
        "<Plugin_Manager_Settings CLAP_Path=\"C:\\C\" VST3_Path=\"C:\\V\" AAX_Path=\"C:\\A\"/>";

    const String blank = "Not saved: a folder name ends in a blank, which the settings cannot keep.";
    const String dot = "Not saved: a folder name ends in a dot, which the settings cannot keep.";
    const String backslash = "Not saved: a folder name holds a backslash, which the settings cannot keep.";
    const String inexact = "Not saved: the settings cannot name this folder exactly.";

    struct Case
    {
        const char* chosen; // below the prefix
        String refusal;     // empty: taken
    };
    const Case cases[] = {
        {"drive_c/Plain", {}},
        {"drive_c/ leading blank", {}},
        {"drive_c/a.b/c d", {}},
        {"drive_c/caf\xc3\xa9", {}},
        {"dosdevices/d:/Avid", {}},
        {"outside the drives", {}},
        {"drive_c/foo ", blank},
        {"drive_c/foo /bar", blank},
        {"drive_c/foo.", dot},
        {"drive_c/a\\b", backslash},
        // Wine's own link for C: leads to drive_c, but the file would name drive_c's folder, not this one.
        {"dosdevices/c:/Plain", inexact},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        TempWinePrefix prefix;
        writeBytes(settingsFile(), file);
        const auto chosen = prefix.folder().getChildFile(String::fromUTF8(c.chosen));
        ASSERT_TRUE(chosen.createDirectory().wasOk());

        std::vector<Report> reports;
        panel_settings panel(settingsFile(),
                             [&](const String& key, const String& path) {
                                 reports.push_back({key, path});
                             });
        const auto before = editorTexts(panel);

        panel.folderChosen(2, chosen);
        EXPECT_EQ(panel.refusal, c.refusal);
        // refusalOf is static and gives the same text as the panel's line, so the check depends on
        // the folder alone.
        EXPECT_EQ(panel_settings::refusalOf(chosen), c.refusal);

        if (c.refusal.isEmpty())
        {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].path, chosen.getFullPathName());
            EXPECT_EQ(SettingsDocument::load(settingsFile())->getStringAttribute("AAX_Path"),
                      WindowsPath::fromNative(chosen));
            EXPECT_EQ(editorTexts(panel)[2], WindowsPath::fromNative(chosen));
        }
        else
        {
            EXPECT_EQ(reports.size(), 0u);
            EXPECT_EQ(bytesOf(settingsFile()), file);
            EXPECT_EQ(editorTexts(panel).joinIntoString("|"), before.joinIntoString("|"));

            // The next choice that is taken, or a cancel, clears the line.
            panel.folderChosen(2, File());
            // A cancel clears the line without writing or reporting anything.
            EXPECT_EQ(panel.refusal, "");
        }
    }
}

// The line stands in the free band between the rows and the note, in the panel's text, and goes again
// with the next answer of the dialog.
TEST(SettingsPanel, ARefusalIsALineOfTextBetweenTheRowsAndTheNote)
{
    // The program's look is installed so the line is drawn in the typeface and colours the running
    // panel uses.
    TempWinePrefix prefix;
    ProgramLookAndFeel programLook;
    writeBytes(settingsFile(), "<S VST3_Path=\"C:\\V\"/>");
    const auto refused = prefix.driveC().getChildFile("ends in a blank ");
    ASSERT_TRUE(refused.createDirectory().wasOk());

    for (const int width : {600, 1000})
    {
        SCOPED_TRACE(width);
        panel_settings panel(settingsFile(), nullptr);
        panel.u = (float) width * 0.01f;
        panel.setBounds(0, 0, width, width);
        // The line's area must lie strictly between the last browse button and the note, leaving
        // both untouched.
        const auto line = panel.refusalArea();
        const auto lastRow = panel.browseButtons.back()->getBounds();
        EXPECT_GT(line.getY(), lastRow.getBottom());
        EXPECT_LT(line.getBottom(), panel.noteArea().getY());

        const auto before = render(panel);
        panel.folderChosen(0, refused);
        const auto shown = render(panel);
        panel.folderChosen(0, File());
        const auto cleared = render(panel);

        int changedInside = 0, changedOutside = 0, notCleared = 0, brightestInside = 0;

        // Every pixel of the square panel is compared, 360000 at width 600 and 1000000 at width
        // 1000, so any stray repaint outside the line is counted.
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool changed = shown.getPixelAt(x, y) != before.getPixelAt(x, y);
                (line.contains(x, y) ? changedInside : changedOutside) += changed ? 1 : 0;
                if (line.contains(x, y))
                    brightestInside = jmax(brightestInside, (int) shown.getPixelAt(x, y).getRed());

                notCleared += cleared.getPixelAt(x, y) != before.getPixelAt(x, y) ? 1 : 0;
            }

        EXPECT_GT(changedInside, 100) << "the line is drawn";
        EXPECT_EQ(changedOutside, 0) << "nothing else changes";
        // Thin strokes are blended with the background; the fullest ones reach the text colour, and none
        // is brighter.
        EXPECT_LE(brightestInside, Palette::text.getRed() + 1) << "in the panel's text colour";
        // A red channel up to one above and eight below the text colour's allows for antialiased
        // strokes blended with the background.
        EXPECT_GE(brightestInside, Palette::text.getRed() - 8) << "in the panel's text colour";
        EXPECT_EQ(notCleared, 0) << "the next answer takes the line away";

        // Only when VEL_TEST_SHOTS names a folder is the refused state saved, as
        // settings_refusal_600.png and settings_refusal_1000.png.
        if (auto* folder = std::getenv("VEL_TEST_SHOTS"))
        {
            FileOutputStream out(File(folder).getChildFile("settings_refusal_" + String(width) + ".png"));
            // A FileOutputStream on an existing file starts at its end, so it is rewound and
            // emptied before the PNG is written over an older shot.
            out.setPosition(0);
            out.truncate();
            PNGImageFormat().writeImageToStream(shown, out);
        }
    }
}

// The dialog's answer is the chosen folder byte for byte, and neither the dialog nor its answer moves
// the process out of its working folder: a relative name used later would otherwise be looked up in
// the folder the dialog opened.
TEST(SettingsPanel, TheFolderDialogsAnswerIsTakenExactlyAndLeavesTheWorkingFolderAsItWas)
{
    // The fake zenity either prints the chosen path and succeeds, or exits 1 as a cancel.
    struct Case
    {
        const char* what;
        const char* chosen; // below the prefix; nullptr: cancelled
        bool written;
    };
    const Case cases[] = {
        {"cancelled", nullptr, false},
        {"a folder chosen", "drive_c/Chosen AAX", true},
        {"a folder whose name ends in a blank", "drive_c/Chosen AAX ", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWinePrefix prefix;
        WorkingFolder working;
        const auto start = prefix.driveC().getChildFile("Existing AAX");
        ASSERT_TRUE(start.createDirectory().wasOk());
        writeBytes(settingsFile(), "<S AAX_Path=\"C:\\Existing AAX\"/>");
        const auto before = bytesOf(settingsFile());

        // The blank at the end of the third case matters: if the answer were trimmed, "Chosen AAX"
        // would pass the refusal check and be written, so this case would fail.
        const auto chosen = c.chosen != nullptr ? prefix.folder().getChildFile(c.chosen) : File();
        if (c.chosen != nullptr)
        {
            ASSERT_TRUE(chosen.createDirectory().wasOk());
        }

        // The path is single-quoted for the shell, so its blanks, including a trailing one, reach
        // printf as one argument.
        FakeCommand zenity("zenity", c.chosen != nullptr
                                         ? "printf '%s\\n' " + chosen.getFullPathName().quoted('\'')
                                         : String("exit 1"));
        std::vector<Report> reports;
        panel_settings panel(settingsFile(),
                             [&](const String& key, const String& path) {
                                 reports.push_back({key, path});
                             });

        panel.buttonClicked(panel.browseButtons[2].get());
        // Checked straight after the click, while the fake may still be running.
        EXPECT_EQ(File::getCurrentWorkingDirectory(), working.folder()) << "while the dialog is open";

        // The block is cleared only once the answer has come back through the message loop, so
        // this waits for that rather than for the process alone.
        ASSERT_TRUE(runMessagesUntil([&] { return panel.inputBlock == nullptr; })) << "no answer came";
        EXPECT_EQ(File::getCurrentWorkingDirectory(), working.folder()) << "after its answer";

        if (c.written)
        {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].path, chosen.getFullPathName());
            EXPECT_EQ(SettingsDocument::load(settingsFile())->getStringAttribute("AAX_Path"),
                      "C:\\Chosen AAX");
        }
        else
        {
            EXPECT_EQ(reports.size(), 0u);
            EXPECT_EQ(bytesOf(settingsFile()), before);
        }
    }
}
