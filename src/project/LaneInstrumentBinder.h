#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ChordInputListener;
class LaneInstrumentWindow;
class RiffmillNativePanel;

namespace engine
{
class Engine;
} // namespace engine

/** The band lane's instrument window: fills the Riffmill panel's onShowLaneVst, opens one LaneInstrumentWindow at a
    time for a VST3 lane, owned by the Riffmill window and played from every MIDI input, and keeps the sound chosen
    in it in the band rig when it closes. Message thread only. */
class LaneInstrumentBinder
{
public:
    /** panel and riffmillWindow give the open Riffmill window's panel and window, or null. */
    LaneInstrumentBinder (engine::Engine&, ChordInputListener&, std::function<RiffmillNativePanel*()> panel,
                          std::function<juce::Component*()> riffmillWindow);

    /** Closes the window (its sound kept) while the Riffmill panel still stands. */
    ~LaneInstrumentBinder();

    /** Fills the panel's onShowLaneVst. */
    void fillPanelSlots (RiffmillNativePanel&);

    /** Closes the open window first (its sound kept), then opens the lane's instrument when the lane plays a VST3
        instrument; "Instrument not found" when the known-plugin list lacks it. Nothing without the panel or for a
        lane outside 0..5. */
    void openLaneInstrument (int lane);

    /** Stops forwarding MIDI to the window, keeps its sound, activates its owner and deletes it; nothing when none
        is open. */
    void closeLaneInstrumentWindow();

    /** Stores the open window's sound (state as base-64 and program) in its lane, refreshes the lane's button and
        saves the band rig; nothing when the window has no instance or the lane now plays something else. */
    void keepLaneInstrumentState();

    LaneInstrumentWindow* getWindow() noexcept { return window.get(); }

private:
    engine::Engine& engine;
    ChordInputListener& chordInput;
    std::function<RiffmillNativePanel*()> getPanel;
    std::function<juce::Component*()> getRiffmillWindow;
    std::unique_ptr<LaneInstrumentWindow> window;
    int openings = 0; ///< windows opened so far, so a posted close knows its own
    // The window's close button posts the close; a binder gone meanwhile is never touched.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaneInstrumentBinder)
};
