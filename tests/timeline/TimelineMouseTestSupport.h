/*
 * Builds mouse events in memory and passes them straight to the panel's handlers, so tests can
 * drive it without a display pointer. Tests turn a time into a pixel with xAt, send it through
 * mouse, drag or wheel, then read the outcome from the edit's transport or from the open piano
 * roll windows. All of them share the one edit that the panel is attached to.
 */
#pragma once

#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TrackInputMenu.h"
#include "tracks/AudioRecorder.h"

// The panel with two rows and made-up mouse events, for the tests of its own mouse.
namespace mousetest
{
/** Two rows on a 1185 x 600 panel: 10 s of clip area at 100 pixels a second, the grid on at one beat (0.5 s). */
struct MouseFixture : public cliptest::ClipFixture
{
    MouseFixture()
    {
        second = edit.insertNewAudioTrack ({nullptr, track.get()});
        panel.setSize (185 + 1000, 600);
        panel.setEdit (&edit);
        panel.setSnapToGrid (true);
    }

    // This body runs before any member is destroyed, so the rolls are hidden and the panel lets go
    // of the edit while both still exist.
    ~MouseFixture() override
    {
        closeRolls();
        panel.setEdit (nullptr);
    }

    // Holds only for the starting zoom and scroll: 4 s gives 185 + 10 + 400 = 595.
    static int xAt (double seconds) { return 185 + 10 + (int)std::lround (seconds * 100.0); }

    // Coordinates are relative to the panel. A negative down.x means the press was at the event's
    // own position; a drag or release must pass where it began.
    juce::MouseEvent mouse (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            int clicks = 1, juce::Point<int> down = {-1, -1})
    {
        const auto at = juce::Point<float> ((float)x, (float)y);
        const auto pressed = down.x < 0 ? at : down.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, pressed, now, clicks, false);
    }

    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel.mouseDown (mouse (from.x, from.y, mods));
        panel.mouseDrag (mouse (to.x, to.y, mods, 1, from));
        panel.mouseUp (mouse (to.x, to.y, mods, 1, from));
    }

    void wheel (int x, int y, juce::ModifierKeys mods, float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        panel.mouseWheelMove (mouse (x, y, mods), details);
    }

    // Matches by the clip's address and returns null when no roll shows it.
    static PianoRollWindow* rollOf (const engine::Clip& clip)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* roll = dynamic_cast<PianoRollWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (roll->getClip() == &clip)
                    return roll;

        return nullptr;
    }

    static void closeRolls()
    {
        // Counts down so that a window leaving the list cannot make the loop skip another.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* roll = dynamic_cast<PianoRollWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                roll->setVisible (false);
    }

    double playhead() { return edit.getTransport().getPosition(); }
    engine::TimeRange loop() { return edit.getTransport().getLoopRange(); }

    const juce::ModifierKeys right{juce::ModifierKeys::rightButtonModifier};
    AudioRecorder recorder{engine};
    // Declared after the recorder it is given, so it is destroyed first.
    TimelinePanel panel{engine, recorder};
    engine::AudioTrack::Ptr second;
};
} // namespace mousetest
