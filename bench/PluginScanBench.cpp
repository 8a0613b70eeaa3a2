#include "app/PluginScanner.h"

#include <benchmark/benchmark.h>

// One child scan of a well-behaved plugin: the program started in its scan mode, the plugin examined, the result
// file read. The median over the repetitions is the figure to watch.
static void BM_ChildScanOfOneGoodPlugin (benchmark::State& state)
{
#ifdef ZELLBOX_TEST_VST3_FOLDER
    const auto plugin = juce::File (ZELLBOX_TEST_VST3_FOLDER).getChildFile ("ZellTestGain.vst3");
    zell::ZellPluginScanner scanner (60000, juce::File (ZELLBOX_APP_PATH));
    juce::VST3PluginFormat format;

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        scanner.findPluginTypesFor (format, found, plugin.getFullPathName());

        if (found.size() != 1)
            state.SkipWithError ("the test plugin did not scan");
    }
#else
    state.SkipWithError ("built without the test plugins");
#endif
}
BENCHMARK (BM_ChildScanOfOneGoodPlugin)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (5);

// The peer: the same plugin examined in this process, which is what the child does after it has started.
static void BM_InProcessScanOfOneGoodPlugin (benchmark::State& state)
{
#ifdef ZELLBOX_TEST_VST3_FOLDER
    const auto plugin = juce::File (ZELLBOX_TEST_VST3_FOLDER).getChildFile ("ZellTestGain.vst3");
    juce::VST3PluginFormat format;

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, plugin.getFullPathName());

        if (found.size() != 1)
            state.SkipWithError ("the test plugin did not scan");
    }
#else
    state.SkipWithError ("built without the test plugins");
#endif
}
BENCHMARK (BM_InProcessScanOfOneGoodPlugin)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (5);
