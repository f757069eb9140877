#pragma once

#include <juce_core/juce_core.h>

// Component names, captions and click keys of the main screen. A lookup past the end gives "".
extern const juce::StringArray sideButtonNames;
extern const juce::StringArray formatNames;
extern const juce::StringArray formatExtensions;
