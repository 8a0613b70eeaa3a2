/*
 * Checks the plain rules behind a song's form, without a panel or a message loop: which project
 * meters are playable and what notice they bring, how chord lines become sections and those
 * sections a song, and how structure templates, endings and count-in levels are looked up. The
 * tests call free functions on small values. Two of the functions form a chain, as
 * songFromProjectSections() takes what sectionsFromChordLines() returns.
 */
#include "riffmill/ui/SongFormRules.h"

#include <gtest/gtest.h>

TEST (SongFormRules, ProjectMetersTheBandPlaysAndTheNotice)
{
    struct Case
    {
        int numerator, denominator, later;
        bool playable;
        const char* notice; ///< "" none, "meter" the unplayable sentence alone, or the whole text
    };

    // The third number counts the later meter changes in the project. 4/8 and 8/8 are playable
    // although the notice does not list them, while 6/4 is not, so both halves of the fraction
    // count. The last two rows check "times" against "time".
    const Case cases[] = {
        {4, 4, 0, true, ""},
        {3, 4, 0, true, ""},
        {2, 4, 0, true, ""},
        {2, 2, 0, true, ""},
        {6, 8, 0, true, ""},
        {12, 8, 0, true, ""},
        {4, 8, 0, true, ""},
        {8, 8, 0, true, ""},
        {5, 4, 0, false, "meter"},
        {3, 8, 0, false, "meter"},
        {9, 8, 0, false, "meter"},
        {7, 8, 0, false, "meter"},
        {6, 4, 0, false, "meter"},
        {4, 4, 2, true, "Your project also changes meter 2 times - Riffmill follows only the first one (4/4)."},
        {6, 8, 1, true, "Your project also changes meter 1 time - Riffmill follows only the first one (6/8)."},
    };

    for (const auto& c : cases)
    {
        const auto meter = juce::String (c.numerator) + "/" + juce::String (c.denominator);
        SCOPED_TRACE (meter);
        EXPECT_EQ (riffmill::isPlayableProjectMeter (c.numerator, c.denominator), c.playable);

        const auto notice = riffmill::projectMeterNotice (c.numerator, c.denominator, c.later);

        // Only the start and the end of this long sentence are compared, with the meter filled in
        // from the case.
        if (juce::String (c.notice) == "meter")
        {
            EXPECT_TRUE (notice.startsWith ("Your project is in " + meter +
                                            ". Riffmill's band plays 4/4, 3/4, 2/4, "
                                            "2/2, 6/8 and 12/8, so this song has "
                                            "been set to 4/4"))
                << notice;
            EXPECT_TRUE (notice.endsWith ("while you use the band.")) << notice;
        }
        else
        {
            EXPECT_EQ (notice, c.notice);
        }
    }

    // Both sentences, a blank line apart; no time signature tells nothing.
    const auto both = riffmill::projectMeterNotice (5, 4, 1);
    EXPECT_TRUE (both.contains ("while you use the band.\n\nYour project also changes meter 1 time - Riffmill "
                                "follows only the first one (5/4)."))
        << both;
    // With a meter of 0/0 even three later changes bring no notice, since there is no first meter
    // to name.
    EXPECT_EQ (riffmill::projectMeterNotice (0, 0, 3), "");
    EXPECT_FALSE (riffmill::isPlayableProjectMeter (0, 4));
}

TEST (SongFormRules, ChordLinesBecomeNumberedSectionsWithoutGaps)
{
    // Blank and space-only lines are skipped, and the numbering counts kept sections, not lines:
    // "Am F" is the third line but becomes "Section 2". A missing or empty name gets such a
    // number.
    const auto sections = riffmill::sectionsFromChordLines ({"Verse", ""}, {"C G", "", "Am F", "D", "   "});

    ASSERT_EQ (sections.size(), 3);
    EXPECT_EQ (sections[0].id, "Verse");
    EXPECT_EQ (sections[1].id, "Section 2");
    EXPECT_EQ (sections[2].id, "Section 3");
    EXPECT_EQ (sections[1].chords.size(), 2);
    EXPECT_EQ (sections[2].repeats, 1);
    EXPECT_EQ (sections[2].bars, 4);
    // -1 marks a section without a meter of its own.
    EXPECT_EQ (sections[2].beatsPerBar, -1);
    // Names alone make no sections; if all lines are blank the result is empty.
    EXPECT_TRUE (riffmill::sectionsFromChordLines ({"Verse"}, {"", "  "}).isEmpty());
}

TEST (SongFormRules, TheProjectSongTakesKeyAndModeFromItsFirstChord)
{
    struct Case
    {
        const char* text;
        const char* key;
        const char* mode;
    };

    // The first chord's root gives the key. Minor, diminished and half-diminished chords give a
    // minor mode, while "Fmaj7" must stay major although its quality also begins with an m.
    for (const auto& c : {Case{"Am7 D", "A", "minor"}, Case{"Bdim C", "B", "minor"}, Case{"Bm7b5 E7", "B", "minor"},
                          Case{"Fmaj7 G", "F", "major"}, Case{"D7 G", "D", "major"}})
    {
        const auto song =
            riffmill::songFromProjectSections (riffmill::sectionsFromChordLines ({}, {c.text}), 0, 0, false);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (song.key, c.key);
        EXPECT_EQ (song.mode, c.mode);
        EXPECT_EQ (song.player, 1);
        // The zeros passed above for tempo and beats mean "not set" and turn into 100 bpm and 4
        // beats. The call after the loop shows that real values are kept.
        EXPECT_EQ (song.bpm, 100);
        EXPECT_EQ (song.beatsPerBar, 4);
        EXPECT_EQ (song.sections.size(), 1);
    }

    const auto set = riffmill::songFromProjectSections (riffmill::sectionsFromChordLines ({}, {"C"}), 92, 3, true);
    EXPECT_EQ (set.bpm, 92);
    EXPECT_EQ (set.beatsPerBar, 3);
    EXPECT_TRUE (set.compound);
}

// Besides templates and endings, this pins the count-in levels at which the menu item changes:
// between 86 and 85, 56 and 55, and 21 and 20, with the higher level on the louder item.
TEST (SongFormRules, TemplatesEndingsAndCountInTicks)
{
    using Entries = std::vector<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (riffmill::songStructureTemplate ("aaba"),
               (Entries{{"A", "I-V-vi-IV"}, {"A", "I-V-vi-IV"}, {"B", "vi-IV-I-V"}, {"A", "I-V-vi-IV"}}));
    EXPECT_EQ (riffmill::songStructureTemplate ("vcvcb").size(), 5u);
    EXPECT_EQ (riffmill::songStructureTemplate ("vcvcb").back(),
               (std::pair<juce::String, juce::String>{"Bridge", "vi-IV-I-V"}));
    EXPECT_EQ (riffmill::songStructureTemplate ("verse-chorus").size(), 2u);
    // An unknown structure name gives an empty list.
    EXPECT_TRUE (riffmill::songStructureTemplate ("rondo").empty());

    riffmill::Song song;
    // While no style is stored, the addEnding flag decides: off gives "none", on gives "hold".
    EXPECT_EQ (riffmill::effectiveEnding (song), "none");
    song.addEnding = true;
    EXPECT_EQ (riffmill::effectiveEnding (song), "hold");

    // A stored style replaces the flag, so applying one clears addEnding. The last argument ends
    // up in endingChosen.
    riffmill::applyEndingStyle (song, "fade", false);
    EXPECT_EQ (riffmill::effectiveEnding (song), "fade");
    EXPECT_FALSE (song.addEnding);
    EXPECT_FALSE (song.endingChosen);

    // "none" is stored as an empty style, the same as never set. Only endingChosen keeps the two
    // apart.
    riffmill::applyEndingStyle (song, "none", true);
    EXPECT_EQ (song.endingStyle, "");
    EXPECT_EQ (riffmill::effectiveEnding (song), "none");
    EXPECT_TRUE (song.endingChosen);

    // 0 Full, 1 Medium, 2 Soft, 3 Very soft.
    for (const auto& [level, index] :
         {std::pair{100, 0}, {86, 0}, {85, 1}, {70, 1}, {56, 1}, {55, 2}, {50, 2}, {45, 2}, {21, 2}, {20, 3}, {0, 3}})
        EXPECT_EQ (riffmill::countInMenuIndex (level), index) << level;
}
