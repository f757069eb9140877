/*
 * The installer's main screen, laid out in a unit u of one hundredth of its width. It paints every
 * face, box and text itself over invisible buttons, and buttonClicked dispatches all clicks by
 * button name. The constructor loads the icons and the default install folders, passes those
 * folders to the settings file, and settles each format's bundle before reading whether it exists.
 * Each paint asks detectStatus about every format, so the disk is read again on every repaint.
 * Install runs one round over the selected formats, keeps its outcomes, hides the format controls
 * and switches painting to the result view.
 */
#include "app/MainComponent.h"

#include "core/BundleInstaller.h"
#include "core/EulaText.h"
#include "core/InstallerVersion.h"
#include "core/MainScreenText.h"
#include "core/NameTables.h"
#include "core/SettingsFile.h"
#include "panels/panel_changelog.h"
#include "panels/panel_eula.h"
#include "panels/panel_settings.h"
#include "panels/panel_support.h"
#include "platform/LinkOpener.h"
#include "platform/MachineFolders.h"
#include "platform/WindowsPath.h"
#include "resources/EmbeddedFormat.h"
#include "theme/ButtonFaces.h"
#include "theme/Icons.h"
#include "theme/Palette.h"
#include "theme/Units.h"

#include "BinaryData.h"

using namespace juce;

namespace
{
// Opened by the WEBSITE and MANUAL side buttons through LinkOpener.
const String productPageAddress = "https://velmora.example/products/nimbral2";
const String manualAddress = "https://velmora.example/manuals/Nimbral2-Manual.pdf";

// An installed box is lit in the accent, or in orange while it needs an update; an absent one is grey.
Colour boxFill(const FormatStatus& status, bool mouseOver)
{
    // An absent format stays grey: 0.35 alpha at rest, 0.5 under the mouse.
    if (!status.installed)
        return Palette::text.withAlpha(mouseOver ? 0.5f : 0.35f);

    // The update colour overrides the accent only for installed formats.
    return (status.needsUpdate ? Palette::outdated : Palette::accent).withAlpha(mouseOver ? 1.0f : 0.9f);
}

// A drawable recoloured for one drawing only: the icons keep their resting colour between paints.
void drawRecoloured(Drawable& drawable, Graphics& g, Colour from, Colour to, Rectangle<float> area,
                    RectanglePlacement placement)
{
    drawable.replaceColour(from, to);
    drawable.drawWithin(g, area, placement, 1.0f);
    // The colour is swapped back right after drawing, so the next paint finds the original colour
    // again.
    drawable.replaceColour(to, from);
}

// Single-line texts start at whole pixels, cut toward zero.
int pixel(float position)
{
    // With u = 5.99, 4 u is 23.96, which gives pixel 23.
    return (int) position;
}
} // namespace

MainComponent::MainComponent()
{
    LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    const auto& formats = PluginFormat::all();

    // Icon i comes from EmbeddedFormat::all() at the same index as format i; the loop is bounded
    // by the format count.
    for (size_t i = 0; i < formats.size(); ++i)
        formatIcons[i] = Icons::load(EmbeddedFormat::all()[i].icon, EmbeddedFormat::all()[i].iconSize, true);

    // Every icon but the maker's logo is shown in ink.
    installIcon = Icons::load(BinaryData::icon_install_svg, BinaryData::icon_install_svgSize, true);
    logo = Icons::load(BinaryData::logo_velmora_svg, BinaryData::logo_velmora_svgSize, false);

    platformSuffix = " for Windows";

    // The default folders are set before the settings file is read, and that read is given these
    // folders.
    for (size_t i = 0; i < formats.size(); ++i)
        installFolders[i] = WindowsPath::toNative(formats[i].defaultFolder);

    productName = String("Nimbral2").replace("_", " ");
    productVersion = "2.3.0";

    productPageUrl = URL(productPageAddress);
    manualUrl = URL(manualAddress);

    makerFolder = MachineFolders::commonApplicationData().getChildFile("Velmora");
    SettingsFile::loadOrCreate(SettingsFile::locate(makerFolder), installFolders);

    for (size_t i = 0; i < sideButtons.size(); ++i)
        ButtonFaces::createInvisibleButton(*this, *this, sideButtons[i], sideButtonNames[(int) i]);

    for (size_t i = 0; i < formatButtons.size(); ++i)
    {
        // Settling first puts an interrupted install's set-aside bundle back, so the exists check
        // below sees the restored bundle. It acts only when the bundle's lock is free at once.
        BundleInstaller::settle(formats[i].bundleIn(installFolders[i], productName));
        // A format whose bundle is on disk starts selected.
        selected[i] = formats[i].bundleIn(installFolders[i], productName).exists();
        ButtonFaces::createInvisibleButton(*this, *this, formatButtons[i], formatNames[(int) i]);
    }

    ButtonFaces::createInvisibleButton(*this, *this, installButton, "INSTALL");
    ButtonFaces::createInvisibleButton(*this, *this, selectAllButton, "SELECT_ALL");

    statusLabel = std::make_unique<Label>();
    addAndMakeVisible(*statusLabel);
    statusLabel->setJustificationType(Justification::centred);
    statusLabel->setColour(Label::textColourId, Palette::text.withAlpha(0.5f));
    statusLabel->setText(installerVersion(), dontSendNotification);

    // setSize runs resized, which sets u and places every button, so it must come after all the
    // buttons above have been created.
    setSize(600, 600);
}

// Members go in reverse order of declaration, so every child is gone before the look-and-feel.
MainComponent::~MainComponent() = default;

void MainComponent::paint(Graphics& g)
{
    // The status source is a parameter, so paintScreen can be given statuses that do not come from
    // the disk.
    paintScreen(g, [this](int index) { return detectStatus(index); });
}

FormatStatus MainComponent::detectStatus(int index) const
{
    return FormatStatus::detect(installFolders[(size_t) index], PluginFormat::all()[(size_t) index],
                                productName, productVersion);
}

void MainComponent::paintScreen(Graphics& g, const StatusSource& statusOf) const
{
    paintHeader(g);
    paintSectionHeadings(g);
    paintSideButtonFaces(g);
    paintInstallFace(g);

    // Once a round has run, the result replaces the boxes for as long as installDone stays set.
    if (installDone)
    {
        // The disk is not asked once the boxes are gone.
        paintResult(g);
        return;
    }

    paintSelectAllFace(g);

    for (int i = 0; i < PluginFormat::count; ++i)
        paintFormatBox(g, i, statusOf(i));
}

void MainComponent::paintHeader(Graphics& g) const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.fillAll(Palette::background);

    g.setColour(Palette::accent);
    g.fillRect(Units::rect(u, 0.0f, 0.0f, 100.0f, 1.0f));

    // The corner grip: an L of three dots in the bottom-right corner.
    g.setColour(Palette::text.withAlpha(0.5f));
    // The dots are u wide and sit 2 u and 4 u from the edges. At a width of 600 (u = 6) they land
    // at 588/588, 588/576 and 576/588, inside the grip's 24-pixel square.
    g.fillEllipse(width - 2.0f * u, height - 2.0f * u, u, u);
    g.fillEllipse(width - 2.0f * u, height - 4.0f * u, u, u);
    g.fillEllipse(width - 4.0f * u, height - 2.0f * u, u, u);

    // The typeface is set first; the height-only setFont calls below keep it.
    g.setFont(Font(lookAndFeel.regularTypeface));

    // The title is drawn top-left and the version line bottom-left within this same 12 u tall box.
    const Rectangle<float> titleArea(4.0f * u, 8.0f * u, width, 12.0f * u);
    g.setColour(Palette::text);
    g.setFont(9.0f * u);
    g.drawText(MainScreenText::title(productName), titleArea, Justification::topLeft, true);

    g.setFont(4.0f * u);
    g.setColour(Palette::text.withAlpha(0.5f));
    g.drawText(MainScreenText::versionLine(productVersion, platformSuffix), titleArea,
               Justification::bottomLeft, true);

    if (logo != nullptr)
        drawRecoloured(*logo, g, Colours::black, Palette::heading, Units::rect(u, 4.0f, 2.5f, 26.7f, 3.7f),
                       RectanglePlacement::xLeft | RectanglePlacement::yMid);

    g.setFont(3.0f * u);
    g.drawSingleLineText("PLUGIN MANAGER", pixel(75.0f * u), pixel(4.0f * u), Justification::left);
    g.setFont(2.0f * u);
    g.drawSingleLineText("v" + installerVersion(), pixel(75.0f * u), pixel(6.0f * u), Justification::left);
}

void MainComponent::paintSectionHeadings(Graphics& g) const
{
    g.setColour(Palette::text);
    g.setFont(4.0f * u);
    g.drawSingleLineText("FORMATS", pixel(4.0f * u), pixel(26.0f * u), Justification::left);
    g.fillRect(Units::rect(u, 4.0f, 27.5f, 92.0f, 0.25f));

    g.setColour(Palette::text);
    g.drawSingleLineText("EXTRAS", pixel(4.0f * u), pixel(70.0f * u), Justification::left);
    g.fillRect(Units::rect(u, 4.0f, 71.5f, 92.0f, 0.25f));
}

void MainComponent::paintSideButtonFaces(Graphics& g) const
{
    g.setFont(2.25f * u);

    for (size_t i = 0; i < sideButtons.size(); ++i)
    {
        const auto& button = *sideButtons[i];
        ButtonFaces::paintFace(g, button, 0.5f * u);
        g.setColour(Palette::background);
        // The label is drawn in the background colour over the filled face.
        g.drawText(sideButtonNames[(int) i], button.getBounds().toFloat(), Justification::centred, true);
    }
}

void MainComponent::paintInstallFace(Graphics& g) const
{
    const auto bounds = installButton->getBounds().toFloat();
    ButtonFaces::paintFace(g, *installButton, u);

    if (installIcon != nullptr)
        installIcon->drawWithin(g, bounds.reduced(1.5f * u), RectanglePlacement::centred, 1.0f);

    // The caption sits under the face: its box ends 3.5 u below the face's bottom edge.
    g.setColour(Palette::text);
    g.setFont(2.25f * u);
    // The face's box is moved down 3.5 u and the text is bottom-aligned in it, which puts the
    // caption below the face.
    g.drawText(MainScreenText::installCaption(uninstallMode), bounds.translated(0.0f, 3.5f * u),
               Justification::centredBottom, true);
}

void MainComponent::paintSelectAllFace(Graphics& g) const
{
    const auto& button = *selectAllButton;
    const auto rest = Palette::text.withAlpha(0.1f);

    g.setFont(2.7f * u);
    g.setColour(ButtonFaces::faceColour(button, rest, rest));
    g.fillRoundedRectangle(button.getBounds().toFloat(), u);
    // The text turns to ink while the button is held down.
    g.setColour(button.isMouseButtonDown() ? Palette::ink : Palette::text);
    g.drawText("SELECT ALL", button.getBounds().toFloat(), Justification::centred, true);
}

void MainComponent::paintFormatBox(Graphics& g, int index, const FormatStatus& status) const
{
    const auto i = (size_t) index;
    const auto box = formatButtons[i]->getBounds().toFloat();

    // isMouseOver(false) counts only the box itself, not any children.
    g.setColour(boxFill(status, formatButtons[i]->isMouseOver(false)));
    g.fillRoundedRectangle(box, u);

    if (selected[i])
    {
        g.setColour(Palette::selection);
        g.drawRoundedRectangle(box, u, 0.5f * u);
    }

    // The text starts right of the icon and may run 8.5 u past the tile before it is cut.
    const Rectangle<float> textArea(box.getX() + 11.5f * u, box.getY() + 1.5f * u,
                                    jmax(0.0f, box.getWidth() - 3.0f * u),
                                    jmax(0.0f, box.getHeight() - 3.0f * u));
    g.setColour(Palette::background);
    g.setFont(2.975f * u);
    // The format name goes top-left and the status text bottom-left of the same area.
    g.drawText(formatNames[index], textArea, Justification::topLeft, true);
    g.setFont(2.55f * u);
    g.drawText(status.text(), textArea, Justification::bottomLeft, true);

    if (formatIcons[i] != nullptr)
    {
        // The icon has an 8 u column inset u from the box's left and top edges, left of where the
        // text starts.
        const Rectangle<float> iconArea(box.getX() + u, box.getY() + u, 8.0f * u,
                                        jmax(0.0f, box.getHeight() - 2.0f * u));
        formatIcons[i]->drawWithin(g, iconArea, RectanglePlacement::centred, 1.0f);
    }
}

void MainComponent::paintResult(Graphics& g) const
{
    // A click where a format failed shows the picture and the caption in the warning colour, naming the
    // failed formats where a full success says "SUCCESS!".
    const auto failed = failedFormats();
    // No failed formats means the success colour; any failure switches both the picture and the
    // caption to the warning colour.
    const auto colour = failed.isEmpty() ? Palette::active : Palette::outdated;

    if (installIcon != nullptr)
        drawRecoloured(*installIcon, g, Palette::ink, colour, Units::rect(u, 16.0f, 40.0f, 68.0f, 14.0f),
                       RectanglePlacement::centred);

    g.setFont(Font(lookAndFeel.regularTypeface).withHeight(8.0f * u));
    g.setColour(failed.isEmpty() ? Palette::heading : Palette::outdated);
    g.drawText(MainScreenText::resultCaption(failed), Units::rect(u, 4.0f, 28.0f, 92.0f, 38.0f),
               Justification::centredBottom, true);
}

void MainComponent::resized()
{
    // Every layout figure scales with this: a 600-wide screen gives u = 6.
    u = (float) getWidth() * 0.01f;

    for (size_t i = 0; i < sideButtons.size(); ++i)
    {
        // Side buttons fill columns two at a time. For i = 3, column 1 and row 1 give x = 21 u and
        // y = 79 u; at u = 6 that is 126, 474, 96×24.
        const auto column = (float) (i / 2);
        const auto row = (float) (i % 2);
        sideButtons[i]->setBounds(Rectangle<float>(4.0f * u + column * (17.0f * u),
                                                   74.0f * u + row * (5.0f * u), 16.0f * u, 4.0f * u)
                                      .toNearestInt());
    }

    installButton->setBounds(Units::bounds(u, 86.0f, 73.5f, 10.0f, 10.0f));
    selectAllButton->setBounds(Units::bounds(u, 77.0f, 22.0f, 19.0f, 5.0f));

    // Two boxes share the row at 30 u; the third starts the row at 42 u.
    formatButtons[0]->setBounds(Units::bounds(u, 4.0f, 30.0f, 45.0f, 10.0f));
    formatButtons[1]->setBounds(Units::bounds(u, 51.0f, 30.0f, 45.0f, 10.0f));
    formatButtons[2]->setBounds(Units::bounds(u, 4.0f, 42.0f, 45.0f, 10.0f));

    statusLabel->setFont(Font(lookAndFeel.regularTypeface).withHeight(3.0f * u));
    statusLabel->setBounds(Units::bounds(u, 4.0f, 90.0f, 92.0f, 3.0f));

    // Also a closed panel: it is still held and shows at the current scale if it is ever added again.
    fitPanel(eulaPanel.get());
    fitPanel(supportPanel.get());
    fitPanel(settingsPanel.get());
    fitPanel(changelogPanel.get());
}

// The unit goes in before the bounds, so the panel's own layout already runs with it.
template <typename Panel> void MainComponent::fitPanel(Panel* panel)
{
    if (panel == nullptr)
        return;

    panel->u = u;
    // The panel takes this component's bounds, covering the whole screen.
    panel->setBounds(getBounds());
    // Kept on top so the invisible buttons beneath cannot take its clicks.
    panel->setAlwaysOnTop(true);
}

// A side button's panel always starts afresh; the one it replaces goes only once the new one exists.
// `beforeBounds` gives the panel what it needs, after its unit, before its first layout.
template <typename Panel>
void MainComponent::hostPanel(std::unique_ptr<Panel>& slot, std::unique_ptr<Panel> fresh,
                              const std::function<void(Panel&)>& beforeBounds)
{
    // The move destroys the previous panel only here, after the fresh one already exists.
    slot = std::move(fresh);
    addAndMakeVisible(*slot);

    // Without a callback the panel gets its unit from fitPanel, which also sets it before the
    // bounds.
    if (beforeBounds)
    {
        slot->u = u;
        beforeBounds(*slot);
    }

    fitPanel(slot.get());
}

void MainComponent::modifierKeysChanged(const ModifierKeys& modifiers)
{
    // Only the four lowest raw flags are kept, the keyboard modifiers, so mouse-button changes are
    // not taken as key changes.
    const int keys = modifiers.getRawFlags() & 0xF;
    // The bits that differ from the last call: last 1 (shift), now 3 gives 2, so only Ctrl
    // changed. That repaints and leaves uninstall mode alone.
    const int changed = keys ^ lastModifiers;

    if ((changed & ModifierKeys::shiftModifier) != 0)
    {
        // Shift held means uninstall mode; the install caption and the next round follow it.
        uninstallMode = (keys & ModifierKeys::shiftModifier) != 0;
        repaint();
    }

    // Ctrl, Alt and the fourth key (Command on a Mac; the framework names it only there) change nothing
    // but are a cue to look at the disk again.
    constexpr int fourthModifier = 8;

    for (const int key : {(int) ModifierKeys::ctrlModifier, (int) ModifierKeys::altModifier, fourthModifier})
        if ((changed & key) != 0)
            repaint();

    lastModifiers = keys;
}

void MainComponent::buttonClicked(Button* button)
{
    const auto name = button->getName();

    if (name == "EULA")
        return hostPanel(eulaPanel, std::make_unique<panel_eula>(eulaText));

    // Whether the system could open the address is not shown.
    if (name == "WEBSITE" || name == "MANUAL")
    {
        LinkOpener::open((name == "WEBSITE" ? productPageUrl : manualUrl).toString(false));
        return;
    }

    if (name == "SUPPORT")
        return hostPanel(supportPanel, std::make_unique<panel_support>(),
                         std::function<void(panel_support&)>(
                             [this](panel_support& panel)
                             {
                                 panel.productName = productName;
                                 panel.productVersion = productVersion;
                             }));

    if (name == "SETTINGS")
    {
        // The panel is given the settings file's path and a callback that receives a key and a new
        // path.
        auto panel = std::make_unique<panel_settings>(SettingsFile::locate(makerFolder),
                                                      [this](const String& key, const String& path)
                                                      { settingsPathChanged(key, path); });
        return hostPanel(settingsPanel, std::move(panel));
    }

    // Decoded with the resource's own length: the notes are not zero-terminated.
    if (name == "CHANGES")
        return hostPanel(
            changelogPanel,
            std::make_unique<panel_changelog>(
                String::fromUTF8(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize), productName));

    // A format button is found by its name in formatNames; its index is the format's index.
    for (int i = 0; i < PluginFormat::count; ++i)
        if (name == formatNames[i])
            return toggleFormat(i);

    if (name == "INSTALL")
        installSelectedFormats();
    else if (name == "SELECT_ALL")
        selectAllFormats();
}

void MainComponent::settingsPathChanged(const String& key, const String& path)
{
    for (size_t i = 0; i < installFolders.size(); ++i)
    {
        // The first format whose settings key matches takes the path. An unknown key changes no
        // folder but still repaints.
        if (key == PluginFormat::all()[i].settingsKey)
        {
            installFolders[i] = File(path);
            break;
        }
    }

    repaint();
}

void MainComponent::toggleFormat(int index)
{
    selected[(size_t) index] = !selected[(size_t) index];
    repaint();
}

void MainComponent::selectAllFormats()
{
    // This only selects; deselecting is done one box at a time.
    selected.fill(true);
    repaint();
}

void MainComponent::installSelectedFormats()
{
    // The round is given the selection and handleFormat; its outcomes are kept for failedFormats
    // when the result is painted.
    outcomes = InstallRound::run(selected, [this](int index) { return handleFormat(index); });
    installDone = true;

    // Hidden controls can no longer be clicked once the result view is up.
    for (auto& formatButton : formatButtons)
        formatButton->setVisible(false);

    selectAllButton->setVisible(false);
    installButton->setVisible(false);
    repaint();
}

bool MainComponent::handleFormat(int index)
{
    const auto& format = PluginFormat::all()[(size_t) index];
    const auto bundle = format.bundleIn(installFolders[(size_t) index], productName);

    // Shift is read when the round runs, not when the boxes were selected. Install splits the
    // bundle path back into its folder and name.
    return uninstallMode ? BundleInstaller::uninstall(bundle)
                         : BundleInstaller::install(bundle.getParentDirectory(), bundle.getFileName(),
                                                    EmbeddedFormat::of(format).payload,
                                                    (size_t) EmbeddedFormat::of(format).payloadSize);
}

void MainComponent::buttonStateChanged(Button* button)
{
    if (!button->isMouseOver(false))
    {
        // Leaving a button empties the line, including the installer version set at construction.
        statusLabel->setText({}, dontSendNotification);
        return;
    }

    // SELECT ALL has no text of its own and leaves the line as it is.
    if (const auto text =
            MainScreenText::hoverHelp(button->getName(), installFolders, productName, productVersion))
        statusLabel->setText(*text, dontSendNotification);
}

StringArray MainComponent::failedFormats() const
{
    // Read on every paint of the result view.
    return InstallRound::failedFormats(outcomes);
}
