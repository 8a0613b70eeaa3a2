/*
 * Runs the declicker on the clips of an edit and checks the short fades it lays where a clip cuts
 * into its file. A test adds or changes clips, lets the pending pass run, by hand or through the
 * message loop, and then reads the fade length and the declicker's mark from the clip's state. The
 * mark tells an automatic fade from a user's, so the two are checked together. The split test also
 * renders the edit and measures the jump at the cut, and some tests call the static functions
 * directly, without the queue.
 */
#include "engine/playback/PlaybackTestSupport.h"
#include "engine/model/EditOperations.h"
#include "tracks/ClipDeclicker.h"

namespace
{
using namespace engine;
using namespace engine::test;
using zell::ClipDeclicker;
using Side = ClipDeclicker::Side;
using Change = ClipDeclicker::FadeChange;

/** A 2 s sine whose phase is a quarter cycle at 1 s, so a hard cut there jumps from full scale to silence. */
constexpr double sineHz = 100.25;

struct ClipDeclickerTest : public PlaybackFixture
{
    Edit& edit = createEdit();
    AudioTrack::Ptr track = addTrack (edit);
    juce::File sine = makeSine ("declick-sine", sineHz, 2.0);
    // Declared after the edit and the track, so it is destroyed before either of them goes.
    ClipDeclicker declicker;

    ClipDeclickerTest()
    {
        // Replaces the real mouse state, so that a button held on the machine running the tests
        // cannot hold back a pass.
        declicker.isMouseButtonDown = [this] { return buttonHeld; };
        declicker.setEdit (&edit);
    }

    bool buttonHeld = false;

    static double fade (const Clip& clip, Side side)
    {
        // A missing property reads as 0, so a clip without a fade and one with a fade of zero
        // length look the same here.
        return clip.state.getProperty (side == Side::fadeIn ? IDs::fadeIn : IDs::fadeOut, 0.0);
    }

    static bool marked (const Clip& clip, Side side)
    {
        // Presence is what counts, not the value: a mark is taken away by removing the property.
        return clip.state.hasProperty (side == Side::fadeIn ? ClipDeclicker::autoFadeInID
                                                            : ClipDeclicker::autoFadeOutID);
    }

    /** The fade and whether it is the declicker's, for one side. */
    static void expectFade (const Clip& clip, Side side, double seconds, bool isAuto)
    {
        SCOPED_TRACE (side == Side::fadeIn ? "fade-in" : "fade-out");
        EXPECT_NEAR (fade (clip, side), seconds, 1.0e-9);
        EXPECT_EQ (marked (clip, side), isAuto);
    }

    /** The largest sample-to-sample step of a render, over a window and over the plain sine, by numpy. */
    std::pair<double, double> largestSteps (const juce::AudioBuffer<float>& render, const juce::String& name,
                                            double windowStart, double windowEnd)
    {
        const auto raw = writeRaw (render, name);
        // Turns the window from seconds into sample indices at 44100 Hz and prints two maxima: the
        // one inside the window, and the one from 0.2 s to 0.8 s, where the split test plays the
        // sine without a cut or fade.
        const char* script = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
a, b = int(float(sys.argv[2]) * 44100), int(float(sys.argv[3]) * 44100)
d = np.abs(np.diff(x))
print(f'{d[a:b].max():.6f} {d[int(0.2 * 44100):int(0.8 * 44100)].max():.6f}')
)";
        juce::String output;
        EXPECT_EQ (runPython (script, {raw.getFullPathName(), juce::String (windowStart), juce::String (windowEnd)},
                              output),
                   0)
            << output;
        const auto parts = juce::StringArray::fromTokens (output.trim(), " ", "");
        // If the script printed nothing, both values read as 0; the check above has then already
        // reported the failure.
        return {parts[0].getDoubleValue(), parts[1].getDoubleValue()};
    }
};

TEST_F (ClipDeclickerTest, ASplitJoinsUntilTheRightPartMovesAndTheMovedCutStopsClicking)
{
    auto whole = addWaveClip (*track, sine, 0.0, 2.0);
    // Empties the queue of the insertion, so that what is pending after the split comes from the
    // split.
    declicker.runPendingPass();
    auto right = split (*whole, 1.0);
    ASSERT_NE (right, nullptr);
    EXPECT_GT (declicker.getNumPending(), 0);
    declicker.runPendingPass();
    EXPECT_EQ (declicker.getNumPending(), 0);

    // The right part starts at 1 s with the file at 1 s, so the cut is a seamless join. The outer
    // ends are the start and the end of the file and need no fade either.
    for (Clip* clip : {(Clip*)whole.get(), right.get()})
        for (auto side : {Side::fadeIn, Side::fadeOut})
            expectFade (*clip, side, 0.0, false);

    edit.getUndoManager().beginNewTransaction ("Move");
    // A gap of 1 ms breaks the join, as it is more than the half millisecond the join allows.
    right->setStart (1.001, false, true);
    // Rendered before the pass, so this copy still has the hard cut.
    const auto unfaded = renderOffline (edit, {0.0, 2.0});
    declicker.runPendingPass();
    expectFade (*whole, Side::fadeOut, 0.004, true);
    expectFade (*right, Side::fadeIn, 0.004, true);
    expectFade (*whole, Side::fadeIn, 0.0, false);
    expectFade (*right, Side::fadeOut, 0.0, false);

    const auto before = largestSteps (unfaded, "declick-unfaded", 0.99, 1.01);
    // The sine's steepest step is about 2 pi * 100.25 / 44100 = 0.014 of its amplitude. A cut from
    // full scale to silence is a step of 1, about 70 times that, so a factor of 10 leaves plenty
    // of room.
    EXPECT_GT (before.first, 10.0 * before.second) << "the hard cut clicks";
    // Over the two fades only: the 10 ms period of the sine takes its own steepest step elsewhere.
    const auto after = largestSteps (renderOffline (edit, {0.0, 2.0}), "declick-faded", 0.996, 1.005);
    EXPECT_LT (after.first, after.second) << "below the sine's own largest step";

    // The fades are not in the undo history: undoing the move takes back only the move, and the next pass then
    // takes the fades away again.
    edit.getUndoManager().undo();
    EXPECT_NEAR (right->getStart(), 1.0, 1.0e-9);
    expectFade (*right, Side::fadeIn, 0.004, true);
    declicker.runPendingPass();
    expectFade (*whole, Side::fadeOut, 0.0, false);
    expectFade (*right, Side::fadeIn, 0.0, false);
}

TEST_F (ClipDeclickerTest, TrimmingTheStartFadesItAndTrimmingBackTakesTheFadeAway)
{
    // Plays the first second of a 2 s file: its start is the file's own start, but its end falls
    // in the middle of the sound.
    auto clip = addWaveClip (*track, sine, 0.0, 1.0);
    declicker.runPendingPass();
    expectFade (*clip, Side::fadeIn, 0.0, false);
    {
        SCOPED_TRACE ("it ends inside its file");
        expectFade (*clip, Side::fadeOut, 0.004, true);
    }

    // The clip now starts half a second into the file, so its start cuts into the sound as well.
    clip->setOffset (0.5);
    declicker.runPendingPass();
    expectFade (*clip, Side::fadeIn, 0.004, true);

    clip->setOffset (0.0);
    declicker.runPendingPass();
    expectFade (*clip, Side::fadeIn, 0.0, false);

    // From offset 0, a length of 2 s reaches the end of the file, and the fade-out is no longer
    // wanted.
    clip->setLength (2.0, false);
    declicker.runPendingPass();
    {
        SCOPED_TRACE ("it ends at the end of its file");
        expectFade (*clip, Side::fadeOut, 0.0, false);
    }
}

TEST_F (ClipDeclickerTest, OneAutomaticFadeInEachOfItsCases)
{
    // The fade and mark put on the clip, the wanted flag passed in, and then the fade, mark and
    // return value expected.
    struct Case
    {
        const char* what;
        double fade;
        bool marked, wanted;
        double fadeAfter;
        bool markedAfter;
        Change change;
    };
    // The length decides whether a marked fade still counts as automatic: 4.05 ms is close enough
    // to 4 ms to be removed, while 20 ms has been changed by the user, who keeps it without the
    // mark. An unmarked fade of 10 ms is left alone, but one of 2 ms gives way to the automatic
    // one.
    const Case cases[] = {
        {"wanted, none there", 0.0, false, true, 0.004, true, Change::placed},
        {"wanted, a user fade too short to hear", 0.002, false, true, 0.004, true, Change::placed},
        {"wanted, the user lengthened the automatic one", 0.02, true, true, 0.02, false, Change::handedToUser},
        {"wanted, the automatic one is there", 0.004, true, true, 0.004, true, Change::none},
        {"wanted, a user fade", 0.01, false, true, 0.01, false, Change::none},
        {"not wanted, a user fade", 0.01, false, false, 0.01, false, Change::none},
        {"not wanted, the automatic one", 0.00405, true, false, 0.0, false, Change::removed},
        {"not wanted, the automatic one lengthened", 0.02, true, false, 0.02, false, Change::handedToUser},
    };
    // Plays the file from 0.5 s to 1.5 s. The clip is shared by the cases, which works because
    // each one writes both the fade and the mark before the call.
    auto clip = addWaveClip (*track, sine, 0.0, 1.0, 0.5);

    for (const auto& c : cases)
        for (auto side : {Side::fadeIn, Side::fadeOut})
        {
            SCOPED_TRACE (c.what);
            const auto& mark = side == Side::fadeIn ? ClipDeclicker::autoFadeInID : ClipDeclicker::autoFadeOutID;
            clip->state.setProperty (side == Side::fadeIn ? IDs::fadeIn : IDs::fadeOut, c.fade, nullptr);

            if (c.marked)
                clip->state.setProperty (mark, true, nullptr);
            else
                clip->state.removeProperty (mark, nullptr);

            EXPECT_EQ (ClipDeclicker::setAutoFade (*clip, side, c.wanted), c.change);
            expectFade (*clip, side, c.fadeAfter, c.markedAfter);
        }
}

TEST_F (ClipDeclickerTest, UserFadesStayAndAnAutomaticOneTheUserLengthenedBecomesTheirs)
{
    auto clip = addWaveClip (*track, sine, 0.0, 1.0, 0.5);
    clip->setFadeIn (0.01);
    clip->setFadeOut (0.002);
    declicker.runPendingPass();
    expectFade (*clip, Side::fadeIn, 0.01, false);
    {
        SCOPED_TRACE ("a 2 ms fade becomes the automatic one");
        expectFade (*clip, Side::fadeOut, 0.004, true);
    }

    // The mark from the pass is still on the clip, but the length no longer fits it. Going over
    // the track drops the mark and keeps the 20 ms.
    clip->setFadeOut (0.02);
    ClipDeclicker::declickTrack (*track, true);
    expectFade (*clip, Side::fadeOut, 0.02, false);

    // Switching off removes marked fades, so this also shows that the lengthened fade now belongs
    // to the user.
    declicker.setEnabled (false);
    expectFade (*clip, Side::fadeOut, 0.02, false);
    expectFade (*clip, Side::fadeIn, 0.01, false);
}

TEST_F (ClipDeclickerTest, LoopingClipsFadeOutWhileShortAndMidiClipsAreLeftAlone)
{
    auto looping = addWaveClip (*track, sine, 0.0, 2.0);
    // 15 ms from the middle of the file: both ends cut into the sound, yet the clip is too short
    // to be given fades.
    auto tiny = addWaveClip (*track, sine, 3.0, 0.015, 0.5);
    auto midi = track->insertMIDIClip ({4.0, 5.0});
    // A deep copy, because a plain ValueTree copy shares its data with the clip and would compare
    // equal whatever changed.
    const auto midiBefore = midi->state.createCopy();
    declicker.runPendingPass();
    {
        SCOPED_TRACE ("it plays its whole file");
        expectFade (*looping, Side::fadeOut, 0.0, false);
    }

    // The loop repeats the first second, so the clip's end no longer meets the end of the file and
    // gets a fade.
    looping->setLoopRange ({0.0, 1.0});
    ASSERT_TRUE (looping->isLooping());
    ClipDeclicker::declickTrack (*track, true);
    expectFade (*looping, Side::fadeOut, 0.004, true);
    expectFade (*tiny, Side::fadeIn, 0.0, false);
    expectFade (*tiny, Side::fadeOut, 0.0, false);
    EXPECT_TRUE (midi->state.isEquivalentTo (midiBefore));
}

TEST_F (ClipDeclickerTest, TheOptionOffTakesAutomaticFadesAwayEverywhereAndOnLaysThemAgain)
{
    auto folder = edit.insertNewFolderTrack ({nullptr, track.get()}, false);
    // A track inside a folder, to show that switching the option reaches nested tracks too.
    auto inFolder = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto first = addWaveClip (*track, sine, 0.0, 1.0, 0.5);
    auto second = addWaveClip (*inFolder, sine, 0.0, 1.0, 0.5);
    declicker.runPendingPass();

    // Takes effect at once: the fades are gone without another pass.
    declicker.setEnabled (false);
    EXPECT_EQ (declicker.getNumPending(), 0);

    for (Clip* clip : {(Clip*)first.get(), (Clip*)second.get()})
        for (auto side : {Side::fadeIn, Side::fadeOut})
            expectFade (*clip, side, 0.0, false);

    first->setOffset (0.25);
    EXPECT_EQ (declicker.getNumPending(), 0) << "nothing is queued while off";

    // Switching on goes over the tracks directly, again without a pass. The first clip now plays
    // from 0.25 s to 1.25 s, which still cuts into the file at both ends.
    declicker.setEnabled (true);

    for (Clip* clip : {(Clip*)first.get(), (Clip*)second.get()})
        for (auto side : {Side::fadeIn, Side::fadeOut})
            expectFade (*clip, side, 0.004, true);
}

TEST_F (ClipDeclickerTest, NothingChangesWhileAMouseButtonIsHeldAndTheTimerPassesAfterRelease)
{
    auto clip = addWaveClip (*track, sine, 0.0, 1.0, 0.5);
    buttonHeld = true;
    // Gives the timer time to fire while the button is held; the clip must stay queued instead of
    // being faded or forgotten.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    expectFade (*clip, Side::fadeIn, 0.0, false);
    EXPECT_EQ (declicker.getNumPending(), 1) << "kept for after the drag";

    buttonHeld = false;

    // No pass is run by hand here, so the fades have to come from the timer. The wait ends as soon
    // as the mark appears, or after about 2 s.
    for (int i = 0; i < 100 && !marked (*clip, Side::fadeIn); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    expectFade (*clip, Side::fadeIn, 0.004, true);
    EXPECT_EQ (declicker.getNumPending(), 0);
}

TEST_F (ClipDeclickerTest, ASeamlessJoinNeedsTheSameFileAndTimingAndTheContinuingOffset)
{
    auto otherSine = makeSine ("Declick-sine", sineHz, 2.0); // differs only in case: another file on Linux
    // Plays the file's first second, so a seamless continuation starts at 1 s with offset 1 s.
    auto first = addWaveClip (*track, sine, 0.0, 1.0);

    struct Case
    {
        const char* what;
        juce::File file;
        double start, offset, speed;
        bool joins;
    };
    // Each case that must not join departs from the continuation in one respect. In the second
    // case start and offset are both 0.4 ms late, and the small gap is tolerated; in the third the
    // gap of 1 ms is too long.
    const Case cases[] = {
        {"the continuation", sine, 1.0, 1.0, 1.0, true},
        {"within half a millisecond", sine, 1.0004, 1.0004, 1.0, true},
        {"a gap", sine, 1.001, 1.0, 1.0, false},
        {"another offset", sine, 1.0, 1.001, 1.0, false},
        {"another speed", sine, 1.0, 1.0, 1.01, false},
        {"a name that differs in case", otherSine, 1.0, 1.0, 1.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto second = addWaveClip (*track, c.file, c.start, 0.5, c.offset);
        second->setSpeedRatio (c.speed);
        EXPECT_EQ (ClipDeclicker::joinsSeamlessly (*first, *second), c.joins);
        // Clears the place for the next case, so that the clips do not pile up on the track.
        second->removeFromParent();
    }

    // The exact continuation that joined in the first case, so the loop alone is what prevents the
    // join now.
    auto second = addWaveClip (*track, sine, 1.0, 0.5, 1.0);
    first->setLoopRange ({0.0, 1.0});
    EXPECT_FALSE (ClipDeclicker::joinsSeamlessly (*first, *second)) << "a looping clip";
}
} // namespace
