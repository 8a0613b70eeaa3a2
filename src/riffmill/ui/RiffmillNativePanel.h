#pragma once

#include "riffmill/band/BandRig.h"
#include "riffmill/band/PerformTeleprompter.h"
#include "riffmill/band/RecordedHit.h"
#include "riffmill/engine/ChordOptions.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/ChartImporter.h"
#include "riffmill/model/SketchPanelLink.h"
#include "riffmill/model/SketchSession.h"
#include "riffmill/model/UserPatterns.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PatternPickItem.h"
#include "riffmill/ui/ClickLabel.h"
#include "riffmill/ui/PatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanelLibraryState.h"
#include "riffmill/ui/RiffmillNativePanelPreviewState.h"
#include "riffmill/ui/RiffmillNativePanelSongState.h"
#include "riffmill/ui/RiffmillPanelLayout.h"
#include "riffmill/ui/SketchDialogs.h"
#include "riffmill/ui/TapTempo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class LyricsPromptWindow;
class PasteChordsWindow;
class ChartEditWindow;
class MelodyMakerWindow;
class DrumPatternEditorPanel;
class FillPatternEditorPanel;
class FillPatternEditorWindow;
class PitchedPatternEditorPanel;
class GuitarPatternEditorPanel;
class BassPatternEditorPanel;
class GuitarPatternEditorWindow;
class BassPatternEditorWindow;
class PianoPatternEditorPanel;
class PianoPatternEditorWindow;
class MelodyPatternEditorPanel;
class MelodyPatternEditorWindow;

namespace riffmill
{
struct StarterSpec;
}
class FeatureTrackWindow;
class PatternBlocksWindow;

/** The song-sketching workbench: it owns the shown song and shows it as a header of song-wide controls with six
    band lane rows and the feature and block strip, a toolbar and a scrolling area of section rows. It reaches the
    rest of the program only through its hooks, which the main window fills when it opens the Riffmill window;
    an empty hook does nothing (a query hook reads as false). Message thread only. */
class RiffmillNativePanel : public juce::Component, private juce::Timer
{
public:
    /** A text button that also reports a drag: its drag callback fires once per press, as soon as the mouse has
        moved 7 pixels from where it went down; a press that moves less stays an ordinary click. */
    class DragOutButton : public juce::TextButton
    {
    public:
        DragOutButton() = default;

        /** Called once per press when the press turns into a drag. */
        std::function<void()> onDragOut;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        static constexpr int dragDistance = 7;

    private:
        bool firedThisPress = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragOutButton)
    };

    /** The timer whose tick keeps the play state current. */
    class BandPoll : public juce::Timer
    {
    public:
        BandPoll() = default;

        /** Called on every tick; empty at construction. */
        std::function<void()> onTick;

        void timerCallback() override;

        static constexpr int intervalMs = 200;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPoll)
    };

    class SectionRow;
    class DragHandle;
    class ChordButton;
    class ChordEditor;

    /** The viewport's content, which holds the section rows and paints the row drop line. */
    class SectionsContent : public juce::Component
    {
    public:
        SectionsContent() = default;

        void paint (juce::Graphics& g) override;

        /** Where a dragged row would land, -1 = none. */
        int dropLineY = -1;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionsContent)
    };

    /** Builds every control, then shows the sketch of the last run (or the scratch sketch). */
    RiffmillNativePanel();

    /** Saves the shown sketch first. */
    ~RiffmillNativePanel() override;

    //==============================================================================
    // The hooks, in the order the main window fills them.
    std::function<void (const juce::MemoryBlock&)> onPlayBandMidi;
    std::function<void (bool)> onSetProjectPlaying;
    std::function<void()> onStopAllPlayback;
    std::function<void()> onAllNotesOff;
    std::function<void (bool)> onSetBandLooping;
    std::function<void (const juce::MemoryBlock&)> onQueueBandMidi;
    std::function<void (bool)> onDrumPadCapture;
    std::function<std::vector<RMRecordedHit>()> takeRecordedHits;
    std::function<void (const juce::MemoryBlock&, const std::vector<double>&)> onSwapSongMidi;
    std::function<bool()> isBandPlaying;
    std::function<void (const riffmill::Bed&)> onSendBed;
    std::function<void (const riffmill::Bed&, bool)> onSyncPlay;
    std::function<void (bool)> onLiveChords;
    std::function<void (bool)> onSingleFinger;
    std::function<void (bool)> onSlashBass;
    std::function<void (bool)> onMomentaryChords;
    std::function<void (bool)> onFreeRun;
    std::function<void (int)> onSplitPoint;
    std::function<void (int)> onLeadVoice;
    std::function<void()> onLiveSongChanged;
    std::function<void (int lane)> onChooseLaneVst;
    std::function<void (int lane)> onShowLaneVst;
    std::function<void (int lane)> onEditLaneEffects;
    std::function<void()> onChooseBandSoundFont;
    std::function<void()> onOpenBandMix;
    std::function<void()> onBandMixChanged;
    std::function<void (bool)> onChordOnBar;
    std::function<void (int channel, bool muted)> onLaneMute;
    std::function<void()> onLiveFill;
    std::function<void()> onLiveEnding;
    std::function<void()> onLiveStop;
    std::function<bool()> isLiveBandStopped;
    std::function<void()> onSavePerformTake;
    std::function<bool()> isTakeRecording;
    std::function<void()> onSaveProject;
    std::function<void()> onSaveProjectAs;
    std::function<float()> readTakePeak;
    std::function<void()> onToggleSongMode;
    std::function<bool()> isSongModePlaying;
    std::function<void()> onRefreshPerform;
    std::function<void()> onLivePartChanged;
    std::function<void()> onOpenPadMapping;
    std::function<void()> onOpenPerform;
    // The Perform screen's intro and capo: arm the intro for the next live chord, whether it is armed, and send the
    // held live chord again in the new key.
    std::function<void()> onArmIntro;
    std::function<bool()> isIntroArmed;
    std::function<void()> onCapoChanged;
    std::function<void (int channel, int level)> onLaneLevel;
    std::function<void (float)> onMasterGain;
    std::function<void()> onSketchJoinsProject;
    std::function<void()> onSketchLeavesProject;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Ctrl+Z and Ctrl+Y (undo and redo) and T alone (tap tempo) are taken; every other key goes on. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Whether a key is the letter, in either case, by its key code or its typed character. */
    static bool isLetter (const juce::KeyPress& key, juce::juce_wchar upper);

    /** Writes the shown sketch to its file. */
    void saveSketch();

    /** The shown sketch as the project stores it, its name and lyric fields included. */
    juce::String sketchToJson() const;

    /** Shows the sketch a project kept; false, changing nothing, when the text holds no song with sections. */
    bool loadSketchJson (const juce::String& json);

    /** A project without a song: asks to keep an edited scratch sketch, then starts a new sketch. */
    void startFreshForProject();

    //==============================================================================
    // What Perform, the teleprompter and the set list call.

    /** Makes the next (delta >= 0) or previous part current, through the whole song at either end. */
    void stepPerformPart (int delta);
    /** Makes the whole song current. */
    void clearPerformPart();
    /** The current part's row, -1 for the whole song. */
    int currentPartIndex() const;
    /** Flips a lane's mute button (lanes 0 Pad to 5 Drums); another index does nothing. */
    void toggleMute (int lane);
    /** The stored Perform record mode, 0..2. */
    static int perfRecordMode();
    /** Sets the Sync Play switch, which turns Sync Play on or off. */
    void setSyncPlay (bool on);
    /** Whether the band plays the whole song in Song Mode. */
    bool songModePlaying() const;
    /** Whether the set list or the Perform screen shows. */
    bool isPerformShowing() const;
    /** The song's key moved up by semitones (0..11). */
    juce::String transposedKeyName (int semitones) const;
    /** The teleprompter's chart: one block per row. */
    std::vector<PerformTeleprompter::SectionBlock> chartSections() const;

    // The set list's callbacks.
    juce::StringArray getSketchNames() const;
    /** Stops Song Mode, writes the shown sketch, loads the named one and plays it in Song Mode. */
    void onLoadSong (const juce::String& name);
    /** Stops Song Mode when it plays. */
    void onStop();
    /** A sketch's capo, 0..7, read from its file once per change of the file. */
    int getCapo (const juce::String& name);
    /** The set list changed: the Perform screen shows it. */
    void onChanged();

    /** The tap-tempo command of the Tap button and the T key: four taps or more set the tempo. */
    void tapTempo();

    //==============================================================================
    // The song and its history.

    /** The song with the rows' sections in row order (the rows hold the sections being edited). */
    riffmill::Song currentSong();
    /** The same song, leaving the state's copy as it is. */
    riffmill::Song songAsShown() const;

    /** Snapshots the song before an edit, then noteSketchEdited. */
    void recordUndoStep();

    /** Records a snapshot taken earlier (the chord editor takes its own when it opens). */
    void pushUndoState (juce::var snapshot);

    /** After an edit: marks the scratch sketch as worked on and tells the project. */
    void noteSketchEdited();

    /** Steps back or forward through the history; nothing when that side is empty. */
    void undo();
    void redo();

    /** Shows a snapshot; one that cannot be read leaves the song as it is. */
    void restoreUndoSnapshot (const juce::var& snapshot);

    void updateUndoButtons();
    void clearUndoHistory();

    /** Rebuilds rows and controls from the state's song, first making its meters playable. */
    void rebuildFromSong();

    /** Sets every header and lane control from the song without change notifications. */
    void syncControlsFromSong();

    /** Refills the variation box for the song's genre and selects the song's variation. */
    void refreshVariations();

    /** Adds a section of the chords (one C major chord when there are none) after the current part's row (or last),
        as one undo step. */
    void addSection (const juce::String& name, const juce::Array<riffmill::Chord>& chords = {});

    /** Makes a row for a section, after the current part's row or else last, and returns it. */
    SectionRow& addSectionRow (const riffmill::Section& section);

    juce::String uniqueSectionName (const juce::String& name) const;
    static juce::String baseSectionName (const juce::String& name);
    juce::StringArray sectionRowNames() const;

    /** Moves the key box by semitones and lets its handler change the song. */
    void shiftKeyBox (int semitones);

    /** Stacks the rows, numbers their bars and sizes the section area. */
    void layoutSections();

    /** Makes a row the current part (nullptr: the whole song). */
    void setCurrentPartRow (SectionRow* row);

    /** Remove and Duplicate of a row, each one undo step. */
    void removeSectionRow (SectionRow& row);
    void duplicateSectionRow (SectionRow& row);

    /** The row drag: its start at a row's handle, the drop place for a point in the section area's coordinates,
        then the move. */
    void beginRowDrag (SectionRow& row);
    void dragRowTo (juce::Point<int> inContent);
    void endRowDrag();

    /** A drum MIDI file dropped on a row: its first bar becomes a new user groove and the row's drums. False, with
        an alert, when the file holds no drums. */
    bool importDrumGroove (SectionRow& row, const juce::File& file);

    /** Re-renders the band preview when it plays. */
    void rePreviewIfPlaying();

    //==============================================================================
    // The chord buttons and the chord editor. A row is held by a safe pointer and a chord by its index, both
    // checked before each write: a rebuild deletes rows, and a growing chord list moves its chords.

    /** Opens the chord editor on a row's chord, pointing at its button; a click whose press closed the open editor
        only forgets it. */
    void editChord (SectionRow& row, int index, juce::Component* anchor);

    /** Closes the open editor and opens it on another chord on a later turn of the message loop. */
    void stepChordEditor (SectionRow* row, int index);

    /** Closes the open chord editor, if any. */
    void closeChordEditor();

    /** Shows the chord menu at a chord's button; its answer goes to chordMenuChosen. */
    void chordContextMenu (SectionRow& row, int chordIndex);

    /** Carries out a chord menu item; nothing when the row or the chord is gone or the menu was dismissed. */
    void chordMenuChosen (juce::Component::SafePointer<SectionRow> row, int chordIndex, int itemId);

    /** The chord drag inside its row: its start at a chord, the drop place for a point in the row's coordinates,
        then the move. */
    void beginChordDrag (SectionRow& row, int chordIndex);
    void dragChordTo (SectionRow& row, juce::Point<int> inRow);
    void endChordDrag (SectionRow& row);

    /** A MIDI file dropped on a chord: its first four quarter notes become a user fill played on the chord's bar.
        False, with an alert, when it holds no fill drums, or when the fill library could not be written (the
        library tells why); either leaves the chord as it was. */
    bool importChordFill (SectionRow& row, int chordIndex, const juce::File& file);

    /** Shows a message over the toast host (the panel while there is none). */
    void showToast (const juce::String& text, int holdMs);

    /** Shows an information alert; tests put their own here. */
    std::function<void (const juce::String& title, const juce::String& message)> showInfoAlert;

    /** Refills the part chooser with "Whole song" and the section names, keeping the current part. */
    void refreshPartChooser();

    /** Shows the song starter button only while the unnamed sketch holds no work. */
    void updateUnsavedHint();

    /** The lane names, in lane order. */
    static const juce::StringArray& laneNames();

    //==============================================================================
    // The user libraries: each read or write hands the engine a copy, and tells the user in a toast of a file kept
    // aside or a write that failed. A save returns the write's outcome (its message says what failed); the list in
    // memory keeps the change either way.

    /** Reads "styles.json" into the user's styles. */
    void loadUserStyles();
    /** Each reads its library file into its list. */
    void loadUserDrumPatterns();
    void loadUserFillPatterns();
    void loadUserGuitarPatterns();
    void loadUserBassPatterns();
    void loadUserPianoPatterns();
    void loadUserMelodies();
    /** Each rewrites its library file from its list. */
    juce::Result saveUserDrumPatterns();
    juce::Result saveUserFillPatterns();
    juce::Result saveUserGuitarPatterns();
    juce::Result saveUserBassPatterns();
    juce::Result saveUserPianoPatterns();
    juce::Result saveUserMelodies();
    /** Rewrites "styles.json" from the user's styles. */
    juce::Result saveUserStyles();
    /** Reads the six pattern libraries and the styles again (after an import), then refills the Genre and
        Variation boxes for the song. */
    void reloadUserLibraries();
    /** Takes the engine's genre list as the panel's, refills the Genre box with it and selects the song's genre
        (the first when it is not listed), without change notifications. */
    void refreshGenres();
    /** Whether the fill library holds a fill of exactly that name. */
    bool hasUserFillPattern (const juce::String& name) const;
    /** Gives the fill of that name these steps, or adds it, and rewrites "fill_patterns.json"; a sounding song is
        rendered again and an open fill editor told the outcome. No lane or song choice changes. */
    juce::Result storeUserFillPattern (const juce::String& name, const riffmill::StepList& snare,
                                       const riffmill::StepList& tomHi, const riffmill::StepList& tomMid,
                                       const riffmill::StepList& tomLo, const riffmill::StepList& crash,
                                       const riffmill::StepList& sideStick, const riffmill::StepList& crashBell);
    /** Reads "band_rig.json" into the rig when it is usable, then refreshes every instrument button. */
    void loadBandRig();
    /** Rewrites "band_rig.json" from the rig, then calls onBandRigChanged (also when the write failed: the rig in
        memory is the one to play). */
    juce::Result saveBandRig();
    /** Shows a lane's sound on its instrument button; a lane without one is ignored. */
    void refreshInstrumentButton (int lane);

    /** Called after every change of the band rig. */
    std::function<void()> onBandRigChanged;

    //==============================================================================
    // The header's actions, the lane rows and their choosers, and a section's own patterns.

    class SectionPatternsPanel;

    /** Re-renders a sounding band and tells the live band of the change. */
    void refreshPlayingBand();

    /** Applies the sound of the style the song's genre and variation name: its programs into the song and the
        rig, its tempo (the slider too), its intro and ending unless the user chose them; nothing without one. */
    void applyStyleSound();

    /** The song's fields of a lane; a lane above 5 counts as Drums. */
    juce::String& lanePatternRef (int lane);
    bool& laneMutedRef (int lane);
    int& laneProgramRef (int lane);
    static int laneChannel (int lane);
    static juce::String laneEditItemId (int lane);

    /** The pattern box's ids of a lane: Auto, "off", its built-in and user patterns, its edit item. */
    static void buildLanePatternIds (juce::StringArray& ids, int lane);
    static juce::String lanePatternItemText (const juce::String& id);
    static bool isLaneEditItemId (const juce::String& id);

    /** Refills a lane's pattern box and selects the song's choice. */
    void refreshLanePatterns (int lane);
    /** Shows the song's choice of a lane (Auto when its pattern is not offered). */
    void selectLanePattern (int lane);
    /** Shows what the style plays in each Auto lane. */
    void refreshAutoLaneLabels();

    bool isLaneSilent (int lane);
    /** Mutes or unmutes a lane; unmuting a lane that is off brings back its last pattern. */
    void setLaneMuted (int lane, bool muted);
    void refreshLaneMuteLook (int lane);

    /** The choice made in a lane's pattern box. */
    void chooseLanePattern (int lane);

    /** The items of a lane's instrument menu; empty for a lane without an instrument button. */
    juce::PopupMenu buildInstrumentMenu (int lane);
    /** The lane's instrument menu at the target (its instrument button when null). */
    void showInstrumentMenu (int lane, juce::Component* target);
    /** What an instrument menu item does for a lane; 0 or less does nothing. */
    void applyInstrumentChoice (int lane, int itemId);

    /** Gives the open pattern editors the song's new meter. */
    std::function<void (int beatsPerBar, bool compound)> onPatternEditorMeter;

    // The drum pattern editor's window: made on first use, deleted a turn after it is closed.

    /** Opens the drum pattern editor, or brings it forward; either way on a blank pattern in the song's meter. */
    void openDrumPatternEditor();
    /** Opens the editor a lane's edit item names ("__editdrums__", "__editbass__", "__editpiano__",
        "__editguitar__", "__editmelody__"); any other id does nothing. */
    void openLaneEditor (const juce::String& editItemId);
    /** True when openLaneEditor has an editor to open for this edit item. */
    bool canOpenLaneEditor (const juce::String& editItemId) const;
    /** Stops pad capture and all playback, then deletes the drum editor's window on a later turn. */
    void closeDrumEditorDeferred();
    /** Gives the open pattern editors the song's meter (the drum editor itself, the others through
        onPatternEditorMeter). */
    void tellEditorsMeter();
    /** A drum pattern as the band loop plays it: two bars at the song's tempo and meter
        (riffmill::drumPatternToMidi). */
    juce::MemoryBlock drumPatternToMidi (const std::vector<int>& kick, const std::vector<int>& snare,
                                         const std::vector<int>& hat, const std::vector<int>& openHat,
                                         const std::vector<int>& ride, const std::vector<int>& sideStick,
                                         const std::vector<int>& rideBell,
                                         const std::map<int, std::vector<int>>& percussion);
    /** The drum editor's window while it is open, else nullptr. */
    DrumPatternEditorWindow* getDrumEditorWindow() const noexcept;

    // The drum fill editor's window: made on first use, deleted a turn after it is closed.

    /** Opens the fill editor, or brings it forward; either way on a new blank fill. */
    void openFillPatternEditor();
    /** Stops all playback, then deletes the fill editor's window on a later turn. */
    void closeFillEditorDeferred();
    /** Loops a fill on the band: one bar of 4/4 at the song's tempo (riffmill::fillPatternToMidi). */
    void previewFillPattern (const std::vector<int>& snare, const std::vector<int>& tomHi,
                             const std::vector<int>& tomMid, const std::vector<int>& tomLo,
                             const std::vector<int>& crash);
    /** Removes every user fill of that name and rewrites "fill_patterns.json"; no lane or song choice changes. */
    juce::Result deleteUserFillPattern (const juce::String& name);
    /** The fill editor's window while it is open, else nullptr. */
    FillPatternEditorWindow* getFillEditorWindow() const noexcept;
    // The guitar and bass pattern editors' windows, made on first use and deleted a turn after they are closed.

    /** Opens the editor, or brings it forward; either way on a blank pattern in the song's meter. */
    void openGuitarPatternEditor();
    void openBassPatternEditor();
    /** Stops the band, then deletes the editor's window on a later turn. */
    void closeGuitarEditorDeferred();
    void closeBassEditorDeferred();
    /** The editor's window while it is open, else nullptr. */
    GuitarPatternEditorWindow* getGuitarEditorWindow() const noexcept;
    BassPatternEditorWindow* getBassEditorWindow() const noexcept;
    // The piano and melody pattern editors' windows, made on first use and deleted a turn after they are closed.
    void openPianoPatternEditor();
    void closePianoEditorDeferred();
    PianoPatternEditorWindow* getPianoEditorWindow() const noexcept;
    /** Opens the melody editor, or brings it forward, blank, its grid in the song's meter. */
    void openMelodyPatternEditor();
    void closeMelodyEditorDeferred();
    MelodyPatternEditorWindow* getMelodyEditorWindow() const noexcept;
    /** The Patterns menu's style and pattern exchange dialogs; each menu item is offered once its dialog is set. */
    std::function<void()> promptForStyleName, promptDeleteStyle, promptExportStyle, promptImportStyle,
        promptExportPatterns, promptImportPatterns;
    /** The save dialog's answer: the sound playing now becomes the user style of that genre and variation (one of
        the same names is replaced), is saved, chosen and applied; the status line tells the outcome. */
    void saveStyleAs (const juce::String& genre, const juce::String& variation);
    /** The delete dialog's answer: removes the user style at that place in the list and saves; the song keeps its
        genre and variation index. An index outside the list does nothing. */
    void deleteUserStyle (int index);
    // The exchange files' work behind those dialogs (riffmill/patterns/ExchangeFiles.h), on the panel's data folder.

    /** Writes the style file of that user style; the number of its patterns written, or -1 with the reason. */
    int exportStyleFile (const juce::String& genre, const juce::String& variation, const juce::File& file,
                         juce::String& reason);
    /** Imports a style file and reads the libraries again when it was one; the message tells the outcome. */
    bool importStyleFile (const juce::File& file, juce::String& message);
    /** The chooser answers: the export or import, then the status line and the box that tell the outcome. An
        export whose extension made a name of an existing file asks first (askReplaceFile). */
    void exportChosenStyle (const juce::String& genre, const juce::String& variation, const juce::File& chosen,
                            bool replaceConfirmed = false);
    void importChosenStyle (const juce::File& chosen);
    void exportChosenPatterns (const std::vector<riffmill::PatternPickItem>& ticked, const juce::File& chosen,
                               bool replaceConfirmed = false);
    void importChosenPatterns (const juce::File& chosen);
    /** Opens the file manager on an exported file, best effort; tests put their own here. */
    std::function<void (const juce::File& file)> revealExportedFile;

    //==============================================================================
    // The band preview and its playhead.

    /** The whole song, or the current part alone with the bars before it as its offset. */
    riffmill::Bed renderForPreview();

    //==============================================================================
    // The bands live play and Perform ask for (PanelBands.h); each renders a changed copy of the song.

    /** Sections of chord text, one line each, with the song's sound. */
    riffmill::Bed renderChordSections (const juce::StringArray& names, const juce::StringArray& lines,
                                       bool muteFeatures);
    /** One fill bar of the text's first chord. */
    riffmill::Bed renderFillBar (const juce::String& chordText);
    /** An ending on the text's chords. */
    riffmill::Bed renderEnding (const juce::String& chordText);
    /** The intro drums before a performed song, in the chosen intro style and count-in level. */
    riffmill::Bed renderIntro (const juce::String& chordText);
    /** The whole song with an ending. */
    riffmill::Bed renderSongWithEnding();
    /** The length of one of the song's bars in seconds. */
    double secondsPerBar();

    /** The section of the row the part chooser names, or nullptr. */
    const riffmill::Section* currentPartSection() const;

    /** Play: renders, saves the sketch, hands the band over and starts the playhead. */
    void startPreview();

    /** Ends the song preview and loops the given MIDI instead (the pattern editors' auditions). */
    void stopPreview (const juce::MemoryBlock& midi);

    /** Play lit while the preview or the band plays, Stop lit otherwise. */
    void updatePlayButtons();

    /** Asks for a re-render a delay after the last request; older requests are dropped. */
    void scheduleRePreview();

    /** The bar times of the previewed band (the whole song, or the current part), its end, then eight more bars. */
    std::vector<double> barTimes (bool wholeSong);

    /** Fills the preview state's chord timeline and its length from the rows. */
    void buildChordTimeline (bool wholeSong);

    /** Stops the playhead timer and unlights the lit chord. */
    void stopPlayhead();

    /** One step of the playhead (its timer calls it every playheadIntervalMs). */
    void playheadTick();

    /** One step of the band poll. */
    void bandPollTick();

    bool isPlayheadRunning() const { return isTimerRunning(); }

    /** Gives Play, Stop and Loop their actions and the band poll its step. */
    void wirePreview();

    /** The millisecond counter the preview measures with; elapsed times are wrapping differences of it. */
    std::function<juce::uint32()> previewClock = [] { return juce::Time::getMillisecondCounter(); };

    /** Runs a call on the message thread after a delay in milliseconds. */
    std::function<void (int, std::function<void()>)> previewCallAfter = [] (int delayMs, std::function<void()> call)
    { juce::Timer::callAfterDelay (delayMs, std::move (call)); };

    static constexpr int playheadIntervalMs = 33, rePreviewDelayMs = 250;

    //==============================================================================
    // The toolbar's actions and Send.

    /** Gives the toolbar's controls, shown and hidden, their actions (after wirePreview, whose Play and Stop they
        route). */
    void wireToolbar();

    /** The part box's change: the chosen part, its first row, the rows repainted, a playing preview restarted. */
    void choosePartFromBox();

    /** The Send button: the whole song at once without a current part, else a menu of the song or the part. */
    void onSendClicked();

    /** The whole song, or with partOnly the current part alone, rendered as Play renders it. */
    riffmill::Bed renderForSend (bool partOnly);

    /** Shows and saves a bed with tracks, then hands it to onSendBed; an empty one sends nothing. */
    void sendBed (riffmill::Bed bed);

    /** Renders the whole song and sends it. */
    void sendWholeSong();

    /** Commits bars typed in the Pattern Blocks window but not yet entered; every render calls it first. */
    std::function<void()> commitPendingPatternBlocks;

    /** Shows a toolbar menu at its button and calls back with the chosen id (0 when dismissed); tests put their
        own here. */
    std::function<void (juce::PopupMenu, juce::Component& target, std::function<void (int)> chosen)>
        showToolbarMenu = [] (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen)
    { menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (chosen)); };

    //==============================================================================
    // The song starter and the melody maker.

    /** Opens the song starter's dialog over the panel, or brings the open one to the front. */
    void cmdSongStarter();
    /** Deletes the song starter's dialog on a later turn of the message loop; the pointer is cleared at once. */
    void closeStarterWindow();
    /** Replaces the shown song with the starter's song as one undo step, first asking to keep an edited scratch
        sketch; over a named sketch the new song becomes a fresh unnamed sketch and the named one stays as it was. */
    void applyStarterSong (const riffmill::StarterSpec& spec);
    /** The open song starter dialog, or nullptr. */
    juce::Component* getStarterDialog() const noexcept { return starterDialog.getComponent(); }

    /** Opens the melody maker's window (or brings it forward), aimed at the current part or the whole song. */
    void openMelodyMaker();
    /** Writes the melody of a section (-1: every section) at a take, as one undo step; nothing without sections. */
    void writeMelody (int sectionIndex, int take);
    /** Removes the melody of a section (-1: every section), as one undo step; nothing where there is none. */
    void clearMelody (int sectionIndex);
    /** The melody maker's info box text for the song as shown. */
    juce::String melodyInfoText() const;
    /** The melody maker's window while it is open, else nullptr. */
    MelodyMakerWindow* getMelodyMakerWindow() const noexcept { return melodyMakerWindow.get(); }

    // Feature tracks and pattern blocks: their windows, the operations behind them and the strip beside the lanes.

    /** Opens the Feature Tracks window, or brings it forward, on track index (3 at most); -1 keeps the shown track
        of an open window and opens a new one on the last of the leading tracks with content. */
    void openFeatureTrack (int index);
    /** Stores an edited track (patch and level held to 0..127, start bar at least 1); an empty track is refused. A
        changed level reaches a playing band at once through onLaneLevel. */
    void setFeatureTrack (int index, const riffmill::FeatureTrack& track, bool withUndo);
    /** Empties a track as one undo step; its recording stays in the Feature Audio folder. */
    void clearFeatureTrack (int index);
    /** The common end of an import into a track: re-preview, the window on that track, the strip. */
    void afterFeatureImport (int index);
    /** A chosen or dropped file into a track as one undo step with a toast: a recording goes to importFeatureAudio,
        any other file is read as a MIDI part and placed where it belongs. A refused file changes nothing and says
        why. The track keeps its level when it had content, else gets 100. */
    void importFeatureFile (int index, const juce::File& file);
    /** A recording into a track: put into the Feature Audio folder, recorded at the song's tempo unless a
        Band-in-a-Box chord file beside it gives its tempo and count-in. */
    void importFeatureAudio (int index, const juce::File& file);
    /** The full path of the recording in the Feature Audio folder (copied or converted there when it is not in it
        already), or an empty string on failure. */
    juce::String copyIntoFeatureAudio (const juce::File& file);
    /** The folder recordings are kept in: the one set for the band, else the data folder's "Feature Audio". */
    juce::File featureAudioFolderFile() const;
    /** Brings the feature and block strip rows up to date with the song. */
    void refreshFeatureStrips();
    /** Fills the song up to four pattern blocks. */
    void ensurePatternBlocks();
    /** The song's pattern block, index held to 0..3, after ensurePatternBlocks. */
    riffmill::PatternBlock& patternBlock (int index);
    /** The song's feature track, index held to 0..3. */
    riffmill::FeatureTrack& featureTrackAt (int index);

    /** Opens the Pattern Blocks window, or refreshes it and brings it forward. */
    void openPatternBlocks();
    /** A MIDI phrase into a block as one undo step, with a toast; a file that is missing, empty, larger than a
        sketch may carry or no MIDI file changes nothing and says so. */
    void importPatternBlock (int index, const juce::File& file);
    /** Makes a block that holds MIDI a default block again, as one undo step. */
    void clearPatternBlock (int index);

    /** The open tool windows, or nullptr. */
    FeatureTrackWindow* getFeatureTrackWindow() const noexcept;
    PatternBlocksWindow* getPatternBlocksWindow() const noexcept;

    const juce::OwnedArray<juce::Slider>& getFeatureLevelSliders() const noexcept { return featureLevelSliders; }
    const juce::OwnedArray<juce::TextButton>& getFeatureMuteButtons() const noexcept { return featureMuteButtons; }
    const juce::OwnedArray<juce::Slider>& getBlockLevelSliders() const noexcept { return blockLevelSliders; }
    const juce::OwnedArray<juce::TextButton>& getBlockMuteButtons() const noexcept { return blockMuteButtons; }
    // The lyric prompt, paste chords and song chart windows: each made on first use, kept while open and deleted
    // after its close button, on a later turn of the message loop.

    /** Makes the "Lyrics Prompt" window with the lyric fields and the song's lyrics when there is none; brings it
        to the front. */
    void openLyricsPrompt();

    /** Makes the "Paste Chords" window when there is none, refreshes its section chooser and brings it to the
        front. */
    void openPasteChords();

    /** Makes the "Song Chart" window above the panel's window when there is none, puts the song's chart text in
        (unless the editor holds text typed there and not yet imported) and brings it to the front. */
    void openSongChart();

    /** The chart importer's question when a chart brings lyrics but no chords: "Lyrics without chords" over the
        chart window (over the panel without one); the answer (1 add, 2 replace, 0 cancel) goes to onAnswer. */
    void askHowToAddLyricsOnly (std::function<void (int answer)> onAnswer);

    /** Gives a row's section the lyrics (the lyric window's Apply); an index past the rows is ignored. No undo
        step, no save and no re-preview: the lyrics reach the sketch with its next save. */
    void applyLyricsToRow (int sectionIndex, const juce::String& lyrics);

    /** The chart and chord imports of the paste and chart windows. */
    riffmill::ChartImporter& getChartImporter() noexcept { return chartImporter; }

    /** The open windows; nullptr while none is open. */
    LyricsPromptWindow* getLyricsPromptWindow() const noexcept { return lyricsPromptWindow.get(); }
    PasteChordsWindow* getPasteChordsWindow() const noexcept { return pasteChordsWindow.get(); }
    ChartEditWindow* getChartWindow() const noexcept { return chartWindow.get(); }

    //==============================================================================
    // Chord and song exports, the project's chords, song forms and the song options of the menus. Each export
    // renders the song anew.

    /** Puts the Band-in-a-Box song text on the clipboard; its confirmation goes into the status line and a toast
        (the status line alone says when there are no chords). */
    void copyChordsForBiab();
    /** The chord-marker file's bytes, empty without chords; the status line tells of meters Band-in-a-Box counts
        its own way. */
    juce::MemoryBlock buildChordMarkerMidi();
    /** The sketch name (or "song") made legal, then "-ChordMarkers.mid". */
    juce::String chordMarkerFileName() const;
    /** Where the drag of "Chords to BiaB" writes its file: the temp folder's "Zellbox". */
    juce::File chordMarkerDragFile() const;
    /** The drag of "Chords to BiaB": the chord-marker file written there, then dragged out (copy only). */
    void dragChordMarkersOut();
    /** Saves the chord-marker file, or the band as a Format 0 MIDI file, where the user chooses. A name given
        ".mid" in place of its own extension asks before it replaces a file; a failed write says so in the status
        line. */
    void exportChordsForBiab();
    void exportSongAsMidi();
    /** The answer of the export chooser: remembers the folder and writes the bytes to the chosen file with the
        extension ".mid". */
    void saveChosenMidiFile (const juce::File& chosen, const juce::MemoryBlock& bytes);

    /** The project's chords as a new scratch sketch (after the keep-or-discard question), one section per chord
        line that holds a chord, with the notice about the project's meter. Without any chord the shown sketch stays
        as it is. */
    void importChordsFromDaw (const juce::StringArray& sectionNames, const juce::StringArray& chordLines, int bpm,
                              int beatsPerBar, bool compound, int numerator, int denominator, int laterChanges);
    /** Appends a song-structure template's sections ("verse-chorus", "vcvcb", "aaba") as one undo step. */
    void addSongStructure (const juce::String& formId);
    /** Adds a section of a named progression ("I-V-vi-IV" ...) in the song's key and mode after the current part's
        row (or last), as one undo step; a name the engine does not know gives one C major chord. */
    void addProgression (const juce::String& presetId);
    /** Edit > Add Section: a section named "Section". */
    void cmdAddSection();
    /** The song options of the Song menu; none records an undo step. */
    void setFullVoicings (bool on);
    void setEndingStyle (const juce::String& style, bool userChoice);
    void setIntroStyle (const juce::String& style);
    /** Held to 0..100 and stored as "rmCountInLevel". */
    void setCountInLevel (int level);

    /** Starts the external drag of a file; tests put their own. */
    std::function<void (const juce::File&)> startFileDrag;
    /** Asks before an export replaces a file the chooser did not warn about, calling replace after Replace; tests
        put their own. */
    std::function<void (const juce::File& target, std::function<void()> replace)> askReplaceFile;
    /** Shows a warning alert; tests put their own. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarningAlert;

    //==============================================================================
    // What the panel keeps, for its window, the program's test steps and tests.

    /** What the panel shows and keeps of its sketch. */
    riffmill::PanelState& getState() noexcept { return state; }
    const riffmill::PanelState& getState() const noexcept { return state; }

    /** The song's editing state beside the sketch: history, current part, clipboard, the edit under way. */
    riffmill::PanelSongState& getSongState() noexcept { return songState; }

    /** The user libraries, the band rig and the genre list. */
    riffmill::PanelLibraryState& getLibraryState() noexcept { return libraryState; }

    /** The band preview and its playhead. */
    riffmill::PanelPreviewState& getPreviewState() noexcept { return previewState; }

    /** The sketch commands working on the panel's state, and the hooks they call. */
    riffmill::SketchSession& getSketchSession() noexcept { return session; }
    riffmill::PanelHooks& getSketchHooks() noexcept { return sketchHooks; }

    /** Where the libraries are read from and written to. */
    riffmill::LibraryFolder& getLibraryFolder() noexcept { return libraryFolder; }

    /** The tap-tempo meter of the Tap button and the T key. */
    riffmill::TapTempo& getTapMeter() noexcept { return tapMeter; }

    /** The timer that keeps the play state current. */
    const BandPoll& getBandPoll() const noexcept { return bandPoll; }

    /** The layout last applied by resized. */
    const riffmill::PanelLayout& getLayout() const noexcept { return layout; }

    /** The section rows in song order, the current part's row and the row being dragged (nullptr: none). */
    const juce::OwnedArray<SectionRow>& getSectionRows() const noexcept { return sectionRows; }
    SectionRow* getCurrentPartRow() const noexcept { return currentPartRow; }
    SectionRow* getDraggedRow() const noexcept { return draggedRow; }

    /** The open chord editor, and the call-out box it opened in, for as long as the call-out lives. */
    ChordEditor* getOpenChordEditor() const noexcept;
    juce::Component::SafePointer<juce::Component>& getChordEditorCallOut() noexcept { return chordEditorCallOut; }

    /** The ids behind a lane's pattern box, in item order. */
    const juce::StringArray& getLanePatternIds (int lane) const { return lanePatternIds[lane]; }

    // The controls.
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getStarterButton() noexcept { return starterButton; }
    juce::ComboBox& getGenreBox() noexcept { return genreBox; }
    juce::ComboBox& getVariationBox() noexcept { return variationBox; }
    juce::ComboBox& getKeyBox() noexcept { return keyBox; }
    juce::ComboBox& getMeterBox() noexcept { return meterBox; }
    juce::ComboBox& getFeelBox() noexcept { return feelBox; }
    juce::Slider& getTempoSlider() noexcept { return tempoSlider; }
    juce::Slider& getLoosenessSlider() noexcept { return loosenessSlider; }
    juce::ToggleButton& getFullVoicingsToggle() noexcept { return fullVoicingsToggle; }
    juce::TextButton& getUndoButton() noexcept { return undoButton; }
    juce::TextButton& getRedoButton() noexcept { return redoButton; }
    juce::Label& getTransposeLabel() noexcept { return transposeLabel; }
    juce::TextButton& getTransposeDownButton() noexcept { return transposeDownButton; }
    juce::TextButton& getTransposeUpButton() noexcept { return transposeUpButton; }

    const juce::OwnedArray<ClickLabel>& getLaneLabels() const noexcept { return laneLabels; }
    const juce::OwnedArray<juce::ComboBox>& getLanePatternBoxes() const noexcept { return lanePatternBoxes; }
    const juce::OwnedArray<juce::TextButton>& getSoloButtons() const noexcept { return soloButtons; }
    const juce::OwnedArray<juce::TextButton>& getMuteButtons() const noexcept { return muteButtons; }
    const juce::OwnedArray<juce::TextButton>& getInstrumentButtons() const noexcept { return instrumentButtons; }
    const juce::OwnedArray<juce::Slider>& getLaneLevelSliders() const noexcept { return laneLevelSliders; }

    juce::Label& getFeatureBlocksLabel() noexcept { return featureBlocksLabel; }
    const juce::OwnedArray<juce::TextButton>& getFeatureButtons() const noexcept { return featureButtons; }
    const juce::OwnedArray<juce::TextButton>& getBlockButtons() const noexcept { return blockButtons; }

    juce::Viewport& getSectionsViewport() noexcept { return sectionsViewport; }
    SectionsContent& getSectionsContent() noexcept { return sectionsContent; }

    DragOutButton& getBiabButton() noexcept { return biabButton; }
    juce::TextButton& getAddSectionButton() noexcept { return addSectionButton; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getStopButton() noexcept { return stopButton; }
    juce::TextButton& getLoopButton() noexcept { return loopButton; }
    juce::TextButton& getSendButton() noexcept { return sendButton; }
    juce::TextButton& getSyncPlayButton() noexcept { return syncPlayButton; }
    juce::ComboBox& getPartBox() noexcept { return partBox; }
    juce::Slider& getMasterSlider() noexcept { return masterSlider; }
    juce::TextButton& getLyricsPromptButton() noexcept { return lyricsPromptButton; }
    juce::TextButton& getPasteChordsButton() noexcept { return pasteChordsButton; }
    juce::TextButton& getLiveChordsButton() noexcept { return liveChordsButton; }
    juce::TextButton& getSingleFingerButton() noexcept { return singleFingerButton; }
    juce::TextButton& getMomentaryButton() noexcept { return momentaryButton; }
    juce::TextButton& getFreeRunButton() noexcept { return freeRunButton; }
    juce::TextButton& getOnBarButton() noexcept { return onBarButton; }
    juce::TextButton& getFillButton() noexcept { return fillButton; }
    juce::ComboBox& getSplitBox() noexcept { return splitBox; }
    juce::ComboBox& getLeadBox() noexcept { return leadBox; }

private:
    void timerCallback() override;

    void buildHeader();
    void buildLaneRows();
    void wireHeader();
    void wireLaneRows();
    void buildStrip();
    void wireStrip();
    void refreshFeatureWindows();
    /** After a block changed outside its window: re-preview, the window, the strip. */
    void refreshAfterBlockChange();
    void changePatternBlock (int index, bool withUndo, bool strips,
                             const std::function<void (riffmill::PatternBlock&)>& change);
    void buildToolbar();
    void wireSketchHooks();
    /** Shows the library folder's notices in toasts and hands the outcome on. */
    juce::Result toldOutcome (juce::Result outcome);
    void closeSectionCallOuts();
    void wireSongState();
    /** The starter's song put in place once the shown sketch may go. */
    void putStarterSong (const riffmill::StarterSpec& spec);
    /** Refreshes an open melody maker from the song, once the rows show it. */
    void syncMelodyMaker();
    void wireTextWindows();
    void wireExports();
    /** Fills the Patterns menu's save-style and delete-style dialogs. */
    void wireStyleDialogs();
    /** Fills the Patterns menu's export and import dialogs of styles and patterns. */
    void wireExchangeDialogs();
    /** A box asking which user style, answered by the button of that text (Return) or Cancel (Escape); the answer
        gives the index chosen, which may lie outside a list changed since. */
    void askWhichUserStyle (const juce::String& title, const juce::String& message, const juce::String& answer,
                            std::function<void (int index)> onAnswer);
    /** The open chooser of an import; a chosen file goes to the member given. */
    void chooseFileToImport (const juce::String& title, const juce::String& patterns,
                             void (RiffmillNativePanel::*importChosen) (const juce::File&));
    void putProjectChords (const juce::StringArray& sectionNames, const juce::StringArray& chordLines, int bpm,
                           int beatsPerBar, bool compound, int numerator, int denominator, int laterChanges);
    /** The export chooser for bytes to write; a new one replaces an open one. */
    void chooseMidiFileFor (const juce::String& title, const juce::String& fileName, juce::MemoryBlock bytes);
    /** The drum editor's hooks, and what its save and delete do to the library. */
    void wireDrumEditor (DrumPatternEditorPanel& editor);
    void saveDrumPattern (const juce::String& name, const std::vector<int>& kick, const std::vector<int>& snare,
                          const std::vector<int>& hat, const std::vector<int>& openHat, const std::vector<int>& ride,
                          const std::vector<int>& sideStick, const std::vector<int>& rideBell);
    void deleteDrumPattern (const juce::String& name);
    /** The fill editor's hooks. */
    void wireFillEditor (FillPatternEditorPanel& editor);
    /** Re-previews a sounding song after a fill library change and tells an open fill editor. */
    void afterFillLibraryChange (const juce::String& name, const juce::Result& written, const juce::String& doneText);
    /** Writes the drum library, refills the Drums box, re-previews a sounding song and tells the editor. */
    void afterDrumLibraryChange (const juce::String& name, const juce::String& doneText);
    /** The guitar and bass editors' hooks; a save makes the pattern the lane's choice, a delete clears that. */
    void wireGuitarEditor (GuitarPatternEditorPanel& editor);
    void wireBassEditor (BassPatternEditorPanel& editor);
    void wirePianoEditor (PianoPatternEditorPanel& editor);
    void wireMelodyEditor (MelodyPatternEditorPanel& editor);
    /** Gives the open guitar and bass editors the song's meter. */
    void tellPitchedEditorsMeter();
    /** After a guitar or bass library write: refills the lane's box, re-previews a sounding song, tells the editor
        what was done, or the write's failure. */
    void afterPitchedLibraryChange (int lane, const juce::Result& written, PitchedPatternEditorPanel* editor,
                                    const juce::String& name, const juce::String& doneText);

    // The records the panel's files share: the sketch, the song's editing state, the libraries and the preview.
    riffmill::PanelState state;
    riffmill::PanelSongState songState;
    riffmill::PanelLibraryState libraryState;
    riffmill::PanelPreviewState previewState;

    riffmill::TapTempo tapMeter;
    /** Each sketch's capo by name, with the modification time of the file it was read from. */
    std::map<juce::String, std::pair<juce::Time, int>> capoCache;
    BandPoll bandPoll;

    // The hooks the sketch commands call and how they ask.
    riffmill::PanelHooks sketchHooks;
    riffmill::SketchDialogs sketchDialogs{*this};
    riffmill::SketchSession session{state, sketchHooks, sketchDialogs};
    riffmill::ChartImporter chartImporter{state, sketchHooks};

    juce::StringArray noteNames;
    std::vector<riffmill::QualityChoice> qualityChoices;

    // The header.
    juce::Label titleLabel, statusLabel, tempoLabel;
    juce::ComboBox genreBox, variationBox, keyBox, modeBox, meterBox, feelBox;
    juce::TextButton starterButton;
    juce::Component::SafePointer<juce::Component> starterDialog;
    juce::Slider tempoSlider;
    juce::TextButton tapButton;
    juce::Slider loosenessSlider, dynamicsSlider;
    juce::ComboBox playerBox;
    juce::Label loosenessLabel, dynamicsLabel;
    juce::ToggleButton fullVoicingsToggle;
    juce::TextButton undoButton, redoButton;
    juce::Label transposeLabel;
    juce::TextButton transposeDownButton, transposeUpButton;

    // The lane rows; the drum lane has no instrument button.
    juce::OwnedArray<ClickLabel> laneLabels;
    juce::OwnedArray<juce::ComboBox> lanePatternBoxes;
    juce::OwnedArray<juce::TextButton> soloButtons, muteButtons, instrumentButtons;
    juce::OwnedArray<juce::Slider> laneLevelSliders;
    juce::StringArray lanePatternIds[BandRig::numLanes];

    // The feature and block strip.
    juce::Label featureBlocksLabel;
    juce::OwnedArray<juce::TextButton> featureButtons;
    juce::OwnedArray<juce::Slider> featureLevelSliders;
    juce::OwnedArray<juce::TextButton> featureMuteButtons;
    juce::OwnedArray<juce::TextButton> blockButtons;
    juce::OwnedArray<juce::Slider> blockLevelSliders;
    juce::OwnedArray<juce::TextButton> blockMuteButtons;

    // The section area.
    juce::Viewport sectionsViewport;
    SectionsContent sectionsContent;
    juce::OwnedArray<SectionRow> sectionRows;
    SectionRow* currentPartRow = nullptr;
    SectionRow* draggedRow = nullptr;

    // The toolbar, and the live controls that are built and wired but never shown.
    DragOutButton biabButton;
    juce::TextButton addSectionButton, playButton, stopButton, sendButton, syncPlayButton, liveChordsButton,
        singleFingerButton, momentaryButton, freeRunButton, onBarButton, fillButton, lyricsPromptButton,
        pasteChordsButton, performButton;
    juce::ComboBox splitBox, leadBox;
    juce::TextButton loopButton;
    juce::Slider masterSlider;
    juce::Label masterLabel;
    juce::TextButton fxButton;
    juce::ComboBox partBox;

    // The open chord editor and the call-out box it lives in.
    juce::Component::SafePointer<ChordEditor> openChordEditor;
    juce::Component::SafePointer<juce::Component> chordEditorCallOut;

    // Tool windows, made on first use.
    std::unique_ptr<LyricsPromptWindow> lyricsPromptWindow;
    std::unique_ptr<PasteChordsWindow> pasteChordsWindow;
    std::unique_ptr<ChartEditWindow> chartWindow;
    std::unique_ptr<MelodyMakerWindow> melodyMakerWindow;
    std::unique_ptr<FeatureTrackWindow> featureTrackWindow;
    std::unique_ptr<PatternBlocksWindow> patternBlocksWindow;
    std::unique_ptr<juce::FileChooser> exportChooser;
    riffmill::PatternEditorWindows editorWindows;

    riffmill::LibraryFolder libraryFolder;
    std::unique_ptr<juce::FileChooser> importChooser;

    juce::Rectangle<int> headerArea, toolbarArea;
    riffmill::PanelLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillNativePanel)
};
