#pragma once

#include <juce_core/juce_core.h>

// The installer's own version ("1.3.0"), the project's version in the build: the main screen, the
// support panel and the application all show this one.
juce::String installerVersion();
