#include "TimelineMouseTestSupport.h"

// The panel's own mouse, driven with made-up events: the ruler's playhead and loop, the rubber band over the rows,
// the double-click that makes a MIDI clip and the wheel.
namespace
{
using mousetest::MouseFixture;
} // namespace

// A ruler click puts the playhead at the snapped time; a drag makes a loop on the grid; its edge drags; a right
// click on it clears it, turns looping off and tells the window (which turns the Loop button off).
TEST_F (MouseFixture, TheRulerPlacesThePlayheadAndMakesDragsAndClearsTheLoop)
{
    panel.mouseDown (mouse (xAt (3.2), 20));
    EXPECT_TRUE (panel.getLoopRangeMarks() == std::nullopt);
    panel.mouseUp (mouse (xAt (3.2), 20));
    EXPECT_DOUBLE_EQ (playhead(), 3.0);

    drag ({xAt (1.1), 20}, {xAt (4.9), 20});
    EXPECT_DOUBLE_EQ (loop().start, 1.0);
    EXPECT_DOUBLE_EQ (loop().end, 5.0);
    EXPECT_DOUBLE_EQ (playhead(), 3.0);
    ASSERT_TRUE (panel.getLoopRangeMarks());
    EXPECT_EQ (panel.getLoopRangeMarks()->x1, xAt (1.0));

    drag ({xAt (5.0) + 2, 5}, {xAt (6.1), 5}); // the end edge
    EXPECT_DOUBLE_EQ (loop().start, 1.0);
    EXPECT_DOUBLE_EQ (loop().end, 6.0);

    int cleared = 0;
    panel.onLoopRangeCleared = [&cleared] { ++cleared; };
    edit.getTransport().setLooping (true);
    panel.mouseDown (mouse (xAt (8.0), 20, right)); // away from the loop
    EXPECT_EQ (cleared, 0);
    panel.mouseDown (mouse (xAt (3.0), 20, right));
    panel.mouseUp (mouse (xAt (3.0), 20, right));
    EXPECT_EQ (cleared, 1);
    EXPECT_FALSE (edit.getTransport().isLooping());
    EXPECT_TRUE (panel.getLoopRangeMarks() == std::nullopt);
}

// A loop dragged past the right edge keeps growing with the view's scroll until the release.
TEST_F (MouseFixture, ALoopDraggedPastTheEdgeFollowsTheScroll)
{
    panel.mouseDown (mouse (xAt (2.0), 20));
    panel.mouseDrag (mouse (panel.getWidth() - 2, 20, juce::ModifierKeys::leftButtonModifier, 1, {xAt (2.0), 20}));
    ASSERT_EQ (panel.getAutoScrollDirection(), 1);
    const auto endBefore = loop().end;

    for (int i = 0; i < 10; ++i)
        panel.autoScrollTick (true);

    EXPECT_GT (panel.getScrollX(), 0.0);
    EXPECT_GT (loop().end, endBefore + 1.0);
    EXPECT_DOUBLE_EQ (loop().start, 2.0);

    panel.mouseUp (mouse (panel.getWidth() - 2, 20));
    EXPECT_EQ (panel.getAutoScrollDirection(), 0);
}

// A marker click moves the playhead to it; a drag of more than 3 pixels moves the marker instead.
TEST_F (MouseFixture, AMarkerClickGoesThereAndADragMovesIt)
{
    edit.getMarkerManager().createMarker (1, 4.0);
    panel.mouseDown (mouse (xAt (4.0) + 2, 20));
    panel.mouseUp (mouse (xAt (4.0) + 2, 20));
    EXPECT_DOUBLE_EQ (playhead(), 4.0);

    edit.getTransport().setPosition (0.0);
    const juce::Point<int> from{xAt (4.0) + 2, 20};
    panel.mouseDown (mouse (from.x, from.y));
    panel.mouseDrag (mouse (from.x + 3, 20, juce::ModifierKeys::leftButtonModifier, 1, from)); // not yet a drag
    EXPECT_DOUBLE_EQ (edit.getMarkerManager().getMarkers()[0]->getStart(), 4.0);
    panel.mouseDrag (mouse (xAt (6.1), 20, juce::ModifierKeys::leftButtonModifier, 1, from));
    panel.mouseUp (mouse (xAt (6.1), 20, juce::ModifierKeys::leftButtonModifier, 1, from));
    EXPECT_DOUBLE_EQ (edit.getMarkerManager().getMarkers()[0]->getStart(), 6.0);
    EXPECT_DOUBLE_EQ (playhead(), 0.0);
}

// A press in the rows places the playhead and starts a band that selects the clips it touches; Shift adds to them.
TEST_F (MouseFixture, TheBandSelectsWhatItTouchesAndShiftAdds)
{
    auto a = track->insertMIDIClip ({1.0, 2.0});
    auto b = track->insertMIDIClip ({4.0, 5.0});
    auto c = second->insertMIDIClip ({1.0, 2.0});
    panel.rebuildComponents();
    const auto selected = [this]
    {
        juce::Array<const engine::Clip*> out;

        for (auto* component : panel.getClipComponents())
            if (component->isSelected())
                out.add (&component->getClip());

        return out;
    };

    drag ({xAt (0.2), 40}, {xAt (1.5), 60});
    EXPECT_EQ (selected(), (juce::Array<const engine::Clip*>{a.get()}));
    EXPECT_DOUBLE_EQ (playhead(), 0.0);

    drag ({xAt (0.7), 150}, {xAt (1.2), 160}, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selected(), (juce::Array<const engine::Clip*>{a.get(), c.get()}));

    drag ({xAt (3.6), 40}, {xAt (4.5), 60}); // a plain band starts again
    EXPECT_EQ (selected(), (juce::Array<const engine::Clip*>{b.get()}));
}

// A double-click on an empty row makes a 16-beat "New MIDI Clip" there on the track's channel and opens its roll;
// without rows it does nothing.
TEST_F (MouseFixture, ADoubleClickOnARowMakesASixteenBeatClip)
{
    zell::setMidiInputChannel (*second, 5);
    engine::AudioTrack* selectedTrack = nullptr;
    panel.onSelectedTrackChanged = [&selectedTrack] (engine::AudioTrack* t) { selectedTrack = t; };

    panel.mouseDoubleClick (mouse (xAt (2.2), 150, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_EQ (second->getClips().size(), 1);
    auto* clip = dynamic_cast<engine::MidiClip*> (second->getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getName(), "New MIDI Clip");
    EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 2.0);
    EXPECT_DOUBLE_EQ (clip->getPosition().time.end, 10.0); // 16 beats at 120 bpm
    EXPECT_EQ (clip->getSequence().getMidiChannel(), 5);
    EXPECT_EQ (selectedTrack, second.get());
    EXPECT_EQ (panel.getCurrentTrack(), second.get());
    EXPECT_NE (rollOf (*clip), nullptr);
    EXPECT_EQ (panel.getClipComponents().size(), 1);

    // Far below the last row it lands on the last row.
    panel.mouseDoubleClick (mouse (xAt (0.0), 590, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (second->getClips().size(), 2);
    EXPECT_TRUE (track->getClips().isEmpty());
    closeRolls();

    edit.deleteTrack (second.get());
    edit.deleteTrack (track.get());
    panel.rebuildComponents();
    panel.mouseDoubleClick (mouse (xAt (1.0), 60, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE (edit.getAudioTracks().isEmpty());
}

// Ctrl with the wheel zooms about the mouse over the clips and resizes the rows over the headers; the plain wheel
// scrolls.
TEST_F (MouseFixture, CtrlWithTheWheelZoomsOrResizesTheRows)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto x = xAt (4.0);
    wheel (x, 100, ctrl, 0.2f);
    EXPECT_DOUBLE_EQ (panel.getPixelsPerSecond(), 120.0);
    EXPECT_NEAR (panel.getGeometry().xToTime (x), 4.0, 0.01); // the time under the mouse stays
    wheel (x, 100, ctrl, -0.2f);
    EXPECT_DOUBLE_EQ (panel.getPixelsPerSecond(), 96.0);

    const auto height = panel.getDefaultTrackHeight();
    wheel (50, 100, ctrl, 0.2f);
    EXPECT_GT (panel.getDefaultTrackHeight(), height);
    EXPECT_DOUBLE_EQ (panel.getPixelsPerSecond(), 96.0);

    const auto scroll = panel.getScrollX();
    wheel (x, 100, juce::ModifierKeys::shiftModifier, -0.1f);
    EXPECT_GT (panel.getScrollX(), scroll);

    // Over a clip too: the clip hands the wheel on to the panel.
    track->insertMIDIClip ({5.0, 7.0});
    panel.rebuildComponents();
    ASSERT_EQ (panel.getClipComponents().size(), 1);
    auto& clip = *panel.getClipComponents()[0];
    const juce::Point<float> inClip{20.0f, 20.0f};
    const auto now = juce::Time::getCurrentTime();
    juce::MouseWheelDetails details{};
    details.deltaY = 0.2f;
    clip.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), inClip, ctrl, 1.0f,
                                           0.0f, 0.0f, 0.0f, 0.0f, &clip, &clip, now, inClip, now, 1, false),
                         details);
    EXPECT_DOUBLE_EQ (panel.getPixelsPerSecond(), 96.0 * 1.2);
}
