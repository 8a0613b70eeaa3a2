/*
 * Builds small MIDI files in memory, parses their bytes and compares the events with values worked
 * out by hand. parseBandMidi gives times in seconds, and readSyncedEvents gives them in beats of
 * the same file. A tagged meta event can also carry an audio reference, which has to show up both
 * in the reference list and as a volume event. The last test, built only where a renderer's path
 * is defined, takes its expected note times from the Python library mido instead.
 */
#include "riffmill/band/BandMidiReader.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/engine/TaggedMetaEvent.h"
#include "riffmill/model/SongJson.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
// Format 1 keeps the tracks apart in the bytes, so a file with two tracks puts the parser's
// merging to the test.
juce::MemoryBlock toBytes (const juce::MidiFile& file)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    return bytes;
}

// Takes the message by value to stamp a copy. The time is in ticks, the unit juce::MidiFile
// writes.
juce::MidiMessage at (juce::MidiMessage m, double ticks)
{
    m.setTimeStamp (ticks);
    return m;
}
} // namespace

TEST (BandMidiReader, AcceptsAnAudioReferenceOnlyWithPathChannelAndSpeed)
{
    struct Case
    {
        const char* text;
        int channel, level; // -1: refused
    };

    // The first path holds a semicolon and an equals sign, so cutting the text at each semicolon
    // would lose its end. The second row has no level and gets 100; the third asks for 400 and is
    // held at 127.
    const Case cases[] = {
        {"ch=5;file=12.5;speed=1.05;nudge=-0.02;level=90;path=/a/b;c=d.wav", 5, 90},
        {"ch=8;path=/take.wav", 8, 100},
        {"ch=13;level=400;path=/take.wav", 13, 127},
        {"ch=5;level=90", -1, -1},               // no path part
        {"path=/take.wav", -1, -1},              // no ";path=", no channel
        {"ch=5;level=90;path=", -1, -1},         // empty path
        {"ch=16;path=/take.wav", -1, -1},        // channel out of range
        {"ch=5;speed=0;path=/take.wav", -1, -1}, // speed not above 0
        {"ch=5;speed=-1;path=/take.wav", -1, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        juce::MidiMessageSequence track;
        track.addEvent (riffmill::makeTaggedMetaEvent ("ZBAU", c.text));
        // Tick 480 is one quarter note in, which makes the file 60 / 120 = 0.5 s long.
        track.addEvent (at (juce::MidiMessage::noteOn (1, 60, (juce::uint8)64), 480));
        file.addTrack (track);

        double length = 0;
        std::vector<FeatureReference> references;
        // An accepted reference shows up twice, in the list and as a controller event with its
        // level. A refused one must leave neither.
        const auto events = parseBandMidi (toBytes (file), length, &references);
        const auto volumes = std::count_if (events.begin(), events.end(),
                                            [] (const BandEvent& e) { return e.type == BandEvent::controller; });

        if (c.level < 0)
        {
            EXPECT_EQ (volumes, 0);
            EXPECT_TRUE (references.empty());
            continue;
        }

        // These two have to stop the test, since the lines after them index the first elements.
        ASSERT_EQ (volumes, 1);
        ASSERT_EQ (references.size(), 1u);
        EXPECT_EQ (references[0].channel, c.channel);
        EXPECT_EQ (references[0].level, c.level);
        EXPECT_EQ (events[0], (BandEvent{0.0, BandEvent::controller, c.channel, 7, (float)c.level}));
        EXPECT_NEAR (length, 0.5, 1.0e-9); // 120 BPM by default
    }

    // Every key read, and a path that runs to the end of the text whatever it holds.
    const auto r =
        readFeatureReference ("ch=5;file=12.5;speed=1.05;nudge=-0.02;level=90;bpm=100;path=/a/b;c=d.wav", 3.0);
    ASSERT_TRUE (r.has_value());
    // The time is the second argument handed back, not a key in the text.
    EXPECT_EQ (r->time, 3.0);
    EXPECT_EQ (r->file, 12.5);
    EXPECT_EQ (r->speed, 1.05);
    EXPECT_EQ (r->nudge, -0.02);
    EXPECT_EQ (r->path, "/a/b;c=d.wav");
}

TEST (BandMidiReader, KeepsFileOrderAtEqualTimesAndCountsBeatsByTheFilesTicks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence first, second;
    // The tempo stands in the first track but governs the second as well: tick 1440 is 1440 / 960
    // = 1.5 quarter notes, at one second each.
    first.addEvent (juce::MidiMessage::tempoMetaEvent (1000000)); // 60 BPM
    first.addEvent (at (juce::MidiMessage::noteOn (2, 40, (juce::uint8)127), 1440));
    first.addEvent (at (juce::MidiMessage::pitchWheel (2, 100), 1440)); // not played
    second.addEvent (at (juce::MidiMessage::programChange (1, 5), 0));
    second.addEvent (at (juce::MidiMessage::noteOn (1, 60, (juce::uint8)0), 1440)); // a note-off
    second.addEvent (at (juce::MidiMessage::controllerEvent (1, 7, 90), 1440));
    file.addTrack (first);
    file.addTrack (second);
    const auto bytes = toBytes (file);

    double length = 0;
    const auto seconds = parseBandMidi (bytes, length);
    // Channels count from 0 here and from 1 in juce. Velocity 127 becomes 1.0, while a controller
    // keeps its plain 90. At 1.5 s the first track's note comes before the second track's events,
    // and the note-off stays ahead of the controller as written.
    const BandEventList expectedSeconds = {
        {0.0, BandEvent::programChange, 0, 5, 0.0f},
        {1.5, BandEvent::noteOn, 1, 40, 1.0f},
        {1.5, BandEvent::noteOff, 0, 60, 0.0f},
        {1.5, BandEvent::controller, 0, 7, 90.0f},
    };
    EXPECT_EQ (seconds, expectedSeconds);
    EXPECT_DOUBLE_EQ (length, 1.5);

    const auto beats = readSyncedEvents (bytes);
    ASSERT_EQ (beats.size(), 4u);
    EXPECT_DOUBLE_EQ (beats[1].time, 1.5); // tick 1440 at 960 per quarter note

    // Unreadable bytes also set the length back to 0, over the 1.5 left by the call above.
    EXPECT_TRUE (parseBandMidi (juce::MemoryBlock ("not a MIDI file", 15), length).empty());
    EXPECT_EQ (length, 0.0);
    EXPECT_TRUE (readSyncedEvents ({}).empty());

    // The bar: 60 BPM without a meter is 4 s; 6/8 at 90 BPM is three quarter notes, 2 s.
    EXPECT_DOUBLE_EQ (barSecondsOf (bytes), 4.0);
    juce::MidiFile compound;
    compound.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (6, 8));
    // Three quarter notes of 666667 microseconds make 2.000001 s, hence the tolerance below.
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (666667));
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (200000), 960); // later tempos do not count
    compound.addTrack (conductor);
    EXPECT_NEAR (barSecondsOf (toBytes (compound)), 2.0, 1.0e-5);
    EXPECT_EQ (barSecondsOf ({}), 0.0);
}

#ifdef ZELLBOX_RENDER_SONG_PATH
TEST (BandMidiReader, NoteTimesOfARenderedSketchMatchAnOutsideReader)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("band-reader", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto sketch = folder.getChildFile ("song.json");
    const auto midi = folder.getChildFile ("band.mid");

    auto song = band::test::fourChordSong();
    song.bpm = 97; // a tempo whose beats are no round number of microseconds
    auto chorus = song.sections[0];
    chorus.id = "Chorus";
    song.sections.add (chorus);

    ASSERT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
    juce::ChildProcess render;
    ASSERT_TRUE (
        render.start (juce::StringArray{ZELLBOX_RENDER_SONG_PATH, sketch.getFullPathName(), midi.getFullPathName()}));
    // Reading all output waits for the renderer to finish, so the exit code and the MIDI file are
    // there afterwards.
    render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (midi.loadFileAsData (bytes));
    double length = 0;
    const auto events = parseBandMidi (bytes, length);

    // mido: every note-on with its absolute time, merged in time order as the reader sorts.
    juce::ChildProcess mido;
    ASSERT_TRUE (mido.start (juce::StringArray{
        ZELLBOX_TEST_PYTHON, "-c",
        "import mido, sys\n"
        "f = mido.MidiFile(sys.argv[1]); t = 0.0; out = []\n"
        "for m in f:\n"
        "    t += m.time\n"
        "    if m.type == 'note_on' and m.velocity > 0: out.append('%.9f %d %d' % (t, m.channel, m.note))\n"
        "print('\\n'.join(out))\n",
        midi.getFullPathName()}));
    // Without the trim, the newline that print adds could leave an empty last line, which would
    // count as one more note.
    const auto lines = juce::StringArray::fromLines (mido.readAllProcessOutput().trim());

    std::vector<std::tuple<double, int, int>> ours, theirs;

    for (const auto& e : events)
        if (e.type == BandEvent::noteOn)
            ours.emplace_back (e.time, e.channel, e.number);

    for (const auto& line : lines)
    {
        const auto parts = juce::StringArray::fromTokens (line, " ", {});
        theirs.emplace_back (parts[0].getDoubleValue(), parts[1].getIntValue(), parts[2].getIntValue());
    }

    // The tuples compare by time, then channel, then note. Notes of a chord share a time and may
    // come in another order from each reader, so both lists are sorted alike before they are
    // paired by index.
    auto byTimeThenNote = [] (auto& list) { std::stable_sort (list.begin(), list.end()); };
    byTimeThenNote (ours);
    byTimeThenNote (theirs);
    // Keeps two empty or nearly empty lists from passing as equal.
    ASSERT_GT (ours.size(), 100u);
    ASSERT_EQ (ours.size(), theirs.size());

    for (size_t i = 0; i < ours.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The outside times arrive as text with nine decimals, so a microsecond leaves ample room
        // for their rounding.
        EXPECT_NEAR (std::get<0> (ours[i]), std::get<0> (theirs[i]), 1.0e-6);
        EXPECT_EQ (std::get<1> (ours[i]), std::get<1> (theirs[i]));
        EXPECT_EQ (std::get<2> (ours[i]), std::get<2> (theirs[i]));
    }

    folder.deleteRecursively();
}
#endif
