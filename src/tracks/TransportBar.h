#pragma once

#include "tracks/IconButton.h"
#include "tracks/TransportBarRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The strip across the top of the main window: the transport (to start, to end, play, stop, record), Loop and
    Punch, the tool buttons, the position counter, the tempo and the meter. Every 33 ms it shows the bound edit's
    transport. It is also the program's command board: the main window fills its slots, which the bar's controls,
    the menu bar and the main window's keys call; an empty slot is skipped. Message thread only. */
class TransportBar : public juce::Component, private juce::Timer
{
public:
    explicit TransportBar (engine::Engine& engineToUse);
    ~TransportBar() override;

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
    /** Whether the project holds plugins kept off because they crashed or stopped the program (Edit menu item 17). */
    std::function<bool()> hasTurnedOffPlugins;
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
    /** Ends a recording: Stop and Play call it while the transport records; plain playback the bar stops itself. */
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

    //==================================================================================================================
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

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

    /** Whether Stop returns the playhead to where playback started; stored in the settings. */
    void setReturnToStart (bool);
    bool isReturningToStart() const noexcept { return returnToStart; }

    /** Set the toggles without notification. */
    void setSnapButtonState (bool on);
    void setAutomationButtonState (bool on);

    /** Once the main window has filled the slots: a control whose slot is empty is disabled and says it is not
        available yet (so is Draw's menu item while the hidden Draw toggle is disabled); a filled one is enabled. */
    void followSlots();

    /** Rebuilds the automation button's tooltip from the editing, Draw, lane and Read states. */
    void updateAutomationTooltip();

    /** The menus: each is built by its make function and answered by its result function, so that both can be
        tried without a pop-up. The show functions put the menu on screen at its control. */
    void showOverflowMenu();
    void showCountInMenu();
    void showGridMenu();
    void showAutomationMenu();
    juce::PopupMenu makeOverflowMenu() const;
    juce::PopupMenu makeCountInMenu() const;
    juce::PopupMenu makeGridMenu() const;
    juce::PopupMenu makeAutomationMenu() const;
    void overflowMenuResult (int result);
    void countInMenuResult (int result);
    void gridMenuResult (int result);
    void automationMenuResult (int result);

    /** Flips the counter between bars.beats.ticks and time, and stores the choice. */
    void switchUnits();

    /** Opens the custom time-signature dialog; Set applies the two fields, anything else puts the box back. */
    void promptCustomSig();

    /** What the timer does every tick: the counter, the tempo and the meter follow the song. */
    void refreshFromSong();

    void updateCounter();
    void refreshTempoLabel();
    void refreshTimeSigCombo();
    transportbar::Meter songMeter() const;
    void fillTimeSigCombo();

    /** Sets the first meter when the numerator is 1..32 and the denominator 1, 2, 4, 8, 16 or 32; the box always
        ends on the song's meter. */
    void setTimeSignature (int numerator, int denominator);

    /** Moves the tempo in force at the playhead by delta BPM (held to 20..400 here, the engine keeps 20..300). */
    void nudgeTempo (int delta);

    /** Applies the tempo field's text: a number from 20 to 400, else the field shows the tempo again. */
    void applyTypedTempo();

    /** Where the latest playback started, seconds. */
    double getPlayStartTime() const noexcept { return playStartTime; }

    /** The meters listed in the box, in its order (entry i has item id i + 1). */
    const std::vector<transportbar::Meter>& getMeters() const noexcept { return meters; }

    /** The x positions of the separators, from the last layout. */
    const std::vector<int>& getSeparators() const noexcept { return separators; }

    /** The tool buttons the last layout hid, with their labels in the overflow menu. */
    struct OverflowEntry
    {
        juce::Button* control;
        juce::String label;
    };
    const std::vector<OverflowEntry>& getOverflowEntries() const noexcept { return overflow; }

    /** The id of "Custom..." in the time-signature box. */
    static constexpr int customMeterId = 999;

    static constexpr int timerIntervalMs = 33;

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

public:
    /** The controls; the main window sets the toggles and the "Vol" text without notification. */
    IconButton toStartButton{IconButton::toStart}, toEndButton{IconButton::toEnd}, playButton{IconButton::play},
        stopButton{IconButton::stop}, recordButton{IconButton::record};
    juce::TextButton loopButton{"Loop"}, punchButton{"Punch"}, addTrackButton{"+ Track"};
    IconButton chordTrackButton{IconButton::chordTrack}, snapButton{IconButton::grid},
        automationButton{IconButton::automation};

    /** Only Tap is shown; Vol ("Vol" or "Pan": what the automation lanes show), Read (the edit reads automation)
        and Draw (freehand drawing) hold the automation menu's state. */
    juce::TextButton volButton{"Vol"}, readButton{"Read"}, tapButton{"Tap"}, drawButton{"Draw"};

    IconButton metronomeButton{IconButton::metronome};
    juce::TextButton riffmillButton{"Riffmill"}, overflowButton{juce::String (juce::CharPointer_UTF8 ("\xe2\x8b\xaf"))};

private:
    std::vector<OverflowEntry> overflow;

public:
    juce::Label counter;
    juce::TextButton unitsButton;

private:
    bool gridShowBeats = false, returnToStart = false, wasRunning = false;
    double playStartTime = 0.0;

public:
    juce::Label bpmCaption, tempoField;
    juce::TextButton tempoUpButton, tempoDownButton;
    juce::Label sigCaption;
    juce::ComboBox timeSigBox;

private:
    std::vector<transportbar::Meter> meters;
    // The song's meter when the box was last set from it: the timer sets the box again only when the song's meter
    // changed, so a pick from the list whose change message is still on its way is not put back.
    transportbar::Meter meterShown;
    std::vector<int> separators;

    // The units button is too narrow for the program's button font.
    std::unique_ptr<juce::LookAndFeel> compactLook;

    void timerCallback() override;
    void stopClicked();
    void stopTransport();
    void timeSigBoxChanged();
    bool hasOutput() const;
    juce::Button* toolControl (int tool);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
