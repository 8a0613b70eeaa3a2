#pragma once

// Who fills which slot. The window owns one binder per part it wires; each fills its slots in its fillSlots():
// - EditBinder: the transport bar's onLoopChanged, onPunchChanged, onGoToPosition, onZoomToFit, onGoToEnd,
//   onShowChordTrack, isChordTrackShown, isGlobalWarpOn and onToggleGlobalWarp; the timeline's onTracksChanged and
//   onSelectedTrackChanged and onOpenPluginWindow; the mixer's onStripClicked, onOpenPlugin and onOpenChannelStrip;
//   the master panel's onOpenPlugin and onOpenMasterStrip; the timeline commands' jumpToMarker and toggleZoomToFit.
//   It also hands each edit to the panels and takes it back (bindToEdit, releaseEdit). With the timeline's
//   onClosePluginWindow and onOpenChannelStrip, the strip windows go into floatingWindows.
// - RiffmillBinder: the transport bar's onOpenRiffmill; on opening, the Riffmill window's onClose and its panel's
//   onSaveProject, onSaveProjectAs, onSendBed (into askHowToSendBand), band hooks (onPlayBandMidi,
//   onStopAllPlayback, isBandPlaying, onLaneMute, onLaneLevel, onSetBandLooping, onQueueBandMidi, onSwapSongMidi)
//   and onBandRigChanged (the lane instruments). It owns the window and the band player, and its
//   LaneInstrumentBinder fills the panel's onShowLaneVst. wireRiffmill
//   (MainWindowRiffmill.cpp) gives each panel onSketchJoinsProject, onSketchLeavesProject and onAllNotesOff.
// - RecorderBinder: the transport bar's onStop, isMidiRecordReplace, onMidiRecordReplace,
//   isKeyboardFollowingSelection, onToggleKeyboardFollowsSelection and onMonitorAllInputs; the mixer's
//   onArmChanged, isTrackArmed and onTracksReordered; the recorder's onRecordingProcessed and onAudioTakesKept.
// - ExportBinder: the transport bar's onExportMix, onExportStems and onExportMidi.
// - The window itself (wireCallbacks, wireProjectCommands): the project manager's hooks; the transport bar's
//   file, recent-project, example-song, save, quit, edit-menu, turned-off-plugin, tap-tempo and UI-size commands;
//   the chord input's onNoteOnTime. wireViewCommands (MainWindowViewCommands.cpp): the panes, lanes, waveform
//   size, grid, automation, hover hints, "+ Track" and rewind slots, and the timeline's onAutomationModeChanged;
//   wireMetronomeCommands the click, count-in and click track; wireRecordingCommands onRecord, onRecordMenu, the
//   loop flag kept beside the edit binder's onLoopChanged and the timeline's onLoopRangeCleared. wireToolWindows
//   (MainWindowToolWindows.cpp): the audio settings, no-sound check, master meter, MIDI monitor, tempo window, user
//   guide, update check and About slots. Then offerWhatWorks disables every control whose slot stayed empty.

#include "app/KeepAwake.h"
#include "app/MidiMonitor.h"
#include "engine/plugins/MidiMessageArray.h"
#include "app/PanelWindow.h"
#include "mixer/MasterMeterWindow.h"
#include "project/DockingRoot.h"
#include "project/EditBinder.h"
#include "project/ExportBinder.h"
#include "project/ProjectManager.h"
#include "project/RecorderBinder.h"
#include "project/RiffmillBinder.h"
#include "project/RiffmillSketchPanel.h"
#include "project/TimelineCommands.h"
#include "project/ZellMenuBarModel.h"
#include "riffmill/band/ChordFollowWatcher.h"
#include "riffmill/band/ChordInputListener.h"
#include "tracks/AudioRecorder.h"
#include "tracks/ClipDeclicker.h"
#include "tracks/TransportStopper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace riffmill
{
struct Bed;
} // namespace riffmill

namespace zell
{
struct ButtonQuestion;
} // namespace zell

/** The application window and the glue between its parts: it owns the project manager, the recorder and, through
    the docking root, every panel, keeps them all bound to the one edit, shows the project's name and a star while
    it is unsaved, asks before unsaved work is lost and opens the files handed to the program from outside. The
    panels never call each other; the window and its binders fill their callbacks. Message thread only. */
class MainWindow : public juce::DocumentWindow
{
public:
    /** How the window asks the user and tells of a failure. Each question answers once, later. */
    class Questions
    {
    public:
        virtual ~Questions() = default;

        /** The "Unsaved changes" Yes/No/Cancel box with its message; onAnswer gets 1 for Yes, 2 for No, 0 for
            Cancel or closing. */
        virtual void askToSaveChanges (juce::Component* over, const juce::String& message,
                                       std::function<void (int)> onAnswer) = 0;

        /** Tells what failed (title) and why and what to do (message). */
        virtual void showProblem (juce::Component* over, const juce::String& title, const juce::String& message) = 0;

        /** "Example song: <name>" for an example opened before; onAnswer gets 1 for "Open my copy", 2 for "Start
            again" and 0 for Cancel or closing. */
        virtual void askExampleChoice (juce::Component* over, const juce::String& name, const juce::File& copy,
                                       std::function<void (int)> onAnswer) = 0;

        /** Says which plugins of the project just opened are off, and why; onAnswer gets true for "Turn on again",
            false for "Keep off" or closing. */
        virtual void askAboutTurnedOffPlugins (juce::Component* over, const juce::String& message, int count,
                                               std::function<void (bool)> onAnswer) = 0;

        /** An information box with one button that nothing waits for. */
        virtual void tellOf (const juce::String& title, const juce::String& message) = 0;

        /** A question of the band send: onAnswer gets the answer of the button pressed, the escape answer for
            Escape or closing. */
        virtual void askWithButtons (juce::Component* over, const zell::ButtonQuestion&,
                                     std::function<void (int)> onAnswer) = 0;
    };

    /** Null dialogs and questions get the real windows. */
    MainWindow (const juce::String& title, engine::Engine&, std::unique_ptr<ProjectManager::Dialogs> dialogs = nullptr,
                std::unique_ptr<Questions> questions = nullptr);
    ~MainWindow() override;

    /** Opens files named from outside (the command line or another start of the program): the first project file,
        then the other files onto the timeline. While a modal window is up it tries again every 500 ms, 120 times. */
    void openFilesFromOutside (const juce::StringArray& paths, int attempt);

    /** Runs continuation when the project is saved, after a Yes that saved it or after a No; Cancel, or a save that
        fails or is dismissed, runs nothing. A recording still running is ended first and its takes kept, so they
        are part of what is saved or given up; given up, their files stay on disk and the user is told where. */
    void confirmDiscardThen (std::function<void()> continuation);

    /** Asks to quit once unsaved work is saved or given up. */
    void closeButtonPressed() override;

    /** The desktop asks the program to end (logout, Ctrl+C, a closed terminal): as the close button, except that
        unsaved work, a take being recorded included, is first written to the recovery file, so it is offered back
        at the next start should the program be ended before the question is answered. */
    void closeAfterQuitSignal();

    /** Puts the project's name and its unsaved star into the title. */
    void updateTitle();

    /** The shortcut table; a key no rule takes goes on to other components. */
    bool keyPressed (const juce::KeyPress&) override;

    /** File > New: after the unsaved question, an empty project with a fresh Riffmill song. */
    void newProjectCommand();

    /** File > Open...: after the unsaved question, the chooser; a file that does not open is said in the alert. */
    void openProjectCommand();

    /** Open Recent: after the unsaved question, opens the file; one that does not open is said in the alert and
        the open project stays. */
    void openRecentProject (const juce::String& path);

    /** The Edit menu's item with that id (17 turns the plugins kept off after a crash or freeze on again); other
        ids do nothing. */
    void editCommand (int id);

    /** Opens an example song through the user's copy of it: copied on first use, else the user is asked whether
        to open the copy or start again from the original. */
    void openExampleSong (const juce::String& name);

    /** The answer to the example question: 1 opens the copy, 2 replaces it by a fresh one, 0 does nothing. */
    void handleExampleChoice (int result, const juce::File& source, const juce::File& copy);

    /** After the unsaved question, opens the project in the copy folder. */
    void openExampleCopy (const juce::File& copy);

    /** Opens the project in the copy folder now; says so when there is none. */
    void openExampleProject (const juce::File& copy);

    /** Where examples come from and where the user's copies go; the defaults are zell::examplesFolder() and
        zell::exampleCopiesFolder(). */
    void setExampleFolders (const juce::File& examples, const juce::File& copies);

    /** The timeline's editing commands the menus and keys reach. */
    TimelineCommands& getTimelineCommands() noexcept { return timelineCommands; }

    ZellMenuBarModel& getMenuBarModel() noexcept { return *menuBarModel; }

    /** Writes the Riffmill song into the edit when it belongs to it; run by Save and Save As first. */
    void storeSketchInEdit();

    /** The panic: silences held notes everywhere and sends every track the controller values at the playhead. */
    void allNotesOff();

    /** Connects the Riffmill panel, or none; it stays the window's caller's. Until the Riffmill window exists, a
        project's song waits for it here. */
    void setRiffmillSketchPanel (RiffmillSketchPanel*);

    ProjectManager& getProjectManager() noexcept { return projectManager; }
    DockingRoot& getDockingRoot() noexcept { return *dockingRoot; }
    AudioRecorder& getRecorder() noexcept { return recorder; }
    juce::DocumentWindow* getRiffmillWindow() noexcept { return riffmillBinder->getWindow(); }
    RiffmillBinder& getRiffmillBinder() noexcept { return *riffmillBinder; }
    ChordInputListener& getChordInput() noexcept { return chordInput; }
    ChordFollowWatcher& getChordFollowWatcher() noexcept { return chordFollowWatcher; }

    /** The song JSON of the loaded edit still waiting for the Riffmill window, and whether a fresh song waits. */
    const juce::String& getPendingSketchJson() const noexcept { return pendingSketchJson; }
    bool isFreshSketchPending() const noexcept { return pendingFreshSketch; }

    /** Whether the Riffmill song belongs to the current edit. */
    bool sketchBelongsToEdit() const noexcept { return sketchOwnerGeneration == (juce::int64)sketchGeneration; }

    /** The Riffmill panel reports a changed song: it now belongs to the current edit. */
    void sketchChanged() noexcept { sketchOwnerGeneration = (juce::int64)sketchGeneration; }

    /** The next new project starts a fresh Riffmill song (File > New). */
    void requestFreshSketch() noexcept { wantsFreshSketch = true; }

    /** Record: starts a recording, or while one runs ends it (a drop-in on the fly keeps playing). With Loop on, a
        loop region of 2 s or more records a take per pass; a shorter one records without looping after the "Loop
        recording" notice. */
    void recordCommand();

    /** Record's right-click menu: "MIDI record mode" with Overdub (1) and Replace (2) ticked as the recorder is. */
    juce::PopupMenu makeMidiRecordModeMenu() const;

    /** The menu's answer: 1 overdubs, 2 replaces (stored, and set on every MIDI input); anything else keeps the
        mode. */
    void midiRecordModeMenuResult (int result);

    /** Whether hover hints show (the tooltip window exists). */
    bool areHoverHintsOn() const noexcept { return tooltipWindow != nullptr; }

    /** The timeline's current track changed: the recorder and the on-screen keyboard play it, and the mixer marks
        the timeline's selected tracks. */
    void handOverTrackSelection (engine::AudioTrack* current, const juce::Array<engine::AudioTrack*>& selected);

    /** The band the Riffmill panel sent: the first goes onto new tracks; when the project holds the band of an
        earlier send, the user chooses to replace it, add to it (warned when the part would play on top of music
        already there) or put it on new tracks. */
    void askHowToSendBand (riffmill::Bed);

    /** The warning before adding on top of the conflicts ("<track>, bars A-B"): Replace it sends with mode 1, Add
        on top with mode 2, Cancel sends nothing. */
    void confirmAddOnTop (riffmill::Bed, const juce::StringArray& conflicts);

    /** Sends the band with the send mode once the key is settled: when the sketch's key differs from the song key
        chosen, the key track follows it or the user is asked whether it does and whether the other MIDI parts go
        along. The band lands whatever the answer. */
    void sendBandToProject (riffmill::Bed, int sendMode);

    /** Places a band the Riffmill panel sent into the project at the playhead, as one undo step: its lanes on tracks
        of their own, its feature recordings, chords, key and section markers (see BandPlacement). sendMode 0 puts
        it on new tracks, 1 replaces the earlier band, 2 adds to it; keyChoice 0 leaves a chosen key alone, 1 sets
        it to the band's, 2 moves the other MIDI parts with it. Nothing without a Riffmill window. */
    virtual void placeBandInProject (const riffmill::Bed&, int sendMode, int keyChoice);

    /** Opens the floating "Master" meter (or brings it forward) or closes it; remembered as "masterMeterOpen". */
    void showMasterMeter (bool show);
    MasterMeterWindow* getMasterMeterWindow() noexcept { return masterMeterWindow.get(); }

    /** Shows the "Audio & Input Settings" window, made on first use and kept. */
    void showAudioSettings();
    PanelWindow* getAudioSettingsWindow() noexcept { return audioSettingsWindow.get(); }

    /** Shows "Why is there no sound?" with its checks run afresh; made on first use, kept, owned by this window. */
    void showNoSoundCheck();
    PanelWindow* getNoSoundWindow() noexcept { return noSoundWindow.get(); }

    /** Song > Tempo & time signature: the open edit's "Tempo & Time Signature" window, made on first use and kept
        until the edit closes; nothing without an edit. */
    void showTempoMap();
    PanelWindow* getTempoMapWindow() noexcept { return tempoMapWindow.get(); }
    static constexpr const char* tempoMapTitle = "Tempo & Time Signature";

    /** The "MIDI monitor": made on first use, deleted by its close button, made anew on the next use. */
    void showMidiMonitor();
    zell::MidiMonitorWindow* getMidiMonitorWindow() noexcept { return midiMonitorWindow.get(); }

    /** The channel-strip windows of the open edit: one per track and one for the master. */
    const juce::OwnedArray<juce::DocumentWindow>& getFloatingWindows() const noexcept { return floatingWindows; }

    /** The source the panic's messages carry. */
    static engine::MPESourceID panicSourceID();

private:
    engine::Engine& engine;
    ProjectManager projectManager;
    AudioRecorder recorder;
    zell::TransportStopper transportStopper;
    std::unique_ptr<DockingRoot> dockingRoot;
    std::unique_ptr<ZellMenuBarModel> menuBarModel;
    RiffmillSketchPanel* sketchPanel = nullptr;
    juce::String pendingSketchJson;
    juce::uint32 sketchGeneration = 0;
    juce::int64 sketchOwnerGeneration = -1;
    bool pendingFreshSketch = false, wantsFreshSketch = false;
    juce::OwnedArray<juce::DocumentWindow> floatingWindows; // the strip windows of the open edit, closed with it
    zell::ClipDeclicker declicker;
    bool edgeFadesOn = true;
    bool syncPlayOn = false, liveChordsOn = false, liveBandRunning = false;
    ChordInputListener chordInput;
    ChordFollowWatcher chordFollowWatcher;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    bool loopOn = false;
    juce::String baseTitle;
    TimelineCommands timelineCommands;
    juce::File examplesSource, exampleCopies;
    zell::KeepAwake keepAwake;
    std::unique_ptr<Questions> questions;
    juce::Array<juce::File> takesSinceSave; // audio files recorded since the project was last saved or loaded
    std::unique_ptr<EditBinder> editBinder;
    std::unique_ptr<RecorderBinder> recorderBinder;
    std::unique_ptr<ExportBinder> exportBinder;
    std::unique_ptr<MasterMeterWindow> masterMeterWindow;
    std::unique_ptr<PanelWindow> audioSettingsWindow;
    std::unique_ptr<PanelWindow> noSoundWindow;
    std::unique_ptr<PanelWindow> tempoMapWindow; // of the open edit: releaseEdit deletes it
    std::unique_ptr<zell::MidiMonitorWindow> midiMonitorWindow;
    // Goes right after the maximiser, before every other member: first the band player, then the Riffmill windows.
    std::unique_ptr<RiffmillBinder> riffmillBinder;

    void wireCallbacks();
    void wireRiffmill();
    void showSketchInPanel (RiffmillSketchPanel*);
    void stopLiveBand();
    void wireViewCommands();
    void wireMetronomeCommands();
    void wireRecordingCommands();
    void wireToolWindows();
    void offerWhatWorks();
    void toggleHoverHints();
    void toggleEdgeFades();
    void applyViewSettings();
    void showWindow();
    void showSaveProblem();
    void saveFromMenu (bool asNewFile);

    void keepRecordingInProgress();
    void tellOfTurnedOffPlugins();
    void bindToEdit (engine::Edit*);
    void showSketchOf (engine::Edit*);
    void releaseEdit();
    void closeWindowsOfEdit();
    void storeStateBeforeSave();
    juce::String copyFeatureAudioOnOpen (const juce::String& sketchJson);
    void copyFeatureAudioOnSave();
    void openHandedOverProject (const juce::File& project, const juce::StringArray& media);
    void dropOnTimeline (const juce::StringArray& files);
    void wireProjectCommands();
    void openProjectFile (const juce::File&);
    void showOpenProblem (const juce::Result&);
    void undoOrRedo (bool redo);
    void exampleProblem (const juce::String& message);

    /** Maximises a first start once the window manager has placed the window, then watches for a while that the
        framework's idea of the window's area stays the window manager's. */
    struct FirstStartMaximiser : public juce::Timer
    {
        explicit FirstStartMaximiser (MainWindow& w)
            : window (w)
        {
        }
        void timerCallback() override;
        MainWindow& window;
        int ticks = 0;
        bool maximised = false;
        std::optional<juce::Rectangle<int>> lastMismatch;
    };
    FirstStartMaximiser firstStartMaximiser{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
