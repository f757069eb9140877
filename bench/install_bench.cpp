// Installs the three carried formats into a folder the way one INSTALL click does, for timing and peak
// memory against other tools. "idle" only loads the program, for its baseline memory.
#include <juce_core/juce_core.h>

#include "core/BundleInstaller.h"
#include "core/PluginFormat.h"
#include "resources/EmbeddedFormat.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";

    if (mode == "idle")
        return 0;

    if (mode != "install" || argc < 3)
    {
        std::fprintf(stderr, "usage: vel_install_bench idle | install <folder>\n");
        return 2;
    }

    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    bool ok = true;

    for (const auto& format : PluginFormat::all())
        ok = BundleInstaller::install(root.getChildFile(format.name), "Nimbral2" + format.extension,
                                      EmbeddedFormat::of(format).payload,
                                      (size_t) EmbeddedFormat::of(format).payloadSize)
             && ok;

    return ok ? 0 : 1;
}
