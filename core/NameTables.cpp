#include "core/NameTables.h"

const juce::StringArray sideButtonNames{"EULA", "MANUAL", "WEBSITE", "SUPPORT", "SETTINGS", "CHANGES"};

// Only the first three formats are carried; the others are kept for installers of other products.
const juce::StringArray formatNames{"VST3", "CLAP", "AAX", "AudioUnit V2", "AudioUnit V3"};

const juce::StringArray formatExtensions{".vst3", ".clap", ".aaxplugin"};
