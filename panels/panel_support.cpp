/*
 * Lays out and paints the support panel from one unit u. Every position comes from a static
 * function of u, so resized places the three buttons and paint places the headings, icons and
 * texts with the same functions. Clicks reach buttonClicked, which tells the buttons apart by name
 * and then closes the panel, opens the invite link or composes a support mail. The mail reads the
 * public productName and productVersion fields only when its button is clicked.
 */
#include "panels/panel_support.h"

#include "core/InstallerVersion.h"
#include "core/SupportMail.h"
#include "panels/PanelShape.h"
#include "platform/LinkOpener.h"
#include "theme/ButtonFaces.h"
#include "theme/Icons.h"
#include "theme/Palette.h"
#include "theme/Units.h"

#include "BinaryData.h"

using namespace juce;

namespace
{
const String chatText =
    "The Velmora Discord is a vibrant community of musicians and producers, and this is the "
    "fastest way to get answers to simple questions. Just join and drop in the appropriate "
    "channel. ";

const String mailText = "If you have more complicated questions, or matters that need to remain private, "
                        "concerning account information, etc., feel free to email us.";

} // namespace

panel_support::panel_support()
{
    u = 9.0f;
    chatIcon = Icons::load(BinaryData::icon_discord_svg, BinaryData::icon_discord_svgSize, true);
    // The envelope is drawn in a dark tone of its own and keeps it.
    mailIcon = Icons::load(BinaryData::icon_mail_svg, BinaryData::icon_mail_svgSize, true);

    // These strings are the names that buttonClicked matches, so the two must change together.
    ButtonFaces::createInvisibleButton(*this, *this, closeButton, "X");
    ButtonFaces::createInvisibleButton(*this, *this, discordButton, "DISCORD");
    ButtonFaces::createInvisibleButton(*this, *this, mailButton, "MAIL");
}

panel_support::~panel_support() = default;

Rectangle<int> panel_support::discordButtonBounds(float u)
{
    // Each heading sits 8 units above its button (7 over 15, 27 over 35), and the mail row repeats
    // the Discord row 20 units lower.
    return Units::bounds(u, 10.0f, 15.0f, 10.0f, 10.0f);
}

Rectangle<int> panel_support::mailButtonBounds(float u)
{
    return Units::bounds(u, 10.0f, 35.0f, 10.0f, 10.0f);
}

Rectangle<int> panel_support::textBesideButton(Rectangle<int> button, float u)
{
    // The box starts 12u right of the button's left edge, at the button's top. With u = 9 and a
    // button at (90, 135), the text gets (198, 135, 630, 270).
    return Rectangle<float>((float) button.getX() + 12.0f * u, (float) button.getY(), 70.0f * u, 30.0f * u)
        .toNearestInt();
}

Rectangle<float> panel_support::discordHeadingArea(float u)
{
    return {10.0f * u, 7.0f * u, 80.0f * u, 10.0f * u};
}

Rectangle<float> panel_support::mailHeadingArea(float u)
{
    return {10.0f * u, 27.0f * u, 80.0f * u, 10.0f * u};
}

Rectangle<float> panel_support::aboutHeadingArea(float u)
{
    return {10.0f * u, 57.0f * u, 80.0f * u, 10.0f * u};
}

Rectangle<int> panel_support::aboutTextArea(float u)
{
    return Units::bounds(u, 10.0f, 65.0f, 80.0f, 30.0f);
}

Point<int> panel_support::rightsNoticeStart(float u)
{
    // The casts truncate, so u = 9.5 gives (95, 836). This point is the baseline that
    // drawSingleLineText writes on.
    return {(int) (10.0f * u), (int) (88.0f * u)};
}

String panel_support::aboutText(const String& version)
{
    return "The Velmora Plugin Manager v" + version
           + " cross-platform installater. \nFeel free to drop us a line if you have any suggestions or "
             "questions concerning its use.";
}

String panel_support::rightsNotice()
{
    return String(CharPointer_UTF8("\xc2\xa9 2019-2026 Velmora Audio Ltd. All rights reserved."));
}

void panel_support::resized()
{
    // Only the buttons are child components. Headings, icons and texts are placed in paint from u,
    // so they need nothing here.
    closeButton->setBounds(PanelShape::closeButtonBounds(u));
    discordButton->setBounds(discordButtonBounds(u));
    mailButton->setBounds(mailButtonBounds(u));
}

void panel_support::paint(Graphics& g)
{
    // The title is empty because this panel has none. The background goes first so that everything
    // after it draws on top.
    PanelShape::paintBackgroundAndTitle(g, u, {});
    PanelShape::paintCloseButton(g, *closeButton, u);
    paintHelpSection(g, "DISCORD", discordHeadingArea(u), *discordButton, chatIcon.get(), chatText);
    paintHelpSection(g, "E-MAIL", mailHeadingArea(u), *mailButton, mailIcon.get(), mailText);
    paintAbout(g);
}

void panel_support::paintHelpSection(Graphics& g, const String& heading, Rectangle<float> headingArea,
                                     const Button& button, const Drawable* icon, const String& text)
{
    g.setColour(Palette::heading);
    g.setFont(5.0f * u);
    g.drawText(heading, headingArea, Justification::centredLeft, true);

    ButtonFaces::paintFace(g, button, u);

    // Without an icon the face stays bare. The icon is kept 2u inside each edge, so with u = 9 a
    // 90 by 90 button leaves it a 54 by 54 area.
    if (icon != nullptr)
        icon->drawWithin(g, button.getBounds().toFloat().reduced(2.0f * u), RectanglePlacement::centred,
                         1.0f);

    g.setColour(Palette::text);
    g.setFont(3.0f * u);
    g.drawFittedText(text, textBesideButton(button.getBounds(), u), Justification::topLeft, 20, 0.0f);
}

void panel_support::paintAbout(Graphics& g)
{
    g.setColour(Palette::text);
    g.setFont(3.0f * u);
    g.drawText("ABOUT VELMORA PLUGIN MANAGER", aboutHeadingArea(u), Justification::centredLeft, true);
    // The version is fetched on every paint. Up to 20 lines are fitted into the box.
    g.drawFittedText(aboutText(installerVersion()), aboutTextArea(u), Justification::topLeft, 20, 0.0f);

    const auto start = rightsNoticeStart(u);
    g.drawSingleLineText(rightsNotice(), start.x, start.y, Justification::left);
}

void panel_support::buttonClicked(Button* button)
{
    const auto name = button->getName();

    // A button with any other name does nothing.
    if (name == "X")
        PanelShape::close(*this);
    else if (name == "DISCORD")
        LinkOpener::open(discordInviteUrl);
    else if (name == "MAIL")
        sendSupportMail();
}

// Composed afresh each time, so the message names the product and the machine as they are now.
void panel_support::sendSupportMail()
{
    // The result of open is ignored, so a mail program that cannot be started leaves the panel
    // unchanged.
    const auto address =
        SupportMail::mailtoUrl(supportMailAddress, productName, productVersion, SupportMail::currentSystem());
    LinkOpener::open(address);
}
