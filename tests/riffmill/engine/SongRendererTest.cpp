/*
 * Renders small hand-built songs through renderSong and checks the resulting Bed: its chord and
 * section lists, its summary text and the MIDI file held in midiData. The tests follow one path,
 * in which a song is built with songOf and section, fields are changed, the song is rendered, the
 * bytes are read back with fileOf and a lane is picked with laneTrack. Tick numbers rest on 480
 * ticks a beat, so a 4/4 bar is 1920 ticks. Several tests compare whole beds, so a difference in
 * the MIDI bytes fails them as surely as a wrong label.
 */
#include "RenderTestSongs.h"

#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/SongJson.h"

#include <algorithm>
#include <functional>

using namespace riffmill;
using namespace rendertest;

namespace
{
// Writes each chord as label@start+length in beats, so one string comparison covers the order,
// positions and lengths together. "G/B@8+4" is a G/B from beat 8 to beat 12.
juce::String chordsText (const Bed& bed)
{
    juce::StringArray out;
    for (const auto& c : bed.chords)
        out.add (c.label + "@" + juce::String (c.startBeat) + "+" + juce::String (c.lengthBeats));
    return out.joinIntoString (" ");
}

juce::String sectionsText (const Bed& bed)
{
    juce::StringArray out;
    for (const auto& s : bed.sectionMarks)
        out.add (s.id + "@" + juce::String (s.startBeat));
    return out.joinIntoString (" ");
}

// Writes program changes as tick:program in track order. A null track gives an empty text, so a
// lane that was not rendered shows up as a mismatch instead of a crash.
juce::String programsText (const juce::MidiMessageSequence* track)
{
    juce::StringArray out;
    if (track != nullptr)
        for (const auto* holder : *track)
            if (holder->message.isProgramChange())
                out.add (juce::String (holder->message.getTimeStamp()) + ":" +
                         juce::String (holder->message.getProgramChangeNumber()));
    return out.joinIntoString (" ");
}

// Silences the six band lanes but leaves feature parts and pattern blocks alone, which lets a test
// render those by themselves. To hear one lane, call this first and then clear that lane's mute.
void muteBand (Song& song)
{
    song.mutePad = song.muteBass = song.mutePiano = song.muteGuitar = song.muteDrums = song.muteMelody = true;
}

// Returns -1 for a lane without notes. Tick 0 is a valid first note, so it could not stand for
// "nothing played".
double firstNoteTick (const juce::MidiMessageSequence* track)
{
    const auto notes = noteOns (track);
    return notes.empty() ? -1.0 : std::get<0> (notes.front());
}
} // namespace

TEST (SongRenderer, BedListsLengthAndSummary)
{
    struct Case
    {
        const char* name;
        std::function<Song()> song;
        const char* sections;
        const char* chords;
        // The ending chord is listed in the bed's chords but not counted here, so this can be one
        // less than the number of entries in the chords text.
        int chordCount;
        double lengthBars;
        const char* summary;
    };

    const Case cases[] = {
        {"lead-in fill, repeats and an ending",
         []
         {
             // The lead-in bar moves the first chord to beat 4. Three verse chords fill beats 4 to
             // 16, the repeated chorus fills 16 to 32, and the classic ending holds the last chord
             // for 8 beats. That makes 1 + 3 + 4 + 2 = 10 bars and 3 + 2 x 2 = 7 counted chords.
             // The slash in C/C goes because the bass is the root itself, and the repeated chorus
             // gets one section mark.
             auto song = songOf ({section ("Verse", {"C", "G/B", "Am"}), section ("Chorus", {"F", "C/C"}, 2)});
             song.songLanePatterns.fillIn = "tomRoll";
             song.endingStyle = "classic";
             return song;
         },
         "Verse@4 Chorus@16", "C@4+4 G/B@8+4 Am@12+4 F@16+4 C@20+4 F@24+4 C@28+4 C@32+8", 7, 10.0,
         "Generated 5 tracks (pad, bass, piano, guitar, drums) - 7 chords across 10.0 bars at 120 BPM."},
        {"12/8 pieces make one chord",
         []
         {
             // Six compound beats make one bar, and each bar must come back as a single 6-beat
             // chord. The button ending repeats the last chord, A, for one more bar, so 18 beats /
             // 6 = 3 bars while the count stays at 2.
             auto song = songOf ({section ("Verse", {"D", "A"})});
             song.beatsPerBar = 6;
             song.compound = true;
             song.endingStyle = "button";
             return song;
         },
         "Verse@0", "D@0+6 A@6+6 A@12+6", 2, 3.0, nullptr},
        {"one lane says track",
         []
         {
             // Two neighbouring sections with the same id share one mark, so there is no second
             // Verse at beat 8. With a single lane left the summary must also say "track" and not
             // "tracks".
             auto song = songOf ({section ("Verse", {"C", "F"}), section ("Verse", {"G"})});
             muteBand (song);
             song.muteBass = false;
             song.bpm = 10;
             return song;
         },
         "Verse@0", "C@0+4 F@4+4 G@8+4", 3, 3.0, "Generated 1 track (bass) - 3 chords across 3.0 bars at 10 BPM."},
        {"a section rendered on its own starts at 0",
         []
         {
             auto song = songOf ({section ("Bridge", {"Am", "F"})});
             // The bar offset must not leak into the bed: the chords still start at beat 0 and the
             // length is still 2 bars.
             song.barOffset = 12;
             song.key = "A";
             song.mode = "minor";
             return song;
         },
         "Bridge@0", "Am@0+4 F@4+4", 2, 2.0, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = c.song();
        const auto bed = renderSong (song);
        EXPECT_EQ (sectionsText (bed), c.sections);
        EXPECT_EQ (chordsText (bed), c.chords);
        EXPECT_EQ (bed.chordCount, c.chordCount);
        EXPECT_NEAR (bed.lengthBars, c.lengthBars, 0.000001);
        EXPECT_EQ (bed.trackCount, bed.trackNames.size());
        // The file has one track more than the bed names, because track 0 carries the tempo and
        // the lanes come after it.
        EXPECT_EQ (fileOf (bed).getNumTracks(), bed.trackCount + 1);
        EXPECT_EQ (bed.key, song.key);
        EXPECT_EQ (bed.minor, song.mode == "minor");
        EXPECT_FALSE (bed.oneSection);

        if (c.summary != nullptr)
            EXPECT_EQ (bed.summary, c.summary);
    }

    // A tempo under 20 is written as 20 while the summary keeps the song's own.
    auto slow = songOf ({section ("A", {"C"})});
    slow.bpm = 10;
    const auto file = fileOf (renderSong (slow));
    // At the floor of 20 BPM a quarter note lasts 60 / 20 = 3 seconds. At the song's own 10 BPM it
    // would be 6. The tempo has to be the first event of track 0 for this lookup to work.
    EXPECT_DOUBLE_EQ (file.getTrack (0)->getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 3.0);
}

TEST (SongRenderer, SectionRolesShapeTheVelocities)
{
    // Renders the same two chords under a given section id, so the id is the one thing that can
    // change the pad's velocities between calls that use the same pattern.
    const auto padVelocities = [] (const char* id, const char* pad)
    {
        auto song = songOf ({section (id, {"C", "F"})});
        song.songLanePatterns.pad = pad;
        const auto bed = renderSong (song);
        const auto file = fileOf (bed);
        std::vector<int> velocities;
        for (const auto& [tick, note, velocity] : noteOns (laneTrack (file, bed, "pad")))
            velocities.push_back (velocity);
        return velocities;
    };

    // Bridge serves as the baseline without an offset. The check for an empty list matters because
    // two empty lists would compare equal below and prove nothing.
    const auto plain = padVelocities ("Bridge", "pulse");
    ASSERT_FALSE (plain.empty());

    // The role is read from the id without regard to case and also from part of it: "Verse 2"
    // counts as a verse, "HOOK" as a chorus, and "Pre-Chorus" gets the chorus's +7. An outro plays
    // like the baseline.
    const std::pair<const char*, int> roles[] = {{"Verse 2", -3},   {"Intro", -3}, {"Chorus", 7},
                                                 {"Pre-Chorus", 7}, {"HOOK", 7},   {"Outro", 0}};
    for (const auto& [id, offset] : roles)
    {
        auto expected = plain;
        // Offsets are held to 1..127, since a note-on with velocity 0 means note-off in MIDI.
        for (auto& v : expected)
            v = juce::jlimit (1, 127, v + offset);
        EXPECT_EQ (padVelocities (id, "pulse"), expected) << id;
    }
}

TEST (SongRenderer, SectionPatchesChangeProgramsOneTickEarly)
{
    auto song = songOf (
        {section ("Verse", {"C", "F", "G", "C"}), section ("Bridge", {"Am", "F", "G", "C"}), section ("Outro", {"C"})});
    // Covers three kinds of patch value: a usable number for one section, a text that is no number
    // and ends up as program 0, and a song-wide number above the MIDI range that is held to 127.
    song.sections.getReference (1).lanePatterns.pianoPatch = "5";
    song.sections.getReference (2).lanePatterns.bassPatch = "abc";
    song.patchGuitar = 300;

    const auto bed = renderSong (song);
    const auto file = fileOf (bed);
    // Four bars of 4/4 end at 4 x 1920 = 7680, so the Bridge's piano program comes at 7679 and is
    // in force before a note at 7680. The Outro starts at 15360 and has no piano patch, so the
    // song's program 0 returns at 15359. The bass has no change at 7679 because the Bridge leaves
    // its patch alone.
    EXPECT_EQ (programsText (laneTrack (file, bed, "piano")), "0:0 7679:5 15359:0");
    EXPECT_EQ (programsText (laneTrack (file, bed, "bass")), "0:33 15359:0");
    EXPECT_EQ (programsText (laneTrack (file, bed, "guitar")), "0:127");
    EXPECT_EQ (programsText (laneTrack (file, bed, "drums")), "0:0");

    // With a lead-in bar the later changes move with the music and the first stays at 0.
    song.songLanePatterns.fillIn = "snareCrescendo";
    // The lead-in adds one bar of 1920 ticks: 7679 becomes 9599 and 15359 becomes 17279.
    const auto shifted = renderSong (song);
    EXPECT_EQ (programsText (laneTrack (fileOf (shifted), shifted, "piano")), "0:0 9599:5 17279:0");
}

TEST (SongRenderer, LeadInFillPlaysInTheBarBeforeTheFirstChord)
{
    struct Case
    {
        int beatsPerBar;
        double fillStart;
    };
    // The fill is 1920 ticks long and ends where the first chord begins. A 7-beat bar has 3360
    // ticks, so the fill starts at 3360 - 1920 = 1440. A 3-beat bar has 1440 ticks, less than the
    // fill, and the start stays at 0 instead of going negative.
    const Case cases[] = {{4, 0.0}, {3, 0.0}, {7, 1440.0}};
    const auto fill = findFill ("tomRoll");
    ASSERT_TRUE (fill.has_value());
    // The fill need not have a hit on its first step, so the earliest step over the listed drums
    // is looked up. At 120 ticks a step, 1920 ticks hold 16 steps, which makes 16 a start value
    // above them all.
    int firstStep = 16;
    for (const auto* row :
         {&fill->snare, &fill->tomHi, &fill->tomMid, &fill->tomLo, &fill->crash, &fill->sideStick, &fill->crashBell})
        for (const int step : *row)
            firstStep = juce::jmin (firstStep, step);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beatsPerBar);
        auto song = songOf ({section ("Verse", {"C", "G"})});
        song.beatsPerBar = c.beatsPerBar;
        const auto plain = renderSong (song);
        song.songLanePatterns.fillIn = "tomRoll";
        const auto filled = renderSong (song);
        const double bar = c.beatsPerBar * 480.0;

        // The files are kept in variables because laneTrack hands out pointers into them, and
        // those are read several times below.
        const auto plainFile = fileOf (plain), filledFile = fileOf (filled);
        EXPECT_DOUBLE_EQ (firstNoteTick (laneTrack (filledFile, filled, "drums")), c.fillStart + 120.0 * firstStep);
        EXPECT_DOUBLE_EQ (filled.lengthBars, plain.lengthBars + 1.0);

        // The pitched lanes wait out the lead-in: their first note moves by exactly one bar of the
        // meter and by nothing else.
        for (const char* lane : {"pad", "bass", "piano", "guitar"})
            EXPECT_DOUBLE_EQ (firstNoteTick (laneTrack (filledFile, filled, lane)),
                              firstNoteTick (laneTrack (plainFile, plain, lane)) + bar)
                << lane;

        // Before the first chord the drums play only the fill's drums, rising by 2 a step.
        for (const auto& [tick, note, velocity] : noteOns (laneTrack (filledFile, filled, "drums")))
            if (tick < bar)
                EXPECT_TRUE (note == 38 || note == 50 || note == 47 || note == 41 || note == 49 || note == 37 ||
                             note == 53)
                    << note << " at " << tick;
    }
}

TEST (SongRenderer, MutedDrumsPlayNoFillsButDrumsOffDo)
{
    // Asks for fills in three ways: a song-wide lead-in, a fill into the chorus set on that
    // section, and a fill flag on the verse's last chord. Muting has to silence them together.
    auto song = songOf ({section ("Verse", {"C", "G"}), section ("Chorus", {"F", "C"})});
    song.songLanePatterns.fillIn = "tomRoll";
    song.sections.getReference (1).lanePatterns.fillIn = "tomsToSnare";
    song.sections.getReference (0).chords.getReference (1).fill = true;

    // Muted: no drum notes anywhere, so no drums track and no lead-in bar that would only be silence.
    auto muted = song;
    muted.muteDrums = true;
    const auto mutedBed = renderSong (muted);
    EXPECT_FALSE (mutedBed.trackNames.contains ("drums"));
    EXPECT_FALSE (mutedBed.summary.contains ("drums")) << mutedBed.summary;
    // Two sections of two bars and no lead-in bar, so the chords below also start at beat 0.
    EXPECT_DOUBLE_EQ (mutedBed.lengthBars, 4.0);
    EXPECT_EQ (chordsText (mutedBed), "C@0+4 G@4+4 F@8+4 C@12+4");

    // The drum pattern "off": no groove, but the lead-in fill and the fill into the chorus still play.
    auto off = song;
    off.songLanePatterns.drums = "off";
    const auto offBed = renderSong (off);
    ASSERT_TRUE (offBed.trackNames.contains ("drums"));
    EXPECT_DOUBLE_EQ (offBed.lengthBars, 5.0);

    const auto notes = noteOns (laneTrack (fileOf (offBed), offBed, "drums"));
    // Counts the notes from the first tick up to but not including the second, so a note on a bar
    // line belongs to the later bar.
    const auto before = [&notes] (double from, double to)
    {
        return std::count_if (notes.begin(), notes.end(),
                              [&] (const auto& n) { return std::get<0> (n) >= from && std::get<0> (n) < to; });
    };
    // With the lead-in, the C bar runs from 1920 to 3840, the G bar from 3840 to 5760, and the
    // chorus starts at 5760. Drum notes belong in the lead-in and in the G bar, the last before
    // the chorus. The C bar and the chorus would hold a groove, so they must be empty.
    EXPECT_GT (before (0.0, 1920.0), 0) << "the lead-in fill";
    EXPECT_GT (before (3840.0, 5760.0), 0) << "the fill into the chorus";
    EXPECT_EQ (before (1920.0, 3840.0) + before (5760.0, 1.0e9), 0) << "no groove";
}

TEST (SongRenderer, EveryWayOfSayingNoEndingRendersAlike)
{
    // The Natural players end a song without an ending on a final hit; "None" and " none " must not fool them.
    auto song = songOf ({section ("Verse", {"C", "G", "F", "C"})});
    song.player = 1;
    // The ending is switched on while its style says none. The style wins, and the length stays at
    // 4 bars.
    song.addEnding = true;
    song.endingStyle = "none";
    const auto none = renderSong (song);
    EXPECT_DOUBLE_EQ (none.lengthBars, 4.0);

    for (const char* word : {"None", " none ", "NONE\t"})
    {
        SCOPED_TRACE (word);
        song.endingStyle = word;
        // Comparing whole beds also catches a stray final hit in the MIDI data, which the length
        // alone would not show.
        EXPECT_EQ (renderSong (song), none);
    }
}

TEST (SongRenderer, ASketchPunchOutOfRangeRendersAsTheNearestPunch)
{
    // Punch 5 would hold the chord in the pad, bass and drums while piano and guitar played their patterns.
    const auto sketch = [] (int first, int second)
    {
        return juce::String (R"({"bpm": 120, "sections": [{"id": "Verse", "chords": [{"note": "C", "punch": )") +
               juce::String (first) + R"(}, {"note": "G", "punch": )" + juce::String (second) +
               R"(}, {"note": "F"}]}]})";
    };
    // Goes through the JSON reader as a saved sketch would, so the result covers reading and
    // rendering together.
    const auto render = [] (const juce::String& text)
    {
        Song song;
        EXPECT_TRUE (songFromVar (parseSongJsonText (text), song));
        return renderSong (song);
    };

    // 5 is above the range and comes down to 3, and -2 is below it and comes up to 0. The third
    // chord names no punch and is the same in both sketches.
    EXPECT_EQ (render (sketch (5, -2)), render (sketch (3, 0)));
    // Shows that punch 3 really sounds different from punch 0. Without this, the comparison above
    // would also pass if punches were ignored.
    EXPECT_NE (render (sketch (3, 0)), render (sketch (0, 0)));
}

TEST (SongRenderer, FeatureAndBlockTracks)
{
    struct Case
    {
        const char* name;
        std::function<void (Song&)> change;
        const char* tracks;
        const char* featureNotes; // note-ons of "Feature 1" as tick:note, then its last note-off tick
    };

    const Case cases[] = {
        {"a feature note at the very end is dropped, a held one is cut",
         [] (Song& s) {
             // Each entry is start tick, length, note and velocity. Four bars end at 7680: the
             // note at 7000 would last until 9000 and is cut at 7680, and the one at 7679 has a
             // single tick left and is dropped.
             s.features[0].midi = midiOf ({{0, 480, 60, 90}, {7000, 2000, 62, 90}, {7679, 10, 64, 90}});
         },
         "Feature 1", "0:60 7000:62 | 7680"},
        {"the ending lengthens the feature part",
         [] (Song& s)
         {
             // The same notes as above, but the ending moves the end of the song past 9000. The
             // held note now keeps its full length, 7000 + 2000 = 9000, and the note at 7679
             // plays.
             s.endingStyle = "hold";
             s.features[0].midi = midiOf ({{0, 480, 60, 90}, {7000, 2000, 62, 90}, {7679, 10, 64, 90}});
         },
         "Feature 1", "0:60 7000:62 7679:64 | 9000"},
        {"a feature starts at its bar",
         [] (Song& s)
         {
             s.features[3].midi = midiOf ({{480, 480, 60, 90}});
             s.features[3].startBar = 3;
         },
         "Feature 4", ""},
        {"muted parts and empty blocks are left out, a fifth block never plays",
         [] (Song& s)
         {
             s.features[1].midi = midiOf ({{0, 480, 60, 90}});
             s.features[1].muted = true;
             // Blocks 1, 3, 4 and 5 have notes, block 2 is empty, block 4 is muted and block 5 is
             // beyond the four that can play. The names keep the slot numbers, so the third block
             // is still "Pattern 3" although it is the second track.
             s.patternBlocks.resize (5);
             for (int i : {0, 2, 3, 4})
                 s.patternBlocks.getReference (i).midi = midiOf ({{0, 240, 60, 100}});
             s.patternBlocks.getReference (3).muted = true;
         },
         "Pattern 1,Pattern 3", ""},
        {"unreadable MIDI gives no track",
         [] (Song& s)
         {
             // One text is the start of a real MIDI header that breaks off, the other is no MIDI
             // at all. Both must be skipped without a track name being left behind.
             s.features[0].midi.append ("MThd", 4);
             s.patternBlocks.resize (1);
             s.patternBlocks.getReference (0).midi.append ("junk", 4);
         },
         "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({section ("Verse", {"C", "F", "G", "C"})});
        // The band is muted before the case makes its change, so the track names list feature and
        // block tracks alone.
        muteBand (song);
        c.change (song);
        const auto bed = renderSong (song);
        EXPECT_EQ (bed.trackNames.joinIntoString (","), c.tracks);

        // Cases without expected notes stop here, as they have no "Feature 1" track to read.
        if (juce::String (c.featureNotes).isEmpty())
            continue;

        const auto file = fileOf (bed);
        const auto* feature = laneTrack (file, bed, "Feature 1");
        juce::StringArray ons;
        double lastOff = 0.0;
        for (const auto* holder : *feature)
        {
            if (holder->message.isNoteOn())
                ons.add (juce::String (holder->message.getTimeStamp()) + ":" +
                         juce::String (holder->message.getNoteNumber()));
            else if (holder->message.isNoteOff())
                lastOff = holder->message.getTimeStamp();
        }
        EXPECT_EQ (ons.joinIntoString (" ") + " | " + juce::String (lastOff), c.featureNotes);
    }

    auto song = songOf ({section ("Verse", {"C", "F", "G", "C"})});
    muteBand (song);
    song.features[3].midi = midiOf ({{480, 480, 60, 90}});
    song.features[3].startBar = 3;
    const auto bed = renderSong (song);
    // Bars count from 1, so bar 3 begins at 2 x 1920 = 3840. The note lies at tick 480 in its own
    // MIDI but still sounds at 3840, so the silence before a feature's first note is not added to
    // its start.
    EXPECT_DOUBLE_EQ (firstNoteTick (laneTrack (fileOf (bed), bed, "Feature 4")), 3840.0);
}

TEST (SongRenderer, SolosKeepFeatureTracksAndBlocks)
{
    auto song = songOf ({section ("Verse", {"C", "F"})});
    song.soloBass = true;
    song.soloMelody = true; // the melody has nothing to play
    song.features[2].midi = midiOf ({{0, 480, 60, 90}});
    song.patternBlocks.resize (1);
    song.patternBlocks.getReference (0).midi = midiOf ({{0, 240, 60, 100}});

    const auto bed = renderSong (song);
    // A solo drops the other band lanes but not features or blocks, and a soloed lane without
    // notes adds no empty track. The names come in a fixed order: band lanes, features, then
    // blocks.
    EXPECT_EQ (bed.trackNames.joinIntoString (","), "bass,Feature 3,Pattern 1");
    EXPECT_TRUE (bed.summary.startsWith ("Generated 3 tracks (bass, Feature 3, Pattern 1) - 2 chords"));
}

TEST (SongRenderer, CapoRendersTheTransposedCopy)
{
    auto song = songOf ({section ("Verse", {"C", "F/A", "G"})});
    const auto open = renderSong (song);

    // Twelve semitones bring the key and chord names back to where they were, and the notes must
    // not move up an octave either.
    song.capo = 12;
    EXPECT_EQ (renderSong (song), open);

    song.capo = 3;
    const auto capo = renderSong (song);
    EXPECT_EQ (capo.key, "D#");
    // Three semitones up, spelled with sharps: C becomes D#, F/A becomes G#/C and G becomes A#.
    // The slash bass moves along with its chord.
    EXPECT_EQ (chordsText (capo), "D#@0+4 G#/C@4+4 A#@8+4");
    EXPECT_NE (capo.midiData, open.midiData);
    // Rendering the transposed copy must not apply the capo a second time. That would move the
    // chords by six semitones instead of three.
    EXPECT_EQ (renderSong (applyCapo (song)), capo);
}

TEST (SongRenderer, BadSongsGiveASensibleBed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::function<void (Song&)> change;
        bool empty;
    };

    const Case cases[] = {
        {"no sections", [] (Song& s) { s.sections.clear(); }, true},
        {"all sections muted", [] (Song& s) { s.sections.getReference (0).muted = true; }, true},
        {"a section without chords", [] (Song& s) { s.sections.getReference (0).chords.clear(); }, true},
        {"every lane off", [] (Song& s) { muteBand (s); }, true},
        {"tempo 0", [] (Song& s) { s.bpm = 0; }, false},
        {"negative tempo",
         [] (Song& s)
         {
             s.bpm = -40;
             s.sections.getReference (0).bpm = 100000;
         },
         false},
        {"broken chord lengths",
         [nan] (Song& s)
         {
             // Not a number, infinite and negative lengths sit in one section beside a normal
             // fourth chord. The checks below then make sure that the bed's length and the event
             // times stay usable.
             auto& chords = s.sections.getReference (0).chords;
             chords.getReference (0).barFraction = nan;
             chords.getReference (1).barFraction = std::numeric_limits<double>::infinity();
             chords.getReference (2).barFraction = -3.0;
         },
         false},
        {"huge and negative repeats",
         [] (Song& s)
         {
             // Pairs a repeat count far beyond the tick limit with a negative one, so the render
             // has to bound both ends without looping for the full count.
             s.sections.getReference (0).repeats = 1000000000;
             s.sections.add (section ("B", {"G"}, -7));
         },
         false},
        {"unknown style and patterns",
         [] (Song& s)
         {
             s.genre = "nonsense";
             s.variation = 999;
             s.songLanePatterns.drums = "zzz";
             s.songLanePatterns.fillIn = "nowhere";
             s.songLanePatterns.pianoPatch = "lots";
         },
         false},
        {"odd meters, keys and chords",
         [] (Song& s)
         {
             // Bad values for meter, key, mode, capo and chord names are set together, so the bed
             // must survive them in combination too.
             s.beatsPerBar = 99;
             s.key = "H";
             s.mode = "Dorian";
             s.capo = -5;
             s.sections.getReference (0).chords.getReference (0).note = "X#";
             s.sections.getReference (0).chords.getReference (0).quality = "weird";
             s.sections.getReference (0).chords.getReference (1).bass = "Q";
         },
         false},
        {"far-away feature and block bars",
         [] (Song& s)
         {
             s.features[0].midi = midiOf ({{0, 480, 60, 90}});
             s.features[0].startBar = 2000000000;
             // Note 200 is outside MIDI's 0 to 127, and the part also asks to keep its place from
             // a negative bar with an undefined lead.
             s.features[1].midi = midiOf ({{0, 480, 200, 90}});
             s.features[1].keepPlace = true;
             s.features[1].fromBar = -5;
             s.features[1].leadBeats = std::numeric_limits<double>::quiet_NaN();
             s.patternBlocks.resize (1);
             auto& block = s.patternBlocks.getReference (0);
             block.midi = midiOf ({{0, 480, 60, 100}});
             block.lengthBars = 0;
             block.atBars = {0, -1, 2000000000, 1};
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({section ("A", {"C", "F", "G", "C"})});
        // An ending is requested before the change is made, so the empty cases also show that an
        // ending alone does not produce a bed.
        song.endingStyle = "fade";
        c.change (song);

        const auto bed = renderSong (song);
        // Rendering again must give the same bed, so nothing may depend on chance or be carried
        // over from the first call.
        EXPECT_EQ (renderSong (song), bed);

        if (c.empty)
        {
            // With nothing to play the result is a default Bed, without MIDI data, a summary or a
            // length left over.
            EXPECT_EQ (bed, Bed());
            continue;
        }

        ASSERT_FALSE (bed.midiData.isEmpty());
        EXPECT_TRUE (bed.summary.startsWith ("Generated ")) << bed.summary;
        EXPECT_TRUE (std::isfinite (bed.lengthBars));
        const auto file = fileOf (bed);
        EXPECT_EQ (file.getNumTracks(), bed.trackCount + 1);

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
            {
                EXPECT_GE (holder->message.getTimeStamp(), 0.0);
                // Events may pass the tick limit by 20,000 ticks, a little over ten 4/4 bars (10 x
                // 1920 = 19,200), and no further.
                EXPECT_LE (holder->message.getTimeStamp(), maxRenderTicks + 20000.0);
            }
    }
}

TEST (SongRenderer, VeryLongSongsAreCut)
{
    auto song = songOf ({});
    for (int i = 0; i < 3; ++i)
    {
        auto s = section ("Verse", {"C"}, 64);
        // One chord now spans 16 bars, or 30,720 ticks.
        s.chords.getReference (0).barFraction = 16.0;
        song.sections.add (s);
    }

    // 3 x 64 x 16 bars would be 3,072 bars of 4/4; the render keeps what fits.
    const auto bed = renderSong (song);
    ASSERT_FALSE (bed.midiData.isEmpty());
    EXPECT_LE (bed.lengthBars * 1920.0, maxRenderTicks);
    // The lower bound keeps the cut from being too eager: less than one 16-bar chord of room may
    // be left unused.
    EXPECT_GT (bed.lengthBars * 1920.0, maxRenderTicks - 16 * 1920.0);
}
