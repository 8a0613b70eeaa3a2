/*
 * Holds the warp map to its rules under edits of many kinds. One test applies 300 pseudo-random
 * changes to a clip's manager, checks the whole map after each and steps it through undo and redo;
 * the other tries insertions at and beyond the bounds. Both start from a fresh clip, whose map has
 * just its two bounding markers, at zero and at the source length.
 */
#include "engine/playback/PlaybackTestSupport.h"

namespace engine::test
{

struct WarpTimeManagerTest : public PlaybackFixture
{
    static void expectMonotonic (const juce::Array<WarpMarker>& markers, double sourceLength)
    {
        // A failed assertion leaves this helper only, and the calling test carries on with its
        // next line.
        ASSERT_GE (markers.size(), 2);
        EXPECT_EQ (markers.getFirst().sourceTime, 0.0);
        EXPECT_NEAR (markers.getLast().sourceTime, sourceLength, 1.0e-6);
        // The first marker's source time is pinned to zero, but its warp time may move, as long as
        // it does not go below zero.
        EXPECT_GE (markers.getFirst().warpTime, 0.0);

        for (int i = 1; i < markers.size(); ++i)
        {
            EXPECT_GE (markers[i].warpTime - markers[i - 1].warpTime, WarpTimeManager::minimumGap - 1.0e-9) << i;
            EXPECT_GT (markers[i].sourceTime, markers[i - 1].sourceTime) << i;
        }
    }
};

// Whatever callers ask (snaps past a neighbour, times outside, removals of the bounds), the map stays monotonic,
// the bounding markers keep their source times, and each change is one undo step.
TEST_F (WarpTimeManagerTest, RandomEditsNeverBreakTheMap)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeSine ("warp-sine", 440.0, 4.0), 0.0, 4.0);
    auto& warp = clip->getWarpTimeManager();
    const auto length = clip->getSourceLength();
    ASSERT_NEAR (length, 4.0, 1.0e-3);
    auto& um = edit.getUndoManager();
    // A fixed seed repeats the same sequence of edits on each run, so a failure can be found again
    // by its step number.
    juce::Random random (56);

    for (int step = 0; step < 300; ++step)
    {
        um.beginNewTransaction();
        const auto markers = warp.getMarkers();
        // Runs from -1 to the number of markers: with two markers it can be -1, 0, 1 or 2, of
        // which the first and last name no marker.
        const auto index = random.nextInt (markers.size() + 2) - 1; // out of range now and then
        // Between -1 and 5, so it falls on both sides of a map that starts out 4 s long.
        const auto t = random.nextDouble() * 6.0 - 1.0;

        // Out of ten draws, one removes, one moves the end, two insert and six move a marker.
        switch (random.nextInt (10))
        {
        case 0:
            warp.removeMarker (index);
            break;
        case 1:
            warp.setWarpEndMarkerTime (t);
            break;
        case 2:
        case 3:
        {
            const auto at = warp.insertMarker ({random.nextDouble() * length, t});
            // Checked one way only. A time too near the bounds or outside them must be refused,
            // but one inside may be refused too, as the random source time need not fit between
            // the same neighbours.
            const auto inside = t > markers.getFirst().warpTime + WarpTimeManager::minimumGap &&
                                t < markers.getLast().warpTime - WarpTimeManager::minimumGap;

            if (!inside)
                EXPECT_EQ (at, -1) << t;

            break;
        }
        default:
            warp.moveMarker (index, t);
            break;
        }

        SCOPED_TRACE ("step " + juce::String (step));
        const auto after = warp.getMarkers();
        expectMonotonic (after, length);

        // A change is one undo step back to what was before it.
        if (after != markers)
        {
            // Reached only when the step changed something, since undoing after an edit that did
            // nothing would take back an earlier step. The redo puts the change back for the next
            // step to build on.
            um.undo();
            EXPECT_EQ (warp.getMarkers(), markers);
            um.redo();
            EXPECT_EQ (warp.getMarkers(), after);
        }
    }

    warp.insertMarker ({1.0, 1.5});
    um.beginNewTransaction();
    // The reset also undoes what the random steps did to the bounds: the end marker's warp time
    // returns to the source length.
    warp.removeAllMarkers();
    const auto reset = warp.getMarkers();
    ASSERT_EQ (reset.size(), 2);
    EXPECT_EQ (reset[0], (WarpMarker{0.0, 0.0}));
    EXPECT_EQ (reset[1], (WarpMarker{length, length}));
}

TEST_F (WarpTimeManagerTest, AMarkerCannotBeInsertedOutsideTheBounds)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeSine ("warp-bounds", 440.0, 2.0), 0.0, 2.0);
    auto& warp = clip->getWarpTimeManager();

    // The bounds lie at 0 and 2, and a time exactly on either is refused like one beyond it. NaN
    // is refused as well.
    for (const auto t : {-0.5, 0.0, 2.0, 3.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ (warp.insertMarker ({1.0, t}), -1) << t;

    EXPECT_EQ (warp.getMarkers().size(), 2);
    EXPECT_EQ (warp.insertMarker ({1.0, 0.8}), 1);
    // The result is the new marker's index. This one belongs before the marker at 0.8, so it takes
    // index 1 as well and pushes that one to 2.
    EXPECT_EQ (warp.insertMarker ({0.5, 0.4}), 1);
    EXPECT_EQ (warp.getMarkers().size(), 4);
    EXPECT_NEAR (warp.warpTimeToSourceTime (0.8), 1.0, 1.0e-9);
}

} // namespace engine::test
