// Importing a pattern file: 500 imported grooves merged into a drum library of 2,000 (read, each groove tested
// for a clash and for sameness against every entry, the library written whole again). A third of the imports are
// already there, a third clash with a different groove of the same name, a third are new. The peer is a python3
// json script doing the same merge on the same files, timed inside python3 in the same run, so its start-up is
// left out. Read the medians.

#include "riffmill/patterns/ExchangeFiles.h"

#include <benchmark/benchmark.h>

namespace
{
// Builds one drum pattern as a JSON object whose three rows share the same eight steps. The
// variant shifts them: 0 gives 0, 2, ... 14 and 1 gives 1, 3, ... 15, so two grooves can share a
// name and still differ in content.
juce::var groove (const juce::String& name, int variant)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);

    for (const auto* row : {"kick", "snare", "hat"})
    {
        juce::Array<juce::var> steps;

        for (int s = 0; s < 16; s += 2)
            steps.add ((s + variant) % 16);

        object->setProperty (row, steps);
    }

    // The var takes a counted reference to the object, which frees it when the last var holding it
    // goes.
    return juce::var (object);
}

// Puts a library and an exchange file in a folder of its own and removes the folder at the end, so
// both benchmarks start from the same data.
struct MergeFixture
{
    MergeFixture()
    {
        data.createDirectory();
        juce::Array<juce::var> held, imported;

        for (int i = 0; i < 2000; ++i)
            held.add (groove ("Groove " + juce::String (i), 0));

        // With i from 0 to 499 this gives 167 exact copies, 167 clashes and 166 new names. Groove
        // 3 repeats a held entry, Groove 4 has its name but shifted steps, and New 5 matches
        // nothing.
        for (int i = 0; i < 500; ++i)
            imported.add (i % 3 == 0   ? groove ("Groove " + juce::String (i), 0)
                          : i % 3 == 1 ? groove ("Groove " + juce::String (i), 1)
                                       : groove ("New " + juce::String (i), 0));

        // The text is kept in memory so that restore can put back the same library before each
        // merge.
        library = riffmill::libraryJsonText (held);
        auto* lanes = new juce::DynamicObject();
        lanes->setProperty ("drums", imported);
        patterns = juce::var (lanes);
        restore();
        exchange.replaceWithText (juce::JSON::toString (patterns));
    }

    ~MergeFixture() { data.deleteRecursively(); }

    // A merge rewrites the library, so without this the next one would start from a file that
    // already holds the earlier additions.
    void restore() const { libraryFile.replaceWithText (library); }

    // Must stay declared before libraryFile and exchange, whose initialisers use it.
    juce::File data = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("zellbox-exchange-bench", {}, false);
    juce::File libraryFile = data.getChildFile ("drum_patterns.json"), exchange = data.getChildFile ("in.json");
    juce::String library;
    juce::var patterns;
};

// Runs the merge five times and prints the median, the third of the sorted times, or -1 if the
// last run did not account for all 500 grooves. The library is put back and the exchange file
// parsed outside the timed part. A clash takes the first free number from 2, so Groove 1 is added
// as Groove 1 2.
const char* const pythonMerge = R"(
import sys, json, time
library_path, exchange_path = sys.argv[1], sys.argv[2]
original = open(library_path, 'rb').read()
imported = json.load(open(exchange_path))['drums']
times = []
for run in range(5):
    open(library_path, 'wb').write(original)
    start = time.perf_counter()
    working = json.load(open(library_path, encoding='utf-8'))
    added = skipped = 0
    for value in imported:
        name = value.get('name', '')
        one = json.dumps(value, separators=(',', ':'))
        names, clash, same = [], False, False
        for entry in working:
            names.append(entry.get('name', ''))
            if names[-1] == name:
                clash = True
                same = json.dumps(entry, separators=(',', ':')) == one
        if same:
            skipped += 1
            continue
        new_name = name
        if clash:
            n = 2
            while name + ' ' + str(n) in names:
                n += 1
            new_name = name + ' ' + str(n)
        copy = dict(value)
        copy['name'] = new_name
        working.append(copy)
        added += 1
    text = json.dumps(working, indent=2).replace('\n', '\r\n')
    open(library_path + '.tmp', 'w', encoding='utf-8', newline='').write(text)
    import os
    os.replace(library_path + '.tmp', library_path)
    times.append(time.perf_counter() - start)
print(sorted(times)[len(times) // 2] if added + skipped == 500 else -1)
)";
} // namespace

static void patternImportMerge500Into2000 (benchmark::State& state)
{
    const MergeFixture fixture;
    riffmill::LibraryFolder folder (fixture.data);
    riffmill::PatternImportResult result;

    for (auto _ : state)
    {
        // Putting the library back is preparation, so the clock stops for it.
        state.PauseTiming();
        fixture.restore();
        state.ResumeTiming();
        result = riffmill::mergeImportedPatterns (folder, fixture.patterns);
    }

    if (result.added + result.skipped != 500 || !result.failedWrites.isEmpty())
        state.SkipWithError ("the merge did not take every groove");

    state.counters["added"] = result.added;
    state.counters["skipped"] = result.skipped;
}

static void patternImportMergePythonPeer (benchmark::State& state)
{
    const MergeFixture fixture;
    // Lies in the fixture's folder and is deleted with it.
    const auto script = fixture.data.getChildFile ("merge.py");
    script.replaceWithText (pythonMerge);

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(),
                                             fixture.libraryFile.getFullPathName(),
                                             fixture.exchange.getFullPathName()}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto seconds = python.readAllProcessOutput().trim().getDoubleValue();

        // Catches the script's -1 as well as empty output or an error text, which read as 0.
        if (seconds <= 0.0)
        {
            state.SkipWithError ("python3's merge went wrong");
            break;
        }

        state.SetIterationTime (seconds);
    }
}

BENCHMARK (patternImportMerge500Into2000)
    ->Name ("PatternImportMerge500Into2000")
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly();
// One iteration is enough because the script already takes the median of five merges; the five
// repetitions make 25 merges in all.
BENCHMARK (patternImportMergePythonPeer)
    ->Name ("PatternImportMerge500Into2000PythonJsonPeer")
    ->UseManualTime()
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly()
    ->Unit (benchmark::kMillisecond);
