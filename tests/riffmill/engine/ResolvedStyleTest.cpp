/*
 * Checks how resolveStyle turns a Song into pattern names, feel numbers and the parts of its
 * sections. The tests set a few fields on a default Song, resolve it and compare the outcome as
 * text. Choices come in layers: the genre's style, a catalogue variation or user preset, the form
 * for the meter, then patterns named by the song, the section or the chord, while a lane switched
 * off for the song overrides them. User presets are shared state that resolveStyle reads without
 * being handed it, so a preset must be registered before the song is resolved.
 */
#include "UserRegistryGuard.h"

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/ResolvedStyle.h"

#include <limits>

using namespace riffmill;
using riffmill::test::UserRegistryTest;

namespace
{
// Sets only the id and the chords, so a section built here follows the song until a test overrides
// something. The Plain section further down relies on this when it has to equal the song's parts.
Section sectionNamed (const juce::String& id, int chords = 1)
{
    Section section;
    section.id = id;
    for (int i = 0; i < chords; ++i)
        section.chords.add (Chord());
    return section;
}

// An empty voicing still leaves its separator, which is why many expected strings end in a space.
// Fill, melody and the patches are not in the text and need checks of their own.
juce::String lanesText (const StyleParts& p)
{
    return p.pad + " " + p.bass + " " + p.piano + " " + p.guitar + " " + p.drums + " " + p.voicing;
}

class StyleResolution : public UserRegistryTest
{
};
} // namespace

TEST_F (StyleResolution, GenreVariationAndPresetTable)
{
    struct Case
    {
        const char* genre;
        int variation;
        // A negative value means that the song sets no swing: jazz variation 2 then gives 0.12,
        // while 0.3 here replaces it.
        double songSwing;
        bool compound;
        int beats;
        const char* songParts; // pad bass piano guitar drums voicing
        double swing;
    };

    // The last pop rows show the meter swap: three beats turn rootFifth, strum and backbeat into
    // waltzBass, waltzStrum and waltz, two beats give the march forms, and the pad stays at
    // sustain. Compound meter drops the swing, so jazz variation 2 goes from 0.12 to 0.0. A
    // variation of -1 falls back to the genre's own parts, and an unknown genre gets the default
    // ones.
    const Case cases[] = {
        {"jazz", 2, -1.0, false, 4, "sustain bossaBass comp syncopated bossa rootless", 0.12},
        {"jazz", 2, 0.3, false, 4, "sustain bossaBass comp syncopated bossa rootless", 0.3},
        {"jazz", 2, -1.0, true, 6, "sustain twelveEightWalk twelveEightTriplets twelveEightStrum twelveEight rootless",
         0.0},
        // No jazz presets: an index past the catalogue selects nothing.
        {"jazz", 3, -1.0, false, 4, "sustain walk comp off swing rootless", 0.62},
        {"jazz", -1, -1.0, false, 4, "sustain walk comp off swing rootless", 0.62},
        {"jazz", 1, -1.0, false, 4, "sustain walk block off swing shell", 0.62},
        // A preset genre: the preset over the default parts.
        {"50s", 0, -1.0, false, 4, "off boogie comp strum backbeat ", 0.6},
        {"50s", 3, -1.0, false, 4, "sustain rootFifth arpTriplet fingerpick halfTime ", 0.0},
        {"50s", 4, -1.0, false, 4, "sustain rootFifth arpUp strum backbeat ", 0.0},
        {"country", 4, -1.0, false, 4, "off boomChick stride chick swing ", 0.5},
        {"country", 0, -1.0, false, 6, "off boomChick off chick trainBeat ", 0.0},
        {"rnb", 3, -1.0, false, 4, "off funkSynco comp funkChank funk ", 0.06},
        {"nosuchgenre", 0, -1.0, false, 4, "sustain rootFifth arpUp strum backbeat ", 0.0},
        {"Pop", 0, -1.0, false, 4, "sustain rootFifth arpUp strum backbeat ", 0.0},
        {"pop", 0, -1.0, false, 3, "sustain waltzBass arpUp waltzStrum waltz ", 0.0},
        {"pop", 0, -1.0, false, 2, "sustain marchBass arpUp marchStrum march ", 0.0},
        {"pop", 0, -1.0, true, 6, "sustain twelveEightWalk sixEightArp twelveEightStrum twelveEight ", 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.genre) + " " + juce::String (c.variation) + " beats " + juce::String (c.beats));
        Song song;
        song.genre = c.genre;
        song.variation = c.variation;
        song.swing = c.songSwing;
        song.compound = c.compound;
        song.beatsPerBar = c.beats;

        const auto style = resolveStyle (song);
        EXPECT_EQ (lanesText (style.songParts), c.songParts);
        EXPECT_DOUBLE_EQ (style.feel.swing, c.swing);
    }

    // "50s" is no genre of the feel table: default looseness 5 and velocity looseness 6.
    Song fifties;
    fifties.genre = "50s";
    const auto feel = resolveStyle (fifties).feel;
    EXPECT_DOUBLE_EQ (feel.timingLooseness, 5.0);
    EXPECT_DOUBLE_EQ (feel.velocityLooseness, 6.0);
}

// User presets take the indices after the catalogue's own: pop uses 0 to 7, so its first user
// preset answers to 8 and 9 selects nothing. For jazz the first free index is 3.
TEST_F (StyleResolution, UserPresetsFollowTheCatalogueVariations)
{
    StylePreset preset = presetNamed ("pop", "Mine");
    preset.patterns.drums = "funk";
    preset.patterns.fill = "tomsToSnare";
    preset.patterns.padPatch = "90";
    preset.voicing = "open";
    preset.swing = 0.25;
    // The braces copy preset into a new list, so the later changes to its genre and swing count
    // only because the setter is called again.
    setUserStylePresets ({preset});

    Song song;
    song.variation = 8;
    auto style = resolveStyle (song);
    EXPECT_EQ (lanesText (style.songParts), "sustain rootFifth arpUp strum funk open");
    EXPECT_EQ (style.songParts.fill, "tomsToSnare");
    EXPECT_TRUE (style.songParts.padPatch.isEmpty()); // preset programs take no part in the resolution
    EXPECT_DOUBLE_EQ (style.feel.swing, 0.25);

    song.variation = 9;
    style = resolveStyle (song);
    EXPECT_EQ (lanesText (style.songParts), "sustain rootFifth arpUp strum backbeat ");
    EXPECT_DOUBLE_EQ (style.feel.swing, 0.0);

    // A preset swing below 0 keeps the style's swing.
    preset.genre = "jazz";
    preset.swing = -1.0;
    setUserStylePresets ({preset});
    song.genre = "jazz";
    // With no preset registered this index selects nothing in jazz, as the first table shows. The
    // 0.62 expected below is the swing of jazz itself.
    song.variation = 3;
    style = resolveStyle (song);
    EXPECT_EQ (style.songParts.drums, "funk");
    EXPECT_DOUBLE_EQ (style.feel.swing, 0.62);
}

// Up to 50, each setting scales the genre's value in proportion. Above 50, looseness adds up to 40
// of extra, which timing includes, and dynamics raises the accent from 1 to 4. For pop at
// looseness 75 the timing is 5 + 20 = 25; at dynamics 75 the velocity looseness is 7 * 2.5 = 17.5.
TEST_F (StyleResolution, LoosenessAndDynamics)
{
    struct Case
    {
        const char* genre;
        int looseness, dynamics;
        double timing, extra, accent, velocity;
    };
    const Case cases[] = {
        {"pop", 50, 50, 5.0, 0.0, 1.0, 7.0},
        {"pop", 100, 100, 45.0, 40.0, 4.0, 28.0},
        {"pop", 25, 75, 2.5, 0.0, 2.5, 17.5},
        {"pop", 0, 0, 0.0, 0.0, 0.0, 0.0},
        {"rock", 50, 100, 4.0, 0.0, 4.0, 36.0},
        {"pop", 75, 25, 25.0, 20.0, 0.5, 3.5},
        // Out-of-range values are clamped.
        {"pop", 1000, -7, 45.0, 40.0, 0.0, 0.0},
        {"pop", -50, 250, 0.0, 0.0, 4.0, 28.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.genre) + " " + juce::String (c.looseness) + " " + juce::String (c.dynamics));
        Song song;
        song.genre = c.genre;
        song.looseness = c.looseness;
        song.dynamics = c.dynamics;
        const auto feel = resolveStyle (song).feel;
        EXPECT_NEAR (feel.timingLooseness, c.timing, 1e-9);
        EXPECT_NEAR (feel.extraLooseness, c.extra, 1e-9);
        EXPECT_NEAR (feel.accent, c.accent, 1e-9);
        EXPECT_NEAR (feel.velocityLooseness, c.velocity, 1e-9);
    }

    // Beats are clamped to the range 2 to 7. The first element has to spell out std::pair, because
    // the element type of the list is deduced from it.
    for (const auto& [beats, clamped] : {std::pair{0, 2}, {1, 2}, {3, 3}, {7, 7}, {99, 7}, {-4, 2}})
    {
        Song song;
        song.beatsPerBar = beats;
        EXPECT_EQ (resolveStyle (song).feel.beatsPerBar, clamped) << beats;
    }
}

// A section's own meter picks the form of the lanes the style filled in, while a pattern the
// section names itself, such as the rock drums, stays as written.
TEST_F (StyleResolution, SectionsTakeTheirMeterForms)
{
    Song song;
    auto waltz = sectionNamed ("Waltz");
    waltz.beatsPerBar = 3;
    // Here compound is a number and not a flag: 0 asks for a plain meter, 1 for a compound one,
    // and the default follows the song.
    waltz.compound = 0;
    auto rockWaltz = sectionNamed ("Rock waltz");
    rockWaltz.beatsPerBar = 3;
    rockWaltz.compound = 0;
    rockWaltz.lanePatterns.drums = "rock";
    auto twelve = sectionNamed ("Twelve");
    twelve.beatsPerBar = 6;
    twelve.compound = 1;
    auto one = sectionNamed ("One"); // one beat reads as two
    one.beatsPerBar = 1;
    auto wide = sectionNamed ("Wide"); // more than seven beats is capped
    wide.beatsPerBar = 12;
    wide.compound = 0;
    song.sections = {waltz, rockWaltz, twelve, one, wide, sectionNamed ("Plain")};

    const auto style = resolveStyle (song);
    EXPECT_EQ (lanesText (style.songParts), "sustain rootFifth arpUp strum backbeat ");
    EXPECT_EQ (lanesText (style.forSection ("Waltz")), "sustain waltzBass arpUp waltzStrum waltz ");
    EXPECT_EQ (lanesText (style.forSection ("Rock waltz")), "sustain waltzBass arpUp waltzStrum rock ");
    EXPECT_EQ (lanesText (style.forSection ("Twelve")),
               "sustain twelveEightWalk sixEightArp twelveEightStrum twelveEight ");
    EXPECT_EQ (lanesText (style.forSection ("One")), "sustain marchBass arpUp marchStrum march ");
    // Seven beats bring no forms of their own here, so the capped section ends up with the same
    // lanes as the song.
    EXPECT_EQ (lanesText (style.forSection ("Wide")), "sustain rootFifth arpUp strum backbeat ");
    EXPECT_EQ (style.forSection ("Plain"), style.songParts);
    EXPECT_TRUE (style.laneVaries ("drums"));
    EXPECT_FALSE (style.laneVaries ("pad"));

    // A 12/8 country song.
    Song country;
    country.genre = "country";
    country.beatsPerBar = 6;
    country.compound = true;
    country.sections = {sectionNamed ("Verse")};
    const auto countryStyle = resolveStyle (country);
    // The meter swap does not wake a silent lane: the pad and piano that the country style leaves
    // off stay off.
    EXPECT_EQ (lanesText (countryStyle.forSection ("Verse")), "off twelveEightWalk off sixEightChick twelveEight ");
    EXPECT_EQ (countryStyle.songParts, countryStyle.forSection ("Verse"));
    EXPECT_DOUBLE_EQ (countryStyle.feel.swing, 0.0);

    // A section following a compound song is compound; one that says 0 is not.
    Song sixEight;
    // The beat count is the same in both sections, so compound alone decides between sixEight and
    // waltz.
    sixEight.beatsPerBar = 3;
    sixEight.compound = true;
    auto straight = sectionNamed ("Straight");
    straight.beatsPerBar = 3;
    straight.compound = 0;
    sixEight.sections = {sectionNamed ("Follows"), straight};
    const auto sixEightStyle = resolveStyle (sixEight);
    EXPECT_EQ (sixEightStyle.forSection ("Follows").drums, "sixEight");
    EXPECT_EQ (sixEightStyle.forSection ("Straight").drums, "waltz");
}

// Follows patterns through the style, the song and the section. A layer replaces only the lanes it
// names, so Chorus changes guitar, fill and melody and still gets the song's bass and piano patch.
TEST_F (StyleResolution, SongAndSectionChoices)
{
    Song song;
    song.songLanePatterns.bass = "driving";
    song.songLanePatterns.fill = "tomRoll";
    song.songLanePatterns.pianoPatch = "4";
    song.beatsPerBar = 3;

    auto chorus = sectionNamed ("Chorus");
    chorus.lanePatterns.guitar = "eighths";
    chorus.lanePatterns.fill = "snareCrescendo";
    chorus.lanePatterns.melody = "hook";
    song.sections = {sectionNamed ("Verse"), chorus};

    const auto style = resolveStyle (song);
    // The song's explicit bass is never swapped for its meter form; the style's guitar is.
    EXPECT_EQ (lanesText (style.songParts), "sustain driving arpUp waltzStrum waltz ");
    EXPECT_EQ (style.songParts.fill, "tomRoll");
    EXPECT_EQ (style.songParts.pianoPatch, "4");

    const auto& verse = style.forSection ("Verse");
    EXPECT_EQ (lanesText (verse), "sustain driving arpUp waltzStrum waltz ");
    EXPECT_EQ (verse.fill, "tomRoll");

    const auto& chorusParts = style.forSection ("Chorus");
    EXPECT_EQ (lanesText (chorusParts), "sustain driving arpUp eighths waltz ");
    EXPECT_EQ (chorusParts.fill, "snareCrescendo");
    EXPECT_EQ (chorusParts.melody, "hook");
    EXPECT_EQ (chorusParts.pianoPatch, "4");
    // Verse has waltzStrum where Chorus has eighths, and only Chorus names a melody. An unknown
    // lane name gives false instead of failing.
    EXPECT_TRUE (style.laneVaries ("guitar"));
    EXPECT_TRUE (style.laneVaries ("melody"));
    EXPECT_FALSE (style.laneVaries ("bass"));
    EXPECT_FALSE (style.laneVaries ("nonsense"));
}

// A lane can be switched off for the song by its mute flag or by the pattern name off, and either
// one beats what a section or chord asks for.
TEST_F (StyleResolution, MutesAndOffLanes)
{
    Song song;
    song.muteDrums = true;
    song.songLanePatterns.piano = "off";
    song.mutePad = true;
    song.songLanePatterns.pad = "sustain";

    auto verse = sectionNamed ("Verse", 2);
    verse.lanePatterns.piano = "block";
    verse.lanePatterns.drums = "rock";
    // The chord must be changed through getReference, since indexing a juce::Array gives a copy.
    verse.chords.getReference (0).drumsPat = "funk";
    verse.chords.getReference (0).pianoPat = "stride";
    verse.chords.getReference (1).guitarPat = "chick";
    verse.muted = true; // muted sections are resolved all the same
    song.sections = {verse};

    const auto style = resolveStyle (song);
    const auto& parts = style.forSection ("Verse");
    EXPECT_EQ (parts.drums, "off");
    EXPECT_EQ (parts.piano, "off");
    EXPECT_EQ (parts.pad, "off");
    EXPECT_TRUE (style.drumsOff);
    EXPECT_TRUE (style.pianoOff);
    EXPECT_FALSE (style.guitarOff);
    // A chord's own pattern counts here only if its lane is on, so drums and piano stay false
    // although the first chord names both.
    EXPECT_FALSE (style.chordDrumPatterns);
    EXPECT_FALSE (style.chordPianoPatterns);
    EXPECT_TRUE (style.chordGuitarPatterns);
    EXPECT_EQ (style.songParts.pad, "sustain"); // an explicit song choice stands in the song-level parts
    EXPECT_EQ (style.songParts.drums, "off");

    // This works from the song alone and sees both ways of switching off. Lane names are
    // case-sensitive, so Drums matches no lane and reads as not off.
    EXPECT_TRUE (isLaneOff (song, "pad"));
    EXPECT_TRUE (isLaneOff (song, "piano"));
    EXPECT_FALSE (isLaneOff (song, "bass"));
    EXPECT_FALSE (isLaneOff (song, "Drums"));

    // The chord's own pattern wins only while its lane is on.
    EXPECT_EQ (style.patternForChord ("drums", "funk", parts), "off");
    EXPECT_EQ (style.patternForChord ("guitar", "chick", parts), "chick");
    EXPECT_EQ (style.patternForChord ("guitar", "", parts), "strum");
    // The bass takes no pattern from a chord: walk is passed over and the section's rootFifth
    // stays.
    EXPECT_EQ (style.patternForChord ("bass", "walk", parts), "rootFifth");

    ChordSlot slot;
    slot.guitarPat = "chick";
    slot.drumsPat = "funk";
    EXPECT_EQ (style.patternForSlot ("guitar", slot, parts), "chick");
    EXPECT_EQ (style.patternForSlot ("drums", slot, parts), "off");
    EXPECT_EQ (style.patternForSlot ("piano", slot, parts), "off");
}

// Parts are stored by section id, so of two sections sharing an id the later one wins and one
// entry remains.
TEST_F (StyleResolution, SectionIdsAndBadSongs)
{
    Song song;
    auto first = sectionNamed ("Verse");
    first.lanePatterns.bass = "octave";
    auto second = sectionNamed ("Verse");
    second.lanePatterns.bass = "synco";
    song.sections = {first, second};

    const auto style = resolveStyle (song);
    EXPECT_EQ (style.sections.size(), 1u);
    EXPECT_EQ (style.forSection ("Verse").bass, "synco");
    // An id that is not found, even if it differs only in case, gives the song's parts. Comparing
    // addresses shows that it is that very object and not an equal copy.
    EXPECT_EQ (&style.forSection ("Bridge"), &style.songParts);
    EXPECT_EQ (&style.forSection ("verse"), &style.songParts);

    // Songs without sections or chords, odd meters and odd numbers still resolve.
    Song empty;
    empty.sections.add (Section());
    empty.beatsPerBar = -3;
    empty.variation = 1 << 30;
    empty.swing = 5.0;
    const auto emptyStyle = resolveStyle (empty);
    EXPECT_EQ (emptyStyle.feel.beatsPerBar, 2);
    EXPECT_EQ (emptyStyle.sections.size(), 1u);
    EXPECT_EQ (lanesText (emptyStyle.songParts), "sustain marchBass arpUp marchStrum march ");

    // At the ends of the int range, adding to or subtracting from the index could overflow. Both
    // values must select nothing and leave a default song with the default parts.
    for (const auto variation : { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        Song wild;
        wild.variation = variation;
        EXPECT_EQ (resolveStyle (wild).songParts, defaultStyleParts()) << variation;
    }

    // Resolving is deterministic.
    EXPECT_EQ (resolveStyle (song), style);
}
