/*
 * Checks that a Song keeps its contents when it is turned into a value tree, written as JSON text,
 * parsed and read back, and that odd or broken input still gives a song within fixed ranges.
 * Random songs from a seeded generator go through the whole path and are compared with asRead, a
 * model of what the form drops and repairs. Two tests hand the text to Python, so that key order
 * and number types are judged by a second parser. The rest feed hand-written JSON to the reader
 * and check the exact results. The pattern lookups are process-wide state, so the test that
 * installs them must put the earlier ones back.
 */
#include "riffmill/model/SongJson.h"

#include "riffmill/model/SongPatternLookups.h"

#include <gtest/gtest.h>

#include <functional>

namespace riffmill
{
namespace
{
//==============================================================================
Song readJson (const juce::String& text)
{
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function that returns
    // void. After a failed read the caller still gets the song as the reader left it.
    Song song;
    EXPECT_TRUE (songFromVar (parseSongJsonText (text), song)) << text;
    return song;
}

Song roundTrip (const Song& song)
{
    // Goes through real text instead of passing the value tree straight to the reader, so escaping
    // and number formatting are part of what is compared.
    const auto text = juce::JSON::toString (songToVar (song));
    Song back;
    EXPECT_TRUE (songFromVar (parseSongJsonText (text), back));
    return back;
}

juce::String pythonOutput (const juce::File& file, const juce::String& script)
{
    // The script is run with -c, which makes the file path sys.argv[1] inside it. The caller's
    // file must exist until this returns.
    juce::ChildProcess python;
    if (!python.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", script, file.getFullPathName()}))
    {
        ADD_FAILURE() << "could not start " << ZELLBOX_TEST_PYTHON;
        return {};
    }

    // Read everything before waiting: a child that fills its output pipe blocks until someone
    // reads it, so waiting first could use up the whole timeout.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    // The output is added to the message because it also holds Python's error text when the script
    // fails.
    EXPECT_EQ (python.getExitCode(), 0u) << output;
    return output;
}

/** Every number the reader clamps is back in its range. */
void expectWithinReadingRanges (const Song& song)
{
    // Subtracting 2 maps the allowed 2 to 7 beats onto 0 to 5: 1 beat gives -1 and fails, 7 beats
    // give 5 and pass.
    EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (song.beatsPerBar - 2, 5)) << song.beatsPerBar;
    // Cut time may stay set only in a plain four-beat bar; the reader clears it for other meters
    // and for compound time.
    EXPECT_TRUE (!song.cutTime || (song.beatsPerBar == 4 && !song.compound));
    EXPECT_TRUE (song.bpm >= 20 && song.bpm <= 400) << song.bpm;
    EXPECT_TRUE (song.swing >= -1.0 && song.swing <= 1.0) << song.swing;
    EXPECT_TRUE (song.looseness >= 0 && song.looseness <= 100);
    EXPECT_TRUE (song.dynamics >= 0 && song.dynamics <= 100);
    EXPECT_TRUE (song.player == 0 || song.player == 1);
    EXPECT_TRUE (song.melStyle >= 0 && song.melStyle <= 2 && song.melBusy >= 0 && song.melBusy <= 2);
    // The take number has a lower bound only, unlike the style, busyness and range choices beside
    // it.
    EXPECT_TRUE (song.melRange >= 0 && song.melRange <= 2 && song.melTake >= 1);
    EXPECT_TRUE (song.capo >= 0 && song.capo <= 7);
    // After reading, the list has one entry for each slot, used or not, so a slot number can serve
    // as an index.
    EXPECT_EQ (song.patternBlocks.size(), Song::numPatternBlockSlots);

    for (const auto& section : song.sections)
        for (const auto& chord : section.chords)
            EXPECT_TRUE (chord.punch >= 0 && chord.punch <= 3) << chord.punch;

    for (const auto& lane : song.bandMix.lanes)
    {
        EXPECT_TRUE (lane.lowCut >= 0 && lane.lowCut <= 300);
        for (auto v : {lane.lows, lane.mids, lane.highs})
            EXPECT_TRUE (v >= -12 && v <= 12);
        EXPECT_TRUE (lane.comp >= 0 && lane.comp <= 100 && lane.reverb >= 0 && lane.reverb <= 100);
    }

    EXPECT_TRUE (song.bandMix.reverbType >= 0 && song.bandMix.reverbType <= 3);
    EXPECT_TRUE (song.bandMix.reverbSize >= 0 && song.bandMix.reverbSize <= 100);

    for (const auto& track : song.features)
    {
        EXPECT_TRUE (track.patch >= 0 && track.patch <= 127 && track.level >= 0 && track.level <= 127);
        EXPECT_TRUE (track.startBar >= 1 && track.fromBar >= 1 && track.audioStartSec >= 0.0);
        // A track ends up with MIDI or audio, not both.
        EXPECT_TRUE (track.midi.isEmpty() || track.audio.isEmpty());
        EXPECT_LE (track.midi.getSize(), maxSongMidiBytes);
    }

    for (const auto& block : song.patternBlocks)
    {
        EXPECT_GE (block.lengthBars, 1);
        // An empty bar list is fine, but a bar that is listed must be 1 or higher.
        for (auto bar : block.atBars)
            EXPECT_GT (bar, 0);
    }

    for (const auto& section : song.sections)
    {
        EXPECT_TRUE (section.repeats >= 1 && section.repeats <= 64) << section.repeats;
        // The bar count is not part of the form, so a section that was read holds 4.
        EXPECT_EQ (section.bars, 4);
        // Values below 1 pass unclamped: a section tempo of 0 or -1 is kept, while 5 is raised to
        // 20.
        EXPECT_TRUE (section.bpm < 1 || (section.bpm >= 20 && section.bpm <= 400)) << section.bpm;

        // Without a meter of its own, a section may not keep a compound or cut-time choice; both
        // go back to -1.
        if (section.beatsPerBar < 1)
            EXPECT_TRUE (section.compound == -1 && section.cutTime == -1);

        for (const auto& note : section.melNotes)
            EXPECT_TRUE (note.start >= 0 && note.pitch >= -48 && note.pitch <= 48 && note.length >= 1);
    }
}

//==============================================================================
// Random songs that hold only values the form carries, within the reading ranges.

struct SongMaker
{
    // One generator feeds every draw, so the order of the calls decides the song. Adding or moving
    // a draw changes what each seed produces from that point on.
    juce::Random random;

    // The same seed gives the same song, so a failure can be repeated from the seed in its trace.
    explicit SongMaker (juce::int64 seed)
        : random (seed)
    {
    }

    bool coin() { return random.nextBool(); }
    // Both ends are included, hence the + 1, as nextInt stops one short of its argument: between
    // (-1, 3) draws 0 to 4 and returns -1 to 3. The highest value must not be below the lowest.
    int between (int lowest, int highest) { return lowest + random.nextInt (highest - lowest + 1); }
    // Multiples of one eighth are exact in binary, so they can be compared with == after a trip
    // through decimal text. For 0 to 1 the draw is 0 to 8, giving 0, 0.125 and so on up to 1.
    double eighths (int lowest, int highest) { return between (lowest * 8, highest * 8) / 8.0; }

    juce::String text()
    {
        // The pieces are chosen to strain the text form: quotes, backslashes, line breaks,
        // characters of two and four UTF-8 bytes, an empty string, text that looks like JSON, and
        // the comma and semicolon that separate packed melody notes.
        static const juce::String pieces[] = {
            "Verse",
            "Chorus 2",
            "\"quoted\"",
            "back\\slash",
            "line\nbreak\r\n",
            "tab\t",
            "off",
            "a/b",
            juce::String::fromUTF8 ("R\xc3\xa9sum\xc3\xa9"),
            juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 riff"),
            "",
            "{\"not\": \"json\"}",
            "1,2;3",
        };
        return pieces[random.nextInt ((int)std::size (pieces))];
    }

    juce::String nonEmptyText()
    {
        // For places where an empty string means absent, such as the audio of a track that is
        // meant to have some.
        auto t = text();
        return t.isEmpty() ? juce::String ("x") : t;
    }

    juce::MemoryBlock bytes()
    {
        // At least one byte, since an empty block counts as no MIDI. The varying length also
        // covers each kind of base64 padding.
        juce::MemoryBlock block ((size_t)between (1, 300));
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char)random.nextInt (256);
        return block;
    }

    LanePatterns lanes()
    {
        // About half the members stay at their defaults. A section carries all of these names, but
        // the song level carries only six of them, which asRead accounts for.
        LanePatterns l;
        for (auto* member : {&l.pad, &l.bass, &l.piano, &l.guitar, &l.drums, &l.fill, &l.fillIn, &l.padPatch,
                             &l.bassPatch, &l.pianoPatch, &l.guitarPatch, &l.melody, &l.melodyPatch})
            if (coin())
                *member = text();
        return l;
    }

    Chord chord()
    {
        Chord c;
        c.note = text();
        c.quality = coin() ? juce::String ("min7") : text();
        c.split = coin();
        c.fill = coin();
        c.fillName = text();
        // An eighth can come out as 0 too, so the default is drawn in more than half of the
        // chords.
        c.barFraction = coin() ? 0.0 : eighths (0, 4);
        c.punch = between (0, 3);
        c.bass = text();
        c.voicing = text();
        c.inversion = between (-1, 3);
        c.pianoPat = text();
        c.guitarPat = text();
        c.drumsPat = text();
        return c;
    }

    Section section()
    {
        Section s;
        s.id = text();
        s.repeats = between (1, 64);
        s.muted = coin();
        s.bars = between (1, 16); // not carried: reads back as 4
        // -1 leaves the tempo unset; other draws stay within 20 to 400 so the reader has nothing
        // to clamp.
        s.bpm = coin() ? -1 : between (20, 400);
        // Goes beyond the 2 to 7 beats of a whole song, because section meters from 1 to 12 come
        // back unchanged.
        s.beatsPerBar = coin() ? -1 : between (1, 12);

        // Set only together with a meter, because the reader resets both to -1 otherwise and the
        // comparison would fail.
        if (s.beatsPerBar > 0)
        {
            s.compound = between (-1, 1);
            s.cutTime = between (-1, 1);
        }

        s.lyrics = text();
        s.lanePatterns = lanes();

        // The count is drawn once and then run down: 3 gives passes with i at 2, 1 and 0, and 0
        // gives none. The values inside the braces are evaluated from left to right, so the draws
        // keep a fixed order.
        for (int i = between (0, 4); --i >= 0;)
            s.melNotes.add ({between (0, 500), between (-48, 48), between (1, 32)});

        s.melTake = between (0, 5);
        // Left empty when there are no notes, since asRead has no repair for a signature that
        // stands alone.
        s.melSig = s.melNotes.isEmpty() ? juce::String() : text();

        for (int i = between (0, 6); --i >= 0;)
            s.chords.add (chord());

        return s;
    }

    FeatureTrack feature()
    {
        FeatureTrack t;
        // Tracks of kind 0 still get a name, levels and the rest below. Those values survive as
        // long as hasFeatureTracks holds for the song; otherwise asRead resets them.
        const auto kind = between (0, 3); // unused, MIDI, audio, both
        if (kind == 1 || kind == 3)
            t.midi = bytes();
        if (kind >= 2)
            t.audio = nonEmptyText();

        t.name = text();
        t.patch = between (0, 127);
        t.level = between (0, 127);
        t.muted = coin();
        t.followKey = coin();
        t.baseKey = text();
        t.startBar = between (1, 40);
        // The place and audio values are drawn for every track, even where the form will not carry
        // them, so that asRead's resets are put to the test.
        t.keepPlace = coin();
        t.fromBar = between (1, 9);
        t.leadBeats = eighths (-2, 4);
        t.audioBpm = eighths (0, 200);
        t.audioStartSec = eighths (0, 30);
        t.nudgeMs = eighths (-50, 50);
        return t;
    }

    PatternBlock block()
    {
        PatternBlock b;
        // Blocks without MIDI are made on purpose: the form drops them and their slot reads back
        // as a default block.
        if (coin())
            b.midi = bytes();
        b.name = text();
        b.refNote = text();
        b.refQuality = text();
        b.lengthBars = between (1, 4);
        // Patch and level run outside 0 to 127 because the reader leaves them alone for pattern
        // blocks, while it clamps them for feature tracks.
        b.patch = between (-5, 200);
        b.level = between (-5, 200);
        b.muted = coin();
        b.followMode = between (0, 1);
        // Bars may repeat and come in any order; the list must come back exactly as drawn.
        for (int i = between (0, 5); --i >= 0;)
            b.atBars.add (between (1, 200));
        return b;
    }

    Song song()
    {
        Song s;
        // Not carried by the form, and neither is the capo shift below; random values show that
        // reading starts them afresh.
        s.barOffset = between (0, 8);
        s.key = text();
        s.mode = coin() ? "minor" : "major";
        s.bpm = between (20, 400);
        s.beatsPerBar = between (2, 7);
        s.compound = coin();
        // The coin is tossed only when cut time is allowed here, because the reader would clear it
        // in any other meter.
        s.cutTime = s.beatsPerBar == 4 && !s.compound && coin();
        s.swing = coin() ? -1.0 : eighths (0, 1);
        s.looseness = between (0, 100);
        s.dynamics = between (0, 100);
        s.player = between (0, 1);
        s.genre = text();
        s.variation = between (-2, 9);
        s.songLanePatterns = lanes();

        // Lists the flags by address so that one loop can set them all; a new flag belongs in this
        // list to be covered.
        for (auto* flag : {&s.mutePad, &s.muteBass, &s.mutePiano, &s.muteGuitar, &s.muteDrums, &s.muteMelody,
                           &s.arranger, &s.soloPad, &s.soloBass, &s.soloPiano, &s.soloGuitar, &s.soloDrums,
                           &s.soloMelody, &s.addEnding, &s.endingChosen})
            *flag = coin();

        for (auto* value : {&s.patchPad, &s.patchBass, &s.patchPiano, &s.patchGuitar, &s.patchMelody, &s.lvlPad,
                            &s.lvlBass, &s.lvlPiano, &s.lvlGuitar, &s.lvlDrums, &s.lvlMelody})
            *value = between (-10, 300); // not clamped on reading

        s.endingStyle = text();

        // Half of the songs leave every track at its default, which covers the form without a
        // track list.
        if (coin())
            for (auto& track : s.features)
                track = feature();

        // Up to six blocks for four slots, so some songs have blocks past the last slot, and those
        // must be dropped.
        for (int i = between (0, 6); --i >= 0;)
            s.patternBlocks.add (block());

        s.chart = text();
        s.melStyle = between (0, 2);
        s.melBusy = between (0, 2);
        s.melRange = between (0, 2);
        s.melTake = between (1, 9);
        s.capo = between (0, 7);
        s.capoShift = between (0, 11);

        if (coin())
        {
            // The values follow the member order: low cut, three tone bands, compression, reverb.
            for (auto& lane : s.bandMix.lanes)
                lane = {between (0, 300),  between (-12, 12), between (-12, 12),
                        between (-12, 12), between (0, 100),  between (0, 100)};
            s.bandMix.duckBass = coin();
            s.bandMix.reverbType = between (0, 3);
            s.bandMix.reverbSize = between (0, 100);
            s.bandMix.sendMix = coin();
        }

        for (int i = between (0, 5); --i >= 0;)
            s.sections.add (section());

        return s;
    }
};

/** What a song becomes through the form: the members it does not carry and the repairs of the reader. */
Song asRead (Song song)
{
    for (auto& section : song.sections)
        section.bars = 4;

    // Clear the whole set and copy back the six names carried at song level. This drops the fills
    // and the patch names, while the sections keep theirs.
    const auto lanes = song.songLanePatterns;
    song.songLanePatterns = {};
    song.songLanePatterns.pad = lanes.pad;
    song.songLanePatterns.bass = lanes.bass;
    song.songLanePatterns.piano = lanes.piano;
    song.songLanePatterns.guitar = lanes.guitar;
    song.songLanePatterns.drums = lanes.drums;
    song.songLanePatterns.melody = lanes.melody;
    song.barOffset = 0;
    song.capoShift = 0;

    // Builds exactly one block per slot. With a first block that has no MIDI and a second that has
    // some, slot 0 becomes a default block, slot 1 keeps its block, and slots 2 and 3 are
    // defaults.
    juce::Array<PatternBlock> blocks;
    blocks.insertMultiple (0, PatternBlock(), Song::numPatternBlockSlots);
    for (int i = 0; i < juce::jmin (song.patternBlocks.size(), Song::numPatternBlockSlots); ++i)
        if (!song.patternBlocks[i].midi.isEmpty())
            blocks.set (i, song.patternBlocks[i]);
    song.patternBlocks = blocks;

    // With no track in use the form has no track list at all, so names and levels set on unused
    // tracks are lost.
    if (!song.hasFeatureTracks())
    {
        for (auto& track : song.features)
            track = FeatureTrack();
    }

    for (auto& track : song.features)
    {
        // The first bar and the lead beats are written only for tracks that keep their place.
        if (!track.keepPlace)
        {
            track.fromBar = 1;
            track.leadBeats = 0.0;
        }

        // This must come before the audio is cleared below. A track with both MIDI and audio loses
        // its audio name but keeps these three numbers, because they were written while the audio
        // was still there.
        if (track.audio.isEmpty())
            track.audioBpm = track.audioStartSec = track.nudgeMs = 0.0;

        if (!track.midi.isEmpty())
            track.audio.clear();
    }

    return song;
}

//==============================================================================
TEST (SongJson, RandomSongsSurviveTheTextForm)
{
    // Fixed seeds rather than a clock, so every run checks the same 300 songs.
    for (int seed = 1; seed <= 300; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        const auto song = SongMaker (seed).song();
        const auto back = roundTrip (song);
        const auto expected = asRead (song);

        // The message shows both songs as text, since a failed comparison of whole songs would not
        // say which member differs.
        EXPECT_EQ (back, expected) << juce::JSON::toString (songToVar (back)) << "\n---\n"
                                   << juce::JSON::toString (songToVar (expected));

        // What was read writes the same text again.
        EXPECT_EQ (juce::JSON::toString (songToVar (back)), juce::JSON::toString (songToVar (roundTrip (back))));
    }
}

// A default song leaves out optional keys such as cutTime, looseness, features, patternBlocks,
// capo and bandMix, while the six song-level pattern names are written even when empty.
TEST (SongJson, DefaultSongWritesThePartsKeysInOrder)
{
    // Deletes its file when it goes out of scope, so it has to live until Python has read it.
    juce::TemporaryFile temp (".json");
    ASSERT_TRUE (temp.getFile().replaceWithText (juce::JSON::toString (songToVar (Song()))));

    // Python's dictionary keeps the order of the text, and json.dumps shows the type of each
    // number: a tempo written as 100.0 instead of 100 would fail here.
    const auto output = pythonOutput (temp.getFile(), "import json, sys\n"
                                                      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                                      "for k, v in d.items():\n"
                                                      "    print(k + '=' + json.dumps(v))\n");

    const juce::StringArray expected{
        "key=\"C\"",        "mode=\"major\"",    "bpm=100",          "beatsPerBar=4",     "compound=false",
        "swing=-1.0",       "genre=\"pop\"",     "variation=0",      "arranger=false",    "addEnding=false",
        "patchPad=48",      "patchBass=33",      "patchPiano=0",     "patchGuitar=25",    "patchMelody=73",
        "soloPad=false",    "soloBass=false",    "soloPiano=false",  "soloGuitar=false",  "soloDrums=false",
        "soloMelody=false", "lvlPad=100",        "lvlBass=100",      "lvlPiano=100",      "lvlGuitar=100",
        "lvlDrums=100",     "lvlMelody=100",     "mutePad=false",    "muteBass=false",    "mutePiano=false",
        "muteGuitar=false", "muteDrums=false",   "muteMelody=false", "ovSongPad=\"\"",    "ovSongBass=\"\"",
        "ovSongPiano=\"\"", "ovSongGuitar=\"\"", "ovSongDrums=\"\"", "ovSongMelody=\"\"", "melStyle=0",
        "melBusy=1",        "melRange=1",        "melTake=1",        "sections=[]",
    };

    // Trimming first removes the line break after the last print, which would otherwise add an
    // empty entry to the list.
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()), expected) << output;
}

// Moves each optional part away from its default so that its keys appear, then compares the key
// order at every level of nesting.
TEST (SongJson, FullSongWritesEveryKeyInOrder)
{
    Song song;
    // Valid because a default song has four beats and is not compound.
    song.cutTime = true;
    song.looseness = 20;
    song.player = 1;
    song.dynamics = 70;
    song.endingStyle = "ring";
    song.endingChosen = true;
    song.features[0].midi.append ("MThd", 4);
    // Only this track keeps its place and only the next one has audio, so the two key lists below
    // differ in exactly those groups.
    song.features[0].keepPlace = true;
    song.features[1].audio = "take.wav";
    // The first block stays empty and is not written. The second therefore comes first in the
    // written list and names its place with slot 1.
    song.patternBlocks.add (PatternBlock());
    song.patternBlocks.add (PatternBlock());
    song.patternBlocks.getReference (1).midi.append ("MThd", 4);
    song.patternBlocks.getReference (1).atBars = {3, 9};
    song.chart = "C G";
    song.capo = 2;
    // One changed value is enough for the whole mix to be written, lanes included.
    song.bandMix.reverbSize = 60;

    Section section;
    section.bpm = 90;
    section.beatsPerBar = 3;
    section.compound = 1;
    section.cutTime = 0;
    // A section writes keys only for the lane patterns that are set, so these two give ovPad and
    // ovMelodyPatch and nothing else of that group.
    section.lanePatterns.pad = "sustain";
    section.lanePatterns.melodyPatch = "73";
    // Written as one string with start, pitch and length split by commas and the notes split by
    // semicolons.
    section.melNotes = {MelodyNote{0, 0, 2}, MelodyNote{2, 4, 2}, MelodyNote{4, 7, 4}};
    section.melSig = "3M:0maj24,";
    section.melTake = 2;
    Chord chord;
    chord.fillName = "tomRoll";
    chord.barFraction = 0.5;
    chord.punch = 2;
    chord.bass = "E";
    chord.voicing = "open";
    chord.inversion = 1;
    chord.pianoPat = "stride";
    chord.guitarPat = "travis";
    chord.drumsPat = "rock";
    section.chords.add (chord);
    song.sections.add (section);

    juce::TemporaryFile temp (".json");
    ASSERT_TRUE (temp.getFile().replaceWithText (juce::JSON::toString (songToVar (song))));

    // Prints one line of key names for each kind of object, then the two packed strings and the
    // slot number, in the order of the expected list.
    const auto output = pythonOutput (
        temp.getFile(), "import json, sys\n"
                        "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                        "s = d['sections'][0]\n"
                        "for name, o in [('top', d), ('section', s), ('chord', s['chords'][0]),\n"
                        "                ('feature0', d['features'][0]), ('feature1', d['features'][1]),\n"
                        "                ('block', d['patternBlocks'][0]), ('mix', d['bandMix']),\n"
                        "                ('lane', d['bandMix']['lanes'][0])]:\n"
                        "    print(name + ':' + ','.join(o.keys()))\n"
                        "print('melNotes=' + s['melNotes'])\n"
                        "print('atBars=' + d['patternBlocks'][0]['atBars'])\n"
                        "print('slot=' + str(d['patternBlocks'][0]['slot']))\n");

    // The freeLane keys appear because a feature track holds MIDI; they repeat that track's data
    // for older readers.
    const auto top = juce::String ("top:key,mode,bpm,beatsPerBar,compound,cutTime,swing,looseness,player,dynamics,"
                                   "genre,variation,arranger,addEnding,endingStyle,endingChosen,patchPad,patchBass,"
                                   "patchPiano,patchGuitar,patchMelody,soloPad,soloBass,soloPiano,soloGuitar,"
                                   "soloDrums,soloMelody,lvlPad,lvlBass,lvlPiano,lvlGuitar,lvlDrums,lvlMelody,"
                                   "mutePad,muteBass,mutePiano,muteGuitar,muteDrums,muteMelody,ovSongPad,ovSongBass,"
                                   "ovSongPiano,ovSongGuitar,ovSongDrums,ovSongMelody,features,freeLaneMidi,"
                                   "freeLaneName,freeLanePatch,freeLaneLevel,freeLaneMuted,freeLaneFollowKey,"
                                   "freeLaneBaseKey,freeLaneStartBar,patternBlocks,chart,melStyle,melBusy,melRange,"
                                   "melTake,capo,bandMix,sections");

    const juce::StringArray expected{
        top,
        "section:id,repeats,muted,lyrics,bpm,beatsPerBar,compound,cutTime,ovPad,ovMelodyPatch,melNotes,melSig,"
        "melTake,chords",
        "chord:note,quality,split,fill,fillName,barFraction,punch,bass,voicing,inversion,pianoPat,guitarPat,drumsPat",
        "feature0:midi,name,patch,level,muted,followKey,baseKey,startBar,keepPlace,fromBar,leadBeats",
        "feature1:audio,name,patch,level,muted,followKey,baseKey,startBar,audioBpm,audioStartSec,nudgeMs",
        "block:slot,midi,name,refNote,refQuality,lengthBars,patch,level,muted,followMode,atBars",
        "mix:lanes,duckBass,reverbType,reverbSize,sendMix",
        "lane:lowCut,lows,mids,highs,comp,reverb",
        "melNotes=0,0,2;2,4,2;4,7,4",
        "atBars=3,9",
        "slot=1",
    };

    EXPECT_EQ (juce::StringArray::fromLines (output.trim()), expected) << output;
}

//==============================================================================
TEST (SongJson, ReaderDefaultsAndClamps)
{
    // Pairs an input with the checks for it. The loop at the end also runs the general range check
    // on every case.
    struct Case
    {
        const char* json;
        std::function<void (const Song&)> check;
    };

    const Case cases[] = {
        {"{}",
         [] (const Song& s)
         {
             // An empty object gives a default song, except that the pattern blocks are filled up
             // to their four slots.
             Song expected;
             expected.patternBlocks.insertMultiple (0, PatternBlock(), 4);
             EXPECT_EQ (s, expected);
         }},
        {R"({"beatsPerBar": 12})", [] (const Song& s) { EXPECT_EQ (s.beatsPerBar, 7); }},
        {R"({"beatsPerBar": 1})", [] (const Song& s) { EXPECT_EQ (s.beatsPerBar, 2); }},
        {R"({"beatsPerBar": 3, "cutTime": true})", [] (const Song& s) { EXPECT_FALSE (s.cutTime); }},
        {R"({"beatsPerBar": 4, "cutTime": true})", [] (const Song& s) { EXPECT_TRUE (s.cutTime); }},
        {R"({"beatsPerBar": 9, "cutTime": true, "compound": false})", [] (const Song& s) { EXPECT_FALSE (s.cutTime); }},
        {R"({"compound": true, "cutTime": true})", [] (const Song& s) { EXPECT_FALSE (s.cutTime); }},
        {R"({"capo": 9, "melTake": 0, "player": 5})",
         [] (const Song& s)
         {
             EXPECT_EQ (s.capo, 7);
             EXPECT_EQ (s.melTake, 1);
             EXPECT_EQ (s.player, 1);
         }},
        {R"({"looseness": -4, "dynamics": 101, "melStyle": 3, "melBusy": -1, "melRange": 9})",
         [] (const Song& s)
         {
             EXPECT_EQ (s.looseness, 0);
             EXPECT_EQ (s.dynamics, 100);
             // The extra parentheses keep the preprocessor from splitting the macro arguments at
             // the commas inside the braces.
             EXPECT_EQ ((std::vector<int>{s.melStyle, s.melBusy, s.melRange}), (std::vector<int>{2, 0, 2}));
         }},
        {R"({"bpm": 0, "swing": 5, "sections": [{"bpm": 9999}, {"bpm": 5}, {"bpm": -1}, {"bpm": 0}]})",
         [] (const Song& s)
         {
             EXPECT_EQ (s.bpm, 20);
             EXPECT_EQ (s.swing, 1.0);
             ASSERT_EQ (s.sections.size(), 4);
             // A section tempo is clamped only from 1 upwards, so 9999 and 5 are moved into range
             // while -1 and 0 stay. The song's own tempo has no such exception, and its 0 becomes
             // 20.
             EXPECT_EQ (s.sections[0].bpm, 400);
             EXPECT_EQ (s.sections[1].bpm, 20);
             EXPECT_EQ (s.sections[2].bpm, -1);
             EXPECT_EQ (s.sections[3].bpm, 0);
         }},
        {R"({"bpm": 1e300, "swing": -7.5})",
         [] (const Song& s)
         {
             // 1e300 does not fit an int, and converting it directly would be undefined, yet it
             // has to read as the upper limit.
             EXPECT_EQ (s.bpm, 400);
             EXPECT_EQ (s.swing, -1.0);
         }},
        {R"({"sections": [{"repeats": 1000000000}, {"repeats": 0}, {"repeats": 99999999999999}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.sections.size(), 3);
             EXPECT_EQ (s.sections[0].repeats, 64);
             EXPECT_EQ (s.sections[1].repeats, 1);
             // This count is too large for a 32-bit int and still has to end at the upper limit.
             EXPECT_EQ (s.sections[2].repeats, 64);
         }},
        {R"({"sections": [{"beatsPerBar": 0, "compound": 1, "cutTime": 1}, {"beatsPerBar": 3, "compound": 1}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.sections.size(), 2);
             // Zero beats means no meter here, so both choices are dropped. The second section has
             // a meter and keeps compound, while its missing cutTime reads as -1.
             EXPECT_EQ (s.sections[0].compound, -1);
             EXPECT_EQ (s.sections[0].cutTime, -1);
             EXPECT_EQ (s.sections[1].compound, 1);
             EXPECT_EQ (s.sections[1].cutTime, -1);
         }},
        {R"({"sections": [{"melNotes": "0,12,2;bad;3,99,0;-5, +7 ,x;1,2"}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.sections.size(), 1);
             // The entries "bad" and "1,2" have fewer than three fields and are skipped. "3,99,0"
             // has its pitch lowered to 48 and its length raised to 1. In "-5, +7 ,x" the start
             // becomes 0, the spaces and plus sign are accepted, and the x ends up as the smallest
             // length, 1.
             const juce::Array<MelodyNote> expected{MelodyNote{0, 12, 2}, MelodyNote{3, 48, 1}, MelodyNote{0, 7, 1}};
             EXPECT_EQ (s.sections[0].melNotes, expected);
         }},
        {R"({"sections": [{"chords": [{"punch": 5}, {"punch": -2}, {"punch": 3}, {"punch": "2"}]}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.sections.size(), 1);
             std::vector<int> punches;
             for (const auto& chord : s.sections[0].chords)
                 punches.push_back (chord.punch);
             // 5 and -2 are clamped to 3 and 0, and the string "2" is read as a number.
             EXPECT_EQ (punches, (std::vector<int>{3, 0, 3, 2}));
         }},
        {R"({"sections": [{"id": ""}, {}, {"id": 42}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.sections.size(), 3);
             // An empty id is kept as it is; only a missing one gets the default name.
             EXPECT_EQ (s.sections[0].id, "");
             EXPECT_EQ (s.sections[1].id, "Section");
             EXPECT_EQ (s.sections[2].id, "42");
         }},
        {R"({"patternBlocks": [{"slot": 2, "midi": "TVRoZA==", "atBars": "5, 25,0,-3,x", "lengthBars": 0}]})",
         [] (const Song& s)
         {
             const auto& block = s.patternBlocks[2];
             EXPECT_EQ (block.midi, juce::MemoryBlock ("MThd", 4));
             // Zero, the negative bar and the x are left out instead of being clamped, so only 5
             // and 25 remain.
             EXPECT_EQ (block.atBars, juce::Array<int> ({5, 25}));
             EXPECT_EQ (block.lengthBars, 1);
         }},
        {R"({"patternBlocks": [{"slot": 7, "midi": "TVRoZA=="}, {"slot": 0}, {"slot": 3, "midi": "###"},
                                {"slot": 1, "midi": "TVRoZA==", "name": "first"},
                                {"slot": 1, "midi": "TVRoZA==", "name": "second"}]})",
         [] (const Song& s)
         {
             ASSERT_EQ (s.patternBlocks.size(), 4);
             // Slot 0 had no MIDI, slot 3 had MIDI that does not decode and slot 7 does not exist,
             // so none of them leaves a block. Slot 1 was given twice and the later entry wins.
             EXPECT_EQ (s.patternBlocks[0], PatternBlock());
             EXPECT_EQ (s.patternBlocks[1].name, "second");
             EXPECT_EQ (s.patternBlocks[2], PatternBlock());
             EXPECT_EQ (s.patternBlocks[3], PatternBlock());
         }},
        {R"({"features": [{"midi": "TVRoZA==", "audio": "a.wav", "audioBpm": 90}, {"midi": "%%%%", "audio": "b.wav",
               "audioStartSec": -3, "patch": 300, "level": -1, "startBar": 0, "fromBar": -2}]})",
         [] (const Song& s)
         {
             EXPECT_EQ (s.features[0].midi, juce::MemoryBlock ("MThd", 4));
             // MIDI that decodes beats audio in the same track.
             EXPECT_EQ (s.features[0].audio, "");
             EXPECT_EQ (s.features[1].midi.getSize(), 0u);
             // MIDI that does not decode counts as missing, so the audio beside it is kept.
             EXPECT_EQ (s.features[1].audio, "b.wav");
             EXPECT_EQ (s.features[1].audioStartSec, 0.0);
             EXPECT_EQ (s.features[1].patch, 127);
             EXPECT_EQ (s.features[1].level, 0);
             EXPECT_EQ (s.features[1].startBar, 1);
             EXPECT_EQ (s.features[1].fromBar, 1);
             EXPECT_EQ (s.features[2], FeatureTrack());
         }},
        {R"({"freeLaneMidi": "TVRoZA==", "freeLaneName": "old", "freeLanePatch": 200, "freeLaneStartBar": -4})",
         [] (const Song& s)
         {
             // Without a track list, the older freeLane keys fill the first track and are clamped
             // the same way. In the two cases that follow, an empty list still counts as a list
             // and blocks them, while a features value that is no array does not.
             EXPECT_EQ (s.features[0].midi, juce::MemoryBlock ("MThd", 4));
             EXPECT_EQ (s.features[0].name, "old");
             EXPECT_EQ (s.features[0].patch, 127);
             EXPECT_EQ (s.features[0].startBar, 1);
         }},
        {R"({"features": [], "freeLaneMidi": "TVRoZA==", "freeLaneName": "old"})",
         [] (const Song& s) { EXPECT_EQ (s.features[0], FeatureTrack()); }},
        {R"({"features": 5, "freeLaneMidi": "TVRoZA=="})",
         [] (const Song& s) { EXPECT_EQ (s.features[0].midi.getSize(), 4u); }},
        {R"({"bandMix": {"lanes": [{"lowCut": 1000, "lows": -99, "mids": 99, "highs": "7", "comp": -1, "reverb": 101},
               {}, {}, {}, {}, {"reverb": 30}, {"reverb": 50}], "reverbType": 8, "reverbSize": -3, "sendMix": false}})",
         [] (const Song& s)
         {
             const auto& mix = s.bandMix;
             EXPECT_EQ (mix.lanes[0], (LaneMix{300, -12, 12, 7, 0, 100}));
             // The entry with reverb 30 is the sixth in the list, and the drums lane must pick up
             // that one.
             EXPECT_EQ (mix.lanes[BandMix::drumsLane].reverb, 30);
             EXPECT_EQ (mix.reverbType, 3);
             EXPECT_EQ (mix.reverbSize, 0);
             EXPECT_FALSE (mix.sendMix);
         }},
        {R"({"bandMix": [1, 2], "sections": 5, "key": {"a": 1}, "mode": [1], "bpm": "120", "beatsPerBar": "abc",
               "compound": "true", "genre": 7, "arranger": 1, "swing": "0.5"})",
         [] (const Song& s)
         {
             // Values of the wrong kind fall back to the default where they cannot be converted:
             // an array for the mix, a number for the sections, an object for the key.
             EXPECT_TRUE (s.bandMix.isDefault());
             EXPECT_TRUE (s.sections.isEmpty());
             EXPECT_EQ (s.key, "C");
             EXPECT_EQ (s.mode, "major");
             EXPECT_EQ (s.bpm, 120);
             // Text without a number is not treated as missing: "abc" ends at the lower limit of
             // 2, not at the default of 4.
             EXPECT_EQ (s.beatsPerBar, 2);
             EXPECT_TRUE (s.compound);
             EXPECT_EQ (s.genre, "7");
             EXPECT_TRUE (s.arranger);
             EXPECT_EQ (s.swing, 0.5);
         }},
        {R"({"sections": [5, "x", null, {"chords": [null, 3, {"note": "D", "inversion": 2, "barFraction": "1.5"}]}]})",
         [] (const Song& s)
         {
             // An entry that is no object becomes a default section, and a chord likewise, so the
             // entries after it keep their positions.
             ASSERT_EQ (s.sections.size(), 4);
             EXPECT_EQ (s.sections[0].id, "Section");
             EXPECT_TRUE (s.sections[2].chords.isEmpty());
             ASSERT_EQ (s.sections[3].chords.size(), 3);
             EXPECT_EQ (s.sections[3].chords[0], Chord());
             EXPECT_EQ (s.sections[3].chords[1], Chord());
             EXPECT_EQ (s.sections[3].chords[2].note, "D");
             EXPECT_EQ (s.sections[3].chords[2].inversion, 2);
             EXPECT_EQ (s.sections[3].chords[2].barFraction, 1.5);
         }},
        {R"({"unknownKey": [1, {"deep": true}], "lyricTitle": "Kept by the sketch files"})",
         [] (const Song& s) { EXPECT_TRUE (s.sections.isEmpty()); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto song = readJson (c.json);
        c.check (song);
        expectWithinReadingRanges (song);
    }
}

TEST (SongJson, ReaderReplacesWhatTheFormCarriesAndKeepsTheRest)
{
    // Starts from a filled song, so that anything the reader fails to replace shows up.
    Song song = SongMaker (7).song();
    song.songLanePatterns.fillIn = "tomRoll";
    song.barOffset = 12;
    song.capoShift = 3;
    // Makes sure there is a section to lose, since the random song may have none.
    song.sections.add (Section());

    ASSERT_TRUE (songFromVar (parseSongJsonText (R"({"key": "D"})"), song));
    EXPECT_EQ (song.key, "D");
    EXPECT_TRUE (song.sections.isEmpty());
    // A missing key means the default, not the value the song had before.
    EXPECT_EQ (song.bpm, 100);
    // The form has no place for these members, so the reader leaves what the caller had, while
    // pad, which it does carry, is emptied.
    EXPECT_EQ (song.songLanePatterns.fillIn, "tomRoll");
    EXPECT_EQ (song.songLanePatterns.pad, "");
    EXPECT_EQ (song.barOffset, 12);
    EXPECT_EQ (song.capoShift, 3);

    // Taken after the successful read. The texts below are either valid JSON that is no object or
    // not JSON at all, and a refused read must leave the song exactly as it was.
    const auto before = song;
    for (const auto* text : {"[]", "5", "\"text\"", "null", "", "{\"key\": ", "not json"})
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (songFromVar (parseSongJsonText (text), song));
        EXPECT_EQ (song, before);
    }
}

TEST (SongJson, SongMelodyNamingOnlyADrumGrooveIsDroppedAsTheInstalledLookupsSay)
{
    struct Case
    {
        const char* written;
        const char* read;
    };

    const auto readMelody = [] (const char* written)
    {
        // The var takes shared ownership of the new object, so it is wrapped at once and the raw
        // pointer is good for as long as the var lives.
        auto* object = new juce::DynamicObject();
        juce::var value (object);
        object->setProperty ("ovSongMelody", written);
        object->setProperty ("ovSongDrums", written);

        Song song;
        EXPECT_TRUE (songFromVar (value, song));
        // The same name is given to drums and melody, and the drum side has to stay as written in
        // every case.
        EXPECT_EQ (song.songLanePatterns.drums, written);
        return song.songLanePatterns.melody;
    };

    // Without lookups no name is a pattern's, so every name reads as written.
    EXPECT_EQ (readMelody ("groove"), "groove");

    SongPatternLookups lookups;
    // "shared" is known to both lookups and "groove" only to the drum lookup, so only "groove" may
    // be dropped from the melody.
    lookups.isMelodyPatternName = [] (const juce::String& name) { return name == "shared"; };
    lookups.isUserDrumPatternName = [] (const juce::String& name) { return name == "groove" || name == "shared"; };
    // Returns the lookups that were set before. They are put back at the end, and the checks in
    // between are EXPECTs, which do not leave the test early and skip that step.
    const auto before = setSongPatternLookups (lookups);

    // "off" and "unknown" are known to neither lookup. A name is removed only when it is a drum
    // pattern and not also a melody pattern.
    const Case cases[] = {{"groove", ""}, {"shared", "shared"}, {"off", "off"}, {"unknown", "unknown"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        EXPECT_EQ (readMelody (c.written), c.read);
    }

    setSongPatternLookups (before);
}

TEST (SongJson, LegacyFeatureKeysAreWrittenForTheFirstMidiTrackAndIgnoredOnReading)
{
    Song song;
    song.features[0].midi.append ("MThd", 4);
    song.features[0].name = "riff";
    song.features[0].startBar = 5;

    auto value = songToVar (song);
    // The object belongs to value, so the change made through this pointer is what the reader sees
    // further down.
    auto* object = value.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperty ("freeLaneMidi").toString(), "TVRoZA==");
    EXPECT_EQ (object->getProperty ("freeLaneStartBar"), juce::var (5));

    // An older sketch that changed only its legacy keys does not win over the track list.
    object->setProperty ("freeLaneName", "stale");
    Song back;
    ASSERT_TRUE (songFromVar (value, back));
    EXPECT_EQ (back.features[0].name, "riff");

    Song audioOnly;
    audioOnly.features[0].audio = "take.wav";
    // The older keys can describe MIDI only, so a song with audio alone does not write them.
    EXPECT_FALSE (songToVar (audioOnly).getDynamicObject()->hasProperty ("freeLaneMidi"));
    EXPECT_FALSE (songToVar (Song()).getDynamicObject()->hasProperty ("features"));
}

TEST (SongJson, Base64MidiIsStandardAndCapped)
{
    juce::MemoryBlock bytes;
    // Copies the first byte of the int in memory, which is its low byte on little-endian machines,
    // so the block runs through all values from 0 to 255.
    for (int i = 0; i < 256; ++i)
        bytes.append (&i, 1);

    const auto text = midiToBase64 (bytes);
    // Some base64 writers break long lines; this text has to be one unbroken run.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // 256 bytes are 85 groups of three and one byte over, and a single leftover byte is padded
    // with two equals signs.
    EXPECT_TRUE (text.endsWith ("=="));

    juce::MemoryBlock back;
    EXPECT_TRUE (midiFromBase64 (text, back));
    EXPECT_EQ (back, bytes);

    // Filled beforehand to show that a refused decode leaves the target as it was. A missing value
    // and an empty string are refused too.
    juce::MemoryBlock kept ("keep", 4);
    EXPECT_FALSE (midiFromBase64 (juce::var(), kept));
    EXPECT_FALSE (midiFromBase64 ("", kept));
    EXPECT_FALSE (midiFromBase64 ("not*base64", kept));
    EXPECT_FALSE (midiFromBase64 ("TVRoZA=", kept)); // cut short
    EXPECT_EQ (kept, juce::MemoryBlock ("keep", 4));

    // Just at the cap decodes; one quad more is refused before decoding.
    const auto atCap = juce::String::repeatedString ("AAAA", (int)(maxSongMidiBytes / 3));
    juce::MemoryBlock large;
    EXPECT_TRUE (midiFromBase64 (atCap, large));
    EXPECT_LE (large.getSize(), maxSongMidiBytes);
    // The eight added characters stand for six more bytes, which exceeds the cap whatever the
    // division above left over.
    EXPECT_FALSE (midiFromBase64 (atCap + "AAAAAAAA", large));

    Song song;
    // Ten bytes over the cap, filled with zeros. After the round trip, neither the track nor the
    // pattern block may come back, not even with shortened data.
    song.features[1].midi.setSize (maxSongMidiBytes + 10, true);
    song.patternBlocks.add (PatternBlock());
    song.patternBlocks.getReference (0).midi.setSize (maxSongMidiBytes + 10, true);
    const auto read = roundTrip (song);
    EXPECT_FALSE (read.hasFeatureTracks());
    EXPECT_EQ (read.patternBlocks[0], PatternBlock());
}

TEST (SongJson, CharactersBeyondTheBasicPlaneSurviveReading)
{
    // Standard writers (python's json among them) escape such characters as surrogate pairs.
    const auto song = readJson (R"({"key": "\ud83c\udfb8 riff", "genre": "\\ud83c\\udfb8", "mode": "\ud83c!",
                                   "chart": "\u00e9\"\\\ud83c\udfb8"})");

    EXPECT_EQ (song.key, juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 riff"));
    // Here the backslashes are themselves escaped, so this is plain text that only looks like a
    // surrogate pair and must not be joined into one character.
    EXPECT_EQ (song.genre, "\\ud83c\\udfb8");
    // Half a pair has no character of its own. Only the text after it is checked, which must not
    // be swallowed.
    EXPECT_TRUE (song.mode.endsWith ("!"));
    // An escaped quote and an escaped backslash stand right before the pair, so the reader must
    // tell which backslash starts an escape.
    EXPECT_EQ (song.chart, juce::String::fromUTF8 ("\xc3\xa9\"\\\xf0\x9f\x8e\xb8"));
}

TEST (SongJson, BrokenTextNeverGivesAnUnboundedSong)
{
    SongMaker maker (99);
    Song rich = maker.song();
    // Guarantees several sections, so that many of the cuts fall inside nested objects and lists.
    while (rich.sections.size() < 3)
        rich.sections.add (maker.section());
    rich.features[0].midi.append ("MThd", 4);

    // One line without indentation, so that the cuts land in content rather than in white space.
    const auto text = juce::JSON::toString (songToVar (rich), true);

    // Makes about 400 cuts: a text of 10000 characters is cut every 25. For texts shorter than 400
    // the division gives 0, and jmax keeps the step at 1 so the loop still moves on.
    for (int cut = 0; cut < text.length(); cut += juce::jmax (1, text.length() / 400))
    {
        SCOPED_TRACE (cut);
        Song song;
        const auto value = parseSongJsonText (text.substring (0, cut));

        // Two outcomes are allowed: a song within its ranges, or a refusal that leaves the song at
        // its defaults.
        if (songFromVar (value, song))
            expectWithinReadingRanges (song);
        else
            EXPECT_EQ (song, Song());
    }

    // Nesting far deeper than any song would exhaust the parser's stack; it is refused before parsing.
    const auto deep = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    EXPECT_TRUE (parseSongJsonText (deep).isVoid());
    // 65 lists inside an object are already too deep, so the limit also holds for nesting that
    // starts below the top level.
    const auto deepInside =
        "{\"sections\": " + juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65) + "}";
    EXPECT_TRUE (parseSongJsonText (deepInside).isVoid());
    // Brackets inside a string are not nesting, and the escaped quote before the closing one must
    // not be taken for the end of the string.
    EXPECT_TRUE (parseSongJsonText (
                     "{\"chart\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\\"\"}")
                     .isObject());
}
} // namespace
} // namespace riffmill
