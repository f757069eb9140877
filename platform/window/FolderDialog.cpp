#include "platform/window/FolderDialog.h"

#include "platform/DialogStartFolder.h"
#include "platform/ProgramOnPath.h"
#include "platform/WatchedProgram.h"

#include <cstring>

using namespace juce;

namespace
{
// Whatever a dialog hands back, only a folder that is there is an answer: some dialogs let a file
// through, and a program standing in for one may print anything.
FolderDialog::Answer onlyExistingFolders(FolderDialog::Answer answer)
{
    return [answer = std::move(answer)](const File& chosen)
    { answer(chosen.isDirectory() ? chosen : File()); };
}

// The framework's dialog, the system's own on Windows. Some dialogs move the process into the folder
// they show; the working folder is put back at once and again when the answer comes.
std::unique_ptr<FileChooser> launchFrameworkDialog(const String& title, const File& initialFolder,
                                                   bool native, FolderDialog::Answer answer)
{
    const auto workingFolder = File::getCurrentWorkingDirectory();
    auto chooser = std::make_unique<FileChooser>(title, DialogStartFolder::of(initialFolder), "", native);

    chooser->launchAsync(FileBrowserComponent::openMode | FileBrowserComponent::canSelectDirectories,
                         [workingFolder, answer = std::move(answer)](const FileChooser& finished)
                         {
                             workingFolder.setAsCurrentWorkingDirectory();
                             answer(finished.getResult());
                         });

    workingFolder.setAsCurrentWorkingDirectory();
    return chooser;
}
} // namespace

#if JUCE_WINDOWS

struct FolderDialog::Native
{
    std::unique_ptr<FileChooser> chooser;
};

FolderDialog::FolderDialog(const String& titleToUse, const File& initialFolderToUse)
    : title(titleToUse), initialFolder(initialFolderToUse)
{
}

FolderDialog::~FolderDialog() = default;

StringArray FolderDialog::programArguments() const
{
    return {};
}

void FolderDialog::launch(Answer answer)
{
    native = std::make_unique<Native>();
    native->chooser =
        launchFrameworkDialog(title, initialFolder, true, onlyExistingFolders(std::move(answer)));
}

#else

namespace
{
uint64 activeWindowId()
{
    if (auto* window = TopLevelWindow::getActiveTopLevelWindow())
        return (uint64) (pointer_sized_uint) window->getWindowHandle();

    return 0;
}

bool inKdeSession()
{
    return SystemStats::getEnvironmentVariable("KDE_FULL_SESSION", {}).equalsIgnoreCase("true");
}

// Far past the longest name a folder can have: more output than this is no answer.
constexpr size_t answerLimit = 32 * 1024;

// Both programs print the chosen folder and a line feed; only that line feed is not part of its name.
// A name that is not UTF-8, or holds a NUL byte, cannot be taken as it is, and counts as no choice.
File folderFromOutput(const MemoryBlock& output)
{
    auto size = output.getSize();

    if (size > 0 && output[size - 1] == '\n')
        --size;

    const auto* bytes = static_cast<const char*>(output.getData());

    if (size == 0 || bytes[0] != '/' || std::memchr(bytes, 0, size) != nullptr
        || !CharPointer_UTF8::isValidString(bytes, (int) size))
        return {};

    return File(String::fromUTF8(bytes, (int) size));
}
} // namespace

// The desktop's dialog program, started without a shell and watched from the message thread, which
// never waits for it: its output is taken in as it comes, exactly as it is, and counts only once the
// program has exited with status 0. Where there is none, the framework's own dialog stands in.
struct FolderDialog::Native : private Timer
{
    void startProgram(const StringArray& arguments, Answer answerToUse)
    {
        answer = std::move(answerToUse);
        dialog = std::make_unique<WatchedProgram>(arguments, answerLimit);
        startTimer(50);
    }

    ~Native() override { stopTimer(); }

    void timerCallback() override
    {
        if (!dialog->poll())
            return;

        stopTimer();
        const auto output = dialog->output();

        // Taken out first: the answer may well destroy this object.
        const auto answerNow = std::move(answer);
        answerNow(output ? folderFromOutput(*output) : File());
    }

    std::unique_ptr<WatchedProgram> dialog;
    Answer answer;
    std::unique_ptr<FileChooser> frameworkChooser;
};

FolderDialog::FolderDialog(const String& titleToUse, const File& initialFolderToUse)
    : title(titleToUse), initialFolder(initialFolderToUse)
{
}

FolderDialog::~FolderDialog() = default;

StringArray FolderDialog::programArguments() const
{
    const auto zenity = ProgramOnPath::find("zenity");
    const auto kdialog = ProgramOnPath::find("kdialog");
    const auto start = DialogStartFolder::of(initialFolder).getFullPathName();

    if (kdialog != File() && (inKdeSession() || zenity == File()))
    {
        StringArray arguments{kdialog.getFullPathName(), "--title=" + title};

        if (const auto window = activeWindowId())
            arguments.addArray(StringArray{"--attach", String(window)});

        arguments.addArray(StringArray{"--getexistingdirectory", start});
        return arguments;
    }

    if (zenity != File())
        // A name that ends in a separator is the folder to show, not a file to preselect in its parent.
        return {zenity.getFullPathName(), "--file-selection", "--title=" + title, "--directory",
                "--filename=" + start + "/"};

    return {};
}

void FolderDialog::launch(Answer answer)
{
    const auto arguments = programArguments();
    native = std::make_unique<Native>();
    answer = onlyExistingFolders(std::move(answer));

    if (arguments.isEmpty())
    {
        native->frameworkChooser = launchFrameworkDialog(title, initialFolder, false, std::move(answer));
        return;
    }

    // zenity finds the window to stay above through the environment.
    if (const auto window = activeWindowId())
        setenv("WINDOWID", String(window).toRawUTF8(), 1);

    native->startProgram(arguments, std::move(answer));
}

#endif
