#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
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

/** The band lane's instrument window and menus: fills the Riffmill panel's onShowLaneVst, onChooseLaneVst and
    onEditLaneEffects, opens one LaneInstrumentWindow at a time for a VST3 lane, owned by the Riffmill window and
    played from every MIDI input, and keeps the sound chosen in it in the band rig when it closes. Message thread
    only. */
class LaneInstrumentBinder
{
public:
    /** panel and riffmillWindow give the open Riffmill window's panel and window, or null. */
    LaneInstrumentBinder (engine::Engine&, ChordInputListener&, std::function<RiffmillNativePanel*()> panel,
                          std::function<juce::Component*()> riffmillWindow);

    /** Closes the window (its sound kept) while the Riffmill panel still stands. */
    ~LaneInstrumentBinder();

    /** Fills the panel's onShowLaneVst, onChooseLaneVst and onEditLaneEffects. */
    void fillPanelSlots (RiffmillNativePanel&);

    /** Closes the open window first (its sound kept), then opens the lane's instrument when the lane plays a VST3
        instrument; "Instrument not found" when the known-plugin list lacks it. Nothing without the panel or for a
        lane outside 0..5. */
    void openLaneInstrument (int lane);

    /** "VST instrument...": a menu of the known instruments at the mouse; the one chosen becomes the lane's (see
        lanemenus::chooseInstrument), the rig is saved and the instrument's window opens. */
    void chooseLaneInstrument (int lane);

    /** "Effects...": the lane's effects menu at the mouse (see lanemenus::effectsMenu); any positive result changes
        the chain, refreshes the lane's button and saves the rig, a dismissed menu nothing. */
    void editLaneEffects (int lane);

    /** A result of the instrument menu built from instruments: nothing without the panel or for a result outside
        the list. */
    void applyLaneInstrumentChoice (int lane, const juce::Array<juce::PluginDescription>& instruments, int result);

    /** A result of the effects menu built with effects: nothing without the panel or for 0 (a dismissed menu). */
    void applyLaneEffectsChoice (int lane, const juce::Array<juce::PluginDescription>& effects, int result);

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

    /** Shows a menu at the mouse; its result reaches take only while this binder lives. */
    void showAtMouse (juce::PopupMenu, std::function<void (int result)> take);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaneInstrumentBinder)
};
