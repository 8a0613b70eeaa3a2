/*
 * Checks the helpers that turn song and style data into MIDI tracks: levels and solos, program
 * changes, pattern labels, adding notes to named tracks, and tidying. Lane events carry ticks at
 * 480 per beat, and expected lists are built with the same small helpers as the inputs, so whole
 * lists can be compared at once. Later tests pass finished tracks through laneTrackToMidi, which
 * appends a sequence to a vector, and compare the result as text. The last one writes a real file
 * and has Python's mido read it, so the check does not rest on JUCE's reader alone.
 */
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/RenderSupport.h"

#include <gtest/gtest.h>

using namespace riffmill;

namespace
{
// The default mark of -1 matches what off() sets, so a test names a mark only where it wants one.
LaneEvent on (double tick, int note, int velocity, int mark = -1)
{
    return {tick, true, note, velocity, mark};
}

// Velocity is fixed at 0, so an expected note-off matches only if the code under test leaves 0
// there too.
LaneEvent off (double tick, int note)
{
    return {tick, false, note, 0, -1};
}

// Only the section and the length are set; a slot's start tick comes from adding up the lengths
// before it, at 480 ticks a beat.
ChordSlot slotIn (const char* sectionId, double beats)
{
    ChordSlot slot;
    slot.sectionId = sectionId;
    slot.lengthBeats = beats;
    return slot;
}

// Takes juce::String elements, so literals and texts joined at run time can stand in the same
// list.
juce::StringArray lines (std::initializer_list<juce::String> texts)
{
    juce::StringArray out;
    for (const auto& t : texts)
        out.add (t);
    return out;
}

/** The sequence's events as "tick:description" texts, for compact comparisons. */
juce::StringArray describe (const juce::MidiMessageSequence& sequence)
{
    juce::StringArray out;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        juce::String text;
        // The track name must be tested first: it is itself a text meta event, and would otherwise
        // come out as "text3".
        if (m.isTrackNameEvent())
            text = "name " + m.getTextFromTextMetaEvent();
        else if (m.isTextMetaEvent())
            text = "text" + juce::String (m.getMetaEventType()) + " " + m.getTextFromTextMetaEvent();
        else if (m.isProgramChange())
            text = "program " + juce::String (m.getProgramChangeNumber());
        else if (m.isController())
            text = "cc" + juce::String (m.getControllerNumber()) + "=" + juce::String (m.getControllerValue());
        else if (m.isNoteOn())
            text = "on " + juce::String (m.getNoteNumber()) + " v" + juce::String (m.getVelocity());
        else if (m.isNoteOff())
            text = "off " + juce::String (m.getNoteNumber());
        // Meta events have no channel and JUCE reports 0 for them, hence the "ch0" on names and
        // labels in the expected texts.
        text = juce::String (m.getTimeStamp(), 0) + ":" + text + " ch" + juce::String (m.getChannel());
        out.add (text);
    }
    return out;
}
} // namespace

TEST (RenderSupport, LevelsAndSolosByTrackName)
{
    Song song;
    song.lvlPad = 10;
    song.lvlBass = 200;
    song.lvlPiano = 30;
    song.lvlGuitar = -4;
    song.lvlMelody = 50;
    song.lvlDrums = 60;
    song.features[1].level = 77;
    song.features[3].level = 300;
    PatternBlock first, second;
    first.level = 11;
    second.level = 140;
    song.patternBlocks.add (first, second);
    song.soloGuitar = true;
    song.soloDrums = true;

    // Levels are held to 0..127, so 200 reads as 127 and -4 as 0. The number in a name counts from
    // 1: "Feature 2" reads features[1]. A number without an entry, such as "Feature 0" or "Pattern
    // 3", gives 100, while "fill", "Drums" and a bare "Feature" fall back to the drums' 60.
    const std::pair<const char*, int> levels[] = {
        {"pad", 10},       {"bass", 127},      {"piano", 30},      {"guitar", 0},
        {"melody", 50},    {"drums", 60},      {"fill", 60},       {"Drums", 60},
        {"Feature 2", 77}, {"Feature 4", 127}, {"Feature 5", 100}, {"Feature 0", 100},
        {"Pattern 1", 11}, {"Pattern 2", 127}, {"Pattern 3", 100}, {"Feature", 60},
    };
    for (const auto& [name, level] : levels)
        EXPECT_EQ (trackLevel (song, name), level) << name;

    // laneLevel does not look at features: the same name that gave 77 through trackLevel gives the
    // drums' level here.
    EXPECT_EQ (laneLevel (song, "Feature 2"), 60);
    EXPECT_TRUE (laneSolo (song, "guitar"));
    EXPECT_FALSE (laneSolo (song, "bass"));
    EXPECT_TRUE (laneSolo (song, "Feature 1")) << "any other name reads the drums' solo";
}

TEST (RenderSupport, ProgramChangesFollowSectionPatches)
{
    // "Outro" is left out on purpose, to show that a section missing from the style gets the
    // default program just as an empty patch does.
    ResolvedStyle style;
    style.sections["Verse"].bassPatch = "";
    style.sections["Chorus"].bassPatch = "33";
    style.sections["Bridge"].bassPatch = "abc";
    style.sections["Loud"].bassPatch = "300";
    style.sections["Neg"].bassPatch = "-5";
    style.sections["Signed"].bassPatch = " +7th";
    style.sections["Long"].bassPatch = "99999999999";

    const ChordTimeline timeline{
        slotIn ("", 4),       slotIn ("Verse", 4), slotIn ("Verse", 2.0001), slotIn ("Chorus", 4), slotIn ("Outro", 4),
        slotIn ("Bridge", 4), slotIn ("Loud", 4),  slotIn ("Neg", 4),        slotIn ("Signed", 4), slotIn ("Long", 4)};
    // The first slot has no section and adds no entry, so the list starts at 1920. The second
    // Verse slot repeats the first and adds none either. Patch texts are read as leading numbers
    // and clamped: "abc" gives 0, "300" gives 127, "-5" gives 0, " +7th" gives 7, and the
    // eleven-digit text ends at 127 instead of wrapping.
    const auto programs = laneProgramChanges (timeline, style, &StyleParts::bassPatch, 34);
    // The third slot is 960.048 ticks long, which counts as 960.
    const std::vector<TimedValue> expected{{1920, 34},   {4800, 33}, {6720, 34}, {8640, 0},
                                           {10560, 127}, {12480, 0}, {14400, 7}, {16320, 127}};
    EXPECT_EQ (programs, expected);

    EXPECT_EQ (laneProgramChanges ({slotIn ("Verse", 4), slotIn ("Verse", 4)}, style, &StyleParts::bassPatch, 33),
               (std::vector<TimedValue>{{0, 33}}));
    // An empty timeline still yields one entry at tick 0, with the default clamped from 200 to
    // 127.
    EXPECT_EQ (laneProgramChanges ({}, style, &StyleParts::padPatch, 200), (std::vector<TimedValue>{{0, 127}}));
}

TEST (RenderSupport, PatternLabels)
{
    ResolvedStyle style;
    style.songParts.piano = "arpUp";
    style.songParts.bass = "rootFifth";
    style.sections["Verse"] = style.songParts;
    EXPECT_EQ (lanePatternLabel (style, "piano"), "arpUp");
    EXPECT_EQ (lanePatternLabel (style, "drums"), "");

    // With this flag the piano reads "per section" even though the only section agrees with the
    // song; the bass label is unaffected.
    style.chordPianoPatterns = true;
    EXPECT_EQ (lanePatternLabel (style, "piano"), "per section");
    EXPECT_EQ (lanePatternLabel (style, "bass"), "rootFifth");

    style.sections["Chorus"] = style.songParts;
    // One section that differs from the song's part is enough to change the label.
    style.sections["Chorus"].bass = "walk";
    EXPECT_EQ (lanePatternLabel (style, "bass"), "per section");
}

TEST (RenderSupport, TrackOperations)
{
    RenderTracks tracks (2);
    tracks[0].name = "bass";
    tracks[1].name = "drums";

    addChordToTrack (tracks, "bass", {40, 140}, 90, 0.0, 480.0);
    // No track is called "piano", so the chord is dropped and no track is created for it.
    addChordToTrack (tracks, "piano", {60}, 90, 0.0, 480.0);
    // Pitch 140 is clamped to 127 in both the note-on and its note-off, so the pair still matches.
    EXPECT_EQ (tracks[0].events, (LaneEvents{on (0, 40, 90), off (480, 40), on (0, 127, 90), off (480, 127)}));
    EXPECT_EQ (findTrack (tracks, "piano"), nullptr);
    EXPECT_EQ (findTrack (tracks, "drums"), &tracks[1]);

    addDrumHit (tracks, 36, 100, 960.0);
    // A drum hit lasts 30 ticks: 960 to 990.
    EXPECT_EQ (tracks[1].events, (LaneEvents{on (960, 36, 100), off (990, 36)}));

    LaneEvents lane{on (0, 50, 70), off (100, 50)};
    appendToTrack (tracks, 1920.0, "bass", lane);
    // The lane is emptied once its events have moved, shifted by the start tick (100 + 1920 =
    // 2020). The same happens below when no track has the name, so a caller must not count on the
    // lane afterwards.
    EXPECT_TRUE (lane.empty());
    EXPECT_EQ (tracks[0].events.back(), off (2020, 50));
    LaneEvents lost{on (0, 50, 70)};
    appendToTrack (tracks, 0.0, "guitar", lost);
    EXPECT_TRUE (lost.empty());

    RenderTrack fill;
    addFillRow (fill, 100.0, 120.0, {0, 3, 60}, 38, 88);
    // Each step lands at start + step * 120, so step 3 falls on 100 + 360 = 460. Velocity grows
    // with the step number, here by 6 at step 3, and stops at 127.
    EXPECT_EQ (fill.events, (LaneEvents{on (100, 38, 88), off (130, 38), on (460, 38, 94), off (490, 38),
                                        on (7300, 38, 127), off (7330, 38)}));

    // An entry holds from its tick until the next one, and takes effect one tick early; before the
    // first entry, or with an empty list, the offset is 0.
    const std::vector<TimedValue> roles{{0, -3}, {1920, 7}, {3840, 0}};
    EXPECT_EQ (roleOffsetAt (roles, -5.0), 0) << "before the first entry";
    EXPECT_EQ (roleOffsetAt (roles, 1918.0), -3);
    EXPECT_EQ (roleOffsetAt (roles, 1919.0), 7) << "one tick of tolerance";
    EXPECT_EQ (roleOffsetAt (roles, 5000.0), 0);
    EXPECT_EQ (roleOffsetAt ({}, 10.0), 0);
}

TEST (RenderSupport, TidyPassMergesCutsAndCloses)
{
    struct Case
    {
        const char* name;
        LaneEvents input;
        LaneEvents expected;
    };

    // Expected lists show the rules in ticks. Repeats one tick apart become one note from 100 to
    // 300 at velocity 90. A repeat at 480 cuts the note before it at 479, so the two never touch.
    const Case cases[] = {
        {"near-simultaneous repeats merge",
         {on (100, 60, 70), off (200, 60), on (101, 60, 90), off (300, 60)},
         {on (100, 60, 90), off (300, 60)}},
        {"an overlapping repeat cuts the earlier note",
         {on (0, 60, 80, 3), off (500, 60), on (480, 60, 80), off (900, 60)},
         {on (0, 60, 80), off (479, 60), on (480, 60, 80), off (900, 60)}},
        {"a note without an end lasts one tick", {on (50, 64, 99)}, {on (50, 64, 99), off (51, 64)}},
        {"a stray note-off is dropped", {off (10, 62), on (20, 62, 70), off (40, 62)}, {on (20, 62, 70), off (40, 62)}},
        {"pitches are clamped and sorted",
         {on (200, 130, 60), off (300, 130), on (0, -4, 50), off (100, -4)},
         {on (0, 0, 50), off (100, 0), on (200, 127, 60), off (300, 127)}},
        {"a note ending where the next one starts ends a tick earlier",
         {on (480, 60, 71), off (960, 60), on (0, 60, 70), off (480, 60)},
         {on (0, 60, 70), off (479, 60), on (480, 60, 71), off (960, 60)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // cleanLaneNotes edits the list in place, so it works on a copy of the const case.
        auto events = c.input;
        cleanLaneNotes (events);
        EXPECT_EQ (events, c.expected);
    }
}

TEST (RenderSupport, TrackToMidiNamesProgramsAndTidies)
{
    const auto programNames = gmProgramNames();

    RenderTrack bass;
    bass.name = "bass";
    bass.channel = 2;
    bass.programs = {{0, 33}, {1920, 34}};
    bass.patternText = "rootFifth";
    bass.levels = {{960, 140}};
    // Sustain values from 64 up become 127 and lower ones 0; the negative tick is moved to 0.
    bass.sustains = {{-5, 64}, {500, 63}};
    // Velocity 0 must come out as 1, since MIDI reads a note-on of velocity 0 as a note-off.
    bass.events = {on (0, 40, 0), off (480, 40), on (240, 40, 200), off (720, 40)};

    std::vector<juce::MidiMessageSequence> out;
    laneTrackToMidi (out, bass, 90);
    ASSERT_EQ (out.size(), 1u);
    // At tick 0 the name, label, program and controllers come before the first note, so it sounds
    // with the right settings. The later program change moves from 1920 to 1919, ahead of notes on
    // the bar line.
    EXPECT_EQ (describe (out[0]),
               lines ({"0:name Bass (" + programNames[33] + ") ch0", "0:text4 Bass - rootFifth ch0", "0:program 33 ch2",
                       "0:cc7=90 ch2", "0:cc64=127 ch2", "0:on 40 v1 ch2", "239:off 40 ch2", "240:on 40 v127 ch2",
                       "500:cc64=0 ch2", "720:off 40 ch2", "960:cc7=127 ch2", "1919:program 34 ch2"}));

    RenderTrack drums;
    drums.name = "drums";
    drums.channel = 10;
    drums.programs = {{0, 0}};
    drums.patternText = "off";
    // The second hit starts before the first one's note-off at 500, which shows whether the track
    // was tidied.
    drums.events = {on (0, 36, 100), off (500, 36), on (480, 36, 100), off (600, 36)};
    laneTrackToMidi (out, drums, 127);
    EXPECT_EQ (describe (out[1]).joinIntoString ("|"),
               juce::StringArray ({"0:name Drums ch0", "0:program 0 ch10", "0:cc7=127 ch10", "0:on 36 v100 ch10",
                                   "480:off 36 ch10", "480:on 36 v100 ch10", "500:off 36 ch10", "600:off 36 ch10"})
                   .joinIntoString ("|"))
        << "the drums are not tidied (only the pairing closes a retriggered note) and get no program name";

    RenderTrack feature = drums;
    feature.name = "Feature 1";
    feature.channel = 6;
    feature.patternText = "literal";
    // Without programs, eight events can only be reached if the spare note-off at 500 is kept;
    // tidying would leave seven, as in the "block" case below.
    feature.programs.clear();
    laneTrackToMidi (out, feature, 100);
    EXPECT_EQ (describe (out[2])[0], "0:name Feature 1 ch0");
    EXPECT_EQ (describe (out[2]).size(), 8) << "literal tracks are not tidied";

    feature.name = "Pattern 1";
    feature.patternText = "block";
    laneTrackToMidi (out, feature, 100);
    EXPECT_EQ (describe (out[3]).joinIntoString ("|"),
               "0:name Pattern 1 ch0|0:text4 Pattern 1 - block ch0|0:cc7=100 ch6|0:on 36 v100 ch6|479:off 36 ch6|"
               "480:on 36 v100 ch6|600:off 36 ch6");

    RenderTrack kit = bass;
    // The copy still carries the bass's program 33, yet the display name adds no program name to
    // it.
    kit.name = "drum loop";
    EXPECT_EQ (laneTrackDisplayName (kit), "Drum loop");
}

TEST (RenderSupport, WrittenTracksReadBackWithAnOutsideMidiReader)
{
    RenderTrack piano;
    piano.name = "piano";
    piano.channel = 3;
    piano.programs = {{0, 4}};
    piano.patternText = "per section";
    piano.events = {on (0, 60, 80), off (480, 60), on (480, 64, 90), off (960, 64)};

    std::vector<juce::MidiMessageSequence> sequences;
    laneTrackToMidi (sequences, piano, 100);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    for (const auto& s : sequences)
        file.addTrack (s);

    const auto temp = juce::File::createTempFile (".mid");
    {
        // The inner scope closes the stream, which flushes the file to disk before Python opens
        // it.
        juce::FileOutputStream stream (temp);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (file.writeTo (stream, 1));
    }

    // mido gives the time of a message as the delta from the one before, so the script adds them
    // up to print absolute ticks.
    const juce::String script =
        "import mido, sys\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "t = 0\n"
        "for msg in m.tracks[0]:\n"
        "    t += msg.time\n"
        "    if msg.type == 'track_name': print('name', msg.name)\n"
        "    elif msg.type == 'instrument_name': print('instrument', msg.name)\n"
        "    elif msg.type == 'program_change': print('program', t, msg.channel, msg.program)\n"
        "    elif msg.type == 'control_change': print('cc', t, msg.control, msg.value)\n"
        "    elif msg.type in ('note_on', 'note_off'): print(msg.type, t, msg.note, msg.velocity)\n"
        "print('tpq', m.ticks_per_beat, 'type', m.type)\n";
    const auto scriptFile = juce::File::createTempFile (".py");
    ASSERT_TRUE (scriptFile.replaceWithText (script));

    juce::ChildProcess python;
    ASSERT_TRUE (python.start (lines ({ZELLBOX_TEST_PYTHON, scriptFile.getFullPathName(), temp.getFullPathName()})));
    // Reading runs until the process closes its output, and the wait then makes the exit code
    // available. JUCE captures the error stream as well by default, so a Python traceback appears
    // in the failure message.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (20000);
    temp.deleteFile();
    scriptFile.deleteFile();

    EXPECT_EQ (python.getExitCode(), 0u) << output;
    // mido counts channels from 0, so the track's channel 3 is printed as 2.
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()),
               juce::StringArray ({"name Piano (Electric Piano 1)", "instrument Piano - per section", "program 0 2 4",
                                   "cc 0 7 100", "note_on 0 60 80", "note_off 480 60 0", "note_on 480 64 90",
                                   "note_off 960 64 0", "tpq 480 type 1"}));
}
