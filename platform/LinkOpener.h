#pragma once

#include <juce_core/juce_core.h>

// Hands a web or mailto: address to the system's default handler for it (the browser, the mail
// program). The address goes over as data, never as a command: off Windows it is the one argument of
// xdg-open, started without a shell, so no file named like the address, in the working folder or
// anywhere, is ever run in its place. It gets the standard streams and no other descriptor of the
// installer's.
class LinkOpener
{
public:
    // False when no handler could be started; what the handler then does with the address is its own
    // matter.
    static bool open(const juce::String& address);
};
