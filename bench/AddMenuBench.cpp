// The mixer's add menu built for a track with 2,000 known plugins (half instruments), as "+ Add effect" does before
// the popup shows: a copy of the list, the groups sorted by name ignoring case and split into submenus of 30. Its
// peer reads the same "known_plugins.xml" with python3's xml.etree and sorts its names ignoring case, timed inside
// python so its start-up is left out, in the same run. Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "mixer/StripAddMenu.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int knownPlugins = 2000;

struct MenuOnBench
{
    MenuOnBench()
    {
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        track = edit->insertNewAudioTrack ({});

        juce::Random random (73);

        for (int n = 0; n < knownPlugins; ++n)
        {
            juce::PluginDescription d;
            // Mixed case and random order, as a scanned folder gives them.
            d.name = juce::String::charToString (
                         (juce::juce_wchar) ((random.nextBool() ? 'a' : 'A') + random.nextInt (26))) +
                     "plugin " + juce::String (random.nextInt (100000));
            d.pluginFormatName = "VST3";
            d.manufacturerName = "Bench";
            d.fileOrIdentifier = "/bench/" + juce::String (n) + ".vst3";
            d.uniqueId = d.deprecatedUid = n + 1;
            d.isInstrument = n % 2 == 0;
            known.addType (d);
        }

        file = juce::File::createTempFile (".xml");

        if (auto xml = known.createXml())
            xml->writeTo (file);
    }

    ~MenuOnBench() { file.deleteFile(); }

    std::unique_ptr<engine::Edit> edit;
    engine::AudioTrack::Ptr track;
    juce::KnownPluginList known;
    juce::File file;
};

MenuOnBench& bench()
{
    static MenuOnBench b;
    return b;
}

void addMenuWith2000Plugins (benchmark::State& state)
{
    auto& b = bench();

    for (auto _ : state)
    {
        auto menu = zell::mixer::buildStripAddMenu (*b.track, b.known);
        benchmark::DoNotOptimize (menu.entries.data());
    }

    state.counters["known"] = (double)b.known.getNumTypes();
}

void addMenuPythonPeer (benchmark::State& state)
{
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(
import sys, time, xml.etree.ElementTree as ET
start = time.perf_counter()
names = sorted((p.get('name') for p in ET.parse(sys.argv[1]).getroot().iter('PLUGIN')), key=str.casefold)
print(time.perf_counter() - start if len(names) == 2000 else -1)
)");

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (
                juce::StringArray{"/usr/bin/python3", script.getFullPathName(), bench().file.getFullPathName()}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto seconds = python.readAllProcessOutput().trim().getDoubleValue();

        if (seconds <= 0.0)
        {
            state.SkipWithError ("python3 read another list");
            break;
        }

        state.SetIterationTime (seconds);
    }

    script.deleteFile();
}
} // namespace

BENCHMARK (addMenuWith2000Plugins)->Name ("AddMenu2000Plugins")->Unit (benchmark::kMillisecond);
BENCHMARK (addMenuPythonPeer)
    ->Name ("AddMenu2000PluginsPythonPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
