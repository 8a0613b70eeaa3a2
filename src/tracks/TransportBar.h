#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The strip across the top of the main window with the transport, tool buttons, position, tempo and meter. For now it
 * holds the engine and paints its own fill; the controls come with the transport bar itself. Message thread only. */
class TransportBar : public juce::Component
{
public:
    explicit TransportBar (engine::Engine& engineToUse);
    ~TransportBar() override;

    void paint (juce::Graphics&) override;

    /** The edit the transport drives, or none; with an edit the Read toggle shows whether it reads automation. */
    void setEdit (engine::Edit*);
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Play or stop as the play button does: while recording it asks for onStop; with no audio output it warns;
        a loop shorter than 0.05 s is switched off first. */
    void togglePlayback();

    /** Flips Loop (Punch goes off when Loop comes on) and reports it through onLoopChanged. */
    void toggleLoop();

    /** Turns Punch off when it is on and reports it through onPunchChanged. */
    void switchPunchOff();

    /** Moves the playhead to the start, gives the instruments the controller values there, then onRewound. */
    void rewindToStart();

    /** Set the toggles without notification. */
    void setSnapButtonState (bool on);
    void setAutomationButtonState (bool on);

    /** Rebuilds the automation toggle's tooltip from the editing, Draw, lane and Read states. */
    void updateAutomationTooltip();

    /** The toggles whose state the main window sets without notification. */
    juce::ToggleButton loopButton{"Loop"}, punchButton{"Punch"}, readButton{"Read"}, metronomeButton{"Metronome"},
        chordTrackButton{"Chord track"}, snapButton{"Snap"}, automationButton{"Automation"}, drawButton{"Draw"};

    /** Which automation lane the bar edits: false for volume, true for pan. */
    bool automationLaneIsPan = false;

    /** Whether Stop puts the playhead back where playback started; the menu bar flips it and keeps it under
        "returnToStart". */
    bool returnToStart = false;

    /** The commands the bar's controls, the menu bar and the main window's keys reach; the main window fills them,
        and an empty one is skipped. */
    std::function<void()> onNewProject;
    std::function<void()> onOpenProject;
    std::function<juce::StringArray()> getRecentProjects;
    std::function<void (const juce::String&)> onOpenRecentProject;
    std::function<juce::StringArray()> getExampleSongs;
    std::function<void (const juce::String&)> onOpenExampleSong;
    std::function<void (const juce::String&)> onRemoveRecentProject;
    std::function<void()> onClearRecentProjects;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onExportMix;
    std::function<void()> onExportStems;
    std::function<void()> onExportMidi;
    std::function<void()> onQuit;
    std::function<void (int)> onEditCommand;
    std::function<void()> onTempoAndTimeSignature;
    std::function<void()> onZoomToFit;
    std::function<void (int)> onCountInChanged;
    std::function<void()> onAddClickTrack;
    std::function<void()> onShowAudioSettings;
    std::function<void()> onShowUserGuide;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onShowAbout;
    std::function<void()> onShowNoSoundCheck;
    std::function<void (bool)> onShowMasterMeter;
    std::function<bool()> isMasterMeterShown;
    std::function<float()> getWaveformZoom;
    std::function<void (float)> onWaveformZoom;
    std::function<bool()> isUpdateCheckOn;
    std::function<bool()> isKeyboardFollowingSelection;
    std::function<void()> onToggleKeyboardFollowsSelection;
    std::function<void()> onToggleUpdateCheck;
    std::function<void (float)> onUiScale;
    std::function<float()> getUiScale;
    std::function<void()> onShowMidiMonitor;
    std::function<void (bool)> onShowTempoTrack;
    std::function<bool()> isTempoTrackShown;
    std::function<void (bool)> onShowKeyTrack;
    std::function<bool()> isKeyTrackShown;
    std::function<void()> onOpenRiffmill;
    std::function<void()> onAddTrack;
    std::function<void (bool)> onShowChordTrack;
    std::function<bool()> isChordTrackShown;
    std::function<void()> onRecord;
    std::function<void()> onRecordMenu;
    std::function<bool()> isMidiRecordReplace;
    std::function<void (bool)> onMidiRecordReplace;
    std::function<bool()> isGlobalWarpOn;
    std::function<void()> onToggleGlobalWarp;
    std::function<bool()> isEdgeFadesOn;
    std::function<void()> onToggleEdgeFades;
    std::function<bool()> isHoverHintsOn;
    std::function<void()> onToggleHoverHints;
    std::function<void()> onStop;
    std::function<void()> onRewound;
    std::function<void()> onGoToEnd;
    std::function<void()> onGoToPosition;
    std::function<void (bool)> onMonitorAllInputs;
    std::function<void (bool)> onSnapChanged;
    std::function<void (double)> onGridChanged;
    std::function<double()> getGridBeats;
    std::function<void (bool)> onAutomationEditChanged;
    std::function<void (bool)> onAutomationLanesShowPan;
    std::function<void (bool)> onAutomationDrawChanged;
    std::function<void()> onTapTempo;
    std::function<void (bool)> onMetronomeChanged;
    std::function<void (bool)> onLoopChanged;
    std::function<void (bool)> onPunchChanged;
    std::function<void (bool)> onShowBrowser;
    std::function<void (bool)> onShowMixer;
    std::function<void (bool)> onFloatMixer;
    std::function<void (bool)> onShowKeyboard;
    std::function<void (bool)> onFloatKeyboard;
    std::function<bool()> isBrowserShown;
    std::function<bool()> isMixerShown;
    std::function<bool()> isKeyboardShown;
    std::function<bool()> isMixerFloating;
    std::function<bool()> isKeyboardFloating;

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
