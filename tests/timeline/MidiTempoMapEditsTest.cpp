/*
 * Checks tempoMapMatchesEdit, which tells whether a song already follows a file's tempo map from a
 * given beat, and applyTempoMapAt, which writes such a map into the song. Both tests walk a table
 * of cases over one shared edit, so every case needs a known start: the first test resets the
 * sequence before each case, the second undoes each change afterwards.
 */
#include "../engine/EngineTestSupport.h"

#include "timeline/MidiTempoMapEdits.h"

namespace
{
struct MidiTempoMapEditsTest : public engine::test::EngineFixture
{
    // Members initialise in the order they are declared, and tempo refers into edit, so edit has
    // to stay first.
    engine::Edit& edit = createEdit();
    engine::TempoSequence& tempo = edit.tempoSequence;

    /** The edit's tempo points and meters as "beat:bpm" and "beat:n/d" texts. */
    juce::String points() const
    {
        // Tempos are listed first and meters after them, not merged by beat, so the expected texts
        // start again at 0.00 where the meters begin.
        juce::StringArray found;

        for (int i = 0; i < tempo.getNumTempos(); ++i)
            found.add (juce::String (tempo.getTempo (i)->getStartBeat(), 2) + ":" +
                       juce::String (tempo.getTempo (i)->getBpm(), 2));

        for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
            found.add (juce::String (tempo.getTimeSig (i)->getStartBeat(), 2) + ":" +
                       tempo.getTimeSig (i)->getStringTimeSig());

        return found.joinIntoString (" ");
    }

    void addMeter (double beat, const juce::String& text)
    {
        // The insertion takes a time, so the beat is turned into seconds through the tempos in
        // force at that moment.
        tempo.insertTimeSig (tempo.toTime (beat))->setStringTimeSig (text);
    }
};

// An empty list leaves that half of the map empty, which is how the cases for tempos only and
// meters only are made.
MidiTempoMap mapOf (std::vector<MidiTempoMap::Tempo> tempos, std::vector<MidiTempoMap::TimeSig> timeSigs)
{
    MidiTempoMap map;

    for (const auto& t : tempos)
        map.tempos.add (t);

    for (const auto& s : timeSigs)
        map.timeSigs.add (s);

    return map;
}
} // namespace

// A tempo within 0.05 BPM is the file's; inside the map's span an extra tempo point that changes nothing is
// tolerated, while an extra meter, or a tempo that does change, means the song does not follow the file.
TEST_F (MidiTempoMapEditsTest, MatchesOnlyWhatTheFileWouldNotChange)
{
    struct Case
    {
        const char* name;
        // Changes the shared sequence when it is called, not when the table is built, so it can
        // run after the reset.
        std::function<void()> song;
        MidiTempoMap map;
        double offset;
        bool matches;
    };

    const auto twoTempos = mapOf ({{0.0, 120.0}, {16.0, 100.0}}, {{0.0, 4, 4}});
    const Case cases[] = {
        {"120.04 for 120", [&] { tempo.getTempo (0)->setBpm (120.04); }, mapOf ({{0.0, 120.0}}, {}), 0.0, true},
        {"120.06 for 120", [&] { tempo.getTempo (0)->setBpm (120.06); }, mapOf ({{0.0, 120.0}}, {}), 0.0, false},
        {"the same two tempos", [&] { tempo.insertTempo (16.0, 100.0, 1.0f); }, twoTempos, 0.0, true},
        {"an extra point of the same tempo",
         [&]
         {
             // The song is at 120 BPM already when it reaches beat 8, so this point changes
             // nothing.
             tempo.insertTempo (8.0, 120.0, 1.0f);
             tempo.insertTempo (16.0, 100.0, 1.0f);
         },
         twoTempos, 0.0, true},
        {"an extra tempo change",
         [&]
         {
             tempo.insertTempo (8.0, 110.0, 1.0f);
             tempo.insertTempo (16.0, 100.0, 1.0f);
         },
         twoTempos, 0.0, false},
        {"an extra meter",
         [&]
         {
             // The tempo at beat 16 is just what the map asks for, so the mismatch rests on the
             // meter alone.
             tempo.insertTempo (16.0, 100.0, 1.0f);
             addMeter (8.0, "3/4");
         },
         twoTempos, 0.0, false},
        {"the file's meter missing", [&] { tempo.getTimeSig (0)->setStringTimeSig ("3/4"); }, twoTempos, 0.0, false},
        {"placed at beat 8",
         [&]
         {
             // The 90 BPM lies before the offset and does not count. The map's beats 0 and 16 are
             // looked for at 8 and 24.
             tempo.getTempo (0)->setBpm (90.0);
             tempo.insertTempo (8.0, 120.0, 1.0f);
             tempo.insertTempo (24.0, 100.0, 1.0f);
         },
         twoTempos, 8.0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removing from the end keeps the first point, which is then set back to 120 BPM; the
        // meters are treated alike.
        while (tempo.getNumTempos() > 1)
            tempo.removeTempo (tempo.getNumTempos() - 1, false);
        while (tempo.getNumTimeSigs() > 1)
            tempo.removeTimeSig (tempo.getNumTimeSigs() - 1);
        tempo.getTempo (0)->setBpm (120.0);
        tempo.getTimeSig (0)->setStringTimeSig ("4/4");

        c.song();
        EXPECT_EQ (zell::tempoMapMatchesEdit (edit, c.map, c.offset), c.matches);
    }
}

// The file's points land at the offset plus their beats; what lies before stays, the song's first point changes
// only for a map placed at 0, a list the file does not have is kept, content keeps its beats, and one undo step
// takes it all back.
TEST_F (MidiTempoMapEditsTest, AppliesTheFileFromTheOffsetOnAndUndoesInOneStep)
{
    struct Case
    {
        const char* name;
        MidiTempoMap map;
        double offset;
        const char* after;
    };

    // In the first case the map's beats 0 and 4 land at 16 and 20, and the song's own 90 BPM at 24
    // and 3/4 at 32 go. In the last, 140 BPM already holds at beat 10, so no point is added there,
    // yet the 90 BPM at 24 still goes.
    const Case cases[] = {
        {"at beat 16", mapOf ({{0.0, 96.0}, {4.0, 80.0}}, {{0.0, 6, 8}}), 16.0,
         "0.00:100.00 8.00:140.00 16.00:96.00 20.00:80.00 0.00:4/4 16.00:6/8"},
        {"at the song start", mapOf ({{0.0, 96.0}, {8.0, 80.0}}, {{0.0, 3, 4}}), 0.0,
         "0.00:96.00 8.00:80.00 0.00:3/4"},
        {"meters only", mapOf ({}, {{0.0, 3, 4}}), 0.0, "0.00:100.00 8.00:140.00 24.00:90.00 0.00:3/4"},
        {"tempos only", mapOf ({{0.0, 96.0}}, {}), 0.0, "0.00:96.00 0.00:4/4 32.00:3/4"},
        {"a tempo already in force", mapOf ({{0.0, 140.0}}, {}), 10.0,
         "0.00:100.00 8.00:140.00 0.00:4/4 32.00:3/4"},
    };

    tempo.getTempo (0)->setBpm (100.0);
    tempo.insertTempo (8.0, 140.0, 1.0f);
    tempo.insertTempo (24.0, 90.0, 1.0f);
    addMeter (32.0, "3/4");
    auto track = edit.insertNewAudioTrack ({});
    // The early clip ends before the offsets 10 and 16, so its seconds must hold there. The late
    // one spans the tempo change at beat 24, so only its beats can be expected to stay.
    auto early = track->insertMIDIClip ({tempo.toTime (4.0), tempo.toTime (6.0)}, "early");
    auto late = track->insertMIDIClip ({tempo.toTime (20.0), tempo.toTime (28.0)}, "late");
    const auto before = toXml (edit.state);
    const auto earlySeconds = early->getStart();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A transaction of its own makes the single undo below take back the applied map and leave
        // the set-up alone.
        edit.getUndoManager().beginNewTransaction();
        ASSERT_TRUE (zell::applyTempoMapAt (edit, c.map, c.offset));
        EXPECT_EQ (points(), c.after);
        EXPECT_TRUE (zell::tempoMapMatchesEdit (edit, c.map, c.offset));
        EXPECT_NEAR (late->getStartBeat(), 20.0, 1e-6);
        EXPECT_NEAR (late->getEndBeat(), 28.0, 1e-6);

        // At offset 0 the opening tempo may change and move the clip in time: beat 4 is at 2.4 s
        // at 100 BPM but at 2.5 s at 96.
        if (c.offset > 0.0)
            EXPECT_NEAR (early->getStart(), earlySeconds, 1e-9);

        edit.getUndoManager().beginNewTransaction();
        EXPECT_TRUE (edit.getUndoManager().undo());
        // Besides checking the undo, this makes sure the next case starts from the same song.
        EXPECT_EQ (toXml (edit.state), before);
    }

    // A map with neither tempos nor meters is turned down and leaves the state as it was.
    const auto untouched = toXml (edit.state);
    EXPECT_FALSE (zell::applyTempoMapAt (edit, MidiTempoMap(), 0.0));
    EXPECT_EQ (toXml (edit.state), untouched);
}
