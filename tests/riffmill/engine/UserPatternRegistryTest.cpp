/*
 * Checks the registries of user patterns and style presets, and the lookups that combine them with
 * the built-in catalogue. The registries are shared by the whole process, so the tests use a
 * fixture that empties them first and restores them afterwards. A test first checks built-in
 * results, then fills registries through the setters and checks how user entries hide, follow or
 * precede the built-in ones. The last test resolves a song's style, its song-wide choices and its
 * section choices into lane patterns.
 */
#include "UserRegistryGuard.h"

#include "riffmill/engine/PatternCatalogue.h"

#include <type_traits>

using namespace riffmill;
using riffmill::test::stepsText;

namespace
{
class UserRegistries : public riffmill::test::UserRegistryTest
{
protected:
    static UserFillPattern fill (const juce::String& name, std::initializer_list<int> crash)
    {
        UserFillPattern f;
        f.name = name;
        f.crash = crash;
        return f;
    }

    // Works for any default-constructible record with a name member; the other fields keep their
    // defaults.
    template <typename Record>
    static Record named (const juce::String& name)
    {
        Record r;
        r.name = name;
        return r;
    }
};
} // namespace

TEST_F (UserRegistries, ReplacingIsWholeAndSelfReplacementKeepsContent)
{
    // Readers get read-only views; only the setters change a registry.
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userDrumPatterns())>>);
    // The getters return references, and std::is_const is false for a reference type even when it
    // refers to something const, so the reference has to be removed first.
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userFillPatterns())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userGuitarPatterns())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userBassPatterns())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userPianoPatterns())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userMelodyPatterns())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (userStylePresets())>>);
    static_assert (std::is_const_v<std::remove_reference_t<decltype (setUserDrumPatterns ({}))>>);

    EXPECT_TRUE (userDrumPatterns().isEmpty());
    EXPECT_TRUE (userFillPatterns().isEmpty());
    EXPECT_TRUE (userGuitarPatterns().isEmpty());
    EXPECT_TRUE (userBassPatterns().isEmpty());
    EXPECT_TRUE (userPianoPatterns().isEmpty());
    EXPECT_TRUE (userMelodyPatterns().isEmpty());
    EXPECT_TRUE (userStylePresets().isEmpty());

    juce::Array<UserDrumPattern> grooves;
    for (auto name : {"one", "two", "three"})
        grooves.add (named<UserDrumPattern> (name));
    grooves.getReference (1).perc[20] = {0, 8};

    // The setter returns the registry itself, not a copy, which is why the addresses are compared
    // as well as the contents.
    auto& registry = setUserDrumPatterns (grooves);
    EXPECT_EQ (&registry, &userDrumPatterns());
    EXPECT_EQ (registry, grooves);

    // The registry holds a copy: changing the caller's list afterwards changes nothing.
    grooves.getReference (0).name = "changed";
    EXPECT_EQ (userDrumPatterns()[0].name, "one");

    // The argument refers to the very array being replaced. A setter that cleared the registry
    // before copying would lose all three patterns here.
    setUserDrumPatterns (userDrumPatterns());
    EXPECT_EQ (userDrumPatterns().size(), 3);
    EXPECT_EQ (userDrumPatternList(), userDrumPatterns());

    setUserDrumPatterns ({});
    EXPECT_TRUE (userDrumPatterns().isEmpty());
    EXPECT_TRUE (userDrumPatternList().isEmpty());

    setUserPianoPatterns ({named<UserPianoPattern> ("keys")});
    setUserGuitarPatterns ({named<UserGuitarPattern> ("pick")});
    EXPECT_EQ (userPianoPatternList()[0].name, "keys");
    EXPECT_EQ (userGuitarPatternList()[0].name, "pick");

    const UserMelodyPattern melody;
    EXPECT_EQ (melody.bars, 4);
    EXPECT_EQ (melody.spBeat, 2);
    EXPECT_FALSE (UserPianoPattern().rollLh);
}

TEST_F (UserRegistries, FillLookup)
{
    // Storage for a user fill found by findFillPattern. A built-in fill is returned by a pointer
    // to somewhere else, so comparing the result with &scratch tells which kind was found.
    FillSteps scratch;
    EXPECT_EQ (findFillPattern ("", scratch), nullptr);
    EXPECT_EQ (findFillPattern ("none", scratch), nullptr);
    // Names are matched by case: the built-in fill is tomRoll.
    EXPECT_EQ (findFillPattern ("TomRoll", scratch), nullptr);

    const auto* builtIn = findFillPattern ("tomsToSnare", scratch);
    ASSERT_NE (builtIn, nullptr);
    EXPECT_NE (builtIn, &scratch);
    EXPECT_EQ (stepsText (builtIn->tomHi), "12");
    EXPECT_EQ (stepsText (builtIn->tomMid), "13");
    EXPECT_EQ (stepsText (builtIn->tomLo), "14");
    EXPECT_EQ (stepsText (builtIn->snare), "15");
    EXPECT_TRUE (builtIn->crash.isEmpty() && builtIn->sideStick.isEmpty() && builtIn->crashBell.isEmpty());

    // A user fill hides the built-in one of its name, even "none" stays no fill.
    setUserFillPatterns ({fill ("none", {0}), fill ("tomRoll", {0, 4}), fill ("tomRoll", {8})});
    // Although a user fill called none is registered, the name still means no fill. Of the two
    // fills named tomRoll the first wins, so the steps below are 0 4 and not 8.
    EXPECT_EQ (findFillPattern ("none", scratch), nullptr);
    const auto* user = findFillPattern ("tomRoll", scratch);
    // The result points into scratch, so it may be used only while scratch lives and is not filled
    // again.
    ASSERT_EQ (user, &scratch);
    EXPECT_EQ (stepsText (user->crash), "0 4");
    EXPECT_TRUE (user->snare.isEmpty());

    // findFill needs no scratch: it hands back an optional that owns its steps, empty where
    // findFillPattern gives null.
    const auto copied = findFill ("tomRoll");
    ASSERT_TRUE (copied.has_value());
    EXPECT_EQ (stepsText (copied->crash), "0 4");
    EXPECT_FALSE (findFill ("none").has_value());
    EXPECT_FALSE (findFill ("nothing").has_value());

    setUserFillPatterns ({});
    // With the user fills gone, the built-in fill of the same name is visible again.
    EXPECT_EQ (findFill ("tomRoll"), drumFills().at ("tomRoll"));
    const auto* again = findFillPattern ("tomRoll", scratch);
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again, &scratch);
    EXPECT_EQ (stepsText (again->snare), "12");
    EXPECT_EQ (stepsText (again->tomLo), "15");
}

TEST_F (UserRegistries, LaneChoosers)
{
    struct Case
    {
        const char* lane;
        int size;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"pad", 3, "sustain", "swell"},
        {"melody", 5, "riseAndFall", "hook"},
        {"bass", 22, "rootFifth", "bossaBass"},
        {"piano", 26, "arpUp", "marchPianoLine"},
        {"guitar", 17, "strum", "popStrum"},
        {"drums", 31, "backbeat", "marchRide"},
        {"fill", 3, "tomRoll", "tomsToSnare"},
        {"Drums", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lane);
        const auto ids = patternIdsForLane (c.lane);
        EXPECT_EQ (ids.size(), c.size);
        // An unknown lane gives an empty list. StringArray returns an empty string for an index
        // out of range, so ids[0] and ids[-1] both match the empty names in the last two rows.
        EXPECT_EQ (ids[0], c.first);
        EXPECT_EQ (ids[ids.size() - 1], c.last);
    }

    setUserPianoPatterns (
        {named<UserPianoPattern> ("arpUp"), named<UserPianoPattern> (""), named<UserPianoPattern> ("Mine")});
    setUserMelodyPatterns ({named<UserMelodyPattern> ("tune")});
    setUserDrumPatterns ({named<UserDrumPattern> ("beat")});
    setUserFillPatterns ({fill ("crash", {})});
    setUserBassPatterns ({named<UserBassPattern> ("low")});
    setUserGuitarPatterns ({named<UserGuitarPattern> ("jangle")});

    const auto piano = patternIdsForLane ("piano");
    // 26 built-in ids and three user patterns give 28, because the nameless one is left out. The
    // user's arpUp is listed although a built-in has that name, and a search by name finds the
    // built-in at index 0.
    ASSERT_EQ (piano.size(), 28);
    EXPECT_EQ (piano[26], "arpUp");
    EXPECT_EQ (piano[27], "Mine");
    EXPECT_EQ (piano.indexOf ("arpUp"), 0);

    // Melody is the exception to the order: user names come before the built-in ones, while the
    // other lanes checked here append them.
    EXPECT_EQ (patternIdsForLane ("melody"),
               (juce::StringArray{"tune", "riseAndFall", "call", "answer", "stepUp", "hook"}));
    EXPECT_EQ (patternIdsForLane ("pad").size(), 3);
    EXPECT_EQ (patternIdsForLane ("drums")[31], "beat");
    EXPECT_EQ (patternIdsForLane ("fill")[3], "crash");
    EXPECT_EQ (patternIdsForLane ("bass")[22], "low");
    EXPECT_EQ (patternIdsForLane ("guitar")[17], "jangle");
}

TEST_F (UserRegistries, StartFromListsAndGenres)
{
    EXPECT_EQ (fillNames(), (juce::StringArray{"tomRoll", "snareCrescendo", "tomsToSnare"}));

    struct Case
    {
        juce::StringArray ids;
        int size;
        const char* first;
        const char* last;
    };
    // These lists can be longer than the chooser of the same lane: 32 grooves against 31 for
    // drums, 31 against 26 for piano, 18 against 17 for guitar.
    const Case cases[] = {
        {drumGrooveIds(), 32, "backbeat", "twelveEightRide"},
        {bassPatternIds(), 22, "rootFifth", "walk"},
        {pianoPatternIds(), 31, "handsBallad", "twelveEightTriplets"},
        {guitarPatternIds(), 18, "strum", "palmMute"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        EXPECT_EQ (c.ids.size(), c.size);
        EXPECT_EQ (c.ids[0], c.first);
        EXPECT_EQ (c.ids[c.size - 1], c.last);
        auto unique = c.ids;
        // Compares by case; an unchanged size proves that no id occurs twice.
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), c.size);
    }
    EXPECT_TRUE (drumGrooveIds().contains ("sixEightRide"));
    EXPECT_FALSE (patternIdsForLane ("drums").contains ("sixEightRide"));

    const juce::StringArray builtInGenres{"pop", "rock", "jazz",       "blues", "country",
                                          "rnb", "folk", "orchestral", "50s",   "60s",
                                          "70s", "80s",  "90s",        "2000s", "Singer-Songwriter"};
    EXPECT_EQ (genreNames(), builtInGenres);

    setUserStylePresets ({presetNamed ("Lo-Fi", "Dusty"), presetNamed ("rock", "Mine"), presetNamed ("Lo-Fi", "Tape"),
                          presetNamed ("Surf", "Wave")});
    // New genres follow the built-in ones in the order they were first met. Lo-Fi has two presets
    // but is listed once, and rock is already there, so four presets add two names.
    auto withUser = builtInGenres;
    withUser.addArray (juce::StringArray{"Lo-Fi", "Surf"});
    EXPECT_EQ (genreNames(), withUser);

    // A user variation of a built-in genre goes after the built-in variations.
    EXPECT_EQ (variationNamesForGenre ("rock"), (juce::StringArray{"Driving", "Half-time", "Mine"}));
    EXPECT_EQ (variationNamesForGenre ("Lo-Fi"), (juce::StringArray{"Dusty", "Tape"}));
    EXPECT_EQ (variationNamesForGenre ("70s"), (juce::StringArray{"Rock", "Disco", "Country", "Ballad"}));
    // An unknown or empty genre still offers one entry, so the list is not empty.
    EXPECT_EQ (variationNamesForGenre ("polka"), juce::StringArray ("Default"));
    EXPECT_EQ (variationNamesForGenre (""), juce::StringArray ("Default"));
}

TEST_F (UserRegistries, CurrentSoundAndSectionLanes)
{
    Song song;
    song.genre = "jazz";
    song.variation = 2;
    song.songLanePatterns.fillIn = "tomRoll";
    song.songLanePatterns.padPatch = "89";
    song.songLanePatterns.melody = "hook";
    auto bridge = Section();
    bridge.id = "Bridge";
    bridge.lanePatterns.piano = "stride";
    bridge.lanePatterns.bass = "octave";
    // The array stores a copy, so the section must be complete before it is added.
    song.sections.add (bridge);

    // Both are output parameters. They start with values the style cannot give, so the checks
    // below fail if the call leaves them untouched.
    juce::String voicing = "junk";
    double swing = -5.0;
    const auto parts = currentStyleParts (song, voicing, swing);
    // Lanes the song does not set come from the style; fillIn and melody come from the song. The
    // Bridge's own patterns play no part, so piano is comp and not stride.
    EXPECT_EQ (parts.pad, "sustain");
    EXPECT_EQ (parts.bass, "bossaBass");
    EXPECT_EQ (parts.piano, "comp");
    EXPECT_EQ (parts.guitar, "syncopated");
    EXPECT_EQ (parts.drums, "bossa");
    EXPECT_EQ (parts.fillIn, "tomRoll");
    EXPECT_EQ (parts.melody, "hook");
    EXPECT_TRUE (parts.padPatch.isEmpty()); // programs are not part of a saved sound
    EXPECT_EQ (voicing, "rootless");
    EXPECT_DOUBLE_EQ (swing, 0.12);

    // A section's own pattern comes first, then the style's. A section the song does not have,
    // such as Verse, gets the style's pattern.
    EXPECT_EQ (styleLanePattern (song, "Bridge", "piano"), "stride");
    EXPECT_EQ (styleLanePattern (song, "Bridge", "drums"), "bossa");
    EXPECT_EQ (styleLanePattern (song, "Verse", "piano"), "comp");
    // The result is empty for the bass lane even though the Bridge sets octave, and lane names are
    // matched by case.
    EXPECT_EQ (styleLanePattern (song, "Bridge", "bass"), "");
    EXPECT_EQ (styleLanePattern (song, "Bridge", "Piano"), "");
}
