/*
 * Checks that each lane can be rendered under two function names with the same result. One small
 * song is turned into a timeline and a style, and both names then get identical arguments. A
 * dropped or swapped argument shows up as a difference between the two event lists, provided it
 * affects the lane.
 */
#include "riffmill/engine/LaneGenerators.h"

#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <functional>

namespace riffmill
{
class LaneGenerators : public test::UserRegistryTest
{
};

TEST_F (LaneGenerators, RendererNamesPlayTheSameLanesWithEveryArgumentPassedOn)
{
    Song song;
    song.key = "E";
    song.mode = "minor";
    song.player = 1;
    song.songLanePatterns.melody = "hook";
    for (const auto* id : {"Verse", "Chorus"})
    {
        Section section;
        section.id = id;
        for (const auto* root : {"E", "C", "G", "D"})
        {
            Chord chord;
            chord.note = root;
            section.chords.add (chord);
        }
        // Ends each section with a fill, so the lanes are compared on more than plain chords.
        section.chords.getReference (3).fill = true;
        song.sections.add (section);
    }
    song.sections.getReference (0).melNotes.add ({0, 3, 4});

    const auto timeline = makeChordTimeline (song);
    const auto style = resolveStyle (song);

    struct Case
    {
        const char* lane;
        // The lambdas hold the song, timeline and style by reference, so those must outlive the
        // table.
        std::function<LaneEvents (const Song*)> alias;
        std::function<LaneEvents (const Song*)> generator;
    };

    const Case cases[] = {
        {"pad", [&] (const Song*) { return padPart (timeline, style, true); },
         [&] (const Song*) { return makePadPart (timeline, style, true); }},
        {"bass", [&] (const Song* s) { return bassPart (timeline, style, true, s); },
         [&] (const Song* s) { return makeBassPart (timeline, style, true, s); }},
        {"guitar", [&] (const Song* s) { return guitarPart (timeline, style, false, 3, s); },
         [&] (const Song* s) { return makeGuitarPart (timeline, style, false, 3, s); }},
        {"melody", [&] (const Song* s) { return melodyPart (timeline, style, song.key, song.mode, s); },
         [&] (const Song* s) { return makeMelodyPart (timeline, style, song.key, song.mode, s); }},
        {"drums", [&] (const Song* s) { return drumPart (timeline, style, s); },
         [&] (const Song* s) { return makeDrumPart (timeline, style, s); }},
    };

    // A null song must work too; the pad lane ignores this argument.
    const Song* const givens[] = {&song, nullptr};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lane);
        for (const Song* given : givens)
        {
            const auto events = c.alias (given);
            // Two empty lanes would compare equal, so each lane must first prove that it plays
            // something.
            EXPECT_FALSE (events.empty());
            EXPECT_EQ (events, c.generator (given));
        }
    }
}
} // namespace riffmill
