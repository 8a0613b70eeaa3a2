/*
 * Checks the melody lane that makeMelodyPart builds from a chord timeline, a resolved style, a
 * key, a mode and, optionally, the song. The helpers build small patterns, sections, songs and
 * styles; render () sends them through makeChordTimeline and makeMelodyPart, and notesOf turns the
 * events into notes with start and end ticks, pitch and velocity. Two sources of melody are
 * covered: named patterns of scale degrees, and notes stored in a section as semitones from the
 * key root. Table-driven tests compare exact notes, and the last test only checks bounds on
 * extreme input. Patterns are looked up by name, so a test must register its own before it
 * renders.
 */
#include "riffmill/engine/MelodyPart.h"

#include "LaneNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace riffmill
{
namespace
{
using test::Note;
using test::notesOf;

/** The notes moved later by some ticks, for phrases and passes that repeat. */
std::vector<Note> shifted (std::vector<Note> notes, double ticks)
{
    // The vector came in by value, so the caller's phrase stays as it was and can be shifted again
    // by another distance.
    for (auto& n : notes)
    {
        n.start += ticks;
        n.end += ticks;
    }
    return notes;
}

// Appends b after a without sorting. The tests compare whole vectors, so the passes must be joined
// in the order in which the lane plays them.
std::vector<Note> joined (std::vector<Note> a, const std::vector<Note>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** The lane's velocity for a base and a step with no humanising spread. */
int vel (int base, int step)
{
    return humanVelocity (base, step, 4, Feel());
}

// The four lists are parallel: entry i of each describes note i. Lists shorter than steps are
// allowed, which is how the tests reach the defaults for missing degrees, octaves and lengths.
UserMelodyPattern phrase (int bars, int spBeat, std::initializer_list<int> steps, std::initializer_list<int> degs,
                          std::initializer_list<int> octs = {}, std::initializer_list<int> lens = {})
{
    UserMelodyPattern p;
    // Tests select the pattern by this name through the style's melody id. A test that registers
    // several at once has to rename the others.
    p.name = "phrase";
    p.bars = bars;
    p.spBeat = spBeat;
    p.steps.addArray (steps);
    p.degs.addArray (degs);
    p.octs.addArray (octs);
    p.lens.addArray (lens);
    return p;
}

/** A section of whole-bar chords, optionally with its own melody notes (start step, pitch, length). */
Section section (const juce::String& id, int bars, int repeats = 1, std::initializer_list<MelodyNote> notes = {})
{
    Section s;
    s.id = id;
    // One default chord fills one bar, so bars is also the length of a pass: 2 bars of 4/4 last 2
    // * 1920 = 3840 ticks. With 0 bars the section has no chords at all.
    for (int i = 0; i < bars; ++i)
        s.chords.add (Chord());
    s.repeats = repeats;
    for (const auto& n : notes)
        s.melNotes.add (n);
    return s;
}

// Leaves the mode at the song's default, so a minor case sets it on the returned song.
Song songOf (std::initializer_list<Section> sections, const juce::String& key = "C", int beatsPerBar = 4,
             bool compound = false)
{
    Song song;
    for (const auto& s : sections)
        song.sections.add (s);
    song.key = key;
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    return song;
}

// Apart from swing the feel keeps its defaults. The expected velocities rely on this, because vel
// () computes them from a default Feel.
ResolvedStyle styleWith (const juce::String& melodyId, double swing = 0.0)
{
    ResolvedStyle style;
    style.songParts.melody = melodyId;
    style.feel.swing = swing;
    return style;
}

/** The song's own render of the lane: its timeline, its key and mode, and the song. */
LaneEvents render (const Song& song, const ResolvedStyle& style, bool withSong = true)
{
    // A null song hides the sections' own notes from the part, so only patterns can sound.
    return makeMelodyPart (makeChordTimeline (song), style, song.key, song.mode, withSong ? &song : nullptr);
}

// Gives the end of the lane at 480 ticks a beat, rounding each slot on its own. Slots whose length
// is zero, negative, NaN or infinite count as nothing, and a longer one counts as at most 512
// beats: 1e300 beats add 512 * 480 = 245760 ticks. The finite test has to come first, since
// infinity would otherwise be cut to 512 beats.
double timelineTicks (const ChordTimeline& timeline)
{
    double ticks = 0.0;
    for (const auto& slot : timeline)
        if (std::isfinite (slot.lengthBeats) && slot.lengthBeats > 0.0)
            ticks += std::lround (std::min (slot.lengthBeats, 512.0) * 480.0);
    return ticks;
}

/** Every note lies inside the timeline, lasts some time and is a valid MIDI note. */
void expectWellFormed (const LaneEvents& events, double endTick)
{
    for (const auto& n : notesOf (events))
    {
        EXPECT_GE (n.start, 0.0) << n;
        EXPECT_LT (n.start, n.end) << n;
        // A note may end exactly on the last tick, but since it must also last some time it can't
        // start there.
        EXPECT_LE (n.end, endTick) << n;
        EXPECT_TRUE (n.note >= 0 && n.note <= 127) << n;
        EXPECT_TRUE (n.velocity >= 0 && n.velocity <= 127) << n;
    }
}

// For tests that register user patterns or look patterns up by name. setUserMelodyPatterns is
// given no object to act on, so what it registers is state the tests share.
class MelodyPartTest : public test::UserRegistryTest
{
};
} // namespace

TEST (MelodyPart, ScaleDegreesOfMajorAndNaturalMinor)
{
    struct Case
    {
        int degree;
        bool minor;
        int semitones;
    };

    // Degrees outside 1..7 clamp to the nearest end instead of wrapping into another octave: 9 in
    // major reads as 7 and gives 11 semitones, while -4 reads as 1 and gives 0.
    const Case cases[] = {
        {1, false, 0}, {3, false, 4}, {4, false, 5},  {6, false, 9}, {7, false, 11}, {3, true, 3},
        {6, true, 8},  {7, true, 10}, {9, false, 11}, {0, false, 0}, {-4, true, 0},  {INT_MAX, true, 10},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.degree) + (c.minor ? " minor" : " major"));
        EXPECT_EQ (scaleDegreePitch (c.degree, c.minor), c.semitones);
    }
}

TEST_F (MelodyPartTest, PatternPhrasesAreScaleDegreesOfTheKeyRepeatingThroughTheSection)
{
    struct Case
    {
        const char* name;
        UserMelodyPattern pattern;
        Song song;
        double swing;
        std::vector<Note> notes;
    };

    // Degree 1 in C is note 72, so D starts at 74. With two steps per beat a step lasts 480 / 2 =
    // 240 ticks. The first step of a bar has base velocity 98 and the others 90.
    const std::vector<Note> dMajorPhrase = {
        {0, 240, 74, vel (98, 0)}, {240, 480, 76, vel (90, 1)}, {480, 720, 78, vel (90, 2)}};
    auto dMinor = songOf ({section ("Verse", 4)}, "D");
    dMinor.mode = "minor";

    // Swing delays a position on the second half of a beat by 240 * swing / 3 ticks: 0.5 gives 40
    // and 3.0 gives 240. Starts and ends are moved separately, so a length can change. With swing
    // 3.0, step 1 starts at 240 + 240 = 480, where its unswung end already lies, and so it gets a
    // quarter of a step, 60 ticks. In the clamping case degree 9 and octave 3 read as 7 and 2,
    // which gives 72 + 11 + 24 = 107.
    const Case cases[] = {
        {"eight bars of D major play the four-bar phrase twice", phrase (4, 2, {0, 1, 2}, {1, 2, 3}),
         songOf ({section ("Verse", 8)}, "D"), 0.0, joined (dMajorPhrase, shifted (dMajorPhrase, 7680))},
        {"D minor takes the natural minor third",
         phrase (4, 2, {0, 1, 2}, {1, 2, 3}),
         dMinor,
         0.0,
         {{0, 240, 74, vel (98, 0)}, {240, 480, 76, vel (90, 1)}, {480, 720, 77, vel (90, 2)}}},
        {"swing 0.5 delays starts and ends on the second eighth of a beat by 40 ticks",
         phrase (4, 2, {0, 1, 2}, {1, 2, 3}),
         songOf ({section ("Verse", 4)}, "D"),
         0.5,
         {{0, 280, 74, vel (98, 0)}, {280, 480, 76, vel (90, 1)}, {480, 760, 78, vel (90, 2)}}},
        {"degrees clamp to 1..7 and octaves to -2..2",
         phrase (4, 2, {0, 1, 2}, {9, 0, 3}, {3, 0, -5}),
         songOf ({section ("Verse", 4)}),
         0.0,
         {{0, 240, 107, vel (98, 0)}, {240, 480, 72, vel (90, 1)}, {480, 720, 52, vel (90, 2)}}},
        {"missing entries read degree 1, octave 0 and length 1",
         phrase (4, 2, {0, 2}, {5}),
         songOf ({section ("Verse", 4)}),
         0.0,
         {{0, 240, 79, vel (98, 0)}, {480, 720, 72, vel (90, 2)}}},
        {"sixteenth steps swing on the second eighth",
         phrase (1, 4, {0, 2, 3}, {1, 2, 3}, {}, {2, 1, 3}),
         songOf ({section ("Verse", 1)}),
         0.5,
         {{0, 280, 72, vel (98, 0)}, {280, 360, 74, vel (90, 2)}, {360, 760, 76, vel (90, 3)}}},
        {"the first step past the phrase ends it, even before later steps",
         phrase (1, 2, {0, 8, 1}, {1, 2, 3}),
         songOf ({section ("Verse", 1)}),
         0.0,
         {{0, 240, 72, vel (98, 0)}}},
        {"a long note ends with its phrase",
         phrase (1, 2, {6}, {1}, {}, {8}),
         songOf ({section ("Verse", 2)}),
         0.0,
         {{1440, 1920, 72, vel (90, 6)}, {3360, 3840, 72, vel (90, 6)}}},
        {"a note swung past its end lasts a quarter step",
         phrase (1, 2, {1}, {1}),
         songOf ({section ("Verse", 1)}),
         3.0,
         {{480, 540, 72, vel (90, 1)}}},
        {"steps per beat below 1 read 1 (no swing at odd rates) and bars below 1 read 1",
         phrase (0, 0, {0, 1, 5}, {1, 2, 3}),
         songOf ({section ("Verse", 2)}),
         0.5,
         {{0, 480, 72, vel (98, 0)},
          {480, 960, 74, vel (90, 1)},
          {1920, 2400, 72, vel (98, 0)},
          {2400, 2880, 74, vel (90, 1)}}},
        {"steps per beat above 8 read 8",
         phrase (1, 12, {0, 4}, {1, 2}, {}, {4, 1}),
         songOf ({section ("Verse", 1)}),
         0.5,
         {{0, 280, 72, vel (98, 0)}, {280, 300, 74, vel (90, 4)}}},
        {"a key that is no note name plays in C",
         phrase (1, 2, {0}, {1}),
         songOf ({section ("Verse", 1)}, "Db"),
         0.0,
         {{0, 240, 72, vel (98, 0)}}},
        {"a step before the downbeat is left out",
         phrase (1, 2, {-2, 0}, {5, 1}),
         songOf ({section ("Verse", 1)}),
         0.0,
         {{0, 240, 72, vel (98, 0)}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Has to precede render (), which finds the pattern by its id. Every case registers its
        // own pattern under the same name, "phrase".
        setUserMelodyPatterns ({c.pattern});
        EXPECT_EQ (notesOf (render (c.song, styleWith ("phrase", c.swing))), c.notes);
    }
}

TEST (MelodyPart, SectionMelodiesPlayRelativeToTheKeyRootInEveryPass)
{
    struct Case
    {
        const char* name;
        Song song;
        double swing;
        std::vector<Note> notes;
    };

    // Starts and lengths count sixteenths of 120 ticks: {4, 2, 2} in D runs from 480 to 720 at
    // pitch 74 + 2 = 76. The base velocity is 98 on a bar's first beat, 92 on other beats and 86
    // off the beat. The step given to vel () is the start in eighths, rounded down, so start 14
    // gives 7.
    const std::vector<Note> verse = {{0, 240, 74, vel (98, 0)},
                                     {480, 720, 76, vel (92, 2)},
                                     {960, 1440, 78, vel (92, 4)},
                                     {1680, 1920, 81, vel (86, 7)}};
    const std::vector<Note> hook = {{0, 480, 72, vel (98, 0)}};

    // A pass is one run through a section's bars, and the notes start afresh in each. When an id
    // occurs again, the notes of its first section are used, so the second chorus sounds although
    // it holds none. In the clamping case start 16 is the first sixteenth after a 4/4 bar and is
    // dropped. The remaining notes are expected in stored order, not by time: 1800, 1680, 1560.
    const Case cases[] = {
        {"a verse played twice plays its notes in both passes",
         songOf ({section ("Verse", 1, 2, {{0, 0, 2}, {4, 2, 2}, {8, 4, 4}, {14, 7, 2}})}, "D"), 0.0,
         joined (verse, shifted (verse, 1920))},
        {"a chorus met again after a bridge starts again from its own start",
         songOf ({section ("Chorus", 1, 1, {{0, 0, 4}}), section ("Bridge", 1), section ("Chorus", 1)}), 0.0,
         joined (hook, shifted (hook, 3840))},
        {"two sections of one id in a row start the melody at each",
         songOf ({section ("Chorus", 1, 2, {{0, 0, 4}}), section ("Chorus", 1)}), 0.0,
         joined (joined (hook, shifted (hook, 1920)), shifted (hook, 3840))},
        {"a note running past its pass ends with the pass",
         songOf ({section ("Verse", 1, 2, {{12, 0, 16}})}),
         0.0,
         {{1440, 1920, 72, vel (92, 6)}, {3360, 3840, 72, vel (92, 6)}}},
        {"swing delays off-beat eighths; a note swung past its end lasts 30 ticks",
         songOf ({section ("Verse", 1, 1, {{2, 0, 2}, {6, 0, 1}})}),
         1.5,
         {{360, 480, 72, vel (86, 1)}, {840, 870, 72, vel (86, 3)}}},
        {"in 3/4 the downbeat of every bar is accented",
         songOf ({section ("Verse", 2, 1, {{0, 0, 1}, {4, 0, 1}, {6, 0, 1}, {12, 0, 1}})}, "C", 3),
         0.0,
         {{0, 120, 72, vel (98, 0)},
          {480, 600, 72, vel (92, 2)},
          {720, 840, 72, vel (86, 3)},
          {1440, 1560, 72, vel (98, 6)}}},
        {"notes outside the pass are left out and pitches clamp to MIDI",
         songOf ({section ("Verse", 1, 1, {{-1, 0, 1}, {16, 0, 1}, {15, 100, 1}, {14, -200, 1}, {13, INT_MAX, 1}})}),
         0.0,
         {{1800, 1920, 127, vel (86, 7)}, {1680, 1800, 0, vel (86, 7)}, {1560, 1680, 127, vel (86, 6)}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The empty melody id leaves only the sections' own notes to play, so this test needs no
        // registered pattern.
        EXPECT_EQ (notesOf (render (c.song, styleWith ("", c.swing))), c.notes);
    }
}

TEST_F (MelodyPartTest, SectionMelodyOrPatternByIdAndSong)
{
    // Degrees 5 and 3 make the two patterns tell apart by pitch, 72 + 7 = 79 against 72 + 4 = 76,
    // so the result shows which one was found.
    auto bar = phrase (1, 2, {0}, {5});
    auto callShadow = phrase (1, 2, {0}, {3});
    callShadow.name = "call";
    auto stepless = phrase (1, 2, {}, {});
    stepless.name = "stepless";
    setUserMelodyPatterns ({bar, callShadow, stepless});

    // The two sources also differ in length: four sixteenths last 480 ticks, one step of the
    // pattern 240.
    const auto own = Note{0, 480, 72, vel (98, 0)};
    const auto fifth = Note{0, 240, 79, vel (98, 0)};

    struct Case
    {
        const char* name;
        juce::String verseMelody;
        bool withSong;
        std::vector<Note> notes;
    };

    const Case cases[] = {
        {"off silences the section's own melody", "off", true, {}},
        {"an empty id plays the section's own melody", "", true, {own}},
        {"the section's own melody wins over its pattern", "phrase", true, {own}},
        {"without a song only the pattern plays", "phrase", false, {fifth}},
        {"without a song or a pattern nothing plays", "", false, {}},
        {"an unknown pattern plays nothing", "noSuchPhrase", false, {}},
        {"a pattern without steps plays nothing", "stepless", false, {}},
        {"a user pattern named like a built-in one replaces it", "call", false, {{0, 240, 76, vel (98, 0)}}},
    };

    const auto song = songOf ({section ("Verse", 1, 1, {{0, 0, 4}})});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto style = styleWith ("");
        // The section's entry is set even when it is empty, while the song-wide melody id stays
        // empty, so nothing else can supply a pattern.
        style.sections["Verse"].melody = c.verseMelody;
        EXPECT_EQ (notesOf (render (song, style, c.withSong)), c.notes);
    }

    // The first section of an id decides: it has no notes, so both choruses play the pattern.
    const auto choruses =
        songOf ({section ("Chorus", 1), section ("Bridge", 1), section ("Chorus", 1, 1, {{0, 0, 4}})});
    auto style = styleWith ("phrase");
    // The song-wide pattern would otherwise sound in the bridge too. With its bar from 1920 to
    // 3840 silent, the second chorus note is expected at 3840.
    style.sections["Bridge"].melody = "off";
    EXPECT_EQ (notesOf (render (choruses, style)), (std::vector<Note>{fifth, shifted ({fifth}, 3840)[0]}));
}

TEST_F (MelodyPartTest, PhrasesLastFourBarsOfTheTimelinesBeatsInEveryMeter)
{
    // "riseAndFall" in eighths: steps 0 2 4 6 8 12 16 18 20 24; the last (step 24, eight steps long) fills a 4/4
    // phrase and falls past the end of a phrase of three-beat bars.
    struct Case
    {
        const char* name;
        int beatsPerBar;
        bool compound;
        int bars;
        // Four bars at 480 ticks a beat: 4 * 4 * 480 = 7680 in 4/4 and 4 * 3 * 480 = 5760 with
        // three-beat bars.
        double phraseTicks;
        int notesPerPhrase;
        std::vector<int> accentedSteps;
    };

    // Each song is exactly two phrases long. In 12/8, 4 bars of 6 beats are 24 beats, or two
    // phrases of 12. Step 24 starts at 24 * 240 = 5760, the very end of a three-beat phrase, which
    // is why those phrases have 9 notes and not 10. Accents fall on bar starts, every 8 steps in
    // 4/4 and every 6 in the others.
    const Case cases[] = {
        {"4/4", 4, false, 8, 7680, 10, {0, 8, 16, 24}},
        {"3/4", 3, false, 8, 5760, 9, {0, 6, 12, 18}},
        {"6/8", 3, true, 8, 5760, 9, {0, 6, 12, 18}},
        {"12/8 counts the three-beat halves of its bars", 6, true, 4, 5760, 9, {0, 6, 12, 18}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({section ("Verse", c.bars)}, "C", c.beatsPerBar, c.compound);
        song.songLanePatterns.melody = "riseAndFall";
        // Without swing each start is an exact multiple of 240 ticks from its phrase, which the
        // loop below compares for equality.
        song.swing = 0.0;
        const auto style = resolveStyle (song);
        const auto timeline = makeChordTimeline (song);
        const double songTicks = timelineTicks (timeline);
        // If the timeline had another length, the counts and phrase offsets below would mean
        // nothing, so the test stops here.
        ASSERT_EQ (songTicks, 2 * c.phraseTicks);

        const auto notes = notesOf (makeMelodyPart (timeline, style, song.key, song.mode, &song));
        // Also guards the indexing below, which reads notesPerPhrase entries for each of the two
        // phrases.
        ASSERT_EQ (notes.size(), 2u * (size_t)c.notesPerPhrase);

        for (int phraseIndex = 0; phraseIndex < 2; ++phraseIndex)
        {
            const double u = phraseIndex * c.phraseTicks;
            std::vector<int> accented;

            for (int i = 0; i < c.notesPerPhrase; ++i)
            {
                const auto& n = notes[(size_t)(phraseIndex * c.notesPerPhrase + i)];
                // Recovers the step from the start tick. In the second 3/4 phrase a note at 7200
                // gives (7200 - 5760) / 240 = 6, the first step of that phrase's second bar.
                const int step = (int)std::lround ((n.start - u) / 240.0);
                EXPECT_EQ (n.start, u + 240.0 * step);
                EXPECT_LE (n.end, u + c.phraseTicks);
                // The resolved style has its own feel, so the expected velocity is computed from
                // that one instead of through vel ().
                if (n.velocity == humanVelocity (98, step, 4, style.feel))
                    accented.push_back (step);
                else
                    EXPECT_EQ (n.velocity, humanVelocity (90, step, 4, style.feel)) << step;
            }

            EXPECT_EQ (accented, c.accentedSteps);
            EXPECT_EQ (notes[(size_t)(phraseIndex * c.notesPerPhrase)].note, 72);
            // Holds for either last note: step 24 in 4/4 reaches 5760 + 8 * 240 = 7680, and step
            // 20 in a three-beat phrase sounds from 4800 to 5760.
            EXPECT_EQ (notes[(size_t)((phraseIndex + 1) * c.notesPerPhrase - 1)].end, u + c.phraseTicks);
        }
    }
}

TEST_F (MelodyPartTest, FadeEndingTimelineWithoutASongPlaysThePattern)
{
    // The renderer's fade ending: the last chord twice, fill and punch cleared, no song.
    auto song = songOf ({section ("Outro", 2, 1, {{0, 0, 8}})}, "A");
    song.songLanePatterns.melody = "call";
    auto timeline = makeChordTimeline (song);
    // Two one-bar slots of 4/4, so the lane ends at 2 * 1920 = 3840, the bound used at the end of
    // the test.
    timeline = {timeline.back(), timeline.back()};

    const auto style = resolveStyle (song);
    const auto fade = notesOf (makeMelodyPart (timeline, style, song.key, song.mode, nullptr));
    // Stops the test before front () would read from an empty vector.
    ASSERT_FALSE (fade.empty());
    EXPECT_EQ (fade.front().note, 69 + 7 + 12) << "\"call\" opens on the fifth of A";
    // With the song passed in, the Outro's own note on the root wins over "call", so the two
    // renders must differ. This shows that the null song is what selects the pattern.
    EXPECT_NE (fade, notesOf (makeMelodyPart (timeline, style, song.key, song.mode, &song)));
    expectWellFormed (makeMelodyPart (timeline, style, song.key, song.mode, nullptr), 3840);
}

TEST_F (MelodyPartTest, SameSongSameNotes)
{
    auto song = songOf ({section ("Verse", 4, 2, {{0, 0, 2}, {3, 4, 1}}), section ("Chorus", 4)}, "F#");
    song.mode = "minor";
    song.songLanePatterns.melody = "hook";
    song.looseness = 100;
    song.dynamics = 90;
    const auto copy = song;

    // Both renders resolve the style afresh from the same song, with looseness and dynamics set. A
    // result that depended on state kept between calls would make them differ.
    const auto first = render (song, resolveStyle (song));
    EXPECT_EQ (first, render (song, resolveStyle (song)));
    EXPECT_EQ (song, copy);
    // Two empty lanes would compare equal too, so the check above only counts if something played.
    EXPECT_FALSE (first.empty());
}

TEST_F (MelodyPartTest, BadSongsAndTimelinesPlaySafely)
{
    // Extremes in every numeric field, with shorter degree, octave and length lists than steps. It
    // is registered before both loops because each of them plays it.
    UserMelodyPattern wild;
    wild.name = "wild";
    wild.bars = INT_MAX;
    wild.spBeat = INT_MIN;
    wild.steps.addArray ({0, 1, INT_MAX, 2});
    wild.degs.addArray ({INT_MIN, INT_MAX});
    wild.octs.addArray ({INT_MAX, INT_MIN});
    wild.lens.addArray ({INT_MAX, INT_MIN});
    setUserMelodyPatterns ({wild});

    // Takes the section by value and returns the extended copy.
    const auto withNotes = [] (Section s, std::initializer_list<MelodyNote> notes)
    {
        for (const auto& n : notes)
            s.melNotes.add (n);
        return s;
    };

    struct Case
    {
        const char* name;
        Song song;
        juce::String melody;
    };

    Song oddMeters = songOf ({section ("A", 2), section ("B", 2)}, "H", 0);
    // Gives one section a meter of its own, so the song's 0 and this 99 meet in one timeline.
    oddMeters.sections.getReference (1).beatsPerBar = 99;
    Song negative = songOf ({section ("A", 1)}, "C", -7, true);
    negative.sections.getReference (0).chords.getReference (0).barFraction = -2.0;

    const Case cases[] = {
        {"no sections", Song(), "riseAndFall"},
        {"sections without chords", songOf ({section ("A", 0, 3, {{0, 0, 4}}), section ("B", 0)}), "call"},
        {"odd meters", oddMeters, "hook"},
        {"negative meter and chord length", negative, "stepUp"},
        {"unknown pattern", songOf ({section ("A", 2)}), "nothingLikeThis"},
        {"extreme pattern values", songOf ({section ("A", 2)}), "wild"},
        {"extreme notes",
         songOf ({withNotes (section ("A", 1, INT_MAX),
                             {{INT_MAX, 0, 1}, {0, INT_MIN, INT_MAX}, {1, 0, INT_MIN}, {INT_MIN, 0, 1}})}),
         ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto timeline = makeChordTimeline (c.song);
        const auto events = makeMelodyPart (timeline, styleWith (c.melody, 0.5), c.song.key, c.song.mode, &c.song);
        // The bound is measured on the timeline that was built, so it holds for however many
        // passes makeChordTimeline lays out for INT_MAX repeats.
        expectWellFormed (events, timelineTicks (timeline));
    }

    // Hand-made slots with lengths and meters no song produces.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ChordTimeline broken;
    // Pairs every length with every meter. Only 1e300 and 4.0 add to the end tick, four slots
    // each: 4 * 245760 + 4 * 1920 = 990720.
    for (const double beats : {0.0, -4.0, nan, inf, 1e300, 4.0})
        for (const int meter : {0, -3, 1, INT_MAX})
        {
            ChordSlot slot;
            // The id is the meter as text, so the slots with meter 0 match section "0" of the song
            // below and can play its notes. The other ids name no section in that song.
            slot.sectionId = juce::String (meter);
            slot.lengthBeats = beats;
            slot.beatsPerBar = meter;
            broken.push_back (slot);
        }

    const Song song = songOf ({withNotes (section ("0", 1), {{0, 0, 2}})});
    for (const auto* id : {"hook", "wild", ""})
    {
        SCOPED_TRACE (id);
        // A swing of -2.0 pulls off-beat positions earlier instead of later, and the notes must
        // still start at or after tick 0 and last some time.
        expectWellFormed (makeMelodyPart (broken, styleWith (id, -2.0), "G", "minor", &song), timelineTicks (broken));
    }
}
} // namespace riffmill
