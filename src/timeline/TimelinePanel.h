#pragma once

#include "engine/EditItemID.h"
#include "engine/recording/RecordingThumbnailManager.h"
#include "riffmill/model/MidiTempoMap.h"
#include "timeline/ChordClipboard.h"
#include "timeline/ClipClipboard.h"
#include "timeline/FileDrops.h"
#include "timeline/PianoRollWindow.h"
#include "timeline/ProxyBusyBadge.h"
#include "timeline/SongSections.h"
#include "timeline/TimelineAutomationGesture.h"
#include "timeline/TimelineClipGestures.h"
#include "timeline/TimelineGeometry.h"
#include "timeline/TimelineOverlays.h"
#include "timeline/TimelineRulerGesture.h"
#include "timeline/TrackBounce.h"
#include "timeline/TrackInputMenu.h"
#include "tracks/ClipComponent.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackHeaderMenu.h"
#include "tracks/WaveformCache.h"

#include <atomic>
#include <climits>
#include <optional>

class AudioRecorder;

namespace engine
{
class AudioClipBase;
class AudioTrack;
class AutomatableParameter;
class ChordClip;
class Edit;
class Engine;
class MarkerClip;
class PitchSetting;
class Plugin;
class TempoSetting;
class TimeSigSetting;
class Track;
} // namespace engine

/** The bar between the header column and the clips that changes the header column's width. */
class HeaderResizeBar : public juce::Component
{
public:
    HeaderResizeBar();

    /** The proposed header width: the drag's x in the panel's coordinates. */
    std::function<void (int)> onWidthDragged;

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderResizeBar)
};

/** The arrangement view of the open edit: the ruler and lanes across the top, one row per shown top-level audio
    track (a header on the left, the track's clips to the right), two scroll bars and the header column's resize
    bar. The panel places every child itself from its view state (no viewport); the rules it applies live in
    zell::TimelineGeometry and the free functions below, its clip selection in zell::TimelineSelection and the
    clip gestures it forwards in zell::TimelineClipGestures. Its methods are spread over files by concern:
    TimelinePanel.cpp (construction, binding, tear-down), TimelinePanelRows.cpp (rows, selection, queued track
    changes), TimelinePanelLayout.cpp, TimelinePanelView.cpp (zoom, scroll, focus zoom), TimelinePanelAsync.cpp
    (asynchronous update, tree listener, one-copy plugins), TimelinePanelPaint.cpp and TimelinePanelLanes.cpp (the
    two paint passes), TimelinePanelTimer.cpp (the refresh timer), TimelinePanelPianoRolls.cpp (floating piano
    rolls and the chord answers), TimelinePanelChords.cpp (the chord track's commands and the chord lane's menu)
    and TimelinePanelSongMidi.cpp (the song's MIDI export). Message thread only. */
class TimelinePanel : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropTarget,
                      private juce::Timer,
                      private juce::ValueTree::Listener,
                      private juce::AsyncUpdater,
                      private juce::ScrollBar::Listener
{
public:
    TimelinePanel (engine::Engine&, AudioRecorder&);
    ~TimelinePanel() override;

    //==============================================================================
    /** Binds the panel to an edit, or to none, restores the view the edit keeps and rebuilds the rows. */
    void setEdit (engine::Edit*);

    /** The bound edit, or null. */
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Writes the view into the bound edit (the main window calls it before every save). */
    void saveViewState();

    /** The view the edit keeps under these keys. */
    static constexpr const char* zoomKey = "zellZoomX";
    static constexpr const char* scrollXKey = "zellScrollX";
    static constexpr const char* trackHeightKey = "zellTrackH";
    static constexpr const char* scrollYKey = "zellScrollY";

    static constexpr int defaultHeaderWidth = 185;

    double getPixelsPerSecond() const noexcept { return view.pixelsPerSecond; }
    double getScrollX() const noexcept { return view.scrollX; }
    double getScrollY() const noexcept { return view.scrollY; }
    int getHeaderWidth() const noexcept { return view.headerWidth; }

    /** The height of rows whose track has no height of its own. */
    int getDefaultTrackHeight() const noexcept { return view.defaultTrackHeight; }

    /** Sets the view, held to 10..1000 pixels per second, 40..160 pixels of default row height, a horizontal
        scroll of -10 or more and a vertical scroll of 0 or more; lays out and repaints. */
    void setView (double pixelsPerSecond, double scrollX, int trackHeight, double scrollY);

    /** The header column's width, held to 150..500; lays out and repaints when it changed. */
    void setHeaderWidth (int);

    //==============================================================================
    /** The view switches kept in the settings; each stores its value and repaints. */
    void setSnapToGrid (bool on);
    void setGridDivision (double beats); // held to 1/16..4 beats
    void setAutomationMode (bool on);
    void setShowTempoTrack (bool on);
    void setShowKeyTrack (bool on);

    bool isSnapToGrid() const noexcept { return gridSnapEnabled; }
    double getGridDivision() const noexcept { return gridStepBeats; }
    bool isAutomationMode() const noexcept { return automationMode; }
    bool isTempoTrackShown() const noexcept { return showTempoLane; }
    bool isKeyTrackShown() const noexcept { return showKeyLane; }
    bool isChordLaneShown() const noexcept { return showChordLane; }

    //==============================================================================
    /** The geometry of the current view, lanes and rows. */
    zell::TimelineGeometry getGeometry() const;

    int getTopAreaHeight() const;
    int getChordLaneHeight() const;
    bool isInKeyLane (int y) const;
    bool isInChordLane (int y) const;
    int getTrackHeight (int row) const;
    int heightOfTracks (int n) const;
    int trackIndexAtY (int y) const;
    int rowBoundaryNearestY (int y) const;

    /** The tracks that have rows, in row order. */
    juce::Array<engine::AudioTrack*> rowTracks() const;

    /** The row showing the track, or -1. */
    int headerIndexOfTrack (const engine::Track&) const;

    /** The row of the clip's track (among the tracks that have rows), or -1. */
    int rowOfClip (const engine::Clip&) const;

    //==============================================================================
    /** A row's own height: below 1 the row goes back to the default height, else held to 40..600. Written without
        undo (a view setting); ends zoom to fit and the focus zoom. */
    void setTrackRowHeight (engine::Track&, int height);

    /** Scrolls the rows by a wheel delta (50 pixels a unit), held to the rows. */
    void scrollVertically (float wheelDelta);

    /** Grows (direction > 0) or shrinks every row by 6 pixels; ends zoom to fit and the focus zoom. */
    void resizeAllTracks (float direction);

    /** Zooms onto one clip's track and span, or, for the clip already focused, goes back to the view before. */
    void enterTrackFocusZoom (engine::Clip&);
    void exitTrackFocusZoom();
    bool isFocusZoomActive() const noexcept { return focusZoomActive; }

    /** Posts enterTrackFocusZoom, as an audio clip's double-click does; nothing happens when the panel or the
        clip's place in the edit is gone by then. */
    void postTrackFocusZoom (engine::Clip&);

    //==============================================================================
    // Moving the playhead and the view (TimelinePanelView.cpp). Without an edit these do nothing, except the
    // automation lane setters, which only change the view.

    /** Asks for a position in the "Go to position" window and moves the playhead there on "Go". */
    void showGoToDialog();

    /** Moves the playhead to a typed position ("1:30.5", "17.3" or "17") and brings it into view. */
    void goToPosition (const juce::String& text);

    /** The playhead to the next (or previous) marker more than 0.1 ms away; nothing when there is none. */
    void jumpToMarker (bool next);

    /** Scrolls so that the song's end shows at 80 % of the clip area; the zoom stays. */
    void scrollToSongEnd();

    /** Fits the whole song into the view, or gives the view from before back; while the focus zoom is on, only
        leaves that. */
    void toggleZoomToFit();
    bool isZoomedToFit() const noexcept { return zoomedToFit; }

    /** The end of the last clip on the edit's audio tracks, nested ones included; 0 without an edit or clips. */
    double getSongEndTime() const;

    /** Zooms by a factor, keeping the time under a panel x in place; a zoom by hand ends zoom to fit and the
        focus zoom without restoring their views. */
    void zoomAroundX (int x, double factor);

    /** The pinch gesture: zooms about the mouse, or over the header column resizes every row. */
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    /** Scrolls when a time lies near or past an edge of the view, so that it shows a quarter into the view. */
    void ensureTimeVisible (double seconds);

    /** Snapping for a chord clip dragged in the chord lane: the grid, or another chord clip's edge within
        8 pixels that lies nearer. */
    double snapClipTime (double seconds, const engine::Clip* dragged) const;

    /** Which way a drag scrolls the view by itself: -1 left, 0 not, +1 right. The drag handlers set it. */
    void setAutoScrollDirection (int direction) noexcept { clipGestures.setAutoScrollDirection (direction); }
    int getAutoScrollDirection() const noexcept { return clipGestures.getAutoScrollDirection(); }

    /** One step of a drag's automatic scrolling, 0.15 s of song; the 33 ms timer runs it. */
    void autoScrollStep();

    /** Shows (creating the edit's chord track when it has none) or hides the chord lane. */
    void setShowChordTrack (bool on);

    /** Whether the automation lanes show pan (else volume). */
    void setAutomationShowsPan (bool pan);
    bool isAutomationShowingPan() const noexcept { return automationShowsPan; }

    /** Clips let clicks through to the panel while the automation lanes are drawn on or Even out is open. */
    void updateClipMouseModes();

    /** Whether a drag in an automation lane paints a curve freehand (the transport bar's Draw toggle). */
    void setAutomationDraw (bool on) noexcept { automationDraw = on; }
    bool isAutomationDraw() const noexcept { return automationDraw; }

    //==============================================================================
    // Adding tracks (TimelinePanelTracks.cpp).

    /** Adds count audio tracks after the last track that is neither an FX channel nor a group bus, as one undo
        step ("Add track" or "Add tracks"); a name that is not empty (blanks trimmed) names them, numbered on from
        the highest number that tracks of that name already have (zell::numberedTrackNames). */
    void addTracks (int count, const juce::String& name);

    /** The "Add tracks" window: how many (1-16) and an optional name; a count out of range gives a toast and
        adds nothing. Nothing without an edit. */
    void showAddTracksDialog();

    /** The header column's menu below the headers: "Add track" and "Add tracks...". */
    enum AddTrackMenuIds
    {
        addOneTrackId = 1,
        addSeveralTracksId = 2
    };
    static zell::HeaderMenu addTrackMenu();
    void chooseFromAddTrackMenu (int id);

    /** The panel's mouse (TimelinePanelMouse.cpp): a right press in the header column below the ruler band opens
        the add-track menu; the ruler places the playhead and makes, moves and clears the loop; a press in the rows
        places the playhead and starts the rubber band. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    /** A double-click on a row makes a 16-beat MIDI clip there and opens its piano roll. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The wheel scrolls; with Ctrl it zooms about the mouse, or over the header column resizes every row. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The loop range on the ruler, or none when there is none. */
    std::optional<zell::LoopRangeMarks> getLoopRangeMarks() const;

    /** Empties the loop range, turns looping off and tells onLoopRangeCleared. */
    void clearLoopRange();

    //==============================================================================
    // The commands of the track headers (TimelinePanelTracks.cpp). Those that need the edit do nothing without one.

    /** Monitors the track's live input, or stops; monitoring one switches the other headers' Mon off. */
    void monitorTrack (engine::AudioTrack&, bool on);

    /** Hides the track's take lanes when any shows, else shows them all. */
    void toggleTakeLanes (engine::AudioTrack&);

    /** Colours the track, or every selected track when it is one of several selected, as one "Track colour" step;
        a transparent colour gives the default back. */
    void colourTracks (engine::AudioTrack&, juce::Colour);

    /** Every audio clip of the track follows the project tempo, or none does. */
    void followTempoAll (engine::AudioTrack*, bool on);

    /** Selects the track and draws its volume (or pan) automation. */
    void showTrackAutomation (engine::AudioTrack*, bool pan);

    /** Freezes the track, or plays it live again; a freeze with nothing to render says so in the "Freeze" alert. */
    void toggleFreeze (engine::AudioTrack*);
    static juce::String nothingToFreezeMessage (const juce::String& trackName);

    /** The drop line of a header drag at the row boundary nearest a panel y. */
    void showTrackDropAt (int y);

    /** Moves a dragged track so that it comes before the row under a panel y (first above the first row, last
        past the last); dropped on its own row it stays. */
    void moveTrackToRow (engine::AudioTrack*, int y);

    //==============================================================================
    // A track's input menu (TimelinePanelInputMenu.cpp); its items and their actions are zell::buildInputMenu and
    // zell::inputMenuAction.

    /** The MIDI menu for a track that plays an instrument, else the audio menu, at the header's input button;
        nothing without a header or an edit. */
    void showInputMenu (TrackHeaderComponent*);

    /** What the menu of a header answers with: it finds the header and its track again and does nothing once
        either is gone (the rows may be rebuilt while the menu is open). */
    std::function<void (int)> inputMenuAnswer (TrackHeaderComponent&);

    /** The input button's text from the recorder's choice for the header's track. */
    void refreshInputLabel (TrackHeaderComponent*);

    bool isTrackDropIndicatorVisible() const noexcept { return trackDropIndicatorVisible; }
    int getTrackDropIndicatorY() const noexcept { return trackDropIndicatorY; }

    /** Adds the "Click" track after the last audio track: a MIDI clip from 0 to the end of the last whole beat
        that covers the song (eight bars for an empty or very short song), with the high wood block on every bar's
        first click step and the low one on the others, on channel 10, played by the program's SoundFont
        instrument. Without undo steps of its own. Says so in a toast. */
    void addClickTrack();

    /** Every audio clip follows the project tempo, or none does. Opens no transaction: the edit's idle undo
        boundary keeps it one step. */
    void setGlobalWarp (bool on);

    /** Brings the rows up to date after a key change moved notes or chords (numberMoved above 0). */
    void refreshAfterKeyMove (int numberMoved);

    //==============================================================================
    // Bounce and join (TimelinePanelBounce.cpp), glue, close gap and transpose (TimelinePanelGlue.cpp). Their rules
    // and steps are the plain functions of TrackBounce.h and ClipGlue.h; these run them on the bound edit with the
    // "Bouncing to audio" window and say what happened. Without an edit each does nothing.

    /** Renders the track to a new track after it ("<name> (bounce)") and mutes it; refusals and failures in the
        "Bounce" alert. */
    void bounceTrack (engine::AudioTrack&);

    /** Renders the span of the selected clips of one track to a new track; the source stays unmuted. */
    void bounceSelectedClips();

    /** Renders the clips into one file and puts one clip in their place ("Join clips"); false with the message in
        error leaves them as they were. */
    bool joinClips (juce::Array<engine::Clip*>, juce::String& error);

    /** Lets a bounced clip follow the song's tempo where it is constant; does nothing yet. */
    void makeBounceFollowTempo (engine::AudioClipBase&);

    /** Glues the clip to the clip touching its left or right edge (within 50 ms) as one step "Glue clips". */
    void glueWithNeighbour (ClipComponent&, bool left);

    /** Glues clips into one: MIDI clips merge, segments of one recording grow back into one clip, other audio is
        joined by rendering; mixed kinds set error. Callers open the transaction and show the error. */
    void glueClips (juce::Array<engine::Clip*>, juce::String& error);

    /** Cuts the clip's span out of the whole song as one step "Close gap": later material moves back. */
    void closeGap (ClipComponent&);

    /** Moves the notes of the selected MIDI clips, or of the whole song with its chord track, by semitones, held so
        no note leaves 0..127; drum clips stay. */
    void transposeMidi (int semitones, bool wholeSong);

    /** Before a time range leaves the song: key changes inside it go (the last one moving to the range's start
        when none starts at its end, so the key in force there carries on), later ones move back. */
    void shiftKeyChangesAfterDelete (engine::TimeRange);

    //==============================================================================
    // Moving and trimming clips (TimelinePanelClips.cpp) and the clip commands of the Edit menu
    // (TimelinePanelClipboard.cpp, glue in TimelinePanelGlue.cpp). Their rules are the plain functions of
    // ClipMoves.h and ClipClipboard.h. Without an edit each does nothing.

    /** Splits the selected clips at the playhead as one step "Split clip" (clips it does not cross stay). */
    void splitSelectedClips();

    /** Removes the selected clips as one step "Delete clip". */
    void deleteSelectedClips();

    /** Glues the selected clips of each track into one, as one step "Glue" however many render; mixed kinds say so
        in the "Glue" box. */
    void glueSelectedClips();

    /** Cuts the time region out of the selected tracks' clips (every row's without a selection) as one step
        "Delete region"; the gap stays. A region under 1 ms is cleared instead. */
    void deleteRegion();

    /** Cuts the time region out of the whole song and closes the gap as one step "Ripple delete region". */
    void rippleDeleteRegion();

    /** The selected clips (or, with none, every clip of the selected tracks) become the clip clipboard. */
    void copySelectedClips();

    /** Copies the selected clips and pastes them right after themselves, on their own rows. */
    void duplicateSelectedClips();

    /** Pastes the clipboard with its earliest clip at a time and its top row on the current track; the audio
        under the pasted clips gives way and the pasted clips become the selection. Opens no transaction. */
    void pasteClipsAt (double seconds);

    /** Pastes the clipboard onto new tracks after the last row, one per row it was copied from, each clip at the
        time it was copied from; the pasted clips become the selection. One step "Paste to new track". */
    void pasteToNewTrack();

    /** Copies the selected clips and pastes them count times end to end after themselves, on their own rows, as
        one step "Duplicate multiple"; the last copy is selected. */
    void duplicateMultiple (int count);

    /** Copies a track with its effects and clips to a new track "<name> copy" below it, as one step "Duplicate
        track". */
    void duplicateTrack (engine::AudioTrack*);

    /** Sends the part of a take inside the time region (all of it without one) to the comp track as a clip "Comp",
        and clears the region. Opens no transaction: the edit's idle undo boundary makes it one step. */
    void compTake (engine::AudioClipBase&);

    /** The first row named exactly "Comp", made at the top when there is none; null without an edit or when the
        edit makes no more tracks. */
    engine::AudioTrack* getCompTrack();

    const zell::ClipClipboard& getClipClipboard() const noexcept { return clipClipboard; }

    /** The clip menu's Undo and Redo: one step of the edit's undo manager, then the rows rebuilt. */
    void undoFromClipMenu (bool redo);

    /** The clip menu's Delete: the time region when there is one, else the selected clips. */
    void deleteFromClipMenu();

    /** The other audio of the clips' tracks gives way to them (zell::makeRoomForMovedClips); the components of
        clips that went are dropped. True when any clip was trimmed, split or removed. */
    bool makeRoomForMovedClips (const juce::Array<engine::Clip*>&);

    /** The timer's auto-scroll step: with no button held the drag has ended and the scrolling stops; otherwise the
        view scrolls on, a clip edge being trimmed follows it, and without a selected or trimmed clip the playhead
        goes to the time at the edge. */
    void autoScrollTick (bool buttonHeld);

    /** The clips that move with the one being dragged; empty outside a move drag. */
    const juce::Array<ClipComponent*>& getDragGroup() const noexcept { return dragGroup; }

private:
    juce::Array<ClipComponent*> dragGroup;
    juce::Array<juce::Point<int>> dragStartPositions;
    bool dragSpansTracks = false;
    zell::ClipClipboard clipClipboard;
    // Kept across edits, so chords can be pasted into the next project.
    std::vector<zell::ChordClipboardEntry> chordClipboard;
    bool glueStepOpen = false; // a rendering join then adds to the glue's step

    void wireClipDrags (ClipComponent&);
    void clipDragStarted (ClipComponent&);
    void clipDragMoved (ClipComponent&, int dx, int dy);
    void clipMoved (ClipComponent&, int x, int y);
    void clipTrimmed (ClipComponent&, int x, bool atStart);
    void pasteClipboard (double seconds, int topRow);
    void showPastedClips (const juce::ReferenceCountedArray<engine::Clip>&);

public:
    //==============================================================================
    /** Rebuilds every header and clip component; first asks the docked piano roll to check its clip and closes
        floating rolls whose clip has left the edit. */
    void rebuildComponents();

    /** Redraws the rows one message-loop step later (carrying out queued track changes); calls before then merge. */
    void refreshAsync();

    /** The docked roll's check, then every floating roll whose clip is not on an audio track of the edit (all of
        them without an edit) is deleted. */
    void prunePianoRollWindows();

    /** Selects a track: Shift extends from the anchor, Ctrl toggles, otherwise it alone. */
    void selectTrack (engine::AudioTrack*, juce::ModifierKeys);

    /** Makes these tracks the selection, as a command that made them does: the first becomes the current track and
        its row comes to the top of the view (as far as the rows below fill it); onSelectedTrackChanged is told. */
    void selectTracks (const juce::Array<engine::AudioTrack*>&);
    const juce::Array<engine::AudioTrack*>& getSelectedTracks() const noexcept { return selectedTracks; }
    engine::AudioTrack* getCurrentTrack() const noexcept { return currentTrack; }

    /** Selects a clip: Shift or Ctrl toggles, a plain click on an unselected clip makes it the selection. */
    void selectClip (ClipComponent&, juce::ModifierKeys);

    /** The selected row clips that are in the edit, in selection order; none without an edit. */
    juce::Array<engine::Clip*> getSelectedClips() const;

    /** The selected chord clips that are in the edit, in selection order; none without an edit. */
    juce::Array<engine::Clip*> getSelectedChordClips() const;

    const zell::TimelineSelection& getSelection() const noexcept { return selection; }

    /** A plain click on a clip at a panel x: the playhead goes there (snapped, never before 0). */
    void clickedAt (int x);

    /** The time at a panel x moved to the grid when snapping is on (never below 0). */
    double snapToGrid (double seconds) const;

    /** Queue a track's deletion (with its takes) or a new audio track below it for the next asynchronous update. */
    void queueTrackDeletion (engine::AudioTrack&);
    void queueInsertTrackBelow (engine::AudioTrack&);

    /** Makes an audio clip follow the project tempo (bpm <= 0: the tempo at its start) or stop following it.
        Opens no undo transaction of its own. */
    void setClipFollowsTempo (engine::AudioClipBase&, bool follow, double bpm);

    /** Finds one-copy plugins in an added or removed tree and posts their processing step. */
    void oneCopyPluginsMoved (const juce::ValueTree&, bool added);

    //==============================================================================
    // Files onto the timeline: drops, imports and inserted audio (TimelinePanelDrops.cpp).

    /** Whether one of the files is audio or MIDI the timeline takes (none is opened). */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;

    /** Files dropped (or handed over) at a point of the panel, as one undo step: audio copied into the song folder
        and placed on the row under the drop or on new tracks, MIDI files imported as parts, chords and sections;
        then what came from Band-in-a-Box is reported and a tempo map found is offered. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Drags from the program's own file browser: a description naming an audio or MIDI file. */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** A MIDI file's parts onto new tracks after `preceding` (advanced), or its one part onto the row's track; its
        chords, sections and tempo map as the drop takes them. Opens no undo transaction. */
    void importMidiFile (const juce::File&, double timeSeconds, engine::Track*& preceding,
                         engine::AudioTrack* rowTrack);

    /** The file the song should play for an outside audio file: a copy in the song folder's "ImportedAudio". */
    juce::File importAudioIntoSongFolder (const juce::File&);

    /** Imports a file as a drop at the view's left edge; importFileAt drops it at a time after the current track,
        applies a MIDI file's tempo at once and selects the tracks it made. Folders and empty paths are ignored. */
    void importFile (const juce::File&);
    void importFileAt (const juce::File&, double timeSeconds);

    /** The header's "Insert audio file at the playhead...": a chooser, then the chosen files one after another. */
    void chooseAudioToInsertOn (engine::AudioTrack&);
    void insertAudioFiles (engine::AudioTrack&, const juce::Array<juce::File>&, double timeSeconds);

    /** Keeps the richest tempo map of a drop; offerPendingTempoMap applies it at once to a song that had no clips,
        forgets one the song already follows, and otherwise keeps it for the tempo question. */
    void keepPendingTempoMap (const MidiTempoMap&, double offsetBeats, const juce::String& fileName);
    void offerPendingTempoMap();
    bool hasPendingTempoMap() const noexcept { return !pendingTempo.isEmpty(); }

    /** Finds chords in notes and places them on the chord lane between two beats, grainBeats at a time, optionally
        sending them to Riffmill; returns how many it placed. The chord tools fill it; while it is empty a MIDI file
        dropped on the chord lane is answered "Not available yet". */
    std::function<int (const juce::Array<zell::ChordSourceNote>&, double startBeat, double endBeat,
                       bool sendToRiffmill, double grainBeats)>
        placeDetectedChords;

    /** Band-in-a-Box parts as markers (marked zellBiabMarker with the import's start in ms), renamed in place when
        the same import comes again. Counts what it adds. */
    void addBandInABoxMarkers (const juce::Array<std::pair<double, juce::String>>& parts, double importStartSeconds);

    /** Brings the floating roll of the clip to the front, or opens one owned by the main window.
        position is where in the clip to look, 0..1. */
    void openPianoRollFor (engine::MidiClip&, double position);

    /** Connects a piano-roll editor's hooks to the timeline: repaints after its edits, whether its chord lane
        shows, and adding, renaming and deleting chords. */
    void wirePianoRollEditor (PianoRollComponent&);

    //==============================================================================
    // The song as a MIDI file, and chord edits from the chord picker (TimelinePanelSongMidi.cpp,
    // TimelinePanelPianoRolls.cpp).

    /** Builds the song's Format 1 MIDI file (zell::buildSongMidi) and asks where to save it, starting at
        "song.mid" in the last browse folder; with no MIDI to write it says so and asks nothing. */
    void exportSongAsMidiFile();

    /** Writes the song's file to the file a chosen name stands for and says how that went in a toast; a name
        that gained ".mid" and names an existing file is asked about first. */
    void saveSongMidiFile (std::shared_ptr<const juce::MidiFile>, const juce::File& chosen);

    /** The chord picker at a screen point; the chord picked starts at the time and lasts two beats. Nothing
        without an edit or a chord track. */
    void addChordAt (double seconds, juce::Point<int> screenPosition);

    /** The picker's answer to addChordAt: a chord clip from the time to two beats later (counted in beats there)
        on the chord track. Opens no transaction: the edit's idle undo boundary makes it one step. */
    void addChordNamed (double seconds, const juce::String& name);

    /** The chord picker at a screen point; the chord picked renames the chord clip. */
    void editChordName (engine::ChordClip&, juce::Point<int> screenPosition);

    /** The chord clip whose span [start, end) holds the time at a panel x, or null (also without a chord track). */
    engine::ChordClip* chordClipAtX (int x) const;

    /** Removes a chord as one "Delete chord" step. */
    void deleteChord (engine::ChordClip&);

    /** Removes the selected chords (the edit's idle undo boundary makes it one step). */
    void deleteSelectedChords();

    //==============================================================================
    // The chord track's commands (TimelinePanelChords.cpp; rules in ChordClipboard.h and ChordChart.h). None opens
    // an undo transaction: the edit's idle undo boundary makes each one step.

    /** The selected chords onto the chord clipboard, in beats, with a toast. */
    void copySelectedChords();
    /** The chord clipboard at the playhead (its spacing kept in beats); the pasted chords become the selection. */
    void pasteChordsAtPlayhead();
    const std::vector<zell::ChordClipboardEntry>& getChordClipboard() const noexcept { return chordClipboard; }

    /** Whether the clip is one of the selected chords still on the chord track. */
    bool isChordSelected (const engine::Clip*) const;

    /** The "Paste chords" window: its text replaces every chord, laid out in bars of the first time signature. */
    void pasteChordsToChordTrack();
    /** The answer of that window: with Paste (1) and a text holding chords they replace the chord track. */
    void pasteChordTextAnswered (int result, const juce::String& text);
    /** Replaces the chord track's chords with the list ("name", "beat", "beats"), shows the lane, says so. */
    void placeChordsOnChordTrack (const juce::var& chords);
    /** The chords as MIDI notes on a new track "Chords (MIDI)", selected. */
    void chordsToMidiTrack();
    /** The chord names, joined by blanks, on the system clipboard. */
    void copyChordTrackToClipboard();
    /** The whole chart through onSendToRiffmill. */
    void sendChordsToRiffmill();
    /** The first time signature as Riffmill counts it; 4 and not compound without an edit. */
    void meterForRiffmill (int& beatsPerBar, bool& compound) const;
    /** The chart of the chords starting in [fromBeat, toBeat) (negative: no bound); true when it has a section. */
    bool collectSectionsAndChords (juce::StringArray& sectionNames, juce::StringArray& chordLines, double fromBeat,
                                   double toBeat) const;

    /** The chord lane's right-click menu, for the chord clicked (null on empty lane) at a point on screen. */
    void showChordLaneMenu (engine::ChordClip* clicked, juce::Point<int> screenPosition);
    /** Carries out a choice of that menu. */
    void chooseFromChordLaneMenu (int id, engine::ChordClip* clicked, juce::Point<int> screenPosition);

    /** The chord chart is to go to Riffmill: section names, chord lines, tempo, beats per bar, compound. */
    std::function<void (const juce::StringArray&, const juce::StringArray&, int, int, bool)> onSendToRiffmill;

    /** The song export's chooser, kept until the next export replaces it. */
    juce::FileChooser* getSongMidiChooser() const noexcept { return songMidiChooser.get(); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The clip components of the rows, in row and clip order. */
    const juce::OwnedArray<ClipComponent>& getClipComponents() const noexcept { return clipComponents; }

    /** The headers of the rows, in row order. */
    const juce::OwnedArray<TrackHeaderComponent>& getTrackHeaders() const noexcept { return trackHeaders; }

    /** Brings every header up to date with its track (the panel's timer calls it). */
    void refreshTrackHeaders();

    /** The thumbnails the clips draw from; they are kept in the project's "WaveCache" folder once it has one. */
    WaveformCache& getWaveformCache() noexcept { return waveformCache; }

    HeaderResizeBar& getHeaderResizeBar() noexcept { return headerResizeBar; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalScrollBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalScrollBar; }

    //==============================================================================
    // Callbacks the owners fill; an empty one is never called.

    /** The drawing mode of the automation lanes changed (on, shows pan). */
    std::function<void (bool, bool)> onAutomationModeChanged;
    /** The current track changed (null when none). */
    std::function<void (engine::AudioTrack*)> onSelectedTrackChanged;
    std::function<void()> onLoopRangeCleared;
    /** A MIDI clip is to be shown in the docked piano roll. */
    std::function<void (engine::MidiClip&)> onDockPianoRoll;
    std::function<void (bool)> onMidiTapInputChanged;
    /** Tracks were added, removed or moved on the rows. */
    std::function<void()> onTracksChanged;
    std::function<void (engine::Plugin&)> onOpenPluginWindow;
    /** A plugin left the edit: its window is to close. */
    std::function<void (engine::Plugin&)> onClosePluginWindow;
    std::function<void (engine::AudioTrack&, juce::Component*)> onOpenChannelStrip;
    /** The track's effect rack is to show, anchored at the component. */
    std::function<void (engine::AudioTrack&, juce::Component*)> onShowTrackEffects;
    /** Called before the rows are rebuilt, so the docked piano roll can close when its clip is gone. */
    std::function<void()> onCheckDockedPianoRoll;
    /** What the taps of one playback become until the tempo tools take them (see buildTapTempoMap). */
    std::function<void (const juce::Array<double>&)> onTapTempoMap, onEvenOutTaps;

    /** The floating piano rolls; removing one deletes its window. */
    juce::OwnedArray<PianoRollWindow> pianoRollWindows;

private:
    engine::Engine& engine;
    AudioRecorder& recorder;
    engine::Edit* edit = nullptr;

    zell::TimelineView view;
    bool showTempoLane = false, showKeyLane = false, showChordLane = false;
    bool gridSnapEnabled = false;
    double gridStepBeats = 1.0;
    bool automationMode = false;
    bool zoomedToFit = false;
    zell::TimelineView fitSavedView;
    bool automationShowsPan = false;
    bool automationDraw = false;

    bool focusZoomActive = false;
    zell::TimelineView focusSavedView;
    juce::var focusSavedTrackHeight;
    engine::EditItemID focusClipId, focusTrackId;

    std::atomic<bool> layoutPending{false};
    bool tracksMoved = false; // a track came or went since the last asynchronous update
    bool updatingScrollBars = false;

    juce::Array<engine::AudioTrack*> selectedTracks;
    engine::AudioTrack* currentTrack = nullptr;
    engine::AudioTrack* selectionAnchor = nullptr;
    zell::TimelineSelection selection;
    zell::TimelineClipGestures clipGestures{selection};

    juce::Array<engine::EditItemID> pendingTrackDeletions;
    engine::EditItemID pendingInsertBelowId;

    HeaderResizeBar headerResizeBar;
    juce::ScrollBar horizontalScrollBar{false}, verticalScrollBar{true};
    WaveformCache waveformCache;
    juce::OwnedArray<TrackHeaderComponent> trackHeaders;
    juce::OwnedArray<ClipComponent> clipComponents;

    zell::BounceRenderer bounceWindowRenderer();

    /** Runs a command one message-loop turn after the menu that chose it, while the panel has an edit: the
        commands that render run a window of their own and rebuild the rows, which must not happen under the
        component whose menu is answering. */
    void runAfterMenu (std::function<void (TimelinePanel&)>);
    void wireClipEditCommands (ClipComponent&);
    void wireClipCallbacks (ClipComponent&); // TimelinePanelClipCallbacks.cpp
    void finishBounce (const zell::BounceResult&);
    void buildTrackRow (engine::AudioTrack&);

    /** The row showing the component's clip's track, or -1; the row found is kept on the component for the next
        layout. */
    int rowOfComponent (ClipComponent&);
    inline static const juce::Identifier rowPropertyName{"timelineRow"};
    void wireTrackHeader (TrackHeaderComponent&, engine::AudioTrack&);
    void wireClip (ClipComponent&);
    zell::InputMenuContext inputMenuContextFor (const engine::AudioTrack&) const;
    void applyInputMenuResult (TrackHeaderComponent&, engine::EditItemID trackId, const zell::InputMenuContext&,
                               int result);
    void updateHeaderSelection();

    /** Where the clip gestures look for the clips: each component's clip and bounds. */
    juce::Array<zell::TimelineClipGestures::ClipArea> clipAreas() const;

    /** Brings every clip component's outline up to date with the selection. */
    void showClipSelection();
    void refreshScrollBars();
    void layOutAndRepaint();
    void carryOutQueuedTrackChanges();
    void oneCopyPluginStep (engine::Plugin&, bool added);
    bool rowsMatchEdit() const;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

public:
    //==============================================================================
    // Drawing (TimelinePanelPaint.cpp, TimelinePanelLanes.cpp) and the 33 ms refresh timer (TimelinePanelTimer.cpp).
    // The rules they apply are the plain functions of TimelineDrawing.h.

    /** The parts of the two paint passes, in the order paintOverChildren calls those drawn over the clips. */
    void paintGrid (juce::Graphics&);
    void paintRuler (juce::Graphics&);
    void paintTempoLane (juce::Graphics&);
    void paintKeyLane (juce::Graphics&);
    void paintChordLane (juce::Graphics&);
    void paintPlayhead (juce::Graphics&);
    void paintTimeRegion (juce::Graphics&);
    void paintMarquee (juce::Graphics&);
    void paintVolumeLanes (juce::Graphics&);
    void paintMarkerFlags (juce::Graphics&);

    /** The highlighted time region (either order), or none. */
    void setTimeRegion (double start, double end);
    void clearTimeRegion();
    bool hasTimeRegion() const noexcept { return timeRegionExists; }

    /** The time region's ends in seconds, ordered; none when no region is set. */
    std::optional<engine::TimeRange> selectedRange() const;

    /** The clip rubber band (TimelinePanelRows.cpp): begin remembers the clips selected before it, set moves it
        (panel coordinates) and selects what it touches, end takes it away leaving the selection. */
    void beginClipMarquee();
    void setClipMarquee (juce::Rectangle<int>);
    void endClipMarquee();
    void updateMarqueeSelection();

    /** The chord clips shown selected on the chord lane. */
    void setChordSelection (const juce::Array<engine::Clip*>&);

    /** The time of the "Bar 1" flag of Even out while it is placed, or below 0 for none; repaints. */
    void setEvenOutBar1Time (double seconds);

    /** The insertion line at a y while a track header is dragged to another row; repaints. */
    void setTrackDropIndicator (bool visible, int y);

    /** The outline while files are dragged over the panel; repaints. */
    void setFileDropHighlighted (bool);

    zell::ProxyBusyBadge& getProxyBusyBadge() noexcept { return proxyBusyBadge; }

    /** One tick of the refresh timer: headers, taps at stop, queued layouts, the playhead followed, repaints. */
    void timerTick();

    int getTickCount() const noexcept { return tickCount; }

    /** The areas the last tick asked to repaint; the whole panel when it repainted all of it. */
    const juce::Array<juce::Rectangle<int>>& getLastTickRepaints() const noexcept { return lastTickRepaints; }

    /** How many layouts the timer has run for queued clip moves. */
    int getQueuedLayoutCount() const noexcept { return queuedLayouts; }

    /** A tap of tap tempo or Even out at a time in seconds; the taps of one playback are used when it stops. */
    void addTap (double seconds) { taps.add (seconds); }
    const juce::Array<double>& getTaps() const noexcept { return taps; }

    /** Drops the taps at the next stop (the bar-1 preview plays without taking taps). */
    void discardTapsAtNextStop() { discardTapsAtStop = true; }

    /** While Even out waits for taps, the taps of a playback go to endEvenOutTapping instead of the tap tempo map. */
    void setEvenOutWaitingForTaps (bool waiting) { evenOutWaiting = waiting; }

    /** What the taps of one playback become; the tempo tools fill them, until then they tell onTapTempoMap and
        onEvenOutTaps. */
    void buildTapTempoMap (const juce::Array<double>& tapTimes);
    void endEvenOutTapping (juce::Array<double> tapTimes);

    //==============================================================================
    // Whole-song edits by bars (TimelinePanelSections.cpp); the rules they apply are in SectionDialogRules.h and
    // the edits themselves in SongSections.h. Without an edit each does nothing.

    using SectionAction = zell::section::SectionAction;

    /** A section command at a time in seconds (negative: the playhead): the section around it is duplicated or
        deleted at once, or the copy and move dialogs ask where to. */
    void runSectionCommand (SectionAction, double seconds);

    /** The marked bars, else the bars between the markers around the time. */
    bool findSectionAt (double seconds, int& firstBar, int& endBar, juce::String& name);

    /** The "Copy a section" or "Move a section" dialog for bars firstBar..endBar - 1. */
    void showSectionDialog (SectionAction, int firstBar, int endBar, const juce::String& name);

    /** Carries a section command out as one undo step and reports it. */
    void applySectionAction (SectionAction, int firstBar, int endBar, int destBar, const juce::String& name);

    /** The first bar after the last clip of the song (markers aside); 1 without an edit. */
    int getSongEndBar() const;

    /** The "Insert bars" dialog, at a time in seconds (negative: the playhead). */
    void showInsertBarsDialog (double seconds);

    /** Puts blank bars in as one undo step, for the whole song or the selected tracks with their takes. */
    void insertBlankBars (int bar, int count, bool selectedTracksOnly);

    /** The count the insert-bars dialog offers: 4, then the last count inserted. */
    int getBarsLastInserted() const noexcept { return barsLastInserted; }

private:
    zell::ProxyBusyBadge proxyBusyBadge{engine};
    std::unique_ptr<juce::FileChooser> songMidiChooser;
    bool timeRegionExists = false;
    double timeRegionStart = 0.0, timeRegionEnd = 0.0;
    double evenOutBar1Time = -1.0;
    bool trackDropIndicatorVisible = false;
    int trackDropIndicatorY = 0;
    bool fileDropHighlighted = false;

    // The drop under way (TimelinePanelDrops.cpp).
    struct PendingTempo
    {
        MidiTempoMap map;
        double offsetBeats = 0.0;
        juce::String fileName;
        juce::Array<engine::EditItemID> clips; // audio placed with it, which stops following the tempo
        bool isEmpty() const { return map.tempos.isEmpty() && map.timeSigs.isEmpty(); }
    };
    PendingTempo pendingTempo;
    bool applyTempoOnImport = false, songEmptyBeforeDrop = false;
    int chordsPlacedByDrop = 0, markersAddedByDrop = 0;
    double forcedDropTime = -1.0;
    engine::Track* forcedDropTrack = nullptr;
    std::unique_ptr<juce::FileChooser> insertAudioChooser;
    void readChordsFromDroppedMidi (const juce::File&, int x);

    int barsLastInserted = 4;
    void showSectionToast (const juce::String&);

    int tickCount = 0, queuedLayouts = 0;
    bool wasPlaying = false, discardTapsAtStop = false, evenOutWaiting = false;
    juce::Array<double> taps;
    double previousPosition = -1.0, recordingStartPosition = 0.0;
    bool following = false;
    int returnCountdown = 0;
    int lastPlayheadX = INT_MIN;
    juce::Array<juce::Rectangle<int>> lastTickRepaints;

    /** The loop range and switch as last drawn. */
    struct LoopShown
    {
        double start = 0.0, end = 0.0;
        bool on = false;

        bool operator!= (const LoopShown& other) const noexcept
        {
            return start != other.start || end != other.end || on != other.on;
        }
    } loopShown;

    /** Something the panel itself draws changed in the edit (the listener sets it, the next tick repaints once). */
    std::atomic<bool> panelContentChanged{false};
    void notePanelContentChange (const juce::ValueTree&);

    void paintVolumeLane (juce::Graphics&, const zell::TimelineGeometry&, engine::AudioTrack&, int rowTop,
                          int rowHeight);
    void refreshShownTrackHeaders (bool all);
    void tapsAtStop (bool playing);
    bool followPlayhead();
    void repaintAfterTick (bool centred);

public:
    //==============================================================================
    // What recording and waveform reading show over the clips, markers at the playhead and renaming, the time
    // region's gesture and the split at its edges (TimelinePanelOverlays.cpp, TimelinePanelMarkers.cpp).

    /** Takes the MIDI that reached each recording track since the last tick into the live notes (every tick). */
    void gatherLiveNotes();
    const zell::LiveNoteStore& getLiveNotes() const noexcept { return liveNotes; }

    /** A live note's bar on a row, as the next paint draws it. */
    struct LiveNoteBar
    {
        int row = 0;
        juce::Rectangle<int> area;
        bool held = false;
    };

    /** The bars of the rows' live notes; a nested track's notes have no row and show on none. */
    std::vector<LiveNoteBar> liveNoteBars() const;

    /** The three overlays, in the order paintOverChildren draws them. */
    void paintRecordingWaveforms (juce::Graphics&);
    void paintLiveNotes (juce::Graphics&);
    void paintAnalysisBox (juce::Graphics&);

    /** The waveform reading of the clips on the rows. */
    zell::AnalysisProgress getAnalysisProgress() const;

    /** Adds a marker at the playhead, numbered one above the highest (M). No transaction of its own: the edit's
        idle undo boundary keeps it one step. */
    void addMarkerAtPlayhead();

    /** The "Name marker" window; OK renames the marker (one step through the idle undo boundary). */
    void renameMarker (engine::MarkerClip&);

    /** The marker whose flag or label lies under a panel point, or null. */
    engine::MarkerClip* markerAt (juce::Point<int>) const;

    /** Splits the clips crossing the time region's start and/or end, as one step "Split at selection edges"; on
        the selected tracks when there are any. A region under 1 ms is cleared instead. */
    void splitAtSelectionEdges (bool atStart, bool atEnd);

    /** The parameter a row's automation lane draws (pan or volume), or null. */
    engine::AutomatableParameter* getAutomatedParameter (int row) const;

    /** While Even out places bar 1, a click anywhere goes to it as a time; empty ends that. */
    void setEvenOutClickRoute (std::function<void (double)>);
    bool isEvenOutOpen() const noexcept { return evenOutClick != nullptr; }

    /** M adds a marker; every other key is left to the main window. */
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isTimeRegionDragging() const noexcept { return timeRegionDragging; }

private:
    zell::LiveNoteStore liveNotes;

    /** The waveforms of the loop passes of the recording now running: the engine lets a pass's go once its file is
        finished, and the passes are drawn over each other until the recording ends. */
    juce::ReferenceCountedArray<engine::RecordingThumbnailManager::Thumbnail> recordingThumbnails;
    void keepRecordingThumbnails();

    zell::AnalysisBoxTimer analysisBoxTimer;
    bool analysisWasPending = false;
    bool timeRegionDragging = false, evenOutPressTaken = false;
    std::function<void (double)> evenOutClick;

    /** The presses of the ruler and rows that are not the header column's; true when one was taken. */
    bool pressOnRulerOrRows (const juce::MouseEvent&);
    bool pressOnRuler (const juce::MouseEvent&);
    bool pressOnRows (const juce::MouseEvent&);

    zell::TimelineRulerGesture rulerGesture;

    /** The automation lanes' mouse (TimelinePanelAutomationMouse.cpp): the lane under a y while they show, and the
        press, drag and release there; each answers whether it took the event. */
    zell::TimelineAutomationGesture automationGesture;
    std::optional<zell::AutomationLane> automationLaneAt (int y) const;
    bool pressOnAutomationLane (const juce::MouseEvent&);
    bool dragInAutomationLane (const juce::MouseEvent&);
    bool releaseInAutomationLane();
    void resetAutomationPointAt (const juce::MouseEvent&);

    /** The lanes' mouse (TimelinePanelLaneMouse.cpp): the tempo lane's and chord lane's left presses, a key change
        held for a drag, and the drag and release of what a lane press holds. */
    struct LaneDrag;
    std::shared_ptr<LaneDrag> laneDrag;
    bool pressOnTempoLane (const juce::MouseEvent&);
    bool pressOnChordLane (const juce::MouseEvent&);
    engine::Clip* chordClipEndingNear (int x) const; // its end less than 7 pixels from x
    void holdKeyChangeForDrag (engine::PitchSetting&);
    bool dragOnLanes (const juce::MouseEvent&);
    bool releaseOnLanes();

    juce::Point<int> lassoAnchor;

    /** A marker pressed on the ruler: a click goes to it, a drag of more than 3 pixels moves it. */
    struct HeldMarker
    {
        engine::MarkerClip* marker = nullptr;
        bool moved = false;
    } heldMarker;
    void wireSplitAtSelectionEdges (ClipComponent&);
    void repaintAnalysisBoxWhilePending();
    void paintLoopPasses (juce::Graphics&, const juce::Array<juce::File>& passFiles, double recordStart,
                          double loopStart, double loopLength, juce::Rectangle<int> box);
    void paintRecordingTake (juce::Graphics&, const juce::File&, double recordStart, int rowTop, int rowHeight);

public:
    //==============================================================================
    // Keys on the key lane (TimelinePanelKeys.cpp): adding and changing key changes with the key picker, and
    // moving the chords and pitched MIDI of a key's stretch into a changed key. The rules are in KeyChanges.h.

    /** The nearer of the bar lines around a time (half-way goes to the earlier); the time (at least 0) without an
        edit. */
    double snapToNearestBar (double seconds) const;

    /** The key change whose box lies under a panel point (the later one where boxes overlap), or null. */
    engine::PitchSetting* findKeyChangeAt (int x, int y) const;

    /** Opens the key picker for a key change at a screen point. A just-added one (isNew) goes again, leaving no
        undo step, when the picker is dismissed. */
    void showKeyPicker (engine::PitchSetting&, bool isNew, juce::Point<int> screenPosition);

    /** What the latest key picker answers with (0: dismissed): the key is written, and when its root moved in the
        same mode the stretch's chords and MIDI are offered to follow. An answer for an edit no longer bound, a key
        change no longer in it or an older picker does nothing. */
    std::function<void (int)> keyPickerAnswer (engine::PitchSetting&, bool isNew);

    /** Asks whether the chords and MIDI of the key's stretch move by the shift into its (new) key; nothing to move
        asks nothing. The answer moves them as one step "Move into new key". */
    void offerToMoveChordsForKeyChange (engine::PitchSetting&, int shift);

    /** The key menu of a key change: 1 opens the picker at the point, 2 deletes it; other ids do nothing. */
    void chooseFromKeyMenu (engine::PitchSetting&, int id, juce::Point<int> screenPosition);

    /** Deleting a key change with its question comes with the key track's tools; until then it says so. */
    void deleteKeyChange (engine::PitchSetting&);

    /** A question with a button per (text, answer), the answer 0 also taking Escape; the answer goes to onAnswer. */
    void askWithButtons (const juce::String& title, const juce::String& message,
                         std::vector<std::pair<juce::String, int>> buttons, std::function<void (int)> onAnswer);

private:
    /** Holds the idle undo boundary from a key change added with a click until its picker answers, so that the key
        change and its key are one step (and a dismissal leaves none). */
    std::shared_ptr<void> keyChangeHold;
    int keyPickerToken = 0;

    bool pressOnKeyLane (const juce::MouseEvent&);
    void keyPicked (engine::PitchSetting&, bool isNew, int result);

public:
    //==============================================================================
    // The panel's right-click menus (TimelinePanelMenus.cpp): their items are the plain data of TimelineMenus.h.
    // Each answer holds the panel safely and the item it was opened for, and does nothing once the panel, its edit
    // or the item is gone; 0 (dismissed) does nothing.

    /** Opens the menu of a right click on the tempo lane, a key change, a marker or the rows; false for any other
        place (the header column, the ruler's loop and the automation lanes answer it themselves; the chord lane's
        menus come with the chord track's tools). */
    bool showPanelMenu (const juce::MouseEvent&);

    std::function<void (int)> tempoPointMenuAnswer (engine::TempoSetting&);
    std::function<void (int)> timeSigMenuAnswer (engine::TimeSigSetting&);
    std::function<void (int)> tempoLaneMenuAnswer (double seconds);
    std::function<void (int)> keyMenuAnswer (engine::PitchSetting&, juce::Point<int> screenPosition);
    std::function<void (int)> markerMenuAnswer (engine::MarkerClip&);
    std::function<void (int)> trackAreaMenuAnswer (double seconds);

    /** The rows' menu at a time: pasting as the clipboard allows, the section there or the hint. */
    zell::HeaderMenu trackAreaMenuAt (double seconds);

    /** The "Tempo" and "Time signature" dialogs for a tempo change or signature; isNew: just added by a click, and
        the insertion is one undo step with the dialog's answer. The dialogs come with the tempo tools; until then
        they say so and the point stays as added. */
    void editTempoValue (engine::TempoSetting&, bool isNew);
    void editTimeSigValue (engine::TimeSigSetting&, bool isNew);

    //==============================================================================
    // The music tools the clip menu reaches (TimelinePanelMusicTools.cpp). Each comes with its own tools; until
    // then each says in a toast that it is not available yet.

    enum class ChordDestination
    {
        chordTrack,
        riffmill
    };

    void exportAudioClipToFile (engine::AudioClipBase&);
    void detectChordsInClip (engine::MidiClip&, ChordDestination, double beatsPerChord);
    void detectKeyFromClips (ClipComponent&);
    void conformClipToChords (engine::MidiClip&);
    void exportMidiClipToFile (engine::MidiClip&);
    void explodeNotesToTracks (ClipComponent&);
    void mergeMidiClipsToNewTrack (ClipComponent&);
    void insertDrumFill (ClipComponent&, const juce::String& fillName); // empty: a random fill
    void editClipWithMelodyne (ClipComponent&);
    void detectClipTempoAndFollow (ClipComponent&);
    void setProjectTempoFromClip (ClipComponent&);
    void startEvenOut (ClipComponent&, double position);
    void setLoopFollowsChordTrack (ClipComponent&, int loopKey);
    void setLoopFollowsSongKey (ClipComponent&, int loopKey);
    void applyClipAudioAction (ClipComponent&, int action, int value);
    void editWarpMarkers (ClipComponent&, int action);

    /** "Melodyne -> new MIDI clip": for an audio clip in Melodyne with an ARA player, the plugin's notes as a MIDI
        clip on its track; the rows are rebuilt in any case. */
    void melodyneToMidi (engine::Clip&);

    /** "Remove Melodyne": the clip plays without Melodyne again. It opens no transaction: the edit's idle undo
        boundary keeps it one step. */
    void removeMelodyne (engine::Clip&);

private:
    /** Holds the idle undo boundary from a tempo change or time signature added by a click until its dialog
        answers. */
    std::shared_ptr<void> tempoPointHold;
    void showMenuAtMouse (const zell::HeaderMenu&, std::function<void (int)> answer);
    void wireMusicToolCallbacks (ClipComponent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelinePanel)
};

namespace zell
{
/** A row's height: its track's own (held to 40..600) or the default. */
int rowHeightOf (const engine::Track&, int defaultHeight);

/** A header's height request: below 1 the row goes back to the default height, anything else is kept held to
    40..600. Written without undo: a row's height is a view setting. */
void applyTrackHeightRequest (engine::Track&, int requested);

/** Whether the clip lies on an audio track of the edit, nested tracks included. */
bool isClipOnAudioTrack (const engine::Edit&, const engine::Clip&);

/** The fills the clip menu offers by name (after "Random"): the names given, without "none" and empty ones. */
juce::StringArray drumFillNames (const juce::StringArray& offered);

/** The song's tracks for the editing commands: every audio track, nested ones included, in track order, except FX
    channels, group buses and hidden tracks (takes). Rows are the top-level ones among them. */
juce::Array<engine::AudioTrack*> getTimelineTracks (const engine::Edit&);
} // namespace zell
