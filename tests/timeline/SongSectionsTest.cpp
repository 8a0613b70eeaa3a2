/*
 * Runs the section commands (duplicate, copy, move, delete, insert bars) and their tempo, bar and
 * automation helpers on one small song whose tempo, meter, key, clips and automation change at
 * awkward places. The fixture builds the song, each command edits it, and describeSong() turns the
 * result into text in beats that is compared with a written table. savedXml() gives the whole
 * project as text, so that undo and redo can be checked on what describeSong() leaves out. The
 * rows of the table share one edit, so each must leave the song as it found it.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/MarkerClip.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/DelayPlugin.h"
#include "timeline/SongSections.h"
#include "tracks/TakeTracks.h"

#include <cmath>

using namespace engine;

namespace
{
/** The song the section commands are tried on: 4/4 at 100 BPM, a straight glide from 100 to 140 BPM over bars 6-8,
    3/4 from bar 9, a key change to G at bar 7, markers at bars 1, 5 and 9, chords, a MIDI clip trimmed at its
    start, an auto-tempo click across bar 5 with an automated plugin of its own, and automation on a track's volume
    and on a master plugin. Bars 1-8 are beats 0-32; from bar 9 a bar is 3 beats. */
struct SongFixture : public test::EngineFixture
{
    Edit& edit = createEdit();
    AudioTrack::Ptr keys, drums, take;
    juce::File click;

    SongFixture()
    {
        // The tempo points come first because everything below is placed in seconds through
        // time(). With the glide in place beat 32 lies at about 18.06 s; at a flat 100 BPM it
        // would be 19.2 s, so clips placed earlier would be converted with another map.
        auto& tempo = edit.tempoSequence;
        tempo.getTempo (0)->set (0.0, 100.0, 1.0f, false);
        tempo.insertTempo (20.0, 100.0, 0.0f);
        tempo.insertTempo (32.0, 140.0, 1.0f);
        // insertTimeSig() is given seconds here, while insertTempo() and insertPitch() are given
        // beats. Only the numerator is changed, which makes 3/4 of the 4/4 before it.
        tempo.insertTimeSig (tempo.toTime (32.0))->setNumerator (3);
        edit.pitchSequence.insertPitch (24.0, 67, 0, true);

        keys = edit.insertNewAudioTrack ({});
        keys->setName ("Keys");
        drums = edit.insertNewAudioTrack ({nullptr, keys.get()});
        drums->setName ("Drums");

        // Inserted from beat 4, then cut to begin at beat 5. The one-beat gap shows whether a
        // command moves the content along with the clip: the copy to bar 1 must push it to "21-28
        // content 20".
        auto intro = keys->insertMIDIClip (range (4.0, 12.0), "intro");
        intro->setStart (time (5.0), true, false); // trimmed: its content begins a beat before it
        keys->insertMIDIClip (range (16.0, 32.0), "verse");
        keys->insertMIDIClip (range (32.0, 38.0), "after");

        click = getTempFolder ("click").getChildFile ("click.wav");
        juce::ChildProcess sox;
        sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", click.getFullPathName(),
                                     "synth", "20", "square", "1.6667", "vol", "0.5"});
        sox.waitForProcessToFinish (20000);

        // The clip spans beats 12-20, so the bar line at beat 16 cuts it in two. Its source is
        // declared as 100 BPM, the song's tempo there, so the four beats before the cut use 2.4 s
        // of the file and the right part starts at offset 0.3 + 2.4 = 2.7.
        auto wave = drums->insertWaveClip ("click", click.getFullPathName(), {range (12.0, 20.0), 0.3});
        wave->getLoopInfo().setBpm (100.0);
        wave->setAutoTempo (true);
        auto* clipDelay = wave->getPluginList()->insertPlugin (edit.getPluginCache().createNewPlugin ("delay", {}), 0)
                              .get();
        // Beat 16 is halfway between these points at a steady tempo, so a curve cut at bar 5 has
        // to start with 0.4, as the expected rows show.
        automate (*dynamic_cast<DelayPlugin*> (clipDelay)->mixParam, {{14.0, 0.2f}, {18.0, 0.6f}});

        // No point stands on bar 5 or bar 9, so a command that cuts there has to work out the
        // value. Lines are straight in seconds, not beats: beat 32 is halfway from 24 to 40 in
        // beats, but the slower glide takes 3.80 of the 7.23 s, which gives 0.8 - 0.3 * 0.526 =
        // 0.642 and not 0.65.
        automate (*keys->getVolumePlugin()->volParam, {{8.0, 0.2f}, {24.0, 0.8f}, {40.0, 0.5f}});
        auto* masterDelay =
            edit.getMasterPluginList().insertPlugin (edit.getPluginCache().createNewPlugin ("delay", {}), -1).get();
        automate (*dynamic_cast<DelayPlugin*> (masterDelay)->mixParam, {{2.0, 0.1f}, {30.0, 0.7f}});

        auto& markers = edit.getMarkerManager();
        markers.createMarker (1, 0.0)->setName ("Intro");
        markers.createMarker (2, time (16.0))->setName ("Verse");
        markers.createMarker (3, time (32.0))->setName ("Outro");

        take = edit.insertNewAudioTrack ({nullptr, drums.get()});
        take->setName ("Keys (take 1)");
        // The link matters to the row that inserts bars on Keys and Drums only: this track isn't
        // named there, yet its clip must move from 34-36 to 42-44 with Keys.
        zell::markAsTakeOf (*take, *keys);
        take->insertMIDIClip (range (34.0, 36.0), "take");

        auto& chords = edit.ensureChordTrack();
        chords.insertNewClip (ClipType::chord, "C", range (16.0, 20.0));
        chords.insertNewClip (ClipType::chord, "G", range (32.0, 35.0));

        // Leaves no undo steps from building the song, so an undo in a test can't take back part
        // of the fixture.
        edit.getUndoManager().clearUndoHistory();
    }

    // These convert with the tempo map as it is at the moment of the call. After a command has
    // changed the map, the same beat may be another second, so a time kept from before the edit
    // can't be compared with one taken after it.
    double time (double beat) const { return edit.tempoSequence.toTime (beat); }
    double beat (double seconds) const { return edit.tempoSequence.toBeats (seconds); }
    TimeRange range (double b0, double b1) const { return {time (b0), time (b1)}; }

    void automate (AutomatableParameter& param, std::vector<std::pair<double, float>> points)
    {
        for (auto [b, v] : points)
            param.getCurve().addPoint (time (b), v, 0.0f, nullptr);
    }

    /** The saved project, less the stamp of the last change. */
    juce::String savedXml()
    {
        // Writes pending plugin and clip state into the tree before it is copied. The property is
        // then taken from the copy, so reading the text leaves the edit's own state alone.
        edit.flushState();
        auto copy = edit.state.createCopy();
        copy.removeProperty ("lastSignificantChange", nullptr);
        return toXml (copy);
    }

    // Rounds to three decimals, enough to hide conversion noise between beats and seconds but
    // still to tell a point just before a bar line (31.999) from one on it (32).
    static juce::String num (double x) { return juce::String (std::round (x * 1000.0) / 1000.0); }

    juce::String describeSong()
    {
        juce::String text;
        auto& tempo = edit.tempoSequence;

        for (int i = 0; i < tempo.getNumTempos(); ++i)
            text << "tempo " << num (tempo.getTempo (i)->getStartBeat()) << " " << num (tempo.getTempo (i)->getBpm()) << " "
                 << tempo.getTempo (i)->getCurve() << "\n";

        for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
            text << "sig " << tempo.getTimeSig (i)->getStartBeat() << " " << tempo.getTimeSig (i)->getStringTimeSig()
                 << "\n";

        for (int i = 0; i < edit.pitchSequence.getNumPitches(); ++i)
            text << "key " << edit.pitchSequence.getPitch (i)->getStartBeat() << " "
                 << edit.pitchSequence.getPitch (i)->getPitch() << "\n";

        // The marker and chord tracks are among these, so markers and chords are checked by the
        // same loop as the other clips.
        for (auto* track : edit.getClipTracks())
            for (auto* clip : track->getClips())
            {
                text << track->getName() << ":" << clip->getName() << " " << num (beat (clip->getStart())) << "-"
                     << num (beat (clip->getEnd()));

                // Markers show their number, since a copy must get a new one (#4 in the rows).
                // Other clips without audio show the beat where their content begins, and audio
                // clips the offset into their source in seconds.
                if (auto* marker = dynamic_cast<MarkerClip*> (clip))
                    text << " #" << marker->getMarkerID();
                else if (dynamic_cast<AudioClipBase*> (clip) == nullptr)
                    text << " content " << num (clip->getContentStartBeat());
                else
                    text << " offset " << num (clip->getOffset());

                text << "\n";
            }

        // A paramID isn't unique: both delays print "mix proportion". The lines are told apart by
        // their order, with the click's delay before the master one, and a split click adds a line
        // because each part has its own plugin.
        for (auto& param : zell::section::getAutomatedParameters (edit))
        {
            text << param->paramID << ":";

            for (auto& p : param->getCurve().getPoints())
                text << " " << num (beat (p.time)) << "=" << num (p.value);

            text << "\n";
        }

        return text;
    }
};
} // namespace

namespace
{
struct SongEditRow
{
    const char* name;
    std::function<bool (SongFixture&)> run;
    const char* expected; // the song afterwards, as describeSong() tells it; empty: unchanged
};
} // namespace

// Each whole-song edit on the fixture, checked in beats: clips with their content start or source offset, marker
// numbers, tempo, meter and key points and the automation points; then one undo gives the saved project back byte
// for byte and redo gives the edit's result again.
TEST_F (SongFixture, WholeSongEditsKeepTheBarsAndUndoInOneStep)
{
    using zell::section::SectionAction;
    // Bars count from 1 and end is the first bar after the section, so 5, 9 means bars 5-8. The
    // values are captured by copy because the returned function runs later, from the table.
    const auto section = [] (SectionAction action, int first, int end, int dest, int reportBar)
    {
        return [=] (SongFixture& f)
        {
            const auto result = zell::section::runSectionAction (f.edit, action, first, end, dest);
            EXPECT_EQ (result.reportBar, reportBar);
            return result.ok;
        };
    };
    const auto insert = [] (bool selectedOnly)
    {
        return [=] (SongFixture& f)
        {
            // An empty track list means the whole song: tempo, meter, markers and chords move too.
            // With a list, only those tracks and their takes move, and the Outro marker stays at
            // beat 32.
            const auto tracks = selectedOnly ? zell::section::insertTracksFor (f.edit, {f.keys.get(), f.drums.get()})
                                             : juce::Array<Track*>();
            return zell::section::insertBars (f.edit, 9, 2, tracks);
        };
    };

    // Destinations are bar numbers of the song before the edit. Moving bars 5-8 to bar 13 aims at
    // beat 32 + 4 * 3 = 44; taking out 16 beats brings that to 28, which is bar 9 of the result,
    // hence the reported bar 9. Points at 31.999 or 15.999 keep the old value up to a seam where
    // the curve or tempo jumps. The two moves to bars 9 and 5 would put the section where it
    // already is, so they return false.
    const SongEditRow rows[] = {
        {"duplicate bars 5-8", section (SectionAction::duplicateAfter, 5, 9, 9, 9), R"(
tempo 0 100 1
tempo 20 100 0
tempo 31.999 140 1
tempo 32 100 1
tempo 36 100 0
tempo 47.999 140 1
tempo 48 140 1
sig 0 4/4
sig 48 3/4
key 0 60
key 24 67
key 32 60
key 40 67
Markers:Intro 0-0 #1
Markers:Verse 16-16 #2
Markers:Verse 32-32 #4
Markers:Outro 48-48 #3
Chord:C 16-20 content 16
Chord:C 32-36 content 32
Chord:G 48-51 content 48
Keys:intro 5-12 content 4
Keys:verse 16-32 content 16
Keys:verse 32-48 content 32
Keys:after 48-54 content 48
Drums:click 12-20 offset 0.3
Drums:click 32-36 offset 2.7
Keys (take 1):take 50-52 content 50
volume: 8=0.2 24=0.8 31.999=0.642 32=0.505 40=0.8 56=0.5
mix proportion: 14=0.2 18=0.6 32=0.4 34=0.6
mix proportion: 14=0.2 18=0.6 32=0.4 34=0.6
mix proportion: 2=0.1 30=0.7 32=0.415 46=0.7
)"},
        {"copy bars 5-8 to bar 1", section (SectionAction::copyToPlace, 5, 9, 1, 1), R"(
tempo 0 100 1
tempo 4 100 0
tempo 15.999 140 1
tempo 16 100 1
tempo 36 100 0
tempo 48 140 1
sig 0 4/4
sig 48 3/4
key 0 60
key 8 67
key 16 60
key 40 67
Markers:Verse 0-0 #4
Markers:Intro 16-16 #1
Markers:Verse 32-32 #2
Markers:Outro 48-48 #3
Chord:C 0-4 content 0
Chord:C 32-36 content 32
Chord:G 48-51 content 48
Keys:verse 0-16 content 0
Keys:intro 21-28 content 20
Keys:verse 32-48 content 32
Keys:after 48-54 content 48
Drums:click 0-4 offset 2.7
Drums:click 28-36 offset 0.3
Keys (take 1):take 50-52 content 50
volume: 0=0.505 8=0.8 15.999=0.642 16=0.2 24=0.2 40=0.8 56=0.5
mix proportion: 0=0.4 2=0.6 15.999=0.6 16=0.2 30=0.2 34=0.6
mix proportion: 0=0.4 2=0.6 15.999=0.6 16=0.2 30=0.2 34=0.6
mix proportion: 0=0.415 14=0.7 15.999=0.7 16=0.1 18=0.1 46=0.7
)"},
        {"move bars 5-8 to bar 13", section (SectionAction::moveToPlace, 5, 9, 13, 9), R"(
tempo 0 100 1
tempo 16 140 1
tempo 28 100 1
tempo 32 100 0
tempo 43.999 140 1
sig 0 4/4
sig 16 3/4
sig 28 4/4
sig 44 3/4
key 0 60
key 16 67
key 28 60
key 36 67
Markers:Intro 0-0 #1
Markers:Outro 16-16 #3
Markers:Verse 28-28 #4
Chord:G 16-19 content 16
Chord:C 28-32 content 28
Keys:intro 5-12 content 4
Keys:after 16-22 content 16
Keys:verse 28-44 content 28
Drums:click 12-16 offset 0.3
Drums:click 28-32 offset 2.7
Keys (take 1):take 18-20 content 18
volume: 8=0.2 15.999=0.505 16=0.642 24=0.5 27.999=0.5 28=0.505 36=0.8 43.999=0.642 44=0.5
mix proportion: 14=0.2 15.999=0.4 16=0.483 28=0.4 30=0.6
mix proportion: 14=0.2 15.999=0.4 16=0.483 28=0.4 30=0.6
mix proportion: 2=0.1 15.999=0.415 16=0.658 28=0.415 42=0.7
)"},
        {"move bars 5-8 to bar 9", section (SectionAction::moveToPlace, 5, 9, 9, 9), ""},
        {"move bars 5-8 to bar 5", section (SectionAction::moveToPlace, 5, 9, 5, 5), ""},
        {"delete bars 1-4", section (SectionAction::deleteAndCloseGap, 1, 5, 0, 1), R"(
tempo 0 100 1
tempo 4 100 0
tempo 16 140 1
sig 0 4/4
sig 16 3/4
key 0 60
key 8 67
Markers:Verse 0-0 #2
Markers:Outro 16-16 #3
Chord:C 0-4 content 0
Chord:G 16-19 content 16
Keys:verse 0-16 content 0
Keys:after 16-22 content 16
Drums:click 0-4 offset 2.7
Keys (take 1):take 18-20 content 18
volume: 0=0.505 8=0.8 24=0.5
mix proportion: 0=0.4 2=0.6
mix proportion: 0=0.415 14=0.7
)"},
        {"insert 2 bars at bar 9", insert (false), R"(
tempo 0 100 1
tempo 20 100 0
tempo 32 140 1
tempo 40 140 1
sig 0 4/4
sig 40 3/4
key 0 60
key 24 67
Markers:Intro 0-0 #1
Markers:Verse 16-16 #2
Markers:Outro 40-40 #3
Chord:C 16-20 content 16
Chord:G 40-43 content 40
Keys:intro 5-12 content 4
Keys:verse 16-32 content 16
Keys:after 40-46 content 40
Drums:click 12-20 offset 0.3
Keys (take 1):take 42-44 content 42
volume: 8=0.2 24=0.8 32=0.642 40=0.642 48=0.5
mix proportion: 14=0.2 18=0.6
mix proportion: 2=0.1 30=0.7
)"},
        {"insert 2 bars at bar 9 on two tracks", insert (true), R"(
tempo 0 100 1
tempo 20 100 0
tempo 32 140 1
sig 0 4/4
sig 32 3/4
key 0 60
key 24 67
Markers:Intro 0-0 #1
Markers:Verse 16-16 #2
Markers:Outro 32-32 #3
Chord:C 16-20 content 16
Chord:G 32-35 content 32
Keys:intro 5-12 content 4
Keys:verse 16-32 content 16
Keys:after 40-46 content 40
Drums:click 12-20 offset 0.3
Keys (take 1):take 42-44 content 42
volume: 8=0.2 24=0.8 32=0.642 40=0.642 48=0.5
mix proportion: 14=0.2 18=0.6
mix proportion: 2=0.1 30=0.7
)"},
    };

    const auto before = savedXml();
    const auto song = describeSong();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const bool changes = juce::String (row.expected).isNotEmpty();
        EXPECT_EQ (row.run (*this), changes);
        // trimStart() drops the line break that follows the opening of each raw string; the one at
        // the end stays, as describeSong() ends its last line with one.
        EXPECT_EQ (describeSong(), changes ? juce::String (row.expected).trimStart() : song);

        if (!changes)
        {
            // A refused command must leave the project text untouched. The undo checks are skipped
            // since such a row has no step of its own to take back.
            EXPECT_EQ (savedXml(), before);
            continue;
        }

        const auto after = savedXml();
        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_EQ (savedXml(), before);
        ASSERT_TRUE (edit.getUndoManager().redo());
        EXPECT_EQ (savedXml(), after);
        // Takes back the redone edit, so the next row starts from the original song that before
        // and song describe.
        edit.getUndoManager().undo();
    }
}

// The primitives at the places where a slip shows: inside the glide, at the meter change, at the song start.
TEST_F (SongFixture, PointsAndBarsAreReadWhereTheMapChanges)
{
    auto& tempo = edit.tempoSequence;

    // The tempo rises evenly over beats: 100 + 40 * 3 / 12 = 110. Curve 0 means the point still
    // glides on towards the next one.
    const auto inGlide = zell::tempoPointAt (tempo, 23.0); // 3 of the glide's 12 beats from 100 to 140
    EXPECT_NEAR (inGlide.bpm, 110.0, 1.0e-3);
    EXPECT_EQ (inGlide.curve, 0.0f);
    EXPECT_EQ (zell::tempoPointAt (tempo, 32.0).bpm, 140.0) << "a point standing at the beat gives itself";

    // Bar 0 is held to the start of the song, and bar 10 is one 3/4 bar after beat 32.
    EXPECT_EQ (zell::barStartBeat (tempo, 0), 0.0);
    EXPECT_EQ (zell::barStartBeat (tempo, 1), 0.0);
    EXPECT_DOUBLE_EQ (zell::barStartBeat (tempo, 10), 35.0);
    EXPECT_DOUBLE_EQ (zell::barsToBeats (tempo, 9, 2), 8.0) << "the meter before the bar, not the 3/4 starting there";
    EXPECT_DOUBLE_EQ (zell::barsToBeats (tempo, 10, 2), 6.0);

    // Halfway between two bar lines belongs to the earlier bar.
    const auto halfway = (time (16.0) + time (20.0)) / 2.0;
    // The tempo is steady from beat 16 to 20, so halfway is 10.8 s. Exactly there the earlier bar
    // 5 wins, 0.01 s later it is bar 6, and times before the song give bar 1.
    EXPECT_EQ (zell::nearestBarNumber (tempo, halfway), 5);
    EXPECT_EQ (zell::nearestBarNumber (tempo, halfway + 0.01), 6);
    EXPECT_EQ (zell::nearestBarNumber (tempo, -3.0), 1);

    zell::applyTempoPoint (edit, {8.0, 100.0, 1.0f}, false);
    EXPECT_EQ (tempo.getNumTempos(), 3) << "the same tempo where nothing glides adds no point";
    zell::applyTimeSigPoint (edit, {32.0, 6, 8, false});
    EXPECT_EQ (tempo.getTimeSig (1)->getNumerator(), 3) << "a signature standing there is never overwritten";
    // Key 130 is above the MIDI range and is held to 127. The new point has index 1 because beat
    // 12 sorts before the change at beat 24.
    zell::applyKeyPoint (edit, {12.0, 130, 0, true});
    EXPECT_EQ (edit.pitchSequence.getPitch (1)->getPitch(), 127);

    // A MIDI clip trimmed by a beat keeps its content a beat before its start wherever it moves.
    auto* intro = keys->getClips()[0];
    // The offset has to be captured before the move, while the clip still has its old start. Moved
    // to beat 33, the clip must have its content at 33 - 1 = 32.
    const auto offset = zell::captureClipBeatOffset (*intro);
    EXPECT_EQ (offset.kind, zell::ClipBeatOffset::Kind::beatSpan);
    zell::moveClipKeepingBeatOffset (*intro, time (33.0), offset);
    EXPECT_NEAR (intro->getContentStartBeat(), 32.0, 1.0e-6);

    // The end bar is exclusive here too, a single bar gets the singular, and an empty name drops
    // the brackets.
    EXPECT_EQ (zell::describeBarRange ("Verse", 5, 9), "bars 5-8 (Verse)");
    EXPECT_EQ (zell::describeBarRange ({}, 5, 6), "bar 5");
}

// A stretch opened in automation holds the value at its start, and only adds points where the curve would differ.
TEST_F (SongFixture, InsertedTimeHoldsTheAutomationValue)
{
    auto& curve = keys->getVolumePlugin()->volParam->getCurve();
    const auto t = time (16.0);
    // Read before the insertion, since beat 16 lies between the points at 8 and 24 and has no
    // point of its own to compare with later.
    const auto held = curve.getValueAt (t);
    zell::insertTimeIntoAutomation (*keys->getVolumePlugin(), t, 2.0, nullptr);

    // The three points become five: one at each end of the opened stretch keeps the value level
    // between them. The last point, once at beat 40, is now index 4 and 2 s later.
    EXPECT_EQ (curve.getNumPoints(), 5);
    EXPECT_FLOAT_EQ (curve.getValueAt (t + 1.0), held);
    EXPECT_NEAR (curve.getPoint (4).time, time (40.0) + 2.0, 1.0e-9);

    EXPECT_FALSE (zell::floatsDiffer (1.0f, 1.0f + 1.0e-8f));
    EXPECT_TRUE (zell::floatsDiffer (1.0f, 1.001f));
    // A NaN has to count as different; a plain test of whether the difference exceeds a tolerance
    // would be false for it.
    EXPECT_TRUE (zell::floatsDiffer (0.0f, std::numeric_limits<float>::quiet_NaN()));
}
