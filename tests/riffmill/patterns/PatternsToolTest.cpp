/*
 * These tests run the command-line tool as a separate process and judge it by its printed text,
 * its exit code and the files it writes. MIDI and JSON output is read by python, with mido for
 * MIDI, so the tool's own reader is not the judge. The tests compile only when the build defines
 * the tool's path. Working through the expected ticks needs one number: the loops for drums,
 * fills, guitar, bass and piano have 960 ticks a quarter note, so a step is 240 ticks and a 4/4
 * bar 3840.
 */
#include "engine/EngineTestSupport.h"

#include "DrumTestFiles.h"

#include "riffmill/model/SketchFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#ifdef ZELLBOX_PATTERNS_PATH

// zellbox-patterns: a drum file's first bar as the editor imports it, and the editor's loop written for a pattern.

namespace
{
// The exit code is set only once the tool has run. If it cannot start, the variable keeps its old
// value, which is why callers set it to -1 beforehand. JUCE captures standard output and standard
// error together by default, so error texts can be compared in the same way as results.
juce::String runTool (const juce::StringArray& args, int& exitCode)
{
    juce::StringArray command{ZELLBOX_PATTERNS_PATH};
    command.addArray (args);
    juce::ChildProcess tool;

    if (!tool.start (command))
        return "could not start";

    // The output is read to its end before waiting for the exit. In the other order, a tool that
    // fills the pipe would block on writing while this side waits for it to finish.
    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (30000);
    exitCode = (int)tool.getExitCode();
    return output;
}

using drumtest::writeDrums;

/** Writes the pattern, runs "preview KIND" on it and reads the loop with python3-mido: "tempo US", "program CHANNEL
    PROGRAM", then "note CHANNEL NUMBER VELOCITY START LENGTH" in order, controllers as "cc CHANNEL CONTROL at TICK",
    and last "last TYPE TICK" for the last event before the end of the track. */
juce::StringArray loopSummary (const juce::File& folder, const char* kind, const char* json,
                               const juce::StringArray& options)
{
    // Both files are named after the kind, so a second call with the same kind in one folder
    // overwrites the first pair. That does no harm, as the summary is complete before the function
    // returns.
    const auto pattern = folder.getChildFile (juce::String (kind) + ".json");
    const auto loop = folder.getChildFile (juce::String (kind) + ".mid");
    pattern.replaceWithText (json);
    juce::StringArray args{"preview", kind, pattern.getFullPathName(), loop.getFullPathName()};
    args.addArray (options);
    int exitCode = -1;
    runTool (args, exitCode);
    EXPECT_EQ (exitCode, 0);

    juce::String output;
    // The script adds up delta times to get absolute ticks and keeps a queue of starts for each
    // note number, so the first end closes the earliest start. A note-on with velocity 0 counts as
    // an end. Channels are printed one higher, because mido counts them from 0. Notes are gathered
    // and printed after the other events, sorted by start and then number, which lets the tests
    // expect the tempo at index 0 and the program at index 1.
    EXPECT_EQ (engine::test::runPython (
                   "import sys, mido\n"
                   "f = mido.MidiFile(sys.argv[1])\n"
                   "t = 0; on = {}; notes = []; out = []\n"
                   "for m in f.tracks[0]:\n"
                   "    t += m.time\n"
                   "    if m.type == 'set_tempo': out.append('tempo %d' % m.tempo)\n"
                   "    elif m.type == 'program_change': out.append('program %d %d' % (m.channel + 1, m.program))\n"
                   "    elif m.type == 'note_on' and m.velocity > 0: on.setdefault(m.note, []).append((t, m.velocity))\n"
                   "    elif m.type in ('note_on', 'note_off') and on.get(m.note):\n"
                   "        s, v = on[m.note].pop(0); notes.append((s, m.note, v, t - s, m.channel + 1))\n"
                   "    elif m.type == 'control_change': out.append('cc %d %d at %d' % (m.channel + 1, m.control, t))\n"
                   "    if m.type != 'end_of_track': last = (m.type, t)\n"
                   "for s, n, v, l, c in sorted(notes): out.append('note %d %d %d %d %d' % (c, n, v, s, l))\n"
                   "out.append('last %s %d' % last)\n"
                   "print('\\n'.join(out))\n",
                   {loop.getFullPathName()}, output),
               0)
        << output;
    return juce::StringArray::fromLines (output.trim());
}
} // namespace

TEST (PatternsTool, ReadsADrumBarAndWritesThePreviewLoop)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto bar = folder.getFile().getChildFile ("bar.mid");
    // Each pair is a tick and a note number, with 480 ticks a quarter here, so a step is 120 ticks
    // and tick 960 is step 8. Note 45 has no lane in the result, and tick 3840 lies beyond the
    // first bar, which ends at 1920; these two make up "outside 2".
    writeDrums (bar, {{0, 36}, {960, 36}, {0, 63}, {960, 63}, {480, 45}, {3840, 38}});

    int exitCode = -1;
    EXPECT_EQ (runTool ({"read-drum-bar", bar.getFullPathName()}, exitCode),
               "kick 0 8\nperc 63 0 8\nhits 4 outside 2\n");
    EXPECT_EQ (exitCode, 0);

    const auto late = folder.getFile().getChildFile ("late.mid");
    // Tick 1920 is the first one after the bar, so the first bar is empty and the tool refuses the
    // file.
    writeDrums (late, {{1920, 36}});
    EXPECT_EQ (runTool ({"read-drum-bar", late.getFullPathName()}, exitCode).trim(),
               "Couldn't read a drum bar from that MIDI file.");
    EXPECT_EQ (exitCode, 1);

    const auto pattern = folder.getFile().getChildFile ("pattern.json");
    // Two kicks and one perc hit make three notes, and the loop plays the bar twice, hence six.
    // Two bars of 3/4 are 2 x 3 x 960 = 5760 ticks.
    ASSERT_TRUE (pattern.replaceWithText (R"({"name": "Two", "kick": [0, 8], "perc": {"63": [4]}})"));
    const auto loop = folder.getFile().getChildFile ("loop.mid");
    EXPECT_EQ (runTool ({"preview", "drums", pattern.getFullPathName(), loop.getFullPathName(), "--tempo", "90",
                         "--meter", "3/4"},
                        exitCode),
               "5760 ticks, 6 notes\n");
    EXPECT_EQ (exitCode, 0);

    juce::String output;
    ASSERT_EQ (
        engine::test::runPython ("import sys, mido\n"
                                 "f = mido.MidiFile(sys.argv[1])\n"
                                 "print([m.tempo for m in f.tracks[0] if m.type == 'set_tempo'], round(f.length, 3))\n",
                                 {loop.getFullPathName()}, output),
        0)
        << output;
    // A quarter at 90 BPM is 60000000 / 90, rounded to 666667 microseconds, and six of them last
    // 4.0 seconds.
    EXPECT_EQ (output.trim(), "[666667] 4.0") << "two 3/4 bars at 90 BPM last four seconds";
}

// The fill editor's bar and loop: the snares after the hats of a one-bar groove, and one bar of 4/4 at a tempo.
TEST (PatternsTool, ReadsAFillBarAndWritesTheFillLoop)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto bar = folder.getFile().getChildFile ("bar.mid");
    // At 120 ticks a step the snare falls on step 8, the tom on step 10 and the crash on step 14.
    // The two hats before them are not fill lanes, so three hits are reported, and step 8 is the
    // start of beat 3.
    writeDrums (bar, {{0, 42}, {480, 42}, {960, 38}, {1200, 45}, {1680, 49}});

    int exitCode = -1;
    EXPECT_EQ (runTool ({"read-fill-bar", bar.getFullPathName()}, exitCode),
               "snare 8\ntomMid 10\ncrash 14\nbar 1 of 1\nImported 3 hits of bar.mid - the fill starts on beat 3; "
               "the groove before it is left to the band. Review and Save.\n");
    EXPECT_EQ (exitCode, 0);

    const auto kick = folder.getFile().getChildFile ("kick.mid");
    // A kick alone is a valid drum hit but belongs to none of the fill lanes, so there is nothing
    // to import.
    writeDrums (kick, {{0, 36}});
    EXPECT_EQ (runTool ({"read-fill-bar", kick.getFullPathName()}, exitCode).trim(),
               "No snare, tom or crash hits found in that MIDI file.");
    EXPECT_EQ (exitCode, 1);

    const auto fill = folder.getFile().getChildFile ("fill.json");
    // Unlike the drum loop, the fill is not repeated: three hits give three notes, and one bar
    // gives 3840 ticks.
    ASSERT_TRUE (fill.replaceWithText (R"({"name": "End", "snare": [12, 14], "crash": [15]})"));
    const auto loop = folder.getFile().getChildFile ("loop.mid");
    EXPECT_EQ (runTool ({"preview", "fills", fill.getFullPathName(), loop.getFullPathName(), "--tempo", "90"},
                        exitCode),
               "3840 ticks, 3 notes\n");
    EXPECT_EQ (exitCode, 0);

    juce::String output;
    ASSERT_EQ (
        engine::test::runPython ("import sys, mido\n"
                                 "f = mido.MidiFile(sys.argv[1])\n"
                                 "print([m.tempo for m in f.tracks[0] if m.type == 'set_tempo'], round(f.length, 3))\n",
                                 {loop.getFullPathName()}, output),
        0)
        << output;
    EXPECT_EQ (output.trim(), "[666667] 2.667") << "one 4/4 bar at 90 BPM";
}

// The guitar and bass loops read back by an outside reader: a line per note ("note channel number velocity start
// length", ends matched to starts in order: an accented palm mute outlasts its step), and the file's last event
// must be the all-notes-off at two bars.
TEST (PatternsTool, WritesTheGuitarAndBassLoopsExactlyTwoBarsLong)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto summary = [&folder] (const char* kind, const char* json, juce::StringArray options)
    { return loopSummary (folder.getFile(), kind, json, options); };

    // A strum on the bar's last step would ring 516 ticks past the loop's end.
    auto guitar = summary ("guitar", R"({"name": "G", "steps": [4, 5, 15], "voices": [7, 7]})", {"--tempo", "12"});
    // A tempo of 12 is raised to 20, and 60000000 / 20 is 3000000 microseconds a quarter.
    EXPECT_EQ (guitar[0], "tempo 3000000") << "below 20 BPM plays at 20";
    EXPECT_EQ (guitar[1], "program 4 25");
    // Step 4 starts at 4 x 240 = 960 and is followed by the same note on step 5 at 1200, so its
    // length is cut to 240. The louder 84 marks it as accented; the note on step 5 has 62 and
    // lasts 192.
    EXPECT_TRUE (guitar.contains ("note 4 48 84 960 240")) << "an accented palm mute ends where the next starts";
    EXPECT_TRUE (guitar.contains ("note 4 48 62 1200 192")) << guitar.joinIntoString (" | ");
    // The same chord in the second bar: 960 + 3840 = 4800.
    EXPECT_TRUE (guitar.contains ("note 4 60 84 4800 240")) << guitar.joinIntoString (" | ");

    const auto alone = summary ("guitar", R"({"name": "G", "steps": [4], "voices": [7]})", {});
    // With no step 5 behind it, the accented palm mute shows its full length of 300 ticks, a
    // quarter longer than a step. This is the counterpart to the 240 above.
    EXPECT_TRUE (alone.contains ("note 4 55 84 960 300")) << "palm mute on a beat's first step is accented";
    // Step 15 has no voice of its own in the pattern and is played as a strum. It starts at 3600,
    // and note 55 follows 24 ticks later with its full 720, since the loop goes on into the second
    // bar.
    EXPECT_TRUE (guitar.contains ("note 4 55 78 3624 720")) << "a strum spreads low to high";
    // In the second bar the strum starts at 3600 + 3840 = 7440, only 240 ticks before the end.
    // Note 60 enters 36 ticks later at 7476 and is left with 204, so all strings stop at 7680.
    EXPECT_TRUE (guitar.contains ("note 4 48 78 7440 240")) << "and is cut at the loop's end";
    EXPECT_TRUE (guitar.contains ("note 4 60 78 7476 204")) << guitar.joinIntoString (" | ");
    // Controller 123 is the MIDI all-notes-off message. Placed exactly at 2 x 3840 and checked
    // below as the last event, it fixes the length of the loop even when the final steps are
    // silent.
    EXPECT_TRUE (guitar.contains ("cc 4 123 at 7680"));
    EXPECT_EQ (guitar[guitar.size() - 1], "last control_change 7680") << guitar.joinIntoString (" | ");

    auto bass = summary ("bass", R"({"name": "B", "steps": [0, 11], "degs": [12]})", {"--meter", "3/4"});
    // Without a tempo option the loop plays at 120 BPM, which is 500000 microseconds a quarter.
    EXPECT_EQ (bass[0], "tempo 500000");
    EXPECT_EQ (bass[1], "program 2 33");
    // The degree 12 is an octave above the root 36, which gives 48. The second bar of 3/4 starts
    // at 2880, so the same note returns there.
    EXPECT_TRUE (bass.contains ("note 2 48 92 0 480")) << bass.joinIntoString (" | ");
    EXPECT_TRUE (bass.contains ("note 2 48 92 2880 480")) << "the octave again in the second bar";
    // Step 11 of the second bar is at 2880 + 2640 = 5520. The usual 480 ticks would pass the
    // loop's end at 5760, so 240 remain.
    EXPECT_TRUE (bass.contains ("note 2 36 92 5520 240")) << "a step without degs is the root, cut at the end";
    EXPECT_EQ (bass[bass.size() - 1], "last control_change 5760") << bass.joinIntoString (" | ");
}

TEST (PatternsTool, WritesThePianoLoopWithHeldRolledAndOpenChords)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // One left-hand chord on step 8 of 4/4 rings from the bar's middle to its end, in both bars.
    const auto chord = loopSummary (folder.getFile(), "piano", R"({"name": "P", "lhSteps": [8], "lhVoices": [3]})", {});
    EXPECT_EQ (chord[0], "tempo 500000");
    EXPECT_EQ (chord[1], "program 3 0") << "C2 00 at the start";
    // Step 8 is at tick 1920 and the bar ends at 3840, so with no later step the chord lasts 1920
    // ticks. The second bar adds 3840 to the start.
    const juce::StringArray held{"note 3 48 60 1920 1920", "note 3 52 60 1920 1920", "note 3 55 60 1920 1920",
                                 "note 3 48 60 5760 1920", "note 3 52 60 5760 1920", "note 3 55 60 5760 1920"};

    for (const auto& line : held)
        EXPECT_TRUE (chord.contains (line)) << line << " in " << chord.joinIntoString (" | ");

    // Each "note " is turned into one sign and the signs are counted, since the list also holds
    // tempo, program and controller lines. Six means three notes in two bars and nothing extra.
    EXPECT_EQ (chord.joinIntoString ("|").replace ("note ", "@").retainCharacters ("@").length(), 6)
        << "no other note: " << chord.joinIntoString (" | ");

    // Rolled: 0, 80 and 160 ticks late, ending together; "open" voices 48, 55, 64.
    const auto rolled = loopSummary (
        folder.getFile(), "piano", R"({"name": "P", "voicing": "open", "rollLh": true, "lhSteps": [8], "lhVoices": [3]})",
        {});
    // Start plus length is 3840 for all three notes of the first bar: 1920 + 1920, 2000 + 1840 and
    // 2080 + 1760. The last line is the top note again one bar later, at 2080 + 3840 = 5920.
    for (const auto* line : {"note 3 48 60 1920 1920", "note 3 55 60 2000 1840", "note 3 64 60 2080 1760",
                             "note 3 64 60 5920 1760"})
        EXPECT_TRUE (rolled.contains (line)) << line << " in " << rolled.joinIntoString (" | ");

    // R and R5 at 62, the right hand at 74 with each tone held to its next step; in 3/4 a step past the bar is dropped.
    const auto hands = loopSummary (
        folder.getFile(), "piano",
        R"({"name": "P", "lhSteps": [0, 4, 14], "lhVoices": [1, 2, 1], "rhSteps": [6, 2, 3], "rhTones": [5, 2, 0]})",
        {"--meter", "3/4", "--tempo", "90"});
    EXPECT_EQ (hands[0], "tempo 666667");
    // The bar has 12 steps and 2880 ticks, so the left-hand step 14 is gone and the chord from
    // step 4 rings from 960 for 1920 ticks to the bar's end. The right-hand steps arrive unsorted
    // as 6, 2, 3 but are held in time order: step 2 lasts 240 to step 3, step 3 lasts 720 to step
    // 6, and step 6 lasts 1440 to the end.
    for (const auto* line : {"note 3 48 62 0 960", "note 3 48 62 960 1920", "note 3 55 62 960 1920",
                             "note 3 76 74 480 240", "note 3 84 74 720 720", "note 3 84 74 1440 1440",
                             "note 3 76 74 3360 240"})
        EXPECT_TRUE (hands.contains (line)) << line << " in " << hands.joinIntoString (" | ");
}

TEST (PatternsTool, RendersTheMelodyPreviewAndPrintsTheSuggestedPhrase)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto file = [&folder] (const char* name) { return folder.getFile().getChildFile (name); };

    // The phrase in C over the engine's render: E and G of the melody track, at 90 BPM.
    ASSERT_TRUE (file ("phrase.json")
                     .replaceWithText (R"({"name": "Tune", "bars": 2, "spBeat": 2, "steps": [0, 8], "degs": [3, 5],
                                           "octs": [0, 0], "lens": [4, 2]})"));
    int exitCode = -1;
    runTool ({"preview", "melody", file ("phrase.json").getFullPathName(), file ("phrase.mid").getFullPathName(),
              "--tempo", "90"},
             exitCode);
    ASSERT_EQ (exitCode, 0);
    juce::String output;
    // The melody preview is a file with several tracks, so notes are listed under each track's
    // name with their own running time. Tempo events are listed too, as they need not be in the
    // melody's track.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
for track in f.tracks:
    name = next((m.name for m in track if m.type == 'track_name'), '')
    t, notes = 0, []
    for m in track:
        t += m.time
        if m.type == 'set_tempo': notes.append('tempo %d' % m.tempo)
        if m.type == 'note_on' and m.velocity > 0: notes.append('%d@%d' % (m.note, t))
    print(name + ': ' + ' '.join(notes))
)",
                                        {file ("phrase.mid").getFullPathName()}, output),
               0)
        << output;
    // With two steps a beat, step 8 is four beats in. Tick 1920 therefore means 480 ticks a
    // quarter in this file, half of what the other loops use. Degrees 3 and 5 in C are E and G.
    EXPECT_TRUE (output.contains ("Melody (Flute): 76@0 79@1920")) << output;
    EXPECT_TRUE (output.contains ("tempo 666667")) << output;

    // Suggest on a sketch in C at 100 BPM with C, F and G after an empty section.
    riffmill::Song song;
    // The empty section comes first on purpose: the tool has to pass over it and take its chords
    // from the second.
    riffmill::Section intro, verse;
    intro.id = "Intro";
    verse.id = "Verse";

    for (const auto* root : {"C", "F", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (intro);
    song.sections.add (verse);
    ASSERT_TRUE (riffmill::writeSketchFile (file ("sketch.json"), riffmill::sketchJsonText (song, {}, {}, {})));
    // The two numbers are the bars and the steps a beat, and they come back as the first two
    // values of the printed phrase.
    const auto printed = runTool ({"suggest", file ("sketch.json").getFullPathName(), "4", "2"}, exitCode);
    EXPECT_EQ (exitCode, 0) << printed;
    EXPECT_EQ (printed.trim().indexOfChar ('\n'), -1) << "one line";
    ASSERT_EQ (engine::test::runPython (
                   "import sys, json\np = json.loads(sys.argv[1])\n"
                   "print(p['bars'], p['spBeat'], p['steps'], p['degs'], p['octs'], p['lens'])\n",
                   {printed.trim()}, output),
               0)
        << printed;
    // Four bars at two steps a beat give 32 steps, so bars start at 0, 8, 16 and 24 and hold two
    // notes each. The last note starts at 30 with length 2 and ends exactly with the phrase. All
    // four lists have eight entries, as they are read side by side.
    EXPECT_EQ (output.trim(), "4 2 [0, 4, 8, 14, 16, 20, 24, 30] [1, 3, 4, 5, 5, 2, 1, 3] [0, 0, 0, 0, 0, 0, 0, 0] "
                              "[4, 2, 4, 2, 4, 2, 4, 2]");

    // With the second section removed, only the one without chords is left, which must give a
    // message and not an empty phrase.
    song.sections.remove (1);
    ASSERT_TRUE (riffmill::writeSketchFile (file ("empty.json"), riffmill::sketchJsonText (song, {}, {}, {})));
    EXPECT_EQ (runTool ({"suggest", file ("empty.json").getFullPathName(), "4", "2"}, exitCode).trim(),
               "Add some chords to this section first.");
    EXPECT_EQ (exitCode, 1);
}

// The exchange subcommands: a user style and two patterns out of one data folder, into another, as python3's json
// reads the files; a refusal or a failure exits 1 with its text.
TEST (PatternsTool, ExportsAndImportsExchangeFiles)
{
    const juce::TemporaryFile folder;
    const auto a = folder.getFile().getChildFile ("a"), b = folder.getFile().getChildFile ("b");
    ASSERT_TRUE (a.createDirectory() && b.createDirectory());
    // Both folders have a drum pattern called "Boom" but with different kicks, 0 and 8 here
    // against 4 in the other. That clash is what the renaming below depends on.
    ASSERT_TRUE (a.getChildFile ("drum_patterns.json").replaceWithText (R"([{"name": "Boom", "kick": [0, 8]}])"));
    ASSERT_TRUE (a.getChildFile ("bass_patterns.json").replaceWithText (R"([{"name": "Walk", "steps": [0]}])"));
    ASSERT_TRUE (a.getChildFile ("styles.json").replaceWithText (R"([{"genre": "Rock", "variation": "Mine",
                                                                      "drums": "Boom"}])"));
    ASSERT_TRUE (b.getChildFile ("drum_patterns.json").replaceWithText (R"([{"name": "Boom", "kick": [4]}])"));
    const auto patterns = folder.getFile().getChildFile ("two.rmpatterns");
    const auto style = folder.getFile().getChildFile ("mine.rmstyle");

    int exitCode = -1;
    // The path given ends in .txt, yet the checks further down read two.rmpatterns: the tool puts
    // its own extension in place of the one it was given.
    EXPECT_EQ (runTool ({"export-patterns", a.getFullPathName(), folder.getFile().getChildFile ("two.txt").getFullPathName(),
                         "drums:Boom", "bass:Walk"},
                        exitCode),
               "2\n");
    EXPECT_EQ (exitCode, 0);
    EXPECT_EQ (runTool ({"export-style", a.getFullPathName(), "Rock", "Mine", style.getFullPathName()}, exitCode),
               "1\n");
    // The text is compared only up to the bracket. This failed export names the file of the good
    // one before it, and that file must survive, since the style import below reads it.
    EXPECT_EQ (runTool ({"export-style", a.getFullPathName(), "Rock", "Other", style.getFullPathName()}, exitCode)
                   .startsWith ("it wasn't found in your style library ("),
               true);
    EXPECT_EQ (exitCode, 1);
    // The library "piano" has no "Boom", and no other library is searched for it. The target is
    // the file exported above, which must stay as it was for the next check.
    EXPECT_EQ (runTool ({"export-patterns", a.getFullPathName(), patterns.getFullPathName(), "piano:Boom"}, exitCode),
               "none of the patterns you ticked were found in your libraries.\n");
    EXPECT_EQ (exitCode, 1);

    // The expression is evaluated by python with the parsed file as v, which lets one helper serve
    // files of different shapes. If python fails, its output does not match and the comparison
    // reports it.
    const auto read = [] (const juce::File& f, const char* expression)
    {
        juce::String output;
        engine::test::runPython ("import sys, json\nv = json.load(open(sys.argv[1]))\nprint(" + juce::String (expression)
                                     + ", end='')",
                                 {f.getFullPathName()}, output);
        return output;
    };
    EXPECT_EQ (read (patterns, "v['format'], v['version'], list(v['patterns']), v['patterns']['bass'][0]['name']"),
               "Zellbox Riffmill patterns 1 ['drums', 'bass'] Walk");

    // The style brings its drum pattern along. Since the target folder has another "Boom", the
    // incoming one is stored as "Boom 2".
    EXPECT_EQ (runTool ({"import-style", b.getFullPathName(), style.getFullPathName()}, exitCode),
               "Imported the style Rock / Mine - pick it from the Genre and Variation menus.  1 of its patterns were "
               "added to your libraries (1 renamed, as you had a different one with the same name).\n");
    EXPECT_EQ (exitCode, 0);
    // The imported style must point to the new name, or it would play the pattern that was there
    // before. The second half finds the drum library by replacing "styles" in the path, and shows
    // that the old "Boom" is kept.
    EXPECT_EQ (read (b.getChildFile ("styles.json"), "v[0]['drums'], [p['name'] for p in json.load(open(sys.argv[1].replace('styles', 'drum_patterns')))]"),
               "Boom 2 ['Boom', 'Boom 2']");
    // Only the first line is compared, as the names follow below it. "Walk" is new to this folder,
    // while "Boom" meets the different one again and is the one renamed.
    EXPECT_EQ (runTool ({"import-patterns", b.getFullPathName(), patterns.getFullPathName()}, exitCode)
                   .upToFirstOccurrenceOf ("\n", false, false),
               "2 patterns were added to your libraries - 1 renamed, as you had a different one with the same name:");
    // A pattern file is a well-formed exchange file, so the refusal shows that the kind is
    // checked, and the message names the file without its folder.
    EXPECT_EQ (runTool ({"import-style", b.getFullPathName(), patterns.getFullPathName()}, exitCode),
               "two.rmpatterns isn't a Riffmill style file.\n");
    EXPECT_EQ (exitCode, 1);
}

#endif
