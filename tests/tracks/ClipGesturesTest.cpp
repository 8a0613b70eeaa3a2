/*
 * Sends synthesised mouse events straight to a clip component's handlers and checks what comes of
 * them: the component's bounds, its callbacks, the clip's fades, gain and warp markers, and the
 * undo history. The press picks a drag mode, the drag steps preview or apply the change, and the
 * release ends it. The 2 s clip is 100 pixels wide, so 50 pixels are one second, which most of the
 * expected times rest on. Bounds and values stay changed after a gesture, so tests put them back
 * before the next one where it matters.
 */
#include "ClipComponentTestSupport.h"

#include "engine/model/EditOperations.h"

namespace
{
using Mods = juce::ModifierKeys;

/** A 2 s audio clip drawn 100 x 80 at (200, 100) in a parent, pressed and dragged with synthesised events. */
struct ClipGestures : public cliptest::ClipFixture
{
    ClipGestures()
    {
        parent.setSize (1000, 600);
        parent.addAndMakeVisible (component);
        component.setBounds (200, 100, 100, 80);
        component.setLayoutLimits (50, 60, 300, 800);
    }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> pressedAt, Mods mods, bool dragged = false,
                            int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The positions are relative to the component. The last two arguments are the click count
        // and whether the mouse has moved since the press, which tells a drag from a click.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &component, &component, now, pressedAt, now, clicks, dragged);
    }

    /** Presses at (x, y), drags by each step from there, and releases where the last step ended. */
    void gesture (int x, int y, std::initializer_list<juce::Point<int>> steps, Mods mods = Mods::leftButtonModifier)
    {
        const juce::Point<float> at ((float)x, (float)y);
        component.mouseDown (event (at, at, mods));
        auto last = at;

        // Steps are offsets from the press, not from the step before: {10, 0} and then {25, 0}
        // ends 25 pixels away, not 35.
        for (auto step : steps)
        {
            last = at + step.toFloat();
            component.mouseDrag (event (last, at, mods, true));
        }

        // Without steps the release is marked as not dragged and so counts as a click.
        component.mouseUp (event (last, at, mods, steps.size() > 0));
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The file is never created: the gestures need the clip's times and values, not its sound.
    engine::WaveAudioClip& clip = waveClip (audioFile ("missing.wav"));
    juce::Component parent;
    // Owned by the base fixture's array. The parent is destroyed first, which detaches the
    // component without deleting it.
    ClipComponent& component = componentFor (clip, 100, 80);
};

TEST_F (ClipGestures, ThePressDecidesTheGesture)
{
    struct Case
    {
        int x, y;
        Mods mods;
        int mode;
    };
    // Low in the clip a press trims, the start at x 30 and the end at x 70; higher up it moves the
    // clip, unless it is within a few pixels of a side. The top corners hold the fade handles, and
    // the gain line is met near mid-height. Ctrl turns the press at (30, 20) from a move into a
    // gain drag.
    const Case cases[] = {
        {30, 70, Mods::leftButtonModifier, ClipComponent::dragTrimStart},
        {70, 70, Mods::leftButtonModifier, ClipComponent::dragTrimEnd},
        {30, 20, Mods::leftButtonModifier, ClipComponent::dragMove},
        {3, 20, Mods::leftButtonModifier, ClipComponent::dragTrimStart},
        {97, 20, Mods::leftButtonModifier, ClipComponent::dragTrimEnd},
        {2, 5, Mods::leftButtonModifier, ClipComponent::dragFadeIn},
        {96, 5, Mods::leftButtonModifier, ClipComponent::dragFadeOut},
        {50, 42, Mods::leftButtonModifier, ClipComponent::dragGain},
        {30, 20, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), ClipComponent::dragGain},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const juce::Point<float> at ((float)c.x, (float)c.y);
        component.mouseDown (event (at, at, c.mods));
        EXPECT_EQ (component.gesture.dragMode, c.mode);
        component.mouseUp (event (at, at, c.mods));
        // The release must reset the mode, or the next case would start from an old one.
        EXPECT_EQ (component.gesture.dragMode, ClipComponent::dragNone);
    }
}

TEST_F (ClipGestures, MovesStopAtTheRowsAndTheSongStartAndAreReported)
{
    juce::Point<int> moved, dragged;
    component.onMoved = [&] (int x, int y) { moved = {x, y}; };
    component.onDragMoved = [&] (int dx, int dy) { dragged = {dx, dy}; };

    // The second step asks for x -300 and y -100 and is held at 50 and 60. The drag callback gets
    // the distance really moved, -150 and -40, not the pointer's. The move callback gets the left
    // edge and the vertical middle: 60 + 40 = 100.
    gesture (30, 20, {{-10, -10}, {-500, -200}});
    EXPECT_EQ (component.getPosition(), juce::Point<int> (50, 60)) << "leftLimit and rowsTop";
    EXPECT_EQ (dragged, juce::Point<int> (-150, -40));
    EXPECT_EQ (moved, juce::Point<int> (50, 100));

    component.setBounds (200, 100, 100, 80);
    gesture (30, 20, {{40, 500}});
    EXPECT_EQ (component.getPosition(), juce::Point<int> (240, 280)) << "the last row";
    EXPECT_EQ (moved, juce::Point<int> (240, 320));
}

TEST_F (ClipGestures, TrimsStopSixPixelsFromTheOtherEdge)
{
    int trimmedStart = -1, trimmedEnd = -1;
    component.onTrimStart = [&] (int x) { trimmedStart = x; };
    component.onTrimEnd = [&] (int x) { trimmedEnd = x; };

    // The right edge stays at 300, so the left one stops at 300 - 6 = 294. The callback gets the
    // edge's x in the parent.
    gesture (30, 70, {{20, 0}, {300, 0}});
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (294, 100, 6, 80));
    EXPECT_EQ (trimmedStart, 294);

    component.setBounds (200, 100, 100, 80);
    gesture (70, 70, {{-300, 0}});
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (200, 100, 6, 80));
    EXPECT_EQ (trimmedEnd, 206);

    // Without a receiver the preview goes back.
    component.setBounds (200, 100, 100, 80);
    component.onTrimEnd = nullptr;
    gesture (70, 70, {{-30, 0}});
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (200, 100, 100, 80));
}

TEST_F (ClipGestures, FadesEndAtZeroNearTheirEndAndAtTheClipLengthPastTheOther)
{
    gesture (96, 5, {{1, 0}});
    EXPECT_DOUBLE_EQ (clip.getFadeOut(), 0.0) << "within 4 pixels of the end";
    // The pointer ends at x 50, 50 pixels before the clip's end, which is a fade of 1 s.
    gesture (96, 5, {{-46, 0}});
    EXPECT_NEAR (clip.getFadeOut(), 1.0, 1.0e-9);
    clip.setFadeOut (0.0);
    gesture (96, 5, {{-300, 0}});
    EXPECT_DOUBLE_EQ (clip.getFadeOut(), 2.0);

    gesture (2, 5, {{1, 0}});
    EXPECT_DOUBLE_EQ (clip.getFadeIn(), 0.0);
    // The fade-out was just drawn over the whole clip, and still the fade-in can reach the full 2
    // s.
    gesture (2, 5, {{200, 0}});
    EXPECT_DOUBLE_EQ (clip.getFadeIn(), 2.0);
}

TEST_F (ClipGestures, AFadeDragIsOneUndoStepOfItsOwn)
{
    auto& undo = edit.getUndoManager();
    // Opens a command before the drag. If the drag joined it instead of starting its own, the undo
    // below would take back the -6 dB too.
    undo.beginNewTransaction ("Gain");
    clip.setGainDB (-6.0f);
    gesture (96, 5, {{-46, 0}});
    EXPECT_EQ (undo.getUndoDescription(), "Clip fade");
    undo.undo();
    EXPECT_DOUBLE_EQ (clip.getFadeOut(), 0.0);
    EXPECT_FLOAT_EQ (clip.getGainDB(), -6.0f) << "the command before stays";
}

TEST_F (ClipGestures, GainDragsFollowTheLineOrTwelveHundredthsOfADecibelAPixel)
{
    const Mods ctrl (Mods::leftButtonModifier | Mods::ctrlModifier);
    // 100 pixels up at 0.12 dB each give +12 dB. The two steps do not add up to 18 dB, which the
    // limit would hide, but the next gesture shows that limit: 12 + 18 stays at 12.
    gesture (30, 50, {{0, -50}, {0, -100}}, ctrl);
    EXPECT_FLOAT_EQ (clip.getGainDB(), 12.0f);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Clip gain");
    gesture (30, 50, {{0, -150}}, ctrl);
    EXPECT_FLOAT_EQ (clip.getGainDB(), 12.0f) << "never above +12 dB";

    clip.setGainDB (0.0f);
    // On the line the gain follows the pointer's height, so the bottom edge means -18 dB; with
    // Ctrl the same 40 pixels would take off only 4.8 dB.
    gesture (50, 40, {{0, 40}});
    EXPECT_FLOAT_EQ (clip.getGainDB(), -18.0f) << "the line at the bottom";

    // 1000 pixels would take off 120 dB; the gain stops at -40 dB.
    gesture (30, 50, {{0, 1000}}, ctrl);
    EXPECT_FLOAT_EQ (clip.getGainDB(), -40.0f);
}

TEST_F (ClipGestures, ShiftOnASelectedClipTogglesAtAReleaseWithoutDrag)
{
    juce::Array<Mods> selections;
    // The callback only records, so the component stays selected for both gestures.
    component.onSelect = [&] (Mods mods) { selections.add (mods); };
    component.setSelected (true);
    const Mods shift (Mods::leftButtonModifier | Mods::shiftModifier);

    const juce::Point<float> at (30.0f, 20.0f);
    // Toggling at the press would deselect the clip before a drag could move it, so the choice
    // waits for the release.
    component.mouseDown (event (at, at, shift));
    EXPECT_TRUE (selections.isEmpty()) << "not at the press";
    component.mouseUp (event (at, at, shift));
    ASSERT_EQ (selections.size(), 1);
    EXPECT_TRUE (selections[0].isShiftDown());

    gesture (30, 20, {{20, 0}}, shift);
    EXPECT_EQ (selections.size(), 1) << "a drag keeps the selection";
}

TEST_F (ClipGestures, OnlyABodyClickPlacesThePlayhead)
{
    juce::Array<int> clicks;
    component.onClickAt = [&] (int x) { clicks.add (x); };

    gesture (96, 5, {});
    gesture (50, 42, {});
    gesture (30, 20, {}, Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
    EXPECT_TRUE (clicks.isEmpty()) << "fade handles, the gain line and Ctrl change the clip, not the playhead";

    gesture (30, 20, {});
    // The click is reported in the parent's coordinates: 200 + 30.
    EXPECT_EQ (clicks, juce::Array<int> (230));
    // Once more after a body click, so that nothing left over from it places the playhead.
    gesture (96, 5, {});
    EXPECT_EQ (clicks.size(), 1);
}

TEST_F (ClipGestures, TheMenuOpensAfterARightClickOnlyAndOnceForTwoQuickOnes)
{
    const Mods right (Mods::rightButtonModifier);
    // Waits up to about a second for a count of menus and then returns either way; the checks
    // after it decide.
    const auto waitForMenus = [&] (int count)
    {
        for (int i = 0; i < 50 && component.gesture.menusOpened < count; ++i)
            pump (20);
    };

    gesture (40, 20, {}, right);
    EXPECT_EQ (component.gesture.menusOpened, 0) << "not before the delay";
    waitForMenus (1);
    EXPECT_EQ (component.gesture.menusOpened, 1);
    juce::PopupMenu::dismissAllActiveMenus();

    // The first step is about 2.8 pixels long and still within the limit; the second, at 5 pixels,
    // goes over it.
    gesture (40, 20, {{2, 2}, {5, 0}}, right);
    pump (400);
    EXPECT_EQ (component.gesture.menusOpened, 1) << "a drag over 3 pixels opens none";

    gesture (40, 20, {}, right);
    gesture (45, 20, {}, right);
    waitForMenus (2);
    // Runs on for a while, so that a second menu from the first press would have time to show up.
    pump (300);
    EXPECT_EQ (component.gesture.menusOpened, 2) << "the second press replaced the first menu";
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (ClipGestures, InteriorWarpMarkersMoveAndAreAddedOneUndoStepEach)
{
    // The markers lie at x 0, 50 and 100, with source and warp times equal.
    cliptest::addWarpMarkers (clip, {{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    component.setWarpEditMode (true);
    auto& warp = clip.getWarpTimeManager();
    auto& undo = edit.getUndoManager();
    // Separates the setup from the first gesture, so that an undo takes back that gesture alone.
    undo.beginNewTransaction();

    gesture (10, 20, {{30, 0}});
    EXPECT_DOUBLE_EQ (warp.getMarkers()[1].warpTime, 1.0) << "no marker within 6 pixels";

    // Takes the middle marker and ends 25 pixels to the right, half a second later. One undo takes
    // back both steps.
    gesture (50, 20, {{10, 0}, {25, 0}});
    EXPECT_NEAR (warp.getMarkers()[1].warpTime, 1.5, 1.0e-9);
    EXPECT_EQ (undo.getUndoDescription(), "Move warp marker");
    undo.undo();
    EXPECT_NEAR (warp.getMarkers()[1].warpTime, 1.0, 1.0e-9);

    const juce::Point<float> at (25.0f, 20.0f);
    // x 25 is 0.5 s. Source and warp times still agree there, so the new marker gets 0.5 for both
    // and sorts in as the second.
    component.mouseDoubleClick (event (at, at, Mods::leftButtonModifier, false, 2));
    ASSERT_EQ (warp.getMarkers().size(), 4);
    EXPECT_NEAR (warp.getMarkers()[1].warpTime, 0.5, 1.0e-9);
    EXPECT_NEAR (warp.getMarkers()[1].sourceTime, 0.5, 1.0e-9);
    EXPECT_EQ (undo.getUndoDescription(), "Add warp marker");
    undo.undo();
    EXPECT_EQ (warp.getMarkers().size(), 3);
}
} // namespace
