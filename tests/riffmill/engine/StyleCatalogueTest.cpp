/*
 * Checks the style tables that give a song its lane patterns and the StyleParts operations that
 * work on them. Tables are tested in two ways: chosen rows are compared with literal values, and
 * sweeps over the whole tables look up each pattern id in the lists the engine offers for that
 * lane. In StyleParts an empty text means "not set" and "off" is a value of its own, and merging
 * and the sweeps depend on that difference. The last test changes the shared registry of user
 * presets and therefore runs on a fixture.
 */
#include "UserRegistryGuard.h"

#include "riffmill/engine/BassPatterns.h"
#include "riffmill/engine/DrumPatterns.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/StyleMeterTable.h"

using namespace riffmill;
using riffmill::test::UserRegistryTest;

namespace
{
// Fills the five pattern lanes in a fixed order: pad, bass, piano, guitar, drums. Voicing, fill
// and patches stay unset, so a test that needs them sets them afterwards. Swapping two arguments
// still compiles.
StyleParts lanes (const char* pad, const char* bass, const char* piano, const char* guitar, const char* drums)
{
    StyleParts p;
    p.pad = pad;
    p.bass = bass;
    p.piano = piano;
    p.guitar = guitar;
    p.drums = drums;
    return p;
}

// GoogleTest wants one fixture class for a whole suite. The StyleCatalogue tests use plain TEST,
// so the test that needs the registry fixture gets a suite name of its own.
class StylePresetRegistry : public UserRegistryTest
{
};
} // namespace

TEST (StyleParts, MergeCopiesOnlyTextsThatAreSet)
{
    auto parts = lanes ("sustain", "rootFifth", "arpUp", "strum", "backbeat");
    parts.fill = "tomRoll";

    // Sets one lane that already has a value and two fields that do not. Bass must be replaced,
    // voicing and melody patch filled in, and the rest, including the fill, kept although the
    // matching fields here are empty.
    StyleParts over;
    over.bass = "walk";
    over.voicing = "shell";
    over.melodyPatch = "73";
    parts.mergeFrom (over);

    auto expected = lanes ("sustain", "walk", "arpUp", "strum", "backbeat");
    expected.fill = "tomRoll";
    expected.voicing = "shell";
    expected.melodyPatch = "73";
    EXPECT_EQ (parts, expected);

    // Lane patterns round-trip through the style form with an empty voicing.
    LanePatterns patterns;
    patterns.pad = "a";
    patterns.fillIn = "b";
    patterns.guitarPatch = "c";
    patterns.melodyPatch = "d";
    const auto asParts = StyleParts::fromLanePatterns (patterns);
    EXPECT_TRUE (asParts.voicing.isEmpty());
    // Each text is different, so a conversion that mixed up two fields would fail here.
    EXPECT_EQ (asParts.toLanePatterns(), patterns);
}

TEST (StyleParts, MeterSubstitution)
{
    struct Case
    {
        int beats;
        bool compound;
        StyleParts in, out;
    };

    // Six compound beats are 12/8 and three are 6/8. The fallback works lane by lane: comp has a
    // 12/8 form and becomes twelveEightTriplets, while rootHold in the same row has none and takes
    // sixEightRoot. With five compound beats the same comp becomes sixEightStab. An id without a
    // counterpart stays, as arpUp does in 3/4, and ids are matched by exact case, so "Comp" is
    // left alone.
    const Case cases[] = {
        // 12/8: ids without a 12/8 counterpart fall through to their 6/8 one.
        {6, true, lanes ("sustain", "rootHold", "comp", "chick", "halfTime"),
         lanes ("sustain", "sixEightRoot", "twelveEightTriplets", "sixEightChick", "twelveEightSoft")},
        {6, true, lanes ("", "rootFifth", "broken", "strum", "backbeatRide"),
         lanes ("", "twelveEightWalk", "sixEightBroken", "twelveEightStrum", "twelveEightRide")},
        {6, true, lanes ("", "walk", "arpUp", "palmMute", "discoOpenHat"),
         lanes ("", "twelveEightBass", "sixEightArp", "twelveEightStrum", "twelveEight")},
        // 6/8
        {3, true, lanes ("", "synco", "flow", "", "rock"), lanes ("", "sixEightWalk", "sixEightArp", "", "sixEight")},
        {3, true, lanes ("", "octave", "rolledChord", "funkChank", "oneDrop"),
         lanes ("", "sixEightDrive", "sixEightRoll", "sixEightChick", "sixEightSoft")},
        // 5 beats compound uses the 6/8 maps too.
        {5, true, lanes ("", "rootFifth", "comp", "strum", "swingRide"),
         lanes ("", "sixEightBass", "sixEightStab", "sixEightStrum", "sixEightRide")},
        // 3/4: the pad never changes.
        {3, false, lanes ("swell", "rootHold", "handsAlberti", "offbeat", "swingRide"),
         lanes ("swell", "waltzRoot", "waltzPianoLine", "waltzChick", "jazzWaltz")},
        {3, false, lanes ("", "", "arpUp", "", "oneDrop"), lanes ("", "", "arpUp", "", "waltzSimple")},
        {3, false, lanes ("", "driving", "", "strum", "rock"),
         lanes ("", "waltzBass", "", "waltzStrum", "countryWaltz")},
        // 2/4
        {2, false, lanes ("", "reggae", "stride", "popStrum", "trainBeat"),
         lanes ("", "marchBass", "marchPiano", "marchStrum", "polka")},
        {2, false, lanes ("", "rootHold", "handsPopLine", "chick", "discoOpenHat"),
         lanes ("", "marchRoot", "marchPianoLine", "marchChick", "marchDrive")},
        // Meters without their own patterns change nothing.
        {4, false, lanes ("", "rootFifth", "comp", "strum", "backbeat"),
         lanes ("", "rootFifth", "comp", "strum", "backbeat")},
        {7, false, lanes ("", "walk", "comp", "chick", "rock"), lanes ("", "walk", "comp", "chick", "rock")},
        // Ids already in a meter form and unknown ids stay.
        {6, true, lanes ("", "twelveEightBass", "Comp", "myStrum", "twelveEight"),
         lanes ("", "twelveEightBass", "Comp", "myStrum", "twelveEight")},
        {3, false, lanes ("", "waltzBass", "waltzPiano", "waltzStrum", "waltz"),
         lanes ("", "waltzBass", "waltzPiano", "waltzStrum", "waltz")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.beats) + (c.compound ? " compound " : " simple ") + c.in.drums);
        auto parts = c.in;
        // Voicing and fill do not depend on the meter. They are set to the same values on both
        // sides to show that applyMeter leaves them untouched.
        parts.voicing = "rootless";
        parts.fill = "tomRoll";
        parts.applyMeter (c.beats, c.compound);
        auto expected = c.out;
        expected.voicing = "rootless";
        expected.fill = "tomRoll";
        EXPECT_EQ (parts, expected);
    }
}

TEST (StyleParts, EveryMeterFormIsAPatternOfItsLane)
{
    const auto bassIds = bassPatternIds();
    const auto drumIds = drumGrooveIds();
    const auto pianoIds = pianoPatternIds();
    const auto guitarIds = guitarPatternIds();

    // There is no row for the pad, as its pattern keeps its id in each meter tested above. The
    // entries point at the local lists, which have to outlive this table.
    const std::pair<MeterLane, const juce::StringArray*> laneIds[] = {
        {MeterLane::drums, &drumIds},
        {MeterLane::bass, &bassIds},
        {MeterLane::guitar, &guitarIds},
        {MeterLane::piano, &pianoIds},
    };

    for (auto meter : {StyleMeter::twelveEight, StyleMeter::sixEight, StyleMeter::twoFour, StyleMeter::threeFour})
    {
        for (const auto& [lane, ids] : laneIds)
        {
            const auto& map = meterCounterparts (meter, lane);
            // An empty map would pass the loop below without a single check, so it counts as a
            // failure of its own.
            EXPECT_FALSE (map.empty());
            for (const auto& [from, to] : map)
            {
                SCOPED_TRACE (from + " -> " + to);
                // Both sides must be patterns of the lane. A wrong left side would be a rule that
                // matches none of the lane's patterns, and a wrong right side would send the lane
                // to a pattern that is not there.
                EXPECT_TRUE (ids->contains (from));
                EXPECT_TRUE (ids->contains (to));
            }
        }
    }
}

TEST (StyleCatalogue, GenreTablesAsListed)
{
    EXPECT_EQ (defaultStyleParts(), lanes ("sustain", "rootFifth", "arpUp", "strum", "backbeat"));

    const auto& defaults = genreDefaults();
    // The sizes are checked along with single rows, so a genre added to or dropped from the table
    // shows up even if its row is not compared here.
    ASSERT_EQ (defaults.size(), 8u);
    EXPECT_EQ (defaults.at ("country"), lanes ("off", "boomChick", "off", "chick", "trainBeat"));
    auto blues = lanes ("off", "walk", "comp", "strum", "backbeat");
    blues.voicing = "rootless";
    EXPECT_EQ (defaults.at ("blues"), blues);

    EXPECT_EQ (genreFeel().size(), 8u);
    EXPECT_EQ (genreFeel().at ("jazz"), (GenreFeel{0.62, 7.0, 9.0}));
    EXPECT_EQ (genreFeel().at ("orchestral"), (GenreFeel{0.0, 9.0, 5.0}));

    struct Case
    {
        const char* genre;
        juce::StringArray names;
    };
    const Case cases[] = {
        {"pop", {"Strummed", "Fingerpicked", "Syncopated", "Driving", "Ballad", "Dance-Pop", "Pop-Rock", "Reggae"}},
        {"rock", {"Driving", "Half-time"}},
        {"jazz", {"Comping", "Block chords", "Bossa Nova"}},
        {"blues", {"Shuffle", "Straight"}},
        {"country", {"Train Beat", "Two-Step", "Ballad", "Country Rock", "Honky-Tonk"}},
        {"rnb", {"Smooth", "Rolled keys", "Driving", "Funk"}},
        {"folk", {"Travis", "Fingerpicked", "Strummed"}},
        {"orchestral", {"Sustained", "Flowing", "Arpeggiated"}},
    };

    const auto& catalogue = styleCatalogue();
    // Equal sizes, together with the lookup of each listed genre below, leave no room for a genre
    // missing from this list. at() throws for an unknown genre, which also fails the test.
    ASSERT_EQ (catalogue.size(), std::size (cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.genre);
        juce::StringArray names;
        for (const auto& v : catalogue.at (c.genre))
            names.add (v.name);
        // The order counts as well as the names, since the variations below are picked by index.
        EXPECT_EQ (names, c.names);
    }

    // Index 4 is the fifth name listed for country, Honky-Tonk. Its pad is empty and not "off", so
    // merging these parts over others would keep the pad already there.
    const auto& honkyTonk = catalogue.at ("country")[4];
    EXPECT_TRUE (honkyTonk.hasSwing);
    EXPECT_DOUBLE_EQ (honkyTonk.swing, 0.5);
    EXPECT_EQ (honkyTonk.parts, lanes ("", "boomChick", "stride", "chick", "swing"));
    // The flag is needed beside the number, as it tells a variation with a swing of its own from
    // one that has none. Index 4 of pop is Ballad.
    EXPECT_FALSE (catalogue.at ("pop")[4].hasSwing);
    EXPECT_EQ (catalogue.at ("jazz")[1].parts.voicing, "shell");
}

TEST (StyleCatalogue, EveryNamedPatternExistsInItsLane)
{
    // Catches a mistyped id anywhere in the style tables: each must be a built-in pattern of its lane or "off".
    auto bass = bassPatternIds();
    // twoStep is accepted by hand for bass and drums. The loops at the end of the test still
    // require it to have an entry in both pattern tables.
    bass.add ("twoStep");
    auto drums = drumGrooveIds();
    drums.add ("twoStep");
    const auto piano = pianoPatternIds();
    const auto guitar = guitarPatternIds();
    const juce::StringArray pad{"sustain", "pulse", "swell"};

    // Looks up the five lane patterns of one style. Unset and "off" lanes name no pattern and are
    // passed over, and voicing, fill and patches are not looked at here.
    auto check = [&] (const juce::String& where, const StyleParts& p)
    {
        SCOPED_TRACE (where);
        const std::pair<const juce::String*, const juce::StringArray*> fields[] = {
            {&p.pad, &pad}, {&p.bass, &bass}, {&p.piano, &piano}, {&p.guitar, &guitar}, {&p.drums, &drums},
        };
        for (const auto& [text, ids] : fields)
            if (text->isNotEmpty() && *text != "off")
                EXPECT_TRUE (ids->contains (*text)) << text->toStdString();
    };

    for (const auto& [genre, parts] : genreDefaults())
        check (genre, parts);
    for (const auto& [genre, variations] : styleCatalogue())
        for (const auto& v : variations)
            check (genre + " " + v.name, v.parts);
    for (const auto& preset : builtInStylePresets())
        check (preset.genre + " " + preset.variation, StyleParts::fromLanePatterns (preset.patterns));

    // Goes the other way, from the accepted ids to the pattern data, so an id that is listed but
    // has no notes behind it is found too. The bass id "walk" is excused from having a table
    // entry.
    for (const auto& id : bass)
        EXPECT_TRUE (id == "walk" || bassPatterns().count (id) == 1) << id;
    for (const auto& id : drums)
        EXPECT_EQ (drumGrooves().count (id), 1u) << id;
}

TEST (StyleCatalogue, BuiltInPresets)
{
    const auto& presets = builtInStylePresets();
    ASSERT_EQ (presets.size(), 33);

    // Compares the first row closely and the last one briefly, so a row lost or moved at either
    // end of the 33 is noticed.
    const auto& first = presets.getReference (0);
    EXPECT_EQ (first.genre, "50s");
    EXPECT_EQ (first.variation, "Rock & Roll");
    EXPECT_EQ (first.bpm, 165);
    EXPECT_DOUBLE_EQ (first.swing, 0.6);
    EXPECT_EQ (first.patterns.bass, "boogie");
    EXPECT_EQ (first.pGuitar, 27);
    EXPECT_EQ (first.pMelody, 73);
    EXPECT_TRUE (first.voicing.isEmpty() && first.patterns.fill.isEmpty() && first.patterns.melody.isEmpty());

    const auto& last = presets.getReference (32);
    EXPECT_EQ (last.variation, "Laid-Back Strum");
    EXPECT_EQ (last.bpm, 100);

    struct Case
    {
        const char* variation;
        const char* intro;
        const char* ending;
    };
    const Case cases[] = {
        {"Rock & Roll", "sticks", "classic"},
        {"Doo-Wop", "swell", "hold"},
        {"Motown", "count", "fade"},
        {"Surf Rock", "tomRoll", "classic"},
        {"Beat / R&B", "count", "fade"},
        {"Soul Ballad", "swell", "hold"},
        {"Disco", "count", "fade"},
        {"R&B Groove", "count", "fade"},
        {"Dance-Pop", "count", "fade"},
        {"Power Ballad", "swell", "hold"},
        {"Travis Picking", "sticks", "hold"},
        {"Fingerpick Ballad", "swell", "hold"},
        {"Folk Strum + Organ", "sticks", "hold"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.variation);
        const auto* preset = std::find_if (presets.begin(), presets.end(),
                                           [&] (const StylePreset& p) { return p.variation == c.variation; });
        // Stops the test before the pointer is used if the variation is missing, because reading
        // through end() would be undefined.
        ASSERT_NE (preset, presets.end());
        EXPECT_EQ (preset->intro, c.intro);
        EXPECT_EQ (preset->ending, c.ending);
    }

    // A fresh build gives the same rows.
    EXPECT_EQ (makeBuiltInStylePresets(), presets);

    // A default swing of -1 can be told apart from a real 0. Programs 33 and 0 are also what the
    // bass and piano tracks start with in the renderer tests.
    const StylePreset fresh;
    EXPECT_DOUBLE_EQ (fresh.swing, -1.0);
    EXPECT_EQ (fresh.pPad, 48);
    EXPECT_EQ (fresh.pBass, 33);
    EXPECT_EQ (fresh.pPiano, 0);
    EXPECT_EQ (fresh.pGuitar, 25);
}

TEST_F (StylePresetRegistry, PresetsForGenreListBuiltInsThenUserPresets)
{
    // Copies the names out at once, so no pointer to a preset is still in use when
    // setUserStylePresets replaces the list further down.
    auto names = [] (const juce::String& genre)
    {
        juce::StringArray result;
        for (const auto* preset : stylePresetsForGenre (genre))
            result.add (preset->variation);
        return result;
    };

    // These first checks need a registry without user presets. Genres are matched by exact case,
    // so "70S" finds nothing, and "pop" has no built-in preset although the style catalogue has a
    // genre of that name.
    EXPECT_EQ (names ("70s"), (juce::StringArray{"Rock", "Disco", "Country", "Ballad"}));
    EXPECT_TRUE (names ("pop").isEmpty());
    EXPECT_TRUE (names ("70S").isEmpty());

    // Covers a genre that has built-ins, one that has none, and a longer list. The test does not
    // remove these presets itself.
    setUserStylePresets (
        {presetNamed ("70s", "Mine"), presetNamed ("pop", "Pop Mine"), presetNamed ("Singer-Songwriter", "Porch")});
    EXPECT_EQ (names ("70s"), (juce::StringArray{"Rock", "Disco", "Country", "Ballad", "Mine"}));
    EXPECT_EQ (names ("pop"), juce::StringArray{"Pop Mine"});

    const auto songwriter = names ("Singer-Songwriter");
    // Nine built-ins and one user preset. Index 8 is the last built-in row of the whole table, so
    // the user's entry must follow at index 9.
    ASSERT_EQ (songwriter.size(), 10);
    EXPECT_EQ (songwriter[8], "Laid-Back Strum");
    EXPECT_EQ (songwriter[9], "Porch");

    const auto all = allStylePresets();
    // 33 built-ins plus 3 user presets make 36, and the first user preset comes directly after the
    // built-ins at index 33, in the order it was registered.
    ASSERT_EQ (all.size(), 36);
    EXPECT_EQ (all.getReference (33).variation, "Mine");
}
