/*
 * Renders songs to a MIDI bed and has mido read the bytes back, so the renderer is checked by a
 * reader that shares none of its code. The first test builds a table of songs, renders each one
 * twice and compares the conductor track and the lane tracks with expected text. The second runs
 * the same path over the genres of the style catalogue with two player settings and checks names,
 * channels, programs and volume. In the text, events appear as tick:value pairs, with 480 ticks to
 * a quarter note.
 */
#include "RenderTestSongs.h"

#include "riffmill/engine/StyleCatalogue.h"

#include <functional>

using namespace riffmill;
using namespace rendertest;

namespace
{
/** A recording a feature track can point at; only its existence matters to the renderer. */
const juce::File& takeFile()
{
    // The lambda runs once, on the first call, so the file is on disk before a song naming it is
    // rendered, and later calls give the same path.
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-render-take.wav");
        f.replaceWithText ("not read");
        return f;
    }();
    return file;
}

// The written notes in Verse are what give this song a Melody lane; tests that expect only the
// plain band clear them or use another song.
Song popSong()
{
    auto song = songOf ({section ("Verse", {"C", "G", "Am", "F"}), section ("Chorus", {"F", "G", "C", "C"})});
    // The list type is spelled out because a template parameter of addArray cannot be deduced from
    // bare braces.
    song.sections.getReference (0).melNotes.addArray (
        std::initializer_list<MelodyNote>{{0, 4, 4}, {8, 7, 8}, {16, 0, 16}});
    return song;
}

// The written meter follows from beats and the two flags: 3 compound beats are 6/8, 6 are 12/8,
// and 4 beats in cut time are 2/2. The tempo ignores the meter and is 60,000,000 / bpm
// microseconds per quarter, so 90 gives 666667.
Song meterSong (int beats, bool compound, bool cutTime, const char* key, const char* mode, int bpm)
{
    auto song = songOf ({section ("Verse", {"C", "F", "G", "C"})});
    song.beatsPerBar = beats;
    song.compound = compound;
    song.cutTime = cutTime;
    song.key = key;
    song.mode = mode;
    song.bpm = bpm;
    return song;
}

Song endingSong (const char* word, bool addEnding = false)
{
    auto song = songOf ({section ("Verse", {"C", "F", "G", "C"})});
    song.endingStyle = word;
    song.addEnding = addEnding;
    return song;
}

// Silences the six band lanes only; feature tracks and pattern blocks still sound.
void muteBand (Song& song)
{
    song.mutePad = song.muteBass = song.mutePiano = song.muteGuitar = song.muteDrums = song.muteMelody = true;
}

// The fields are display name, channel, programs and volumes. The bass line thus reads as channel
// 1, program 33 at tick 0 and volume 100 at tick 0. Channels count from 0, so the drums' 9 is the
// General MIDI percussion channel 10.
const juce::String pad = "Pad (String Ensemble 1)|0|0:48|0:100", bass = "Bass (Electric Bass (finger))|1|0:33|0:100",
                   piano = "Piano (Acoustic Grand Piano)|2|0:0|0:100",
                   guitar = "Guitar (Acoustic Guitar (steel))|3|0:25|0:100", drums = "Drums|9|0:0|0:100";
// Has to stay below the strings it copies, since constants in one file are initialised in the
// order they are written.
const std::vector<juce::String> band = {pad, bass, piano, guitar, drums};

/** One line per lane track: display name, channels, programs and volume changes as mido reads them. */
juce::StringArray laneLines (const juce::var& read, bool& everyLaneHasNotes)
{
    juce::StringArray lines;
    everyLaneHasNotes = true;

    for (const auto& lane : *read["lanes"].getArray())
    {
        juce::StringArray channels;
        for (const auto& c : *lane["channels"].getArray())
            channels.add (c.toString());

        lines.add (lane["name"].toString() + "|" + channels.joinIntoString (",") + "|" + pairsText (lane["programs"]) +
                   "|" + pairsText (lane["volume"]));
        // One lane without notes, or with an event the reader files under other, makes the flag
        // false for the whole song.
        everyLaneHasNotes = everyLaneHasNotes && (int)lane["notes"] > 0 && lane["other"].getArray()->isEmpty();
    }

    return lines;
}
} // namespace

TEST (SongRendererReadBack, FixtureSongsReadBackWithMido)
{
    struct Fixture
    {
        const char* name;
        // Held as a function, so the song is built inside the loop and not while the table is set
        // up.
        std::function<Song()> song;
        const char* tempo;
        const char* meter;
        const char* key;
        std::vector<juce::String> lanes;
        juce::String zbau; // "$TAKE" stands for the recording's path
        bool pedal = false;
    };

    // Both fades take eight steps down from 100. The 4/4 song ends at 7680 and steps every 480
    // ticks; the 12/8 one ends at 11520 and fades over only 2880 ticks, so it steps every 360 and
    // starts at 11880.
    const juce::String fade100 = "0:100 8160:88 8640:75 9120:63 9600:50 10080:38 10560:25 11040:13 11520:0";
    const juce::String fade128 = "0:100 11880:88 12240:75 12600:63 12960:50 13320:38 13680:25 14040:13 14400:0";

    const Fixture fixtures[] = {
        {"4/4 pop with a written melody",
         popSong,
         "0:500000",
         "0:4/4",
         "0:C",
         {pad, bass, piano, guitar, "Melody (Flute)|4|0:73|0:100", drums}},
        {"3/4 in A minor with own levels and patch",
         []
         {
             auto song = meterSong (3, false, false, "A", "minor", 90);
             song.lvlBass = 90;
             // Above the MIDI maximum, so the expected volume is 127.
             song.lvlDrums = 140;
             song.patchPiano = 4;
             return song;
         },
         "0:666667",
         "0:3/4",
         "0:Am",
         {pad, "Bass (Electric Bass (finger))|1|0:33|0:90", "Piano (Electric Piano 1)|2|0:4|0:100", guitar,
          "Drums|9|0:0|0:127"}},
        {"2/4", [] { return meterSong (2, false, false, "C", "major", 100); }, "0:600000", "0:2/4", "0:C", band},
        {"6/8 in G", [] { return meterSong (3, true, false, "G", "major", 60); }, "0:1000000", "0:6/8", "0:G", band},
        {"12/8 in D# major", [] { return meterSong (6, true, false, "D#", "major", 72); }, "0:833333", "0:12/8", "0:Eb",
         band},
        {"2/2 in F# minor", [] { return meterSong (4, false, true, "F#", "minor", 130); }, "0:461538", "0:2/2", "0:F#m",
         band},
        {"capo 2 sounds in D",
         []
         {
             auto song = songOf ({section ("Verse", {"C", "F/A", "G", "C"})});
             // The chords are written in C and sound two semitones higher, so the key signature
             // says D.
             song.capo = 2;
             return song;
         },
         "0:500000", "0:4/4", "0:D", band},
        {"punches and fills",
         []
         {
             auto song = songOf ({section ("Verse", {"C", "F", "G", "C"})});
             auto& chords = song.sections.getReference (0).chords;
             chords.getReference (1).punch = 1;
             chords.getReference (2).punch = 2;
             chords.getReference (2).fill = true;
             chords.getReference (3).punch = 3;
             return song;
         },
         "0:500000", "0:4/4", "0:C", band},
        {"a bass solo keeps the feature tracks",
         []
         {
             auto song = popSong();
             // The solo removes the other band lanes, the melody included, but Feature 1 remains.
             song.soloBass = true;
             song.features[0].midi = midiOf ({{0, 480, 60, 90}, {480, 480, 62, 90}});
             song.features[0].patch = 40;
             song.features[0].level = 90;
             return song;
         },
         "0:500000",
         "0:4/4",
         "0:C",
         {bass, "Feature 1 (Violin)|5|0:40|0:90"}},
        {"feature MIDI, feature audio and a pattern block",
         []
         {
             auto song = popSong();
             muteBand (song);
             song.features[2].midi = midiOf ({{0, 960, 64, 100}});
             // A feature that holds audio gets no lane track; it appears only as an entry on the
             // conductor track.
             song.features[1].audio = takeFile().getFullPathName();
             // Bars count from 1, so bar 3 starts after two bars of 1920 ticks, at 3840.
             song.features[1].startBar = 3;
             // The entry separates its fields with semicolons and equals signs, so those in the
             // name are written as a comma and a hyphen.
             song.features[1].name = "Take;1=a";
             song.features[1].level = 70;
             song.features[1].nudgeMs = -25.0;
             // Only the second block is filled, and the track is still called Pattern 2: the
             // number comes from the position in the array.
             song.patternBlocks.resize (2);
             auto& block = song.patternBlocks.getReference (1);
             block.midi = midiOf ({{0, 240, 60, 100}, {240, 240, 64, 100}});
             block.level = 80;
             return song;
         },
         "0:500000",
         "0:4/4",
         "0:C",
         {"Feature 3 (Acoustic Grand Piano)|13|0:0|0:100", "Pattern 2 (Acoustic Guitar (steel))|10|0:25|0:80"},
         "3840:ch=8;file=0.000000;speed=1.00000000;nudge=-0.025000;level=70;bpm=120.0000;slot=2;name=Take,1-a;"
         "path=$TAKE"},
        {"button ending", [] { return endingSong ("button"); }, "0:500000", "0:4/4", "0:C", band},
        {"classic ending", [] { return endingSong ("classic"); }, "0:500000", "0:4/4", "0:C", band},
        {"fade ending",
         []
         {
             auto song = endingSong ("fade");
             song.lvlGuitar = 80;
             return song;
         },
         "0:500000",
         "0:4/4",
         "0:C",
         {"Pad (String Ensemble 1)|0|0:48|" + fade100, "Bass (Electric Bass (finger))|1|0:33|" + fade100,
          "Piano (Acoustic Grand Piano)|2|0:0|" + fade100,
          "Guitar (Acoustic Guitar (steel))|3|0:25|0:80 8160:70 8640:60 9120:50 9600:40 10080:30 10560:20 "
          "11040:10 11520:0",
          "Drums|9|0:0|" + fade100}},
        {"12/8 fade ending falls to 0 where its half-bar repeats end",
         []
         {
             auto song = meterSong (6, true, false, "C", "major", 120);
             song.endingStyle = "fade";
             return song;
         },
         "0:500000",
         "0:12/8",
         "0:C",
         {"Pad (String Ensemble 1)|0|0:48|" + fade128, "Bass (Electric Bass (finger))|1|0:33|" + fade128,
          "Piano (Acoustic Grand Piano)|2|0:0|" + fade128, "Guitar (Acoustic Guitar (steel))|3|0:25|" + fade128,
          "Drums|9|0:0|" + fade128}},
        {"hold ending from addEnding", [] { return endingSong ("", true); }, "0:500000", "0:4/4", "0:C", band},
        {"Natural player pedals the piano",
         []
         {
             auto song = popSong();
             // Without the written notes there is no Melody lane, so the expected lanes are the
             // plain band.
             song.sections.getReference (0).melNotes.clear();
             song.player = 1;
             return song;
         },
         "0:500000",
         "0:4/4",
         "0:C",
         band,
         {},
         true},
        {"tempo and meter change at the second section",
         []
         {
             auto song = songOf ({section ("Verse", {"C", "F", "G", "C"}), section ("Bridge", {"Am", "F", "G"})});
             song.sections.getReference (1).bpm = 90;
             song.sections.getReference (1).beatsPerBar = 3;
             return song;
         },
         "0:500000 7680:666667", "0:4/4 7680:3/4", "0:C", band},
        {"lead-in fill moves the conductor changes and the audio one bar",
         []
         {
             auto song = songOf ({section ("Verse", {"C", "F", "G", "C"}), section ("Bridge", {"Am", "F", "G"})});
             song.sections.getReference (1).bpm = 90;
             song.sections.getReference (1).beatsPerBar = 3;
             // The lead-in adds one bar of 1920 ticks in front. The section change moves from 7680
             // to 9600 and the audio, which would start at 0, to 1920.
             song.songLanePatterns.fillIn = "tomRoll";
             song.features[0].audio = takeFile().getFullPathName();
             // The recording is at half the song's 120 bpm, so it has to play at speed 2.
             song.features[0].audioBpm = 60.0;
             song.features[0].audioStartSec = 1.5;
             return song;
         },
         "0:500000 9600:666667", "0:4/4 9600:3/4", "0:C", band,
         "1920:ch=5;file=1.500000;speed=2.00000000;nudge=0.000000;level=100;bpm=60.0000;slot=1;name=;path=$TAKE"},
    };

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.name);
        const auto song = fixture.song();
        const auto bed = renderSong (song);
        ASSERT_FALSE (bed.midiData.isEmpty());
        // Comparing whole beds shows that rendering the same song again gives the same result.
        EXPECT_EQ (renderSong (song), bed) << "a second render differs";

        const auto read = readBedWithMido (bed);
        ASSERT_TRUE (read.isObject());
        EXPECT_EQ ((int)read["type"], 1);
        EXPECT_EQ ((int)read["ticks"], 480);

        const auto& conductor = read["conductor"];
        EXPECT_EQ (pairsText (conductor["tempo"]), fixture.tempo);
        EXPECT_EQ (pairsText (conductor["meter"]), fixture.meter);
        EXPECT_EQ (pairsText (conductor["key"]), fixture.key);
        EXPECT_EQ (pairsText (conductor["zbau"]), fixture.zbau.replace ("$TAKE", takeFile().getFullPathName()));
        EXPECT_TRUE (conductor["other"].getArray()->isEmpty()) << juce::JSON::toString (conductor["other"]);

        bool everyLaneHasNotes = false;
        juce::StringArray expected;
        for (const auto& line : fixture.lanes)
            expected.add (line);

        // Joining the lines checks the number and order of the lanes too, and a mismatch prints
        // the complete list.
        EXPECT_EQ (laneLines (read, everyLaneHasNotes).joinIntoString ("\n"), expected.joinIntoString ("\n"));
        EXPECT_TRUE (everyLaneHasNotes);

        for (int i = 0; i < bed.trackNames.size(); ++i)
        {
            const auto& sustain = *read["lanes"][i]["sustain"].getArray();
            // Only the piano of a fixture marked with pedal may carry sustain changes; any other
            // lane must have none.
            const bool pedalled = fixture.pedal && bed.trackNames[i] == "piano";
            EXPECT_EQ (sustain.isEmpty(), !pedalled) << bed.trackNames[i];

            for (const auto& change : sustain)
                EXPECT_TRUE ((int)change[1] == 0 || (int)change[1] == 127);
        }
    }
}

// Styles may leave lanes off, so the test expects no fixed set and checks whichever tracks the bed
// names.
TEST (SongRendererReadBack, EveryGenreGivesConsistentLaneTracks)
{
    const std::map<juce::String, int> channels = {{"pad", 0},    {"bass", 1},   {"piano", 2},
                                                  {"guitar", 3}, {"melody", 4}, {"drums", 9}};

    for (const auto& [genre, variations] : styleCatalogue())
    {
        for (const int player : {0, 1})
        {
            SCOPED_TRACE (genre + " player " + juce::String (player));
            auto song = popSong();
            song.genre = genre;
            song.player = player;
            song.endingStyle = "classic";

            const auto bed = renderSong (song);
            ASSERT_FALSE (bed.midiData.isEmpty());
            EXPECT_EQ (renderSong (song).midiData, bed.midiData);

            const auto read = readBedWithMido (bed);
            ASSERT_TRUE (read.isObject());
            EXPECT_EQ (pairsText (read["conductor"]["key"]), "0:C");
            // Lanes and track names are matched by index below, so their counts must agree first.
            ASSERT_EQ (read["lanes"].size(), bed.trackNames.size());

            for (int i = 0; i < bed.trackNames.size(); ++i)
            {
                const auto& name = bed.trackNames[i];
                const auto& lane = read["lanes"][i];
                SCOPED_TRACE (name);
                // Stops at an unknown track name before channels.at would throw on it.
                ASSERT_EQ (channels.count (name), 1u);
                EXPECT_TRUE (lane["name"].toString().startsWithIgnoreCase (name));
                // Comparing the whole array as text proves that the lane uses exactly one channel.
                EXPECT_EQ (juce::JSON::toString (lane["channels"], true),
                           "[" + juce::String (channels.at (name)) + "]");
                EXPECT_EQ ((int)lane["programs"][0][0], 0);
                EXPECT_EQ (pairsText (lane["volume"]), "0:100");
                EXPECT_GT ((int)lane["notes"], 0);
            }
        }
    }
}
