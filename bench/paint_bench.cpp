// What one paint of the main screen costs with all three formats installed: the whole screen at 600 and
// at 1200 pixels, the same paint with the three status detections left out, and the bytes that the
// version reader takes from the disk per paint. Prints figures and the goals as ratios of one run.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/MainComponent.h"
#include "core/BundleInstaller.h"
#include "platform/PeFileVersion.h"
#include "resources/EmbeddedFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace juce;

namespace
{
// The main screen painted with statuses read once beforehand, so that a paint reads nothing from disk.
class WithoutDetections : public MainComponent
{
public:
    void paint(Graphics& g) override
    {
        paintScreen(g, [this](int index) { return known[(size_t) index]; });
    }

    std::array<FormatStatus, PluginFormat::count> known;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsFor(Component& screen, Image& image)
{
    Graphics g(image);
    const auto start = Time::getHighResolutionTicks();
    screen.paintEntireComponent(g, false);
    return Time::highResolutionTicksToSeconds(Time::getHighResolutionTicks() - start) * 1000.0;
}

// The three detections on their own, as a paint runs them.
double millisecondsForDetections(const MainComponent& screen)
{
    const auto start = Time::getHighResolutionTicks();
    for (int i = 0; i < PluginFormat::count; ++i)
        screen.detectStatus(i);
    return Time::highResolutionTicksToSeconds(Time::getHighResolutionTicks() - start) * 1000.0;
}

struct Figures
{
    double full = 0, withoutDetections = 0;
    double difference = 0; // median of the differences of paints made one right after the other
};

// Pairs the two kinds of paint so that both see the same machine load.
Figures measure(MainComponent& full, WithoutDetections& without, int side, int rounds)
{
    full.setSize(side, side);
    without.setSize(side, side);
    Image image(Image::RGB, side, side, true);
    std::vector<double> a, b, d;

    for (int i = 0; i < rounds + 5; ++i)
    {
        // Whichever goes second finds the caches warm, so the two take turns at going first.
        double withDisk = 0, withoutDisk = 0;

        if (i % 2 == 0)
        {
            withDisk = millisecondsFor(full, image);
            withoutDisk = millisecondsFor(without, image);
        }
        else
        {
            withoutDisk = millisecondsFor(without, image);
            withDisk = millisecondsFor(full, image);
        }

        if (i >= 5) // the first paints warm the glyph cache
        {
            a.push_back(withDisk);
            b.push_back(withoutDisk);
            d.push_back(withDisk - withoutDisk);
        }
    }

    return {medianOf(a), medianOf(b), medianOf(d)};
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(5, atoi(argv[1])) : 101;
    ScopedJuceInitialiser_GUI framework;

    // The three formats go into folders of our own, whatever the settings file of the machine says.
    const auto machine = File::createTempFile("vel_paint_bench");
    machine.createDirectory();

    {
        MainComponent full;
        WithoutDetections without;
        bool installed = true;

        for (int i = 0; i < PluginFormat::count; ++i)
        {
            const auto& format = PluginFormat::all()[(size_t) i];
            full.installFolders[(size_t) i] = machine.getChildFile(format.name);
            without.installFolders[(size_t) i] = full.installFolders[(size_t) i];
            installed =
                BundleInstaller::install(full.installFolders[(size_t) i], full.productName + format.extension,
                                         EmbeddedFormat::of(format).payload,
                                         (size_t) EmbeddedFormat::of(format).payloadSize)
                && installed;
            without.known[(size_t) i] = full.detectStatus(i);
            std::printf("%-5s payload %7.1f MB, box reads \"%s\"\n", format.name.toRawUTF8(),
                        EmbeddedFormat::of(format).payloadSize / 1.0e6,
                        without.known[(size_t) i].text().toRawUTF8());
        }

        if (!installed)
        {
            std::fprintf(stderr, "could not install the formats into %s\n",
                         machine.getFullPathName().toRawUTF8());
            machine.deleteRecursively();
            return 1;
        }

        const auto small = measure(full, without, 600, rounds);
        const auto large = measure(full, without, 1200, rounds);

        full.setSize(600, 600);
        Image image(Image::RGB, 600, 600, true);
        const auto before = PeFileVersion::bytesReadFromFiles();
        for (int i = 0; i < 10; ++i)
            millisecondsFor(full, image);
        const auto bytesPerPaint = (double) (PeFileVersion::bytesReadFromFiles() - before) / 10.0;

        std::vector<double> detections;
        for (int i = 0; i < rounds; ++i)
            detections.push_back(millisecondsForDetections(full));
        const auto detectionsAlone = medianOf(detections);

        const auto detectionShare = small.difference / small.full;
        const auto scale = large.full / small.full;

        std::printf("main-screen paint, median of %d\n", rounds);
        std::printf("  600 x 600    %8.3f ms   without detections %8.3f ms\n", small.full,
                    small.withoutDetections);
        std::printf("  1200 x 1200  %8.3f ms   without detections %8.3f ms\n", large.full,
                    large.withoutDetections);
        std::printf("  detections   %7.1f %% of a 600 paint      (goal: at most 5 %%)\n",
                    detectionShare * 100.0);
        std::printf("  alone        %8.3f ms for the three, %.1f %% of a 600 paint\n", detectionsAlone,
                    detectionsAlone / small.full * 100.0);
        std::printf("  read         %7.0f bytes per paint       (goal: at most 2048)\n", bytesPerPaint);
        std::printf("  1200 / 600   %7.2f x                     (goal: at most 4.5)\n", scale);
    }

    machine.deleteRecursively();
    return 0;
}
