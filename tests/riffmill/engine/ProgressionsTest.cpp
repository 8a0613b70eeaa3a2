/*
 * Checks how numeral progressions become chords and how those chords become a whole starter song.
 * The early tests read single tokens, then bars, then the whole built-in catalogue in both modes.
 * Later ones cover row lookup, forms, presets, complete songs and suggested tempos. Most
 * expectations compare short strings, so a helper flattens chord arrays to text, and another
 * writes chords back as bar text for a round trip through the chord parser. The tests share no
 * variables, but the tempo test registers user presets and so runs on a fixture.
 */
#include "riffmill/engine/Progressions.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordText.h"

#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace riffmill;

namespace
{
juce::String describe (const juce::Array<Chord>& chords)
{
    juce::StringArray parts;
    for (const auto& c : chords)
        parts.add (c.note + ":" + c.quality + (c.barFraction > 0.0 ? "@" + juce::String (c.barFraction, 2) : ""));
    return parts.joinIntoString (" ");
}

/** The chords written back as bar text: chords that together fill a bar share it. */
juce::String asBarText (const juce::Array<Chord>& chords)
{
    juce::StringArray bars, current;
    double filled = 0.0;

    for (const auto& c : chords)
    {
        current.add (chordLabel (c));
        // A zero fraction has to count as a full bar here; added as 0, the chord would never close
        // its bar and would run into the next one.
        filled += c.barFraction > 0.0 ? c.barFraction : 1.0;

        // The small tolerance closes a bar whose fractions add up to a hair under 1 through
        // floating-point rounding. Without it such a bar would swallow the chord after it.
        if (filled >= 1.0 - 1.0e-6)
        {
            bars.add (current.joinIntoString (" "));
            current.clear();
            filled = 0.0;
        }
    }

    // Chords that do not reach a full bar at the end still get written, so none is lost from the
    // round trip.
    if (!current.isEmpty())
        bars.add (current.joinIntoString (" "));

    return bars.joinIntoString (" | ");
}

// Bar lines turn into spaces first, so "I | IV V | vi" counts as four tokens. The spaces around a
// bar line then leave empty strings between tokens, which have to be removed or they would be
// counted.
int countTokens (const juce::String& progression)
{
    juce::StringArray tokens;
    tokens.addTokens (progression.replaceCharacter ('|', ' '), " ", "");
    tokens.removeEmptyStrings();
    return tokens.size();
}
} // namespace

TEST (Progressions, NumeralTokensReadInKeyAndMode)
{
    struct Case
    {
        const char* token;
        const char* key;
        const char* mode;
        const char* colour;   // progression key, "" for none
        const char* expected; // "root:quality", "" when the token is not read
    };

    // The suffix decides the quality where there is one, and the case of the numeral decides
    // otherwise: "V9" gives dom9 but "vi9" gives min9. Roots wrap at the octave, so "bII" in B is
    // 11 + 2 - 1 = 12, which is C again. "VII" in A is G in "minor" but G# in "Minor", because
    // that mode text reads as major. The key "Bb" is not recognised and gives the chords of C. A
    // colour changes some plain numerals, such as "i" to min7, and leaves the explicit "V7" alone.
    const Case cases[] = {
        {"bVII", "C", "major", "", "A#:maj"},
        {"#ivdim", "C", "major", "", "F#:dim"},
        {"ii7b5", "C", "major", "", "D:halfdim"},
        {"V9", "C", "major", "", "G:dom9"},
        {"vi9", "C", "major", "", "A:min9"},
        {"VII", "A", "minor", "", "G:maj"},
        {"ii7b5", "A", "minor", "", "B:halfdim"},
        {"V7", "A", "minor", "", "E:dom7"},
        {"VII", "A", "Minor", "", "G#:maj"},
        {"I", "Bb", "major", "", "C:maj"},
        {"VIIdim", "C", "major", "", "B:dim"},
        {"viio", "C", "major", "", "B:dim"},
        {"13", "C", "major", "", ""},
        {"V13", "C", "major", "", "G:dom13"},
        {"IV6", "C", "major", "", "F:6"},
        {"ii6", "C", "major", "", "D:min6"},
        {"Imaj9", "D", "major", "", "D:maj9"},
        {"iimaj7", "C", "major", "", "D:maj7"},
        {"Vsus4", "C", "major", "", "G:sus4"},
        {"V7sus4", "C", "major", "", "G:7sus4"},
        {"Iadd9", "C", "major", "", "C:add9"},
        {"Isus2", "C", "major", "", "C:sus2"},
        {"  IV  ", "G", "major", "", "C:maj"},
        {"", "C", "major", "", ""},
        {"V11", "C", "major", "", ""},
        {"X", "C", "major", "", ""},
        {"bbVII", "C", "major", "", ""},
        {"b", "C", "major", "", ""},
        {"bII", "B", "major", "", "C:maj"},
        {"#I", "B", "major", "", "C:maj"},
        {"V", "E", "major", "rock", "B:maj"},
        {"V7", "E", "major", "rock", "B:dom7"},
        {"i", "A", "minor", "rock", "A:min7"},
        {"bVI", "C", "major", "rnb", "G#:maj7"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("'") + c.token + "' in " + c.key + " " + c.mode + " colour " + c.colour);
        Chord chord;
        chord.split = true; // a read chord must come back as a fresh default chord
        const bool read = chordFromNumeral (c.token, c.key, c.mode, chord, c.colour);
        // An empty expectation means the token must be refused; the chord itself is checked just
        // for tokens that are read.
        EXPECT_EQ (read, juce::String (c.expected).isNotEmpty());

        if (read)
        {
            EXPECT_EQ (chord.note + ":" + chord.quality, c.expected);
            EXPECT_FALSE (chord.split);
        }
    }
}

TEST (Progressions, BarsShareTheirLengthAndEmptyBarsDisappear)
{
    // Chords in one bar split it evenly, so IV and V get 0.5 each while a lone chord keeps the
    // fraction 0 and prints no "@".
    EXPECT_EQ (describe (chordsFromProgression ("I | IV V | vi", "C", "major", "")),
               "C:maj F:maj@0.50 G:maj@0.50 A:min");
    EXPECT_EQ (describe (chordsFromProgression ("I || V", "C", "major", "")), "C:maj G:maj");
    // A bar whose tokens are all unreadable vanishes like an empty one, instead of leaving a
    // silent gap.
    EXPECT_EQ (describe (chordsFromProgression ("I | Q | V", "C", "major", "")), "C:maj G:maj");
    EXPECT_EQ (describe (chordsFromProgression ("I Q | V", "C", "major", "")), "C:maj G:maj")
        << "an unreadable token leaves one chord, which fills its bar";
    EXPECT_EQ (describe (chordsFromProgression ("I vi IV", "C", "major", "")), "C:maj@0.33 A:min@0.33 F:maj@0.33");
    EXPECT_TRUE (chordsFromProgression ("", "C", "major", "").isEmpty());
    EXPECT_TRUE (chordsFromProgression ("| | |", "C", "major", "").isEmpty());

    // The colour is matched without regard to case: "Rock" turns the plain major numerals into
    // add9. The next check shows its limits, as "V7" keeps its dom7 and "ii" stays a plain minor.
    EXPECT_EQ (describe (chordsFromProgression ("I | bVII | IV | I", "E", "major", "Rock")),
               "E:add9 D:add9 A:add9 E:add9");
    EXPECT_EQ (describe (chordsFromProgression ("V7 | ii", "C", "major", "Rock")), "G:dom7 D:min");
}

TEST (Progressions, EveryCatalogueRowReadsCompletelyInEveryKeyAndFillsItsRole)
{
    // Each number is the count of bars that every row for that role must fill. A catalogue row
    // added with another length fails the total below.
    const std::pair<const char*, int> roles[] = {{"Intro", 4}, {"Verse", 8}, {"Chorus", 8}, {"Bridge", 8},
                                                 {"A", 8},     {"B", 8},     {"Blues", 12}};
    int checked = 0;

    for (const bool minor : {false, true})
    {
        const auto& catalogue = minor ? minorProgressions() : majorProgressions();
        ASSERT_EQ (catalogue.size(), 9u);

        for (const auto& [progressionKeyName, set] : catalogue)
        {
            for (const auto& [role, bars] : roles)
            {
                for (const auto& row : progressionListForRole (set, role))
                {
                    for (const auto& key : noteNames)
                    {
                        // Every row is read twice, once plain and once in the colour of its own
                        // set, since a colour can change qualities and so produce names the parser
                        // must also accept.
                        for (const auto* colour : {"", progressionKeyName.toRawUTF8()})
                        {
                            SCOPED_TRACE ((minor ? "minor " : "major ") + progressionKeyName + " " + role + " '" + row +
                                          "' in " + key + " colour '" + colour + "'");
                            const auto chords = chordsFromProgression (row, key, minor ? "minor" : "major", colour);
                            // Unreadable tokens are dropped silently by the reader, so a typing
                            // slip in a catalogue row shows up here as fewer chords than tokens.
                            ASSERT_EQ (chords.size(), countTokens (row)) << "every token reads";

                            double total = 0.0;
                            for (const auto& c : chords)
                                total += c.barFraction > 0.0 ? c.barFraction : 1.0;
                            EXPECT_NEAR (total, bars, 1.0e-9);

                            // The chords must be real chord names: written as bar text and parsed back they
                            // come out the same, with nothing approximated.
                            juce::StringArray log;
                            const auto reparsed = parseChordText (asBarText (chords), &log);
                            EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("; ");
                            // Stops the test on a size mismatch, because the loop below uses one
                            // index for both arrays.
                            ASSERT_EQ (reparsed.size(), chords.size());

                            for (int i = 0; i < chords.size(); ++i)
                            {
                                EXPECT_EQ (reparsed[i].note, chords[i].note);
                                EXPECT_EQ (reparsed[i].quality, chords[i].quality);
                                EXPECT_NEAR (reparsed[i].barFraction, chords[i].barFraction, 1.0e-9);
                            }

                            ++checked;
                        }
                    }
                }
            }
        }
    }

    // Empty row lists would make the loops above pass without testing anything; this lower bound
    // catches that.
    EXPECT_GT (checked, 5000);
}

TEST (Progressions, CatalogueShapeAndFallbacks)
{
    for (const bool minor : {false, true})
    {
        const auto& catalogue = minor ? minorProgressions() : majorProgressions();

        for (const auto* key : {"pop", "rock", "country", "folk", "50s", "rnb", "jazz", "blues", "orchestral"})
        {
            SCOPED_TRACE (key);
            // Must stop the test when the key is absent, as at() on the next line would throw.
            ASSERT_EQ (catalogue.count (key), 1u);
            const auto& set = catalogue.at (key);
            // The blues rows are common to all nine sets of a mode, so a change to them reaches
            // every genre.
            EXPECT_EQ (set.blues, minor ? minorBluesRows() : majorBluesRows());
            // Jazz alone has rows of its own for the A and B roles. The other sets leave them
            // empty, which is what makes the lookup fall back to verse and bridge rows further
            // down.
            EXPECT_EQ (set.a.isEmpty(), juce::String (key) != "jazz");
            EXPECT_EQ (set.b.isEmpty(), juce::String (key) != "jazz");
        }
    }

    EXPECT_EQ (majorBluesRows().size(), 7);
    EXPECT_EQ (minorBluesRows().size(), 4);
    EXPECT_EQ (majorProgressions().at ("pop").verse.size(), 12);
    EXPECT_EQ (minorProgressions().at ("50s").intro[2], "i VI | iv V | i VI | iv V");
    // Comparing addresses shows that the lookup returns the catalogue entry itself and not an
    // equal copy. An unknown name such as "disco" gets the pop set.
    EXPECT_EQ (&progressionSetFor ("disco", false), &majorProgressions().at ("pop"));
    EXPECT_EQ (&progressionSetFor ("jazz", true), &minorProgressions().at ("jazz"));

    StarterSpec spec;
    spec.genre = "pop";
    // Pop has no A or B rows, so A takes the verse list and B the bridge list. A role with no list
    // at all, such as "Outro", also ends at the verse.
    EXPECT_EQ (progressionForSection (spec, "major", "A"), majorProgressions().at ("pop").verse);
    EXPECT_EQ (progressionForSection (spec, "major", "B"), majorProgressions().at ("pop").bridge);
    EXPECT_EQ (progressionForSection (spec, "major", "Outro"), majorProgressions().at ("pop").verse);
    // The mode must be exactly "minor" to pick the minor catalogue, while the genre is forgiving:
    // "Jazz" finds jazz, and "Singer-songwriter" finds folk.
    EXPECT_EQ (progressionForSection (spec, "Minor", "Intro"), majorProgressions().at ("pop").intro);
    spec.genre = "Jazz";
    EXPECT_EQ (progressionForSection (spec, "minor", "A"), minorProgressions().at ("jazz").a);
    EXPECT_EQ (progressionForSection (spec, "minor", "Blues"), minorBluesRows());
    spec.genre = "Singer-songwriter";
    EXPECT_EQ (progressionForSection (spec, "major", "Chorus"), majorProgressions().at ("folk").chorus);
}

TEST (Progressions, FormsAndSectionLengths)
{
    // Each form entry pairs the role that picks the chords with the name shown for the section, so
    // "Verse=Verse 2" is a second section playing verse material.
    const auto names = [] (const std::vector<FormEntry>& form)
    {
        juce::StringArray out;
        for (const auto& [role, name] : form)
            out.add (role + "=" + name);
        return out.joinIntoString (", ");
    };

    StarterSpec spec;
    spec.introBars = 2;
    spec.form = "vc";
    EXPECT_EQ (names (starterForm (spec)), "Intro=Intro, Verse=Verse, Chorus=Chorus, Verse=Verse 2, Chorus=Chorus 2");
    spec.introBars = 0;
    spec.form = "aaba";
    EXPECT_EQ (names (starterForm (spec)), "A=A, A=A 2, B=B, A=A 3");
    spec.form = "blues";
    EXPECT_EQ (names (starterForm (spec)), "Blues=Verse, Blues=Verse 2, Blues=Solo, Blues=Verse 3");
    // Form ids are case-sensitive: "VC" is not "vc" and gets the default form, which adds a bridge
    // and a third chorus.
    spec.form = "VC";
    EXPECT_EQ (names (starterForm (spec)),
               "Verse=Verse, Chorus=Chorus, Verse=Verse 2, Chorus=Chorus 2, Bridge=Bridge, Chorus=Chorus 3");
    spec.introBars = 4;
    // The names are the distinct roles in order of first appearance, so seven sections give four
    // names.
    EXPECT_EQ (starterSectionNames (spec), juce::StringArray ({"Intro", "Verse", "Chorus", "Bridge"}));

    // Intro lengths are held to 1 to 8 bars. Zero still gives 1 here, although the form itself
    // leaves the intro out at zero.
    const std::pair<int, int> intros[] = {{-3, 1}, {0, 1}, {2, 2}, {8, 8}, {20, 8}};
    for (const auto& [bars, expected] : intros)
    {
        spec.introBars = bars;
        EXPECT_EQ (starterSectionBars (spec, "Intro"), expected) << bars;
    }
    EXPECT_EQ (starterSectionBars (spec, "Blues"), 12);
    EXPECT_EQ (starterSectionBars (spec, "Chorus"), 8);
}

TEST (Progressions, PresetsAreDiatonicBarsInKeyAndMode)
{
    EXPECT_EQ (describe (presetProgression ("I-V-vi-IV", "A", "minor")), "A:min E:min F:maj D:min");
    EXPECT_EQ (describe (presetProgression ("ii-V-I", "C", "major")), "D:min7 G:dom7 C:maj7");
    EXPECT_EQ (describe (presetProgression ("50s", "G", "major")), "G:maj E:min C:maj D:maj");
    const auto blues = presetProgression ("12-bar-blues", "E", "major");
    ASSERT_EQ (blues.size(), 12);
    EXPECT_EQ (describe (blues), "E:dom7 E:dom7 E:dom7 E:dom7 A:dom7 A:dom7 E:dom7 E:dom7 B:dom7 A:dom7 E:dom7 B:dom7");
    EXPECT_TRUE (presetProgression ("i-v", "C", "major").isEmpty());
    EXPECT_EQ (progressionPresets().size(), 6u);
    EXPECT_EQ (progressionPresets()[0].second, "I - V - vi - IV  (pop)");
}

TEST (Progressions, StarterSongRepeatsEachRolesChordsToItsLength)
{
    StarterSpec spec;
    spec.genre = "pop";
    spec.key = "D";
    spec.mode = "major";
    spec.introBars = 2;
    spec.form = "vc";
    spec.bpm = 500;
    spec.ending = "none";
    // Choices wrap around the row list in both directions, so -1 picks the last row.
    spec.progressionChoice["Verse"] = -1;  // counts back from the end of the list
    spec.progressionChoice["Chorus"] = 21; // 21 mod 10 = 1

    const auto song = buildStarterSong (spec);
    EXPECT_EQ (song.bpm, 300);
    // "none" is stored as an empty style. The endingChosen flag is what still records that a
    // choice was made.
    EXPECT_EQ (song.endingStyle, "");
    EXPECT_TRUE (song.endingChosen);
    ASSERT_EQ (song.sections.size(), 5);

    const auto& intro = song.sections[0];
    EXPECT_EQ (intro.id, "Intro");
    EXPECT_EQ (describe (intro.chords), "D:maj A:maj") << "the intro row cut to two bars";
    EXPECT_EQ (intro.bars, 2);

    const auto verseRows = majorProgressions().at ("pop").verse;
    const auto verse = chordsFromProgression (verseRows[verseRows.size() - 1], "D", "major", "");
    EXPECT_EQ (song.sections[1].chords, verse);
    EXPECT_EQ (song.sections[3].chords, verse) << "a later section of a role reuses its chords";
    EXPECT_EQ (song.sections[3].id, "Verse 2");
    EXPECT_EQ (song.sections[2].chords,
               chordsFromProgression (majorProgressions().at ("pop").chorus[1], "D", "major", ""));
    EXPECT_EQ (song.sections[2].bars, 8);
    EXPECT_EQ (song.sections[4].repeats, 1);
    EXPECT_EQ (song.sections[4].beatsPerBar, -1);

    // Only the exact mode text "minor" makes a minor song.
    spec.form = "blues";
    spec.introBars = 0;
    spec.mode = "Minor";
    const auto blues = buildStarterSong (spec);
    // The song stores the normalised mode, not the text it was given.
    EXPECT_EQ (blues.mode, "major");
    ASSERT_EQ (blues.sections.size(), 4);
    EXPECT_EQ (blues.sections[0].bars, 12);
}

TEST (Progressions, StarterSongCutsAPassAtTheTargetLength)
{
    // A split-bar intro row: "I vi | IV V | I vi | IV V" is eight half-bar chords; a three-bar intro takes six.
    StarterSpec spec;
    spec.genre = "50s";
    spec.introBars = 3;
    spec.progressionChoice["Intro"] = 4;
    const auto song = buildStarterSong (spec);
    ASSERT_FALSE (song.sections.isEmpty());
    // Six half-bar chords make 6 x 0.5 = 3 bars, so the cut counts bar lengths and not chords;
    // counting chords would have kept three.
    EXPECT_EQ (describe (song.sections[0].chords), "C:maj@0.50 A:min@0.50 F:maj@0.50 G:maj@0.50 C:maj@0.50 A:min@0.50");
    EXPECT_EQ (song.sections[0].bars, 3);
}

TEST (Progressions, StarterFormsGiveTheirSectionsAndBars)
{
    struct Case
    {
        const char* form;
        int introBars;
        const char* sections; // id:bars
        int totalBars;
    };
    // The totals follow from the clamped sections: "blues" with 12 intro bars gives 8 + 4 x 12 =
    // 56. "Blues" is no known id and falls back to the default form, 1 + 6 x 8 = 49. A negative
    // intro length drops the intro, leaving 48.
    const Case cases[] = {
        {"vcb", 4, "Intro:4 Verse:8 Chorus:8 Verse 2:8 Chorus 2:8 Bridge:8 Chorus 3:8", 52},
        {"vc", 2, "Intro:2 Verse:8 Chorus:8 Verse 2:8 Chorus 2:8", 34},
        {"aaba", 0, "A:8 A 2:8 B:8 A 3:8", 32},
        {"blues", 12, "Intro:8 Verse:12 Verse 2:12 Solo:12 Verse 3:12", 56},
        {"Blues", 1, "Intro:1 Verse:8 Chorus:8 Verse 2:8 Chorus 2:8 Bridge:8 Chorus 3:8", 49},
        {"", -5, "Verse:8 Chorus:8 Verse 2:8 Chorus 2:8 Bridge:8 Chorus 3:8", 48},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.form) + " intro " + juce::String (c.introBars));
        StarterSpec spec;
        spec.form = c.form;
        spec.introBars = c.introBars;
        spec.colourful = true;
        const auto song = buildStarterSong (spec);
        const auto form = starterForm (spec);
        // Sections and form entries are matched by position in the loop below, so the test must
        // stop if their counts differ.
        ASSERT_EQ ((size_t)song.sections.size(), form.size());

        juce::StringArray shown;
        double total = 0.0;
        // Holds the chords of the first section seen for each role. emplace leaves an existing
        // entry untouched, so later sections are compared with that first one.
        std::map<juce::String, juce::Array<Chord>> chordsByRole;
        for (int i = 0; i < song.sections.size(); ++i)
        {
            const auto& section = song.sections.getReference (i);
            shown.add (section.id + ":" + juce::String (section.bars));
            EXPECT_DOUBLE_EQ (section.lengthInBars(), section.bars) << section.id;
            total += section.lengthInBars();

            // Every section of a role carries the role's chords.
            const auto [entry, first] = chordsByRole.emplace (form[(size_t)i].first, section.chords);
            if (!first)
                EXPECT_EQ (section.chords, entry->second) << section.id;
        }
        EXPECT_EQ (shown.joinIntoString (" "), c.sections);
        EXPECT_DOUBLE_EQ (total, c.totalBars);
        EXPECT_EQ (buildStarterSong (spec), song) << "the same request builds the same song";
    }

    // A four-bar intro row fills an eight-bar intro twice; "aaba" outside jazz takes verse and bridge rows.
    StarterSpec spec;
    spec.form = "aaba";
    spec.introBars = 8;
    const auto song = buildStarterSong (spec);
    const auto& pop = majorProgressions().at ("pop");
    auto twice = chordsFromProgression (pop.intro[0], "C", "major", "");
    twice.addArray (twice);
    EXPECT_EQ (song.sections[0].chords, twice);
    EXPECT_EQ (song.sections[1].chords, chordsFromProgression (pop.verse[0], "C", "major", ""));
    EXPECT_EQ (song.sections[3].chords, chordsFromProgression (pop.bridge[0], "C", "major", ""));
}

TEST (Progressions, StarterSongClampsItsSettings)
{
    struct Case
    {
        int bpm;
        int beatsPerBar;
        bool compound;
        const char* ending;
        int expectedBpm;
        int expectedBeats;
        bool expectedCompound;
        const char* expectedEnding;
    };
    // Tempo is held to 30 to 300 and beats to 2 to 12. The compound flag survives at 3 and 6 beats
    // and is dropped at 4 and 12. An unknown ending such as "mystery" is kept as given; only
    // "none" is rewritten to an empty style.
    const Case cases[] = {
        {20, 1, false, "none", 30, 2, false, ""},      {500, 16, true, "fade", 300, 12, false, "fade"},
        {0, 3, true, "button", 30, 3, true, "button"}, {120, 6, true, "hold", 120, 6, true, "hold"},
        {-7, 4, true, "", 30, 4, false, ""},           {100, 12, true, "mystery", 100, 12, false, "mystery"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        StarterSpec spec;
        spec.bpm = c.bpm;
        spec.beatsPerBar = c.beatsPerBar;
        spec.compound = c.compound;
        spec.ending = c.ending;
        const auto song = buildStarterSong (spec);
        EXPECT_EQ (song.bpm, c.expectedBpm);
        EXPECT_EQ (song.beatsPerBar, c.expectedBeats);
        EXPECT_EQ (song.compound, c.expectedCompound);
        EXPECT_EQ (song.endingStyle, c.expectedEnding);
        EXPECT_TRUE (song.endingChosen);
    }

    // Unknown names and wild choices still build a whole song.
    StarterSpec odd;
    odd.genre = "zydeco";
    odd.key = "H";
    odd.variation = -4;
    // INT_MIN has no positive counterpart in int, so the wrap to a valid row must not rely on
    // negating the choice.
    odd.progressionChoice["Verse"] = INT_MIN;
    odd.progressionChoice["Nothing"] = 3;
    const auto song = buildStarterSong (odd);
    EXPECT_EQ (song.variation, 0);
    // The song keeps the key text it was given, even though its chords are built as if in C.
    EXPECT_EQ (song.key, "H");
    ASSERT_EQ (song.sections.size(), 7);
    EXPECT_EQ (song.sections[1].chords[0].note, "C") << "an unknown key counts as C";
    for (const auto& section : song.sections)
        EXPECT_FALSE (section.chords.isEmpty()) << section.id;
}

// setUserStylePresets takes no owner for the presets, so they go into state shared beyond one
// test. Tests that register presets belong on this fixture.
class StarterTempo : public test::UserRegistryTest
{
};

TEST_F (StarterTempo, SuggestedTempoFromPresetVariationOrGenre)
{
    // Both names contain "Smooth", which on its own suggests 72. The first preset shows that its
    // own 141 beats the name, and the second, with a tempo of 0, that an unset value lets the name
    // decide.
    StylePreset quick;
    quick.genre = "pop";
    quick.variation = "Quick Smooth";
    quick.bpm = 141;
    StylePreset unset = quick;
    unset.variation = "Smooth Groove";
    unset.bpm = 0;
    setUserStylePresets ({quick, unset});

    struct Case
    {
        const char* genre;
        int variation;
        int expected;
    };
    // A preset's own tempo comes first, then a word in the variation name, then the genre's tempo,
    // and 100 when nothing matches. User presets follow the built-in names, so the two above are
    // pop variations 8 and 9, and an index past the end lands on the second. Adding a built-in pop
    // variation would shift these numbers.
    const Case cases[] = {
        {"pop", 4, 72},      // Ballad
        {"country", 2, 72},  // Ballad
        {"rnb", 0, 72},      // Smooth
        {"jazz", 2, 120},    // Bossa Nova
        {"country", 1, 168}, // Two-Step
        {"country", 0, 112}, // Train Beat
        {"country", 4, 112}, // Honky-Tonk
        {"pop", 5, 118},     // Dance-Pop
        {"pop", 3, 118},     // Driving
        {"jazz", 0, 132},    // Comping: the genre's tempo
        {"rock", 1, 120},    // Half-time
        {"blues", 0, 84},    {"folk", 0, 96}, {"orchestral", 1, 76},
        {"rnb", 3, 88},      {"50s", 1, 70}, // a built-in preset's own tempo
        {"pop", 8, 141},                     // a user preset's own tempo
        {"pop", 9, 72},                      // a user preset without one: its name decides
        {"pop", 99, 72},                     // past the end: the last name
        {"pop", -3, 100},                    // before the start: the first name, Strummed
        {"Rock", 0, 120},                    // an unknown genre id still lower-cases to a known tempo
        {"zydeco", 0, 100},
    };

    for (const auto& c : cases)
        EXPECT_EQ (suggestedTempo (c.genre, c.variation), c.expected) << c.genre << " " << c.variation;
}
