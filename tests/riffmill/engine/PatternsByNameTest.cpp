/*
 * Looks up built-in and user patterns by name and compares what comes back with written-out lists,
 * for piano, fills, drums, guitar, bass and melody. Lists pass through stepsText, so a test can
 * state them as text such as "0 8 14". User patterns registered with a setUser call stay in force
 * for later lookups in the same test, so checks on a built-in must come before a user pattern of
 * that name is set. Many outputs start with junk values or are reused from the previous lookup,
 * which shows that a lookup replaces what it is given and empties it when the name is unknown.
 */
#include "UserRegistryGuard.h"

#include "riffmill/engine/BassPatterns.h"
#include "riffmill/engine/DrumPatterns.h"
#include "riffmill/engine/GuitarPatterns.h"
#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/engine/PianoPatterns.h"

using namespace riffmill;
using riffmill::test::stepsText;

namespace
{
class PatternsByName : public riffmill::test::UserRegistryTest
{
protected:
    // One drum lookup's seven output lists together with its result, so a test can read any row,
    // or a failure, from a single returned value.
    struct Groove
    {
        StepList kick, snare, hat, openHat, ride, sideStick, rideBell;
        bool found = false;
    };

    // Wraps the lookup with output parameters so that tests can write groove ("rock").kick in one
    // expression. A failed lookup still returns a Groove, with found false.
    static Groove groove (const juce::String& name)
    {
        Groove g;
        // With 99 left in place, "rock" would read "99 0 8 14" instead of "0 8 14". An unknown
        // name must remove it too, which the "Rock" check further down relies on.
        g.kick = {99}; // outputs are cleared first
        // The seven lists share one type, so two swapped arguments would still compile. Keep the
        // order the same as in the lookup's declaration.
        g.found = drumGrooveByName (name, g.kick, g.snare, g.hat, g.openHat, g.ride, g.sideStick, g.rideBell);
        return g;
    }
};
} // namespace

TEST_F (PatternsByName, PianoGridForms)
{
    struct Case
    {
        // The name is both the id to look up and the value expected in the pattern's own name
        // field.
        const char* name;
        const char *lhSteps, *lhVoices, *rhSteps, *rhTones;
        bool rollLh;
    };
    // Each voice or tone belongs to the step at the same place in the list beside it: handsPopLine
    // plays right-hand tone 5 at step 12. Steps are quarters of a beat, so a 4/4 bar has 0 to 15,
    // while twelveEightTriplets runs to 22 because its 12/8 bar has 24.
    const Case cases[] = {
        {"rolledChord", "0", "3", "", "", true},
        {"block", "0", "3", "", "", false},
        {"sparse", "0 8", "3 3", "", "", false},
        {"steadyEighths", "0 2 4 6 8 10 12 14", "3 3 3 3 3 3 3 3", "", "", false},
        {"handsPopLine", "0 8", "2 2", "0 6 10 12", "2 3 2 5", false},
        {"flow", "", "", "0 4 8 12", "1 2 3 5", false},
        {"arp16", "0", "1", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "1 2 3 5 3 2 1 2 3 5 3 2 1 2 3 5", false},
        {"twelveEightTriplets", "0 2 4 6 8 10 12 14 16 18 20 22", "1 3 3 1 3 3 1 3 3 1 3 3", "", "", false},
        {"marchPianoLine", "0 4", "1 3", "0 4", "3 2", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UserPianoPattern p;
        ASSERT_TRUE (pianoPatternByName (c.name, p));
        EXPECT_EQ (p.name, c.name);
        EXPECT_EQ (p.voicing, "close");
        EXPECT_EQ (stepsText (p.lhSteps), c.lhSteps);
        EXPECT_EQ (stepsText (p.lhVoices), c.lhVoices);
        EXPECT_EQ (stepsText (p.rhSteps), c.rhSteps);
        EXPECT_EQ (stepsText (p.rhTones), c.rhTones);
        EXPECT_EQ (p.rollLh, c.rollLh);
        // The plain steps list belongs to the one-hand form. A grid form fills only the hand
        // lists, so something here would mean that the two forms were mixed.
        EXPECT_TRUE (p.steps.isEmpty());
    }

    // Every piano id of the editor's list has a grid form, each hand's lists run side by side.
    for (const auto& id : pianoPatternIds())
    {
        UserPianoPattern p;
        EXPECT_TRUE (pianoPatternByName (id, p)) << id;
        EXPECT_EQ (p.lhSteps.size(), p.lhVoices.size()) << id;
        EXPECT_EQ (p.rhSteps.size(), p.rhTones.size()) << id;
    }
    // The two tables are counted together, so moving a pattern from one to the other keeps the
    // sum, while adding or removing one means changing this number.
    EXPECT_EQ (pianoHandPatterns().size() + pianoStepPatterns().size(), 31u);

    UserPianoPattern p;
    // Stale content for the failing lookup to clear. Comparing with a pattern that has only its
    // name set then covers every field that takes part in the equality, not just this list.
    p.rhSteps = {1};
    EXPECT_FALSE (pianoPatternByName ("waltz", p));
    UserPianoPattern onlyName;
    onlyName.name = "waltz";
    EXPECT_EQ (p, onlyName);
}

TEST_F (PatternsByName, UserPianoPatternsWin)
{
    UserPianoPattern mine;
    // The name is also a built-in id, so finding step 3 below proves that the user's pattern was
    // chosen.
    mine.name = "arpUp";
    mine.rhSteps = {3};
    mine.rhTones = {4};
    UserPianoPattern hits;
    hits.name = "hits";
    hits.steps = {0, 4, 8, 12};
    UserPianoPattern open;
    open.name = "open";
    open.voicing = "open";
    open.rollLh = true;
    // One call registers the three patterns together, before the first lookup.
    setUserPianoPatterns ({mine, hits, open});

    UserPianoPattern p;
    ASSERT_TRUE (pianoPatternByName ("arpUp", p));
    EXPECT_EQ (stepsText (p.rhSteps), "3");
    EXPECT_TRUE (p.lhSteps.isEmpty());
    // No voicing was set on this pattern. One with hand lists comes back as "close", and one with
    // a plain steps list, like "hits", comes back as "blockClose".
    EXPECT_EQ (p.voicing, "close");

    ASSERT_TRUE (pianoPatternByName ("hits", p));
    EXPECT_EQ (p.voicing, "blockClose");
    EXPECT_EQ (stepsText (p.steps), "0 4 8 12");

    ASSERT_TRUE (pianoPatternByName ("open", p));
    // This voicing was given, so the lookup has nothing to fill in and returns the pattern
    // unchanged. The equality also shows that the steps of "hits" are gone from the reused p.
    EXPECT_EQ (p, open);
}

TEST_F (PatternsByName, PianoNotesAndVoicings)
{
    EXPECT_EQ (pianoGridNote ("arpUp"), "");
    EXPECT_EQ (pianoGridNote ("block"),
               "The grid plays the chord in the left hand, an octave lower than the built-in.");
    EXPECT_TRUE (pianoGridNote ("rolledChord").startsWith ("Opens with Roll chords on."));
    // Counts the ids whose note has text. Giving a pattern its first note, or removing one,
    // changes the expected 13.
    int withNotes = 0;
    for (const auto& id : pianoPatternIds())
        withNotes += pianoGridNote (id).isNotEmpty() ? 1 : 0;
    EXPECT_EQ (withNotes, 13);
    // Equality of string arrays includes the order, so rearranging the names fails here as well.
    EXPECT_EQ (pianoVoicingNames(), (juce::StringArray{"close", "rootless", "shell", "open"}));
}

TEST_F (PatternsByName, Fills)
{
    // The lists are used again for the three lookups below, so each one must wipe what the one
    // before left. The 1 in snare plays that part for the first lookup.
    StepList snare{1}, tomHi, tomMid, tomLo, crash, sideStick, crashBell;
    ASSERT_TRUE (fillPatternByName ("tomRoll", snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell));
    EXPECT_EQ (stepsText (snare), "12");
    EXPECT_EQ (stepsText (tomHi), "13");
    EXPECT_EQ (stepsText (tomMid), "14");
    EXPECT_EQ (stepsText (tomLo), "15");

    UserFillPattern user;
    user.name = "tomRoll";
    user.crashBell = {0, 8};
    user.sideStick = {2};
    setUserFillPatterns ({user});
    ASSERT_TRUE (fillPatternByName ("tomRoll", snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell));
    // The user fill sets only sideStick and crashBell. The steps 12 to 15 of the built-in roll
    // must therefore vanish instead of being merged with the user's rows.
    EXPECT_TRUE (snare.isEmpty() && tomHi.isEmpty() && tomMid.isEmpty() && tomLo.isEmpty() && crash.isEmpty());
    EXPECT_EQ (stepsText (sideStick), "2");
    EXPECT_EQ (stepsText (crashBell), "0 8");

    EXPECT_FALSE (fillPatternByName ("none", snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell));
    EXPECT_TRUE (sideStick.isEmpty() && crashBell.isEmpty());
}

TEST_F (PatternsByName, DrumGrooves)
{
    const auto rock = groove ("rock");
    ASSERT_TRUE (rock.found);
    EXPECT_EQ (stepsText (rock.kick), "0 8 14");
    EXPECT_EQ (stepsText (rock.snare), "4 12");
    EXPECT_EQ (stepsText (rock.hat), "0 2 4 6 8 10 12 14");

    // A 12/8 groove shows its whole bar; the second half comes from its "B" groove, or from itself.
    struct Case
    {
        const char* name;
        const char *kick, *snare, *hat, *ride, *sideStick;
    };
    // Second halves are moved 12 steps later. The kick of twelveEight is 0 10 12: 0 and 10 are its
    // own, and 12 is step 0 of twelveEightB. Asked for by its own name, twelveEightB stays a half
    // bar, and sixEight keeps its 12 steps.
    const Case cases[] = {
        {"twelveEight", "0 10 12", "6 18", "0 2 4 6 8 10 12 14 16 18 20 22", "", ""},
        {"twelveEightB", "0", "6", "0 2 4 6 8 10", "", ""},
        {"twelveEightRide", "0 10 12", "6 18", "", "0 2 4 6 8 10 12 14 16 18 20 22", ""},
        {"twelveEightSoft", "0 12", "", "0 2 4 6 8 10 12 14 16 18 20 22", "", "6 18"},
        {"sixEight", "0 6", "6", "0 2 4 6 8 10", "", ""},
        {"discoOpenHat", "0 4 8 12", "4 12", "0 4 8 12", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = groove (c.name);
        ASSERT_TRUE (g.found);
        EXPECT_EQ (stepsText (g.kick), c.kick);
        EXPECT_EQ (stepsText (g.snare), c.snare);
        EXPECT_EQ (stepsText (g.hat), c.hat);
        EXPECT_EQ (stepsText (g.ride), c.ride);
        EXPECT_EQ (stepsText (g.sideStick), c.sideStick);
        EXPECT_TRUE (g.rideBell.isEmpty());
    }
    // Checked apart from the table, which has no column for the open hat.
    EXPECT_EQ (stepsText (groove ("discoOpenHat").openHat), "2 6 10 14");

    // Names are case-sensitive: "rock" exists and "Rock" does not.
    const auto missing = groove ("Rock");
    EXPECT_FALSE (missing.found);
    EXPECT_TRUE (missing.kick.isEmpty());

    // A user groove wins, with its percussion rows.
    UserDrumPattern mine;
    mine.name = "rock";
    mine.kick = {0};
    mine.perc[54] = {2, 6};
    setUserDrumPatterns ({mine});
    EXPECT_EQ (stepsText (groove ("rock").kick), "0");
    // The entry under key 1 must go. Even with an empty list it would make the map differ from
    // mine.perc.
    std::map<int, StepList> perc{{1, {}}};
    ASSERT_TRUE (drumGroovePercussion ("rock", perc));
    EXPECT_EQ (perc, mine.perc);
    // A known groove without percussion is still a success, with an empty map. Only an unknown
    // name returns false, so callers can tell the two cases apart.
    ASSERT_TRUE (drumGroovePercussion ("swing", perc));
    EXPECT_TRUE (perc.empty());
    EXPECT_FALSE (drumGroovePercussion ("nothing", perc));

    // The generators' lookup falls back to "backbeat".
    EXPECT_EQ (drumGrooveByName ("rock").kick, mine.kick);
    // This overload returns the groove itself and has no way to report a failure, so "backbeat"
    // has to stay in the table.
    EXPECT_EQ (drumGrooveByName ("nothing"), drumGrooves().at ("backbeat"));
    EXPECT_EQ (drumGrooveByName (""), drumGrooves().at ("backbeat"));
    EXPECT_EQ (drumGrooves().size(), 35u);
}

TEST_F (PatternsByName, GuitarPatterns)
{
    struct Case
    {
        const char* name;
        const char *steps, *voices;
    };
    const Case cases[] = {
        {"fingerpick", "0 2 4 6 8 10 12 14", "1 3 2 4 1 5 2 3"},
        {"travis", "0 2 4 6 8 10 12 14", "1 4 2 5 1 4 2 5"},
        {"arpeggio", "0 2 4 6 8 10 12 14", "3 4 5 3 4 5 3 4"},
        {"palmMute", "0 2 4 6 8 10 12 14", "7 7 7 7 7 7 7 7"},
        {"twelveEightStrum", "0 4 6 10 12 16 18 22", "6 6 6 6 6 6 6 6"},
        {"funkChank", "2 3 6 10 11 14", "6 6 6 6 6 6"},
        {"sixEightChick", "6", "6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both outputs start with a 5 that must not survive: fingerpick's steps have to begin at 0
        // and its voices at 1.
        StepList steps{5};
        juce::Array<int> voices{5};
        ASSERT_TRUE (guitarPatternByName (c.name, steps, voices));
        EXPECT_EQ (stepsText (steps), c.steps);
        EXPECT_EQ (stepsText (voices), c.voices);
    }

    for (const auto& id : guitarPatternIds())
    {
        StepList steps;
        juce::Array<int> voices;
        EXPECT_TRUE (guitarPatternByName (id, steps, voices)) << id;
    }
    EXPECT_EQ (guitarPatterns().size(), 14u);

    UserGuitarPattern padded;
    padded.name = "padded";
    padded.steps = {0, 4, 8, 12};
    // Two voices for four steps: the lookup fills the missing ones with 6, giving 1 2 6 6.
    padded.voices = {1, 2};
    UserGuitarPattern trimmed;
    trimmed.name = "strum";
    trimmed.steps = {0};
    // Three voices for one step: the surplus is cut and only the 3 stays, so steps and voices come
    // out equally long.
    trimmed.voices = {3, 4, 5};
    setUserGuitarPatterns ({padded, trimmed});

    StepList steps;
    juce::Array<int> voices;
    ASSERT_TRUE (guitarPatternByName ("padded", steps, voices));
    EXPECT_EQ (stepsText (voices), "1 2 6 6");
    ASSERT_TRUE (guitarPatternByName ("strum", steps, voices));
    EXPECT_EQ (stepsText (steps), "0");
    EXPECT_EQ (stepsText (voices), "3");
    EXPECT_FALSE (guitarPatternByName ("Strum", steps, voices));
    EXPECT_TRUE (steps.isEmpty() && voices.isEmpty());
}

TEST_F (PatternsByName, BassPatterns)
{
    struct Case
    {
        const char* name;
        const char *steps, *degs;
    };
    // Degrees may be negative or go past 11, as the -5 of twoStep and the 12 of twelveEightWalk
    // show. The second half of twelveEightWalk is twelveEightWalkB with its steps moved by 12 and
    // its degrees unchanged.
    const Case cases[] = {
        {"walk", "0 4 8 12", "0 4 7 9"},
        {"boogie", "0 2 4 6 8 10 12 14", "0 4 7 9 10 9 7 4"},
        {"twoStep", "0 8", "0 -5"},
        {"twelveEightBass", "0 4 6 10 12 16 18 22", "0 0 4 4 7 7 9 9"},
        {"twelveEightWalk", "0 6 12 18", "0 7 12 7"},
        {"twelveEightWalkB", "0 6", "12 7"},
        {"sixEightWalk", "0 6 10", "0 7 12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StepList steps{5};
        juce::Array<int> degs{5};
        ASSERT_TRUE (bassPatternByName (c.name, steps, degs));
        EXPECT_EQ (stepsText (steps), c.steps);
        EXPECT_EQ (stepsText (degs), c.degs);
    }

    for (const auto& id : bassPatternIds())
    {
        StepList steps;
        juce::Array<int> degs;
        EXPECT_TRUE (bassPatternByName (id, steps, degs)) << id;
    }
    EXPECT_EQ (bassPatterns().size(), 24u);

    StepList steps;
    juce::Array<int> degs;
    EXPECT_FALSE (bassPatternByName ("Walk", steps, degs));

    UserBassPattern walk;
    walk.name = "walk";
    // Steps without degrees. Unlike guitar voices, missing bass degrees are not padded, so a
    // reader of the pair must expect lists of different lengths.
    walk.steps = {0, 8};
    setUserBassPatterns ({walk});
    ASSERT_TRUE (bassPatternByName ("walk", steps, degs));
    EXPECT_EQ (stepsText (steps), "0 8");
    EXPECT_TRUE (degs.isEmpty());
}

TEST_F (PatternsByName, MelodyMotifs)
{
    EXPECT_EQ (melodyMotifIds(), (juce::StringArray{"riseAndFall", "call", "answer", "stepUp", "hook"}));

    UserMelodyPattern p;
    ASSERT_TRUE (melodyPatternByName ("hook", p));
    EXPECT_EQ (p.name, "hook");
    EXPECT_EQ (p.bars, 4);
    // Two steps to a beat, so lengths and steps count eighth notes. Four bars of four beats make
    // 32 steps, and the last note of "hook" starts at 24, lasts 8 and ends exactly there.
    EXPECT_EQ (p.spBeat, 2);
    EXPECT_EQ (stepsText (p.steps), "0 3 4 8 11 12 16 18 20 24");
    EXPECT_EQ (stepsText (p.degs), "5 1 7 5 1 6 5 3 2 1");
    EXPECT_EQ (stepsText (p.octs), "0 1 0 0 1 0 0 0 0 0");
    EXPECT_EQ (stepsText (p.lens), "3 1 4 3 1 4 2 2 4 8");

    for (const auto& id : melodyMotifIds())
    {
        ASSERT_TRUE (melodyPatternByName (id, p)) << id;
        EXPECT_EQ (p.steps.size(), p.degs.size());
        EXPECT_EQ (p.steps.size(), p.lens.size());
        // Every motif fits its four bars of 4/4 in eighth notes.
        EXPECT_LE (p.steps.getLast() + p.lens.getLast(), 32) << id;
    }

    UserMelodyPattern mine;
    mine.name = "call";
    mine.bars = 2;
    mine.spBeat = 4;
    mine.steps = {0};
    setUserMelodyPatterns ({mine});
    ASSERT_TRUE (melodyPatternByName ("call", p));
    // The user motif has a step but no degrees or lengths, and it comes back exactly so: nothing
    // is padded or given a default.
    EXPECT_EQ (p, mine);

    // Stale content again: after the failed lookup, p must equal a pattern that holds nothing but
    // the name asked for.
    p.steps = {7};
    EXPECT_FALSE (melodyPatternByName ("Hook", p));
    UserMelodyPattern onlyName;
    onlyName.name = "Hook";
    EXPECT_EQ (p, onlyName);
}
