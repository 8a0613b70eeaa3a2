/*
 * Checks the short stretches of band played apart from the plain song: intros, lines of chords as
 * sections, a fill bar, an ending, and the whole song with an ending added. Where a piece has a
 * song builder of its own, the test first looks at the song derived from the user's song and then
 * at the Bed rendered from it; an empty Bed means there was nothing to play. Intros and chord
 * sections also go through mido, so ticks, tempo and meter are compared with what a separate MIDI
 * reader finds. The count-in level is the one value that passes through the stored settings.
 */
#include "app/Settings.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/PanelBands.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using rendertest::readBedWithMido;
using rendertest::section;
using rendertest::songOf;

/** The (tick, note, velocity) triples and the other facts mido reads from an intro's file, as one text. */
juce::String introAsMido (const riffmill::Bed& bed)
{
    // Each entry of "on" is tick, channel, note, velocity, and each entry of "off" starts with
    // tick, channel, note.
    const auto read = readBedWithMido (bed, "--intro");
    juce::StringArray hits, offs;

    // Channel 10 is the General MIDI drum channel and stays unmarked. A hit elsewhere gets a
    // suffix such as "@ch1", so a wrong channel breaks the text comparison without a check of its
    // own.
    for (const auto& on : *read["on"].getArray())
        hits.add (on[0].toString() + ":" + on[2].toString() + ":" + on[3].toString() +
                  ((int)on[1] == 10 ? "" : "@ch" + on[1].toString()));

    for (const auto& off : *read["off"].getArray())
        offs.add (off[0].toString() + ":" + off[2].toString() + ((int)off[1] == 10 ? "" : "@ch" + off[1].toString()));

    juce::StringArray tempo;

    for (const auto& t : *read["tempo"].getArray())
        tempo.add (t[0].toString() + ":" + t[1].toString());

    // Kinds of message that are neither notes nor tempo. The intro test expects this list to be
    // empty, so an added program change or controller would show up here.
    juce::StringArray other;

    for (const auto& kind : *read["other"].getArray())
        other.add (kind.toString());

    // The wording and order here must match the string the intro test builds piece by piece;
    // change both together.
    return "type " + read["type"].toString() + ", " + read["ticks"].toString() + " ticks, " +
           read["tracks"].toString() + " track, tempo " + tempo.joinIntoString (" ") + " | " +
           hits.joinIntoString (" ") + " | offs " + offs.joinIntoString (" ") + " | other " + other.joinIntoString (" ");
}

// The bar length is counted in quarter notes whatever the beat is: 6/8 is 3 with compound set, and
// 2/2 is 4 with cutTime set.
riffmill::Song songInMeter (int beatsPerBar, bool compound, bool cutTime, int bpm = 120)
{
    auto song = songOf ({section ("Verse", {"C", "G"})});
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    song.cutTime = cutTime;
    song.bpm = bpm;
    return song;
}

/** The note-offs the writer must put 40 ticks after each note-on. */
juce::String offsAfter (const std::vector<riffmill::IntroHit>& hits)
{
    // The offs follow the order of the hits, not of the notes. The tom roll's last two hits share
    // tick 1920, so they are expected as 1960:49 and then 1960:36.
    juce::StringArray offs;

    for (const auto& hit : hits)
        offs.add (juce::String (hit.tick + 40) + ":" + juce::String (hit.note));

    return offs.joinIntoString (" ");
}
} // namespace

// Covers each style's rhythm, the level scaling and the tempo in one table, then the two styles
// that produce no drum-hit file of their own.
TEST (PanelBands, IntrosAreTheDrumHitsOfTheirStyleAsMidoReadsThem)
{
    struct Case
    {
        const char* what;
        riffmill::Song song;
        const char* style;
        int level;
        const char* tempo;
        const char* hits;
    };

    // Tempo is microseconds per quarter, 60,000,000 / BPM: 120 gives 500000 and 90 gives 666667.
    // Level scales velocity in percent, so the accent of 100 becomes 70 at level 70 and 84 becomes
    // 59. At level 0 velocity stops at 1, because a note-on with velocity 0 is a note-off in MIDI.
    // The beat follows the meter: 6/8 counts every 720 ticks and 2/2 every 960. A tempo of 1 is
    // raised to 20 BPM, which gives 3000000.
    const Case cases[] = {
        {"count in 4/4 at 120 and 70", songInMeter (4, false, false), "count", 70, "0:500000",
         "0:37:67 240:37:55 480:37:55 720:37:55 1920:37:70 2400:37:59 2880:37:59 3360:37:59"},
        {"count in 3/4", songInMeter (3, false, false), "count", 100, "0:500000",
         "0:37:96 960:37:80 1440:37:100 1920:37:84 2400:37:84"},
        {"count in 6/8", songInMeter (3, true, false), "count", 100, "0:500000",
         "0:37:96 720:37:80 1440:37:100 2160:37:84"},
        {"count in 2/2", songInMeter (4, false, true), "count", 100, "0:500000",
         "0:37:96 960:37:80 1920:37:100 2880:37:84"},
        {"tom roll in 4/4", songInMeter (4, false, false), "tomRoll", 100, "0:500000",
         "0:50:60 240:50:66 480:47:72 720:47:78 960:43:84 1200:43:90 1440:43:96 1680:43:102 1920:49:118 "
         "1920:36:110"},
        {"swell in 4/4", songInMeter (4, false, false), "swell", 100, "0:500000",
         "0:49:16 120:49:22 240:49:28 360:49:34 480:49:40 600:49:46 720:49:52 840:49:58 960:49:64 1080:49:70 "
         "1200:49:76 1320:49:82 1440:49:88 1560:49:94 1680:49:100 1800:49:106"},
        {"sticks in 6/8", songInMeter (3, true, false), "sticks", 100, "0:500000", "0:37:100 720:37:82"},
        {"an unknown style plays sticks, 4/4 at 90", songInMeter (4, false, false, 90), "shaker", 100, "0:666667",
         "0:37:100 480:37:82 960:37:82 1440:37:82"},
        {"level 0 still sounds every hit", songInMeter (3, false, false), "count", 0, "0:500000",
         "0:37:1 960:37:1 1440:37:1 1920:37:1 2400:37:1"},
        {"a song at tempo 1 plays its intro at 20 BPM", songInMeter (2, false, false, 1), "sticks", 100, "0:3000000",
         "0:37:100 480:37:82"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The null row and the empty chord text show that an intro needs neither; the key still
        // comes out as "C".
        const auto bed = riffmill::renderIntro (c.song, nullptr, c.style, c.level, {});
        EXPECT_EQ (bed.trackCount, 1);
        EXPECT_TRUE (bed.chords.isEmpty());
        EXPECT_EQ (bed.lengthBars, 0.0);
        EXPECT_EQ (bed.key, "C");
        EXPECT_EQ (introAsMido (bed), juce::String ("type 1, 480 ticks, 1 track, tempo ") + c.tempo + " | " + c.hits +
                                          " | offs " + offsAfter (riffmill::introHits (c.song, c.style)) +
                                          " | other ");
    }

    // "none" gives an empty Bed, and "fill" hands over to renderFillBar with the same chord text,
    // so both must give equal Beds.
    const auto song = songInMeter (4, false, false);
    EXPECT_EQ (riffmill::renderIntro (song, nullptr, "none", 70, "C"), riffmill::Bed{});
    EXPECT_EQ (riffmill::renderIntro (song, nullptr, "fill", 70, "G"), riffmill::renderFillBar (song, nullptr, "G"));
}

// Tests the conversion alone and then the panel that uses it on start.
TEST (PanelBands, TheCountInLevelIsReadFiniteAndClamped)
{
    struct Case
    {
        double stored;
        int level;
    };

    // Finite values are clamped to 0..100, so 1e300 gives 100, while NaN and infinity have no
    // nearest level and fall back to 70. The finite check and the clamp must come before the
    // conversion to int, which is undefined for such values.
    for (const auto& c : {Case{42.4, 42}, Case{-3.0, 0}, Case{1.0e300, 100}, Case{std::nan (""), 70},
                          Case{INFINITY, 70}})
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (riffmill::countInLevelFromSetting (c.stored), c.level);
    }

    // A hand-edited settings file: the panel starts from the default or the nearest level.
    riffmill::test::ModelTestHost host;
    // Must be alive before a panel is built and outlive it, since JUCE components need the message
    // manager.
    const juce::ScopedJuceInitialiser_GUI gui;

    for (const auto& [stored, level] : {std::pair<const char*, int>{"nan", 70}, {"1e300", 100}, {"55", 55}})
    {
        SCOPED_TRACE (stored);
        // The text is stored before the panel is constructed, because the starting level is what
        // is being checked.
        zell::settings::setString ("rmCountInLevel", stored);
        RiffmillNativePanel panel;
        EXPECT_EQ (panel.getSongState().countInLevel, level);
    }

    // The loop ends with 55 stored, so the setting is put back to the default level.
    zell::settings::setString ("rmCountInLevel", "70");
}

// Follows three chord lines through the derived song and then through the rendered file, with a
// source song whose ending, capo, tempo and feature part would each show if carried over by
// mistake.
TEST (PanelBands, ChordSectionsTakeTheirRowsPatternsAndMeterButNotItsTempo)
{
    auto verse = section ("Verse", {"C", "F"});
    verse.lanePatterns.drums = "rock";
    verse.lanePatterns.fill = "tomFill";
    verse.beatsPerBar = 3;
    verse.bpm = 90;
    auto chorus = section ("Chorus", {"G"});
    chorus.lanePatterns.bass = "walking";
    auto song = songOf ({verse, chorus});
    song.endingStyle = "classic";
    song.addEnding = true;
    song.capo = 2;
    song.features[0].midi = rendertest::midiOf ({{0, 480, 60, 90}});
    // Taken before any call, for the comparison at the end that the source song is untouched.
    const auto before = riffmill::songToVar (song);

    // Names Verse and "" over three lines, the middle one without chords.
    const auto copy = riffmill::chordSectionsSong (song, &song.sections.getReference (1), {"Verse", "Bridge", ""},
                                                   {"C G", "| |", "Am F"}, false);
    // The line "| |" holds no chord and is dropped, so three lines give two sections. The blank
    // name is numbered by its place among the kept ones, hence "Section 2" and not "Section 3".
    ASSERT_TRUE (copy.has_value());
    ASSERT_EQ (copy->sections.size(), 2);
    const auto& first = copy->sections.getReference (0);
    const auto& second = copy->sections.getReference (1);
    EXPECT_EQ (first.id, "Verse");
    EXPECT_EQ (second.id, "Section 2");
    EXPECT_EQ (first.lanePatterns, verse.lanePatterns);
    EXPECT_EQ (first.beatsPerBar, 3);
    // Here -1 means that the section has no value of its own and the song's applies.
    EXPECT_EQ (first.bpm, -1) << "the row's tempo stays with the row";
    EXPECT_EQ (second.lanePatterns, chorus.lanePatterns) << "a name no row has takes the current part's row";
    // The chorus row sets no meter, so the section made from it has none either, although the
    // verse before it is in 3.
    EXPECT_EQ (second.beatsPerBar, -1);
    EXPECT_EQ (first.chords.size(), 2);
    EXPECT_EQ (second.chords.getReference (0).quality, "min");
    EXPECT_EQ (first.repeats, 1);
    EXPECT_EQ (first.bars, 4);
    EXPECT_TRUE (first.lyrics.isEmpty());
    EXPECT_TRUE (copy->endingStyle.isEmpty());
    EXPECT_FALSE (copy->addEnding);
    EXPECT_EQ (copy->capo, 0);
    EXPECT_FALSE (copy->features[0].muted);

    // The last argument mutes the features. With a null current row, "Verse" still finds its row
    // by name.
    const auto muted = riffmill::chordSectionsSong (song, nullptr, {"Verse"}, {"C"}, true);
    ASSERT_TRUE (muted.has_value());
    EXPECT_TRUE (muted->features[0].muted);
    EXPECT_EQ (muted->capo, 2) << "the capo is only cleared when the features play";

    // The band mido reads: Verse in 3/4 at the song's tempo, then 4/4, the feature part playing; Verse and
    // "Section 2" marked.
    const auto bed = riffmill::renderChordSections (song, &song.sections.getReference (1), {"Verse", "Bridge", ""},
                                                    {"C G", "| |", "Am F"}, false);
    ASSERT_EQ (bed.sectionMarks.size(), 2);
    EXPECT_EQ (bed.sectionMarks[0].id, "Verse");
    EXPECT_EQ (bed.sectionMarks[1].id, "Section 2");
    EXPECT_TRUE (bed.trackNames.contains ("Feature 1"));
    const auto read = readBedWithMido (bed);
    // 500000 is the song's 120 BPM; the verse row's 90 would read 666667. The trailing space in
    // the meter check proves that another meter follows the 3/4.
    EXPECT_EQ (rendertest::pairsText (read["conductor"]["tempo"]), "0:500000");
    EXPECT_TRUE (rendertest::pairsText (read["conductor"]["meter"]).startsWith ("0:3/4 ")) << read["conductor"]["meter"].toString();
    EXPECT_FALSE (riffmill::renderChordSections (song, nullptr, {"Verse"}, {"C"}, true).trackNames.contains ("Feature 1"));

    // When no line holds a chord there is no song to render, and the result is an empty Bed.
    EXPECT_EQ (riffmill::renderChordSections (song, nullptr, {"A", "B"}, {"", "| |"}, false),
               riffmill::Bed{});
    EXPECT_EQ (juce::JSON::toString (riffmill::songToVar (song)), juce::JSON::toString (before))
        << "the song handed in is never changed";
}

// Fill bar, ending and whole song differ in what they keep: the first two mute the features, the
// last leaves them playing.
TEST (PanelBands, FillEndingAndTheWholeSongWithAnEnding)
{
    auto verse = section ("Verse", {"C", "F"});
    verse.lanePatterns.fill = "tomFill";
    auto fillRow = section ("Fill", {"G"});
    fillRow.lanePatterns.fill = "snareFill";
    auto song = songOf ({verse});
    song.features[1].midi = rendertest::midiOf ({{0, 480, 60, 90}});

    // The fill bar: the first chord alone, a fill named by the current part's row without a row named "Fill".
    auto fill = riffmill::fillBarSong (song, &song.sections.getReference (0), "Am F G");
    ASSERT_TRUE (fill.has_value());
    ASSERT_EQ (fill->sections.size(), 1);
    EXPECT_EQ (fill->sections[0].id, "Fill");
    ASSERT_EQ (fill->sections[0].chords.size(), 1);
    EXPECT_TRUE (fill->sections[0].chords[0].fill);
    EXPECT_EQ (fill->sections[0].chords[0].note, "A");
    EXPECT_EQ (fill->sections[0].chords[0].fillName, "tomFill");
    EXPECT_TRUE (fill->features[1].muted);
    EXPECT_FALSE (fill->addEnding);

    auto withFillRow = songOf ({verse, fillRow});
    // The verse is handed in as the current row and names "tomFill", yet the row called "Fill"
    // decides.
    EXPECT_EQ (riffmill::fillBarSong (withFillRow, &withFillRow.sections.getReference (0), "C")->sections[0].chords[0].fillName,
               "snareFill")
        << "a row named Fill comes first";
    EXPECT_TRUE (riffmill::fillBarSong (song, nullptr, "C")->sections[0].chords[0].fillName.isEmpty())
        << "no row: the style's fill";
    // Text without a readable chord gives no fill bar.
    EXPECT_EQ (riffmill::renderFillBar (song, nullptr, "nothing"), riffmill::Bed{});

    // The ending: "hold" for a song without one (blanks and case ignored), the song's own otherwise.
    struct Case
    {
        const char* style;
        const char* ending;
        const char* withEnding;
    };

    // A song without an ending gets "hold" when the ending plays alone but "classic" when it
    // closes the whole song; a style such as "ritard" is kept in both.
    for (const auto& c : {Case{" None ", "hold", "classic"}, Case{"", "hold", "classic"}, Case{"NONE", "hold", "classic"},
                          Case{"ritard", "ritard", "ritard"}})
    {
        SCOPED_TRACE (c.style);
        auto styled = song;
        styled.endingStyle = c.style;
        const auto ending = riffmill::endingSong (styled, nullptr, "C G");
        ASSERT_TRUE (ending.has_value());
        EXPECT_EQ (ending->sections.size(), 1);
        EXPECT_EQ (ending->sections[0].id, "End");
        EXPECT_EQ (ending->sections[0].chords.size(), 2);
        EXPECT_EQ (ending->endingStyle, c.ending);
        EXPECT_TRUE (ending->addEnding);
        EXPECT_TRUE (ending->features[1].muted);

        const auto whole = riffmill::songWithEnding (styled);
        EXPECT_EQ (whole.endingStyle, c.withEnding);
        // The source song leaves addEnding off, so it is on here just when "classic" was filled
        // in. An ending style the song already had needs no added ending.
        EXPECT_EQ (whole.addEnding, juce::String (c.withEnding) == "classic");
        EXPECT_EQ (whole.sections, styled.sections);
        EXPECT_FALSE (whole.features[1].muted) << "the whole song keeps its features";
    }

    EXPECT_EQ (riffmill::renderEnding (song, nullptr, ""), riffmill::Bed{});
    EXPECT_GT (riffmill::renderSongWithEnding (song).trackCount, 0);
}

// The result is 60 / BPM * beats, with both inputs limited first.
TEST (PanelBands, SecondsPerBar)
{
    struct Case
    {
        int bpm, beatsPerBar;
        double seconds;
    };

    // 90 BPM with 6 beats gives 60 / 90 * 6 = 4 s. A BPM of 0 counts as 1, so 3 beats last 180 s;
    // 0 beats count as 1, and 20 are cut to 12, which gives 12 s at 60 BPM. The intro's floor of
    // 20 BPM does not apply: 1 BPM gives 240 s.
    for (const auto& c : {Case{90, 6, 4.0}, Case{120, 4, 2.0}, Case{1, 4, 240.0}, Case{0, 3, 180.0}, Case{60, 0, 1.0},
                          Case{60, 20, 12.0}})
    {
        SCOPED_TRACE (juce::String (c.bpm) + " BPM, " + juce::String (c.beatsPerBar));
        riffmill::Song song;
        song.bpm = c.bpm;
        song.beatsPerBar = c.beatsPerBar;
        EXPECT_DOUBLE_EQ (riffmill::secondsPerBar (song), c.seconds);
    }
}
