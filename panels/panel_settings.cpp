#include "panels/panel_settings.h"

#include "core/SettingsDocument.h"
#include "core/SettingsFile.h"
#include "panels/PanelShape.h"
#include "platform/WindowsPath.h"
#include "theme/ButtonFaces.h"
#include "theme/Palette.h"
#include "theme/Units.h"

using namespace juce;

namespace
{
const String browsePrefix = "BROWSE";

// While it lives, no other component of the program takes mouse or key input. The folder dialog is
// modal to the window on Windows, but the desktop's dialog elsewhere (zenity) is a program of its own
// that leaves the window taking clicks: a second BROWSE would close the first dialog unanswered.
struct InputBlock : Component
{
    InputBlock() { enterModalState(false); }
    ~InputBlock() override { exitModalState(0); }
};
} // namespace

const String panel_settings::note =
    "Destinations used by all Velmora installers. Please note that each format defaults to the 'correct' "
    "destination as determined by the entity in charge of that format. We recommend leaving these paths "
    "as-is. Otherwise, your mileage can and will vary.";

panel_settings::panel_settings(const File& settingsFileToUse, PathChangedCallback onPathChangedToUse)
    : settingsFile(settingsFileToUse), onPathChanged(std::move(onPathChangedToUse))
{
    formats.add({"VST3", "VST3_Path"});
    formats.add({"CLAP", "CLAP_Path"});
    formats.add({"AAX", "AAX_Path"});

    // Read once, so the three rows show the same version of the file.
    const auto document = SettingsDocument::load(settingsFile);

    ButtonFaces::createInvisibleButton(*this, *this, closeButton, "X");

    for (int i = 0; i < formats.size(); ++i)
    {
        auto editor = std::make_unique<TextEditor>();
        editor->setReadOnly(true);
        editor->setCaretVisible(false);
        editor->setColour(TextEditor::backgroundColourId, Palette::ink);
        editor->setColour(TextEditor::outlineColourId, Palette::text.withAlpha(0.3f));
        editor->setColour(TextEditor::textColourId, Palette::text);

        // The file's own text: what the user would find in it, not the folders the main window uses.
        editor->setText(document != nullptr ? document->getStringAttribute(formats[i].key) : String(), false);
        editor->applyColourToAllText(Palette::text);
        addAndMakeVisible(*editor);
        pathEditors.push_back(std::move(editor));

        browseButtons.emplace_back();
        ButtonFaces::createInvisibleButton(*this, *this, browseButtons.back(), browsePrefix + String(i));
    }
}

// Members go in reverse order of declaration: the chooser, and with it any dialog still open, before
// the editors that its callback would write to.
panel_settings::~panel_settings() = default;

String panel_settings::chooserTitle(const String& formatName)
{
    return "Choose the " + formatName + " install folder";
}

Rectangle<float> panel_settings::labelArea(int row) const
{
    const auto editor = pathEditors[(size_t) row]->getBounds().toFloat();
    return {4.0f * u, editor.getY(), 16.0f * u, editor.getHeight()};
}

Rectangle<int> panel_settings::noteArea() const
{
    return Units::bounds(u, 4.0f, 50.0f, 92.0f, 20.0f);
}

// In the free band between the last row (it ends at 34u) and the note, at the left edge of both.
Rectangle<int> panel_settings::refusalArea() const
{
    return Units::bounds(u, 4.0f, 39.0f, 92.0f, 6.0f);
}

void panel_settings::paint(Graphics& g)
{
    PanelShape::paintBackgroundAndTitle(g, u, "SETTINGS");
    PanelShape::paintCloseButton(g, *closeButton, u);

    for (int i = 0; i < formats.size(); ++i)
    {
        g.setColour(Palette::text);
        g.setFont(2.5f * u);
        g.drawText(formats[i].name, labelArea(i), Justification::centredLeft, true);

        const auto& browseButton = *browseButtons[(size_t) i];
        ButtonFaces::paintFace(g, browseButton, 0.5f * u);
        g.setColour(Palette::background);
        g.drawText("BROWSE", browseButton.getBounds().toFloat(), Justification::centred, true);
    }

    g.setColour(Palette::text);
    g.setFont(2.5f * u);
    g.drawFittedText(refusal, refusalArea(), Justification::centredLeft, 2, 0.0f);

    g.setColour(Palette::text.withAlpha(0.7f));
    g.drawFittedText(note, noteArea(), Justification::topLeft, 3, 0.0f);
}

void panel_settings::resized()
{
    closeButton->setBounds(PanelShape::closeButtonBounds(u));

    auto y = 16.0f * u;

    for (size_t i = 0; i < pathEditors.size(); ++i)
    {
        pathEditors[i]->setBounds(Rectangle<float>(22.0f * u, y, 56.0f * u, 5.0f * u).toNearestInt());
        browseButtons[i]->setBounds(Rectangle<float>(80.0f * u, y, 16.0f * u, 5.0f * u).toNearestInt());
        y += 1.5f * u + 5.0f * u;
    }
}

void panel_settings::buttonClicked(Button* button)
{
    const auto name = button->getName();

    if (name == "X")
        PanelShape::close(*this);
    else if (name.startsWith(browsePrefix))
        browse(name.substring(browsePrefix.length()).getIntValue());
}

void panel_settings::browse(int row)
{
    if (!isPositiveAndBelow(row, formats.size()))
        return;

    // The editor holds the file's Windows path; the chooser needs the folder on this machine.
    const auto current = WindowsPath::toNative(pathEditors[(size_t) row]->getText());
    const auto initial = current.isDirectory() ? current : File();

    // The previous chooser goes only once the new one exists.
    chooser = std::make_unique<FolderDialog>(chooserTitle(formats[row].name), initial);
    inputBlock = std::make_unique<InputBlock>();

    // The panel owns the chooser, and a destroyed chooser never answers: the pointer stays valid.
    chooser->launch([this, row](const File& chosen) { folderChosen(row, chosen); });
}

String panel_settings::refusalOf(const File& folder)
{
    const auto names =
        StringArray::fromTokens(folder.getFullPathName(), String::charToString(File::getSeparatorChar()), {});

    for (const auto& name : names)
    {
        if (name.endsWithChar(' '))
            return "Not saved: a folder name ends in a blank, which the settings cannot keep.";

        if (name.endsWithChar('.'))
            return "Not saved: a folder name ends in a dot, which the settings cannot keep.";

        if (name.containsChar('\\'))
            return "Not saved: a folder name holds a backslash, which the settings cannot keep.";
    }

    if (WindowsPath::toNative(WindowsPath::fromNative(folder)) != folder)
        return "Not saved: the settings cannot name this folder exactly.";

    return {};
}

void panel_settings::folderChosen(int row, const File& result)
{
    inputBlock.reset();
    refusal = {};
    repaint();

    if (result == File())
        return;

    refusal = refusalOf(result);

    if (refusal.isNotEmpty())
        return;

    const auto& format = formats.getReference(row);

    // Shown as the file holds it, so that the editor reads the same after the next start.
    pathEditors[(size_t) row]->setText(WindowsPath::fromNative(result), false);
    SettingsFile::rewrite(settingsFile, format.key, result);

    if (onPathChanged)
        onPathChanged(format.key, result.getFullPathName());
}
