/*
 * Renders small songs to drum events and checks which note sounds on which step of a bar, and how
 * loudly. Helpers build chords, sections and a style without random variation; the fixture makes a
 * chord timeline, calls makeDrumPart and pairs the note-on and note-off events into hits. Passing
 * the song as well selects the natural player, while a null song gives the steady one. Tests with
 * their own grooves or fills must register them before rendering, since names are looked up by the
 * code under test.
 */
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/DrumPatterns.h"

#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace riffmill;

namespace
{
Chord chord (const char* root, bool fill = false, bool split = false)
{
    Chord c;
    c.note = root;
    c.fill = fill;
    c.split = split;
    return c;
}

// Repeats are stored on the section and not unrolled here; the timeline plays them out, so five
// chords with two repeats fill bars 0 to 9.
Section section (const char* id, std::vector<Chord> chords, int repeats = 1)
{
    Section s;
    s.id = id;
    s.repeats = repeats;
    for (const auto& c : chords)
        s.chords.add (c);
    return s;
}

Song songOf (std::vector<Section> sections, int beatsPerBar = 4, bool compound = false)
{
    Song song;
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    // With the ending switched off, the natural player turns the last bar into one final hit, so
    // it is on by default to keep the groove running to the end.
    song.addEnding = true;
    for (const auto& s : sections)
        song.sections.add (s);
    return song;
}

/** A style without humanising or accents, so every velocity is the plain base plus the lifts. */
ResolvedStyle plainStyle (const char* groove)
{
    // Accent, both loosenesses and swing must all be 0: the tests compare exact velocities, and
    // they turn ticks into step numbers by truncation, so a hit a few ticks early would land on
    // the step before.
    ResolvedStyle style;
    style.songParts.drums = groove;
    style.feel.accent = 0.0;
    style.feel.timingLooseness = 0.0;
    style.feel.velocityLooseness = 0.0;
    style.feel.swing = 0.0;
    return style;
}

struct Hit
{
    double tick;
    int note;
    int velocity;
    double length;
};

// Pairs each note-on with the first later note-off of the same note, which relies on the off
// following its on in the list. A note-on without a partner gets length 0 instead of being
// dropped. The sort by tick comes last because the pairing needs the original order, and it is
// stable so that simultaneous hits keep theirs.
std::vector<Hit> hitsOf (const LaneEvents& events)
{
    std::vector<Hit> hits;
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (!events[i].on)
            continue;
        double end = events[i].tick;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (!events[j].on && events[j].note == events[i].note)
            {
                end = events[j].tick;
                break;
            }
        hits.push_back ({events[i].tick, events[i].note, events[i].velocity, end - events[i].tick});
    }
    std::stable_sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b) { return a.tick < b.tick; });
    return hits;
}

/** Step (from the bar start) -> velocity of one note inside one bar. */
std::map<int, int> stepsOf (const std::vector<Hit>& hits, int note, double barStart, double barTicks)
{
    // A step is a sixteenth, 120 ticks, and the end of the range is exclusive, so a hit on the
    // next bar line is not counted here. Two hits of one note on the same step leave a single
    // entry with the later velocity; a test that must rule out doubles has to count the hits
    // itself.
    std::map<int, int> steps;
    for (const auto& h : hits)
        if (h.note == note && h.tick >= barStart && h.tick < barStart + barTicks)
            steps[(int)((h.tick - barStart) / 120.0)] = h.velocity;
    return steps;
}

std::set<int> keys (const std::map<int, int>& steps)
{
    std::set<int> k;
    for (const auto& [s, v] : steps)
        k.insert (s);
    return k;
}

class DrumPartTest : public test::UserRegistryTest
{
protected:
    // The song pointer is what switches natural playing on, yet the tests that expect it also set
    // song.player to 1 beforehand.
    std::vector<Hit> render (const Song& song, const ResolvedStyle& style, bool natural = false)
    {
        return hitsOf (makeDrumPart (makeChordTimeline (song), style, natural ? &song : nullptr));
    }
};
} // namespace

TEST_F (DrumPartTest, CataloguesHoldEveryGrooveAndFill)
{
    EXPECT_EQ (drumGrooves().size(), 35u);
    EXPECT_EQ (drumFills().size(), 3u);

    // The meter families stay inside their bar: 16 steps for 4/4, 12 for 3/4, 6/8 and 12/8 halves, 8 for 2/4.
    for (const auto& [id, g] : drumGrooves())
    {
        SCOPED_TRACE (id);
        // The catalogue has no meter field, so the limit is derived from the groove's id.
        // "jazzWaltz" needs the check on the end of the name, as it doesn't start with waltz. A
        // built-in groove added for a short meter under another name would be checked against 16
        // steps.
        int limit = 16;
        if (id.startsWith ("waltz") || id.endsWith ("Waltz") || id.startsWith ("sixEight") ||
            id.startsWith ("twelveEight"))
            limit = 12;
        else if (id.startsWith ("march") || id == "polka")
            limit = 8;

        for (const auto* row : {&g.kick, &g.snare, &g.hat, &g.ride, &g.openHat, &g.sideStick, &g.rideBell})
            for (int s : *row)
                EXPECT_TRUE (s >= 0 && s < limit) << s;
        // Free percussion notes are left to user grooves; built-in ones use just the named rows.
        // An empty kick row would point to a catalogue entry that failed to load its steps.
        EXPECT_TRUE (g.perc.empty());
        EXPECT_FALSE (g.kick.isEmpty());
    }

    const auto rock = drumGrooveByName ("rock");
    EXPECT_EQ (rock.kick, StepList ({0, 8, 14}));
    EXPECT_EQ (rock.snare, StepList ({4, 12}));
    EXPECT_EQ (rock.hat, StepList ({0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ (drumGrooveByName ("twoStep").sideStick, StepList ({4, 12}));
    EXPECT_EQ (drumGrooveByName ("discoOpenHat").openHat, StepList ({2, 6, 10, 14}));
    EXPECT_EQ (drumGrooveByName ("jazzWaltz").ride, StepList ({0, 4, 6, 8, 10}));
    EXPECT_EQ (drumGrooveByName ("twelveEightSoft").sideStick, StepList ({6}));
    // An unknown or empty name gives the backbeat groove, so a style with a stale name still has
    // drums.
    EXPECT_EQ (drumGrooveByName ("nope"), drumGrooves().at ("backbeat"));
    EXPECT_EQ (drumGrooveByName (""), drumGrooves().at ("backbeat"));

    const auto& toms = drumFills().at ("tomsToSnare");
    EXPECT_EQ (toms.tomHi, StepList ({12}));
    EXPECT_EQ (toms.tomMid, StepList ({13}));
    EXPECT_EQ (toms.tomLo, StepList ({14}));
    EXPECT_EQ (toms.snare, StepList ({15}));
    EXPECT_EQ (drumFills().at ("snareCrescendo").snare, StepList ({12, 13, 14, 15}));
    EXPECT_EQ (drumFills().at ("tomRoll").tomLo, StepList ({15}));
}

TEST_F (DrumPartTest, UserGroovesTakePrecedence)
{
    // This groove reuses a built-in name to show that the user's version replaces it whole: the
    // built-in hats are gone, not merged in. The other two share a stem, "mine" and "mineB", as
    // bait for the lookup of a second half.
    UserDrumPattern mine;
    mine.name = "rock";
    mine.kick = {0};
    mine.perc[80] = {2, 6};
    UserDrumPattern rideB;
    rideB.name = "mineB";
    rideB.kick = {5};
    UserDrumPattern plainMine;
    plainMine.name = "mine";
    plainMine.kick = {1};
    setUserDrumPatterns ({mine, rideB, plainMine});

    const auto rock = drumGrooveByName ("rock");
    EXPECT_EQ (rock.kick, StepList ({0}));
    EXPECT_TRUE (rock.hat.isEmpty());
    EXPECT_EQ (rock.perc.at (80), StepList ({2, 6}));

    // A user "B" name is never chosen for the second half of a 12/8 bar.
    const auto hits = render (songOf ({section ("Verse", {chord ("C")})}, 6, true), plainStyle ("mine"));
    // Six compound beats make a bar of 2880 ticks, played as two halves of 12 steps. Kick 1 in
    // both halves shows that "mine" was used twice; kick 5 in the second would mean "mineB" was
    // picked.
    EXPECT_EQ (keys (stepsOf (hits, 36, 0, 1440)), std::set<int> ({1}));
    EXPECT_EQ (keys (stepsOf (hits, 36, 1440, 1440)), std::set<int> ({1}));

    // A perc note is clamped to 27..87; strong steps (s mod 4 = 0) get 86, others 72.
    const auto percHits = render (songOf ({section ("Verse", {chord ("C")})}), plainStyle ("rock"));
    const auto perc = stepsOf (percHits, 80, 0, 1920);
    // Steps 2 and 6 both leave a remainder of 2 when divided by 4, so both get the weaker
    // velocity.
    EXPECT_EQ (perc, (std::map<int, int>{{2, 72}, {6, 72}}));
}

TEST_F (DrumPartTest, SteadyRockBarsInFourFour)
{
    const auto hits = render (songOf ({section ("Verse", {chord ("C"), chord ("F"), chord ("G"), chord ("C")})}),
                              plainStyle ("rock"));

    for (int bar = 0; bar < 4; ++bar)
    {
        SCOPED_TRACE (bar);
        const double start = bar * 1920.0;
        // Bars are 4 * 480 = 1920 ticks long. The steps come from the groove and the velocity from
        // the player.
        EXPECT_EQ (stepsOf (hits, 36, start, 1920), (std::map<int, int>{{0, 100}, {8, 100}, {14, 100}}));
        const auto snares = stepsOf (hits, 38, start, 1920);
        // The groove itself has snares on 4 and 12 only. The soft hits of 26 on 3, 7, 11 and 15
        // are ghost notes added by the player.
        EXPECT_EQ (snares, (std::map<int, int>{{3, 26}, {4, 95}, {7, 26}, {11, 26}, {12, 95}, {15, 26}}));

        const auto hats = stepsOf (hits, 42, start, 1920);
        if (bar < 3)
        {
            EXPECT_EQ (hats.size(), 8u);
            EXPECT_EQ (hats.at (0), 74);
            EXPECT_EQ (hats.at (2), 66);
            EXPECT_TRUE (stepsOf (hits, 46, start, 1920).empty());
        }
        else
        {
            // The fourth bar ends a phrase: the hat on 14 opens.
            EXPECT_EQ (keys (hats), std::set<int> ({0, 2, 4, 6, 8, 10, 12}));
            EXPECT_EQ (stepsOf (hits, 46, start, 1920), (std::map<int, int>{{14, 76}}));
        }
    }

    // Drum notes have a fixed short length of 30 ticks, whatever the groove step.
    for (const auto& h : hits)
        EXPECT_DOUBLE_EQ (h.length, 30.0);
}

TEST_F (DrumPartTest, DefaultFillsCycleThroughThreeFigures)
{
    std::vector<Chord> chords;
    // With five fills in a row, the figures appear as 0, 1, 2, 0, 1, which proves both the order
    // and the wrap. No chord names a fill, so the cycle decides.
    for (int i = 0; i < 5; ++i)
        chords.push_back (chord (i % 2 == 0 ? "C" : "G", true));
    const auto hits = render (songOf ({section ("Verse", chords)}), plainStyle ("backbeat"));

    struct Case
    {
        int bar;
        std::map<int, int> snare, tom50, tom47, tom41;
    };
    // Snare is note 38, and the toms 50, 47 and 41 run from high to low. Bars 0 and 3 are equal,
    // as are 1 and 4. Each figure has one hit on each of the steps 12 to 15.
    const Case cases[] = {
        {0, {{12, 92}}, {{13, 90}}, {{14, 94}}, {{15, 98}}},
        {1, {{12, 82}, {13, 90}, {14, 98}, {15, 104}}, {}, {}, {}},
        {2, {{15, 102}}, {{12, 92}}, {{13, 94}}, {{14, 98}}},
        {3, {{12, 92}}, {{13, 90}}, {{14, 94}}, {{15, 98}}},
        {4, {{12, 82}, {13, 90}, {14, 98}, {15, 104}}, {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bar);
        const double start = c.bar * 1920.0;
        // The groove stops at step 12; the ghost snare on 11 stays.
        auto snares = stepsOf (hits, 38, start, 1920);
        EXPECT_EQ (snares.at (4), 95);
        EXPECT_EQ (snares.at (11), 26);
        // Drops the groove's snares so that only the fill is left to compare. The loop continues
        // from the iterator that erase returns, because the erased one is no longer valid.
        for (auto it = snares.begin(); it != snares.end();)
            it = it->first < 12 ? snares.erase (it) : std::next (it);
        EXPECT_EQ (snares, c.snare);
        EXPECT_EQ (stepsOf (hits, 50, start, 1920), c.tom50);
        EXPECT_EQ (stepsOf (hits, 47, start, 1920), c.tom47);
        EXPECT_EQ (stepsOf (hits, 41, start, 1920), c.tom41);
        EXPECT_EQ (keys (stepsOf (hits, 42, start, 1920)), std::set<int> ({0, 2, 4, 6, 8, 10}));
        // Bar 3 would open its hat on step 14 as the fourth bar of a phrase; the fill takes that
        // place.
        EXPECT_TRUE (stepsOf (hits, 46, start, 1920).empty());
    }
}

TEST_F (DrumPartTest, FoundFillsEndOnTheBarsLastStep)
{
    UserFillPattern late;
    late.name = "late";
    // Step 16 is one past the last step of a 4/4 bar, so the whole fill must be shifted, not cut,
    // to keep its four notes.
    late.snare = {13, 14, 15, 16};
    setUserFillPatterns ({late});

    auto c = chord ("C", true);
    c.fillName = "late";
    auto hits = render (songOf ({section ("Verse", {c, chord ("F")})}), plainStyle ("backbeat"));

    // Pulled back one step, 2 louder per step; the groove stops where the fill begins.
    auto snares = stepsOf (hits, 38, 0, 1920);
    // Steps 13 to 16 become 12 to 15 with velocities 90, 92, 94 and 96. The groove's own snare on
    // 12 and ghost on 15 give way to the fill.
    EXPECT_EQ (snares,
               (std::map<int, int>{{3, 26}, {4, 95}, {7, 26}, {11, 26}, {12, 90}, {13, 92}, {14, 94}, {15, 96}}));
    EXPECT_EQ (keys (stepsOf (hits, 42, 0, 1920)), std::set<int> ({0, 2, 4, 6, 8, 10}));

    // A 16-step fill in a 3/4 bar moves to the last four of its 12 steps.
    auto roll = chord ("C", true);
    roll.fillName = "tomRoll";
    auto style = plainStyle ("waltz");
    hits = render (songOf ({section ("Verse", {roll, chord ("F")})}, 3), style);
    // The fill is written on steps 12 to 15 and the bar ends on 11, so it moves back by 4.
    // Velocity rises by 2 per step from 90, with 2 more on note 47 and 4 more on note 41: step 10
    // gives 90 + 4 + 2 = 96, step 11 gives 90 + 6 + 4 = 100.
    EXPECT_EQ (stepsOf (hits, 38, 0, 1440), (std::map<int, int>{{4, 95}, {8, 90}}));
    EXPECT_EQ (stepsOf (hits, 50, 0, 1440), (std::map<int, int>{{9, 92}}));
    EXPECT_EQ (stepsOf (hits, 47, 0, 1440), (std::map<int, int>{{10, 96}}));
    EXPECT_EQ (stepsOf (hits, 41, 0, 1440), (std::map<int, int>{{11, 100}}));
    // The hats stop at step 8, where the shifted fill begins, and return in full in the next bar.
    EXPECT_EQ (keys (stepsOf (hits, 42, 0, 1440)), std::set<int> ({0, 2, 4, 6}));
    EXPECT_EQ (keys (stepsOf (hits, 42, 1440, 1440)), std::set<int> ({0, 2, 4, 6, 8, 10}));

    // "none" on the chord plays no fill even with the fill flag.
    auto quiet = chord ("C", true);
    quiet.fillName = "none";
    hits = render (songOf ({section ("Verse", {quiet, chord ("F")})}), plainStyle ("backbeat"));
    // Six snares are the two groove hits plus four ghosts, and eight hats are the full row, so
    // nothing was cut for a fill.
    EXPECT_EQ (stepsOf (hits, 38, 0, 1920).size(), 6u);
    EXPECT_EQ (stepsOf (hits, 42, 0, 1920).size(), 8u);
}

TEST_F (DrumPartTest, SplitChordsNeverCloseTheirBar)
{
    // Two split chords share the first bar, half each. The second one carries the fill flag to
    // show that it is ignored on a split chord, even though that chord reaches the bar line.
    const auto hits = render (songOf ({section ("Verse", {chord ("C", false, true), chord ("G", true, true),
                                                          chord ("C"), chord ("C"), chord ("C")})}),
                              plainStyle ("backbeat"));

    // Both halves together make the first bar's whole groove, and nothing of a fill.
    EXPECT_EQ (keys (stepsOf (hits, 38, 0, 1920)), std::set<int> ({3, 4, 7, 11, 12, 15}));
    EXPECT_EQ (keys (stepsOf (hits, 42, 0, 1920)), std::set<int> ({0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_TRUE (stepsOf (hits, 50, 0, 1920).empty());
    EXPECT_EQ (keys (stepsOf (hits, 36, 0, 1920)), std::set<int> ({0, 8}));
}

TEST_F (DrumPartTest, FillInBelongsToTheNextSection)
{
    auto style = plainStyle ("backbeat");
    // The chorus gets a copy of the song-wide parts with only the fill-in changed. Styles find it
    // by section id, so the key has to equal the id passed to section().
    StyleParts chorus = style.songParts;
    chorus.fillIn = "tomsToSnare";
    style.sections["Chorus"] = chorus;

    const auto hits =
        render (songOf ({section ("Verse", {chord ("C"), chord ("G")}), section ("Chorus", {chord ("F")})}), style);

    // The verse's last bar plays the chorus's fill-in; its first bar plays none.
    EXPECT_EQ (stepsOf (hits, 50, 1920, 1920), (std::map<int, int>{{12, 90}}));
    EXPECT_EQ (stepsOf (hits, 47, 1920, 1920), (std::map<int, int>{{13, 94}}));
    EXPECT_EQ (stepsOf (hits, 41, 1920, 1920), (std::map<int, int>{{14, 98}}));
    EXPECT_EQ (stepsOf (hits, 38, 1920, 1920).at (15), 96);
    EXPECT_TRUE (stepsOf (hits, 50, 0, 1920).empty());
    EXPECT_TRUE (stepsOf (hits, 50, 3840, 1920).empty());

    // With the groove off only the fill-in sounds.
    auto off = style;
    // Both entries must be switched off, because the section entry holds its own drums value and
    // would still play the backbeat in the chorus.
    off.songParts.drums = "off";
    off.sections["Chorus"].drums = "off";
    const auto offHits = render (songOf ({section ("Verse", {chord ("C")}), section ("Chorus", {chord ("F")})}), off);
    ASSERT_EQ (offHits.size(), 4u);
    // Four hits, the first on step 12 at tick 1440, are the fill-in alone, without even a ghost
    // snare.
    EXPECT_EQ (offHits.front().tick, 12 * 120.0);
}

TEST_F (DrumPartTest, PunchesPlayCrashAndKick)
{
    struct Case
    {
        int punch;
        const char* groove;
        size_t hits;
        double length;
    };
    // Kind 1 holds crash and kick for the whole bar of 1920 ticks, kind 2 for an eighth note, and
    // kind 3 is silent. In each case the groove is left out of the bar, so two hits are the full
    // count. With the groove off the punch is silent too.
    const Case cases[] = {{1, "rock", 2, 1920.0}, {2, "rock", 2, 240.0}, {3, "rock", 0, 0.0}, {2, "off", 0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.punch);
        auto p = chord ("C");
        p.punch = c.punch;
        const auto hits = render (songOf ({section ("Verse", {p})}), plainStyle (c.groove));
        ASSERT_EQ (hits.size(), c.hits);
        for (const auto& h : hits)
        {
            // Note 49 is the crash and 36 the kick; both start on the bar line.
            EXPECT_TRUE (h.note == 49 || h.note == 36);
            EXPECT_EQ (h.velocity, 112);
            EXPECT_DOUBLE_EQ (h.tick, 0.0);
            EXPECT_DOUBLE_EQ (h.length, c.length);
        }
    }
}

TEST_F (DrumPartTest, TwelveEightPlaysEachHalfOfTheBar)
{
    const auto song = songOf ({section ("Verse", {chord ("C"), chord ("G")})}, 6, true);
    auto hits = render (song, plainStyle ("twelveEight"));

    for (int bar = 0; bar < 2; ++bar)
    {
        SCOPED_TRACE (bar);
        // The halves are read separately so that steps run from 0 to 11 in each, as they do in the
        // groove tables.
        const double first = bar * 2880.0, second = first + 1440.0;
        EXPECT_EQ (keys (stepsOf (hits, 36, first, 1440)), std::set<int> ({0, 10}));
        // The second half comes from the groove's "B" variant, which has no kick on 10. Reusing
        // the first half would repeat {0, 10}.
        EXPECT_EQ (keys (stepsOf (hits, 36, second, 1440)), std::set<int> ({0}));
        // The stronger hats on 0 and 6 mark the two dotted beats of a half. The snare map further
        // down is exact, so this meter gets no ghost notes.
        const std::map<int, int> hats{{0, 78}, {2, 56}, {4, 56}, {6, 78}, {8, 56}, {10, 56}};
        EXPECT_EQ (stepsOf (hits, 42, first, 1440), hats);
        EXPECT_EQ (stepsOf (hits, 42, second, 1440), hats);
        EXPECT_EQ (stepsOf (hits, 38, first, 1440), (std::map<int, int>{{6, 95}}));
    }

    hits = render (song, plainStyle ("twelveEightRide"));
    EXPECT_EQ (keys (stepsOf (hits, 36, 1440, 1440)), std::set<int> ({0}));
    EXPECT_EQ (stepsOf (hits, 51, 1440, 1440).at (6), 82);
    EXPECT_EQ (stepsOf (hits, 51, 1440, 1440).at (8), 60);

    // No "sixEightB": the second half plays the plain groove.
    hits = render (song, plainStyle ("sixEight"));
    EXPECT_EQ (keys (stepsOf (hits, 36, 1440, 1440)), std::set<int> ({0, 6}));

    // A 24-step user groove is cut to its halves.
    UserDrumPattern wide;
    wide.name = "wide";
    // Steps from 12 on belong to the second half and are counted from its start: 12 becomes 0 and
    // 20 becomes 8.
    wide.kick = {0, 6, 12, 20};
    setUserDrumPatterns ({wide});
    hits = render (song, plainStyle ("wide"));
    EXPECT_EQ (keys (stepsOf (hits, 36, 0, 1440)), std::set<int> ({0, 6}));
    EXPECT_EQ (keys (stepsOf (hits, 36, 1440, 1440)), std::set<int> ({0, 8}));

    // A 12/8 fill lands at the end of the bar's last half.
    auto filled = chord ("C", true);
    hits = render (songOf ({section ("Verse", {filled, chord ("G")})}, 6, true), plainStyle ("twelveEight"));
    EXPECT_TRUE (stepsOf (hits, 50, 0, 1440).empty());
    // The default fill takes the last four steps of the 24, which are 8 to 11 of the second half.
    // Its first tom is the figure's second hit, hence step 9.
    EXPECT_EQ (stepsOf (hits, 50, 1440, 1440), (std::map<int, int>{{9, 90}}));
    EXPECT_EQ (stepsOf (hits, 41, 1440, 1440), (std::map<int, int>{{11, 98}}));
}

TEST_F (DrumPartTest, AFillAboveStepSixteenStartsAtItsOwnFirstStep)
{
    // A 12/8 fill on the bar's last six steps: the groove plays up to step 18, the fill rises from its own base.
    UserFillPattern late;
    late.name = "late";
    late.snare = {18, 19, 20, 21, 22, 23};
    setUserFillPatterns ({late});

    auto filled = chord ("C");
    // The name alone asks for this fill; the chord's fill flag stays false.
    filled.fillName = "late";
    const auto withFill =
        render (songOf ({section ("Verse", {filled, chord ("G")})}, 6, true), plainStyle ("twelveEight"));
    // The same song without the fill serves as the reference for the part of the bar that must not
    // change.
    const auto without =
        render (songOf ({section ("Verse", {chord ("C"), chord ("G")})}, 6, true), plainStyle ("twelveEight"));

    // Step 18 starts at 18 * 120 = 2160 ticks, and the range of 720 covers the six steps to the
    // bar's end. The first hit has velocity 90 because the rise is counted from the fill's own
    // first step; counted from a fixed step 12 it would begin at 102.
    EXPECT_EQ (stepsOf (withFill, 38, 2160, 720),
               (std::map<int, int>{{0, 90}, {1, 92}, {2, 94}, {3, 96}, {4, 98}, {5, 100}}));

    const auto before = [] (const std::vector<Hit>& hits)
    {
        std::vector<std::pair<double, int>> kept;
        for (const auto& h : hits)
            if (h.tick < 2160.0)
                kept.emplace_back (h.tick, h.note);
        // Sorting by tick and then by note removes differences in the order of simultaneous hits,
        // so only what sounds is compared.
        std::sort (kept.begin(), kept.end());
        return kept;
    };
    EXPECT_EQ (before (withFill), before (without));
    // These are steps 12, 14 and 16 of the whole bar, so the hats play right up to the fill
    // instead of stopping at 12.
    EXPECT_EQ (keys (stepsOf (withFill, 42, 1440, 720)), std::set<int> ({0, 2, 4}));
}

TEST_F (DrumPartTest, MutedDrumsPlayNothingWhileGrooveOffStillPlaysItsFillIns)
{
    auto style = plainStyle ("off");
    StyleParts chorus = style.songParts;
    chorus.fillIn = "tomsToSnare";
    style.sections["Chorus"] = chorus;
    // This flag stands apart from drumsMuted: with it set, the groove is silent but fills remain,
    // while muting silences those too.
    style.drumsOff = true;

    auto fillChord = chord ("G", true);
    fillChord.fillName = "tomRoll";
    const auto song = songOf ({section ("Verse", {chord ("C"), fillChord}), section ("Chorus", {chord ("F")})});

    // The groove is off: the fill into the chorus still sounds.
    EXPECT_FALSE (render (song, style).empty());
    // The natural player has its own additions, so it is checked separately in both states.
    EXPECT_FALSE (render (song, style, true).empty());

    // Muted: nothing at all, with either player.
    style.drumsMuted = true;
    EXPECT_TRUE (render (song, style).empty());
    EXPECT_TRUE (render (song, style, true).empty());
}

TEST_F (DrumPartTest, ThreeFourAndSixEightBars)
{
    struct Case
    {
        const char* name;
        int beatsPerBar;
        bool compound;
        const char* groove;
        std::map<int, int> hats;
    };
    // Both meters have 12 steps to the bar and the same hats, 74 on steps 0, 4 and 8 and 66
    // between them. In 6/8 the song is given as 3 beats with the compound flag.
    const Case cases[] = {
        {"3/4", 3, false, "waltz", {{0, 74}, {2, 66}, {4, 74}, {6, 66}, {8, 74}, {10, 66}}},
        {"6/8", 3, true, "sixEight", {{0, 74}, {2, 66}, {4, 74}, {6, 66}, {8, 74}, {10, 66}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto hits = render (songOf ({section ("Verse", {chord ("C"), chord ("G")})}, c.beatsPerBar, c.compound),
                                  plainStyle (c.groove));
        for (int bar = 0; bar < 2; ++bar)
        {
            EXPECT_EQ (stepsOf (hits, 42, bar * 1440.0, 1440), c.hats);
            std::map<int, int> kicks;
            // The expected kicks are taken from the catalogue, so this checks that the steps are
            // carried over and have the base velocity, not which steps the groove holds.
            for (int s : drumGrooves().at (c.groove).kick)
                kicks[s] = 100;
            EXPECT_EQ (stepsOf (hits, 36, bar * 1440.0, 1440), kicks);
        }
        // The hits are sorted, so the last one being before 2 * 1440 means nothing spills past the
        // song.
        EXPECT_LT (hits.back().tick, 2880.0);
    }
}

TEST_F (DrumPartTest, NaturalPushIntoTheChorus)
{
    auto song = songOf ({section ("Verse", {chord ("C"), chord ("F"), chord ("G"), chord ("A")}),
                         section ("Chorus", {chord ("F"), chord ("C")})});
    // Choosing the player on the song is not enough by itself; the render call below must pass the
    // song along as well.
    song.player = 1;
    const auto hits = render (song, plainStyle ("backbeat"), true);

    // Last verse bar: crash and kick on 14, nothing of the groove from there.
    const double last = 3 * 1920.0;
    EXPECT_EQ (stepsOf (hits, 49, last, 1920), (std::map<int, int>{{14, 98}}));
    // The push anticipates the chorus by two steps. Its kick on 14 is new to the backbeat and
    // takes the crash's velocity of 98, not the usual 100.
    EXPECT_EQ (stepsOf (hits, 36, last, 1920), (std::map<int, int>{{0, 100}, {8, 100}, {14, 98}}));
    EXPECT_EQ (keys (stepsOf (hits, 42, last, 1920)), std::set<int> ({0, 2, 4, 6, 8, 10, 12}));
    // The ghost snare on 15 is missing because it falls after the push.
    EXPECT_EQ (keys (stepsOf (hits, 38, last, 1920)), std::set<int> ({3, 4, 7, 11, 12}));

    // First pass: hats 6 softer.
    EXPECT_EQ (stepsOf (hits, 42, 0, 1920).at (0), 68);
    EXPECT_EQ (stepsOf (hits, 42, 0, 1920).at (2), 60);

    // The chorus starts without a crash, hats 4 and kicks and snares 5 louder.
    const double chorus = 4 * 1920.0;
    // The push has already played the crash, so another on the chorus's first beat would double
    // the accent. The lifts are measured from the steady values: hats 74 + 4, kicks 100 + 5,
    // snares 95 + 5.
    EXPECT_TRUE (stepsOf (hits, 49, chorus, 1920).empty());
    EXPECT_EQ (stepsOf (hits, 42, chorus, 1920).at (0), 78);
    EXPECT_EQ (stepsOf (hits, 36, chorus, 1920).at (0), 105);
    EXPECT_EQ (stepsOf (hits, 38, chorus, 1920).at (4), 100);

    // Steady plays none of it.
    const auto steady = render (song, plainStyle ("backbeat"));
    // Same song and style, but without the song pointer.
    EXPECT_EQ (std::count_if (steady.begin(), steady.end(), [] (const Hit& h) { return h.note == 49; }), 0);
}

TEST_F (DrumPartTest, NaturalRepeatsPickupsAndSectionCrashes)
{
    // Five bars per pass keep the fourth bar of a pass apart from its last bar, so phrase-end and
    // section-end behaviour can't be confused.
    std::vector<Chord> chords (5, chord ("C"));
    auto song = songOf ({section ("Verse", chords, 2)});
    song.player = 1;
    const auto hits = render (song, plainStyle ("backbeat"), true);

    const auto bar = [] (int b) { return b * 1920.0; };

    // The second pass starts with a crash; the kick is already on step 0.
    EXPECT_TRUE (stepsOf (hits, 49, bar (0), 1920).empty());
    // Bar 5 is the first of the second pass. The kick that comes with a crash must not be added on
    // top of the groove's, which keeps its 100.
    EXPECT_EQ (stepsOf (hits, 49, bar (5), 1920), (std::map<int, int>{{0, 96}}));
    EXPECT_EQ (stepsOf (hits, 36, bar (5), 1920), (std::map<int, int>{{0, 100}, {8, 100}}));

    // Second bar of a repeated phrase: an extra kick on 10; not on the first pass.
    EXPECT_EQ (stepsOf (hits, 36, bar (6), 1920), (std::map<int, int>{{0, 100}, {8, 100}, {10, 84}}));
    EXPECT_EQ (keys (stepsOf (hits, 36, bar (1), 1920)), std::set<int> ({0, 8}));

    // Fourth bar of the odd pass: snares on 14 and 15; the ghost on 15 merges into the louder pickup.
    const auto pickup = stepsOf (hits, 38, bar (8), 1920);
    EXPECT_EQ (pickup.at (14), 64);
    EXPECT_EQ (pickup.at (15), 80);
    // Counted on the raw hits, because stepsOf would fold a ghost and a pickup on the same step
    // into one entry and hide the double.
    EXPECT_EQ (std::count_if (hits.begin(), hits.end(),
                              [&] (const Hit& h) { return h.note == 38 && h.tick == bar (8) + 15 * 120.0; }),
               1);
    // The first pass's fourth bar has no pickup, but ends a phrase with an open hat.
    EXPECT_FALSE (stepsOf (hits, 38, bar (3), 1920).count (14));
    // The open hat's usual 76 is lowered by the 6 that the first pass takes off the hats.
    EXPECT_EQ (stepsOf (hits, 46, bar (3), 1920), (std::map<int, int>{{14, 70}}));
}

TEST_F (DrumPartTest, NaturalFinalHitWithoutEnding)
{
    auto song = songOf ({section ("Verse", {chord ("C"), chord ("G")})});
    song.player = 1;
    song.addEnding = false;
    const auto hits = render (song, plainStyle ("rock"), true);

    const auto finalBar = stepsOf (hits, 49, 1920, 1920);
    EXPECT_EQ (finalBar, (std::map<int, int>{{0, 100}}));
    // Two hits from tick 1920 on are the crash and kick of the closing bar, so its groove, ghosts
    // and hats are all dropped.
    EXPECT_EQ (std::count_if (hits.begin(), hits.end(), [] (const Hit& h) { return h.tick >= 1920.0; }), 2);
    EXPECT_EQ (stepsOf (hits, 36, 1920, 1920), (std::map<int, int>{{0, 100}}));
}

TEST_F (DrumPartTest, DeterministicAndSafeOnOddInput)
{
    auto song = songOf ({section ("Verse", {chord ("C", true), chord ("G")}, 3), section ("Chorus", {chord ("F")})});
    song.player = 1;
    auto style = plainStyle ("funk");
    // Humanising is turned up on purpose: the rendering must still repeat exactly, so its
    // variation has to follow from the input and not from a clock or a running random state.
    style.feel.timingLooseness = 20.0;
    style.feel.velocityLooseness = 10.0;
    style.feel.accent = 1.0;
    const auto timeline = makeChordTimeline (song);
    const auto before = song;
    const auto a = makeDrumPart (timeline, style, &song);
    EXPECT_EQ (a, makeDrumPart (timeline, style, &song));
    // The song is passed by pointer, and this comparison with an earlier copy shows that rendering
    // leaves it unchanged.
    EXPECT_EQ (song, before);
    for (const auto& e : a)
    {
        // The first hit sits on tick 0 with a looseness of 20, so an early shift has to stop at 0.
        EXPECT_GE (e.tick, 0.0);
        EXPECT_TRUE (e.velocity >= 0 && e.velocity <= 127);
    }

    EXPECT_TRUE (makeDrumPart ({}, style, nullptr).empty());

    // A zero-length slot and an unknown groove give nothing odd.
    ChordTimeline odd (1);
    odd[0].sectionId = "X";
    odd[0].lengthBeats = 0.0;
    odd[0].endsBar = true;
    EXPECT_TRUE (makeDrumPart (odd, plainStyle ("unknown"), nullptr).empty());
    odd[0].lengthBeats = 4.0;
    // The unknown groove falls back to the backbeat: 2 kicks, 2 snares, 4 ghosts and 8 hats make
    // 16.
    EXPECT_EQ (hitsOf (makeDrumPart (odd, plainStyle ("unknown"), nullptr)).size(), 16u);
}

TEST_F (DrumPartTest, DrumsFeelAQuarterOfTheExtraLooseness)
{
    const auto timeline = makeChordTimeline (songOf ({section ("Verse", {chord ("C"), chord ("G")})}));
    // Builds the same two bars with three settings. The groove and timeline stay fixed, so equal
    // results mean that the drums ended up with equal looseness.
    const auto withLooseness = [&] (double base, double timing, double extra)
    {
        auto style = plainStyle ("funk");
        style.feel.baseLooseness = base;
        style.feel.timingLooseness = timing;
        style.feel.extraLooseness = extra;
        return makeDrumPart (timeline, style, nullptr);
    };

    // 20 ticks above a base of 10 reach the drums as 5; at or below the base the plain looseness applies.
    EXPECT_EQ (withLooseness (10.0, 30.0, 20.0), withLooseness (15.0, 15.0, 0.0));
    EXPECT_NE (withLooseness (10.0, 30.0, 20.0), withLooseness (30.0, 30.0, 0.0));
    // A timing of 12 lies below the base of 20, so there is no excess to divide and the 12 is used
    // as it is.
    EXPECT_EQ (withLooseness (20.0, 12.0, 0.0), withLooseness (12.0, 12.0, 0.0));
}
