#include "mixer/BrowserRules.h"

#include <benchmark/benchmark.h>

// One keystroke of the browser's file search over a tree of 50,000 files (200 folders of 250), against find -iname
// over the same tree in the same run. The search runs on the message thread, so its median is what a keystroke
// costs there; find is the outside peer doing the same walk and match.
namespace
{
/** The generated tree, made once for the run and removed at its end. */
struct SearchTree
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("zellbox-browser-search", {}, false);

    SearchTree()
    {
        const char* kinds[] = {"kick.wav", "snare.flac", "Bass Line.mp3", "pad.ogg", "riff.mid"};

        for (int folder = 0; folder < 200; ++folder)
        {
            const auto dir = root.getChildFile ("pack " + juce::String (folder));
            dir.createDirectory();

            for (int i = 0; i < 250; ++i)
                dir.getChildFile (juce::String (i) + " " + kinds[i % 5]).create();
        }
    }

    ~SearchTree() { root.deleteRecursively(); }

    static SearchTree& get()
    {
        static SearchTree tree;
        return tree;
    }
};

// A query that matches few files, so the walk covers the whole tree (the 1000-result stop never comes).
constexpr const char* query = "Bass Line";
} // namespace

static void BM_BrowserSearchKeystroke (benchmark::State& state)
{
    const auto& root = SearchTree::get().root;
    int found = 0;

    for (auto _ : state)
        found = zell::browser::searchFiles (root, "97 " + juce::String (query)).size();

    state.counters["results"] = found;
}
BENCHMARK (BM_BrowserSearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (7);

static void BM_FindInameSameTree (benchmark::State& state)
{
    const auto& root = SearchTree::get().root;
    int found = 0;

    for (auto _ : state)
    {
        juce::ChildProcess find;

        if (!find.start (juce::StringArray{"find", root.getFullPathName(), "-type", "f", "-iname",
                                           "*97 " + juce::String (query) + "*"}))
        {
            state.SkipWithError ("find did not start");
            return;
        }

        found = juce::StringArray::fromLines (find.readAllProcessOutput().trim()).size();
    }

    state.counters["results"] = found;
}
BENCHMARK (BM_FindInameSameTree)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (7);
