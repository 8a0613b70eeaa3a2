#pragma once

#include "project/BandLaneInstruments.h"
#include "project/LaneInstrumentBinder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BandMixWindow;
class MasterFxWindow;
class ChordInputListener;
class PadMappingPanel;
class PanelWindow;
class PerformPanel;
class RiffmillNativePanel;
class RiffmillSketchPanel;
class SongPreviewPlayer;
class TransportBar;

namespace engine
{
class Engine;
} // namespace engine

namespace riffmill
{
struct Bed;
} // namespace riffmill

/** Song > Riffmill: fills the transport bar's onOpenRiffmill, which shows the Riffmill window over the main
    window, made on first use and again after a close, and fills the slots of each new window. It owns the window
    and the band player the panel plays through, made with the first window and kept for the later ones. The
    window's close button hides it at once and deletes it on the next message-loop step. Message thread only. */
class RiffmillBinder
{
public:
    /** save saves the project, as a new file when asked; sendBand places a band the panel sent into the project,
        from a copy posted after the panel's send has returned. */
    RiffmillBinder (engine::Engine&, juce::DocumentWindow& mainWindow, TransportBar&, ChordInputListener&,
                    std::function<void (bool asNewFile)> save,
                    std::function<void (const riffmill::Bed&)> sendBand);
    ~RiffmillBinder();

    /** Fills the transport bar's onOpenRiffmill. */
    void fillSlots();

    // What the main window adds around each window, set before the first opening.
    /** A new panel's hooks that reach the project. */
    std::function<void (RiffmillNativePanel&)> fillProjectHooks;
    /** The window shows the project's song in this panel from now on (after each opening), or in none (at a close,
        while the panel still stands). */
    std::function<void (RiffmillSketchPanel*)> showSketchIn;
    /** At a close, before the band stops: live chords, Sync Play and chord following end, MIDI monitoring is back. */
    std::function<void()> stopLiveBand;

    /** Stops the band player's synced then its own playback; nothing without a player. */
    void stopBand();

    /** Gives the band player the rig's lane instruments that changed (see bandlanes::loadInto); a lane that does
        not load is told in a toast once. Nothing without the player or the window. */
    void loadLaneInstruments();

    /** Per lane, the instrument key that last failed to load. */
    const bandlanes::FailedKeys& getFailedLaneInstrumentKeys() const noexcept { return failedLaneInstrumentKeys; }

    /** The open Riffmill window, or null; one whose close button was pressed counts as gone. */
    juce::DocumentWindow* getWindow() noexcept { return riffmillWindow.get(); }

    /** The open window's panel, or null. */
    RiffmillNativePanel* getPanel() noexcept;

    /** The panel's FX button: shows the one "Band mix" window of the open panel, made on first use and owned by the
        Riffmill window; nothing without the band player and the Riffmill window. */
    void openBandMix();

    /** "Master settings…": a new "Master FX" window on the band player in place of the one before, on top;
        nothing without the band player. */
    void openMasterFx();

    SongPreviewPlayer* getBandPlayer() noexcept { return bandPlayer.get(); }
    BandMixWindow* getBandMixWindow() noexcept { return bandMixWindow.get(); }
    MasterFxWindow* getMasterFxWindow() noexcept { return masterFxWindow.get(); }
    /** Perform > "Pad Mapping (MIDI-learn)...": the listener listens, and the "Pad Mapping" window, made once per
        Riffmill window and owned by it, shows its labels afresh in front. */
    void openPadMapping();

    /** The "Pad Mapping" window while the Riffmill window has one, and its panel. */
    PanelWindow* getPadMappingWindow() noexcept { return padMappingWindow.get(); }
    PadMappingPanel* getPadMappingPanel() noexcept { return padMappingPanel; }

    /** The lane instrument window of the open Riffmill window; it closes with that window. */
    LaneInstrumentBinder& getLaneInstruments() noexcept { return laneInstruments; }

    /** The panel's Perform button and Perform > "Performance Panel...": the Perform screen, made once per Riffmill
        window as the panel's topmost child, fitted to the panel at every opening, shown, refreshed, and the listener
        listening; nothing without the Riffmill window. */
    void openPerform();

    /** The Perform screen while the Riffmill window has one. */
    PerformPanel* getPerformPanel() noexcept { return performPanel.get(); }

private:
    engine::Engine& engine;
    juce::DocumentWindow& mainWindow;
    TransportBar& transportBar;
    std::function<void (bool asNewFile)> save;
    std::function<void (const riffmill::Bed&)> sendBand;
    // The open window, and one whose close button was pressed until its posted deletion runs. The player is
    // declared after them, so it goes first: the panel's hooks look for it each time.
    std::unique_ptr<juce::DocumentWindow> riffmillWindow, closedWindow;
    std::unique_ptr<SongPreviewPlayer> bandPlayer;
    // The mix windows hold the player, so they go before it.
    std::unique_ptr<BandMixWindow> bandMixWindow;
    std::unique_ptr<MasterFxWindow> masterFxWindow;
    ChordInputListener& chordInput;
    std::unique_ptr<PanelWindow> padMappingWindow;
    PadMappingPanel* padMappingPanel = nullptr; // owned by padMappingWindow
    std::unique_ptr<RiffmillSketchPanel> sketchLink; // the open panel as the main window sees its song
    bandlanes::FailedKeys failedLaneInstrumentKeys;
    // A child of the open window's panel, so it goes before the window.
    std::unique_ptr<PerformPanel> performPanel;
    // Last, so its window goes first and its sound is kept while the panel still stands.
    LaneInstrumentBinder laneInstruments{engine, chordInput, [this] { return getPanel(); },
                                         [this] { return riffmillWindow.get(); }};

    void openWindow();
    void closeWindow();

    /** The panel's save and send commands and its band hooks, which play through the band player. */
    void fillPanelSlots (RiffmillNativePanel&);

    /** The panel's Perform hooks. */
    void fillPerformSlots (RiffmillNativePanel&);

    /** The learned pads from the settings, the listener's pad callbacks and the panel's Pad Mapping hook. */
    void fillPadSlots (RiffmillNativePanel&);
    /** A pad was learned: the map is stored, and the panel's row waiting for it stops waiting. */
    void padLearned (int action);
    /** The listener's map under "arrangerPadMap". */
    void storePadMap();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillBinder)
};
