#include "app/PluginScanner.h"

#include <benchmark/benchmark.h>

namespace
{
/** Runs one scan of the well-behaved test plugin per iteration; a scan that finds it not is an error. */
template <typename Scan>
void scanTheGainPlugin (benchmark::State& state, Scan&& scan)
{
#ifdef ZELLBOX_TEST_VST3_FOLDER
    const auto plugin = juce::File (ZELLBOX_TEST_VST3_FOLDER).getChildFile ("ZellTestGain.vst3").getFullPathName();
    juce::VST3PluginFormat format;

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        scan (format, found, plugin);

        if (found.size() != 1)
            state.SkipWithError ("the test plugin did not scan");
    }
#else
    juce::ignoreUnused (scan);
    state.SkipWithError ("built without the test plugins");
#endif
}
} // namespace

// One child scan: the program started in its scan mode, the plugin examined there, the result file read. The median
// over the repetitions is the figure to watch.
static void BM_ChildScanOfOneGoodPlugin (benchmark::State& state)
{
    zell::ZellPluginScanner scanner (60000, juce::File (ZELLBOX_APP_PATH));
    scanTheGainPlugin (state, [&] (auto& format, auto& found, const auto& plugin)
                       { scanner.findPluginTypesFor (format, found, plugin); });
}
BENCHMARK (BM_ChildScanOfOneGoodPlugin)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (5);

// The peer: the same plugin examined in this process, which is what the child does once it has started.
static void BM_InProcessScanOfOneGoodPlugin (benchmark::State& state)
{
    scanTheGainPlugin (state, [] (auto& format, auto& found, const auto& plugin)
                       { format.findAllTypesForFile (found, plugin); });
}
BENCHMARK (BM_InProcessScanOfOneGoodPlugin)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (5);
