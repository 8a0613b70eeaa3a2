#pragma once

#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/MidiMessageArray.h"
#include "tracks/PianoRollRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>
#include <vector>

namespace engine
{
class AudioTrack;
class ChordClip;
} // namespace engine

/** The piano roll's editing surface for one MIDI clip, which it shows for its whole life: a keyboard column (or
    General MIDI drum names), a ruler with bar numbers, the loop range and the playhead, the edit's chords, the note
    grid and a bottom lane. Every gesture edits the notes as one undo step, and touched notes sound on the clip's
    track. Once the clip has left the edit it draws, edits and sounds nothing.

    The view, its painting and the timer are in PianoRollComponent.cpp and PianoRollPaint.cpp, the mouse gestures
    and the audition in PianoRollGestures.cpp, the keys, nudges and the clipboard in PianoRollKeys.cpp.
    Message thread only. */
class PianoRollComponent : public juce::Component, public juce::Timer
{
public:
    explicit PianoRollComponent (engine::MidiClip&);
    ~PianoRollComponent() override;

    /** The clip shown; held, so it stays readable even after it left the edit. */
    engine::MidiClip& getClip() const noexcept { return *clip; }

    /** True when the clip is no longer on a track of the edit (an undo, a deleted track). */
    bool isClipGone() const;

    //==================================================================================================================
    // The view; the toolbar and the opener set these.

    /** Snap and grid size in beats, never below 1/64. */
    void setGrid (double beats);
    double getGrid() const noexcept { return grid; }

    /** With draw mode a click on empty space adds a note; without it, it starts a marquee. */
    void setDrawMode (bool on) noexcept { drawMode = on; }
    bool isDrawMode() const noexcept { return drawMode; }

    /** Whether the roll reports that the playhead has passed the clip. */
    void setFollowSong (bool on) noexcept;
    bool isFollowingSong() const noexcept { return followSong; }

    /** Horizontal scroll in beats from the clip's left edge, held to the clip. */
    void setScroll (double beats);
    double getScroll() const noexcept { return scroll; }

    /** The first and last pitch row shown. */
    void setPitchRange (int lowest, int highest);
    int getLowestNote() const noexcept { return lowestNote; }
    int getHighestNote() const noexcept { return highestNote; }

    /** A beat from the clip's left edge to show at the first layout (or at once when laid out already). */
    void setPendingScrollBeat (double beat);

    /** The horizontal zoom in effect, in pixels per beat. */
    double getPixelsPerBeat() const noexcept { return geometry().pixelsPerBeat(); }

    bool isDrumView() const;
    int getKeyboardWidth() const noexcept { return keyboardWidth; }
    int getLaneHeight() const noexcept { return laneHeight; }
    bool isChordLaneShown() const;

    /** The clip's length and the sequence beat at its left edge. */
    double getClipLengthBeats() const noexcept { return clipLength; }
    double getClipOffsetBeats() const noexcept { return clipOffset; }

    /** Coordinates at the current size and view. */
    zell::PianoRollGeometry geometry() const;

    //==================================================================================================================
    // Editing.

    const juce::Array<engine::MidiNote*>& getSelection() const noexcept { return selection; }

    /** Which part of a note a point is over. */
    enum class NotePart
    {
        body = 0,
        start = 1,
        end = 2
    };

    struct Hit
    {
        engine::MidiNote* note = nullptr;
        NotePart part = NotePart::body;
    };

    /** The first note in sequence order whose rectangle holds the point (every pitch, shown or not). */
    Hit hitTestNote (juce::Point<float>) const;

    /** Moves the selection by beats and semitones, held to the clip and 0..127; nudges close together are one
        undo step. */
    void nudgeSelected (double beats, int semitones);

    /** Replaces the clipboard with the selection (empties it when nothing is selected). */
    void copySelection();

    /** Adds the clipboard's notes from the snapped beat on, shortened to the clip and skipping what starts beyond
        it. */
    void pasteAt (double sequenceBeat);

    int getClipboardSize() const noexcept { return (int)clipboard.size(); }

    /** Switches the transport's looping, first setting the loop to the clip when it is shorter than 0.05 s. */
    void setLooping (bool on);

    /** Sounds a note on the clip's track (nothing off an audio track), ending the one before. */
    void auditionNote (int pitch, int velocity);
    void stopAudition();
    int getSoundingPitch() const noexcept { return soundingPitch; }
    engine::MPESourceID getAuditionSource() const noexcept { return auditionSource; }

    //==================================================================================================================
    // The bottom lane and the chord lane (PianoRollLanes.cpp).

    /** Fills the lane chooser: "Velocity", the fixed controllers, the clip's and the added numbers, "Add CC...". */
    void rebuildLaneMenu();

    /** Asks for a controller number to add ("Add controller"); answers asynchronously. */
    void promptAddCC();

    /** The chord lane's menu at the mouse, its items enabled only where their hooks are filled. */
    void showChordMenu (const juce::MouseEvent&);

    /** The chord lane's menu over a chord or over empty lane. */
    juce::PopupMenu chordMenuFor (bool overChord) const;

    /** Shows a controller's lane (0..127, 4100 aftertouch, 4101 pitch bend) or the velocities. */
    void showControllerLane (int type);
    void showVelocityLane() { velocityLane = true; selectShownLane(); repaint(); }
    bool isVelocityLaneShown() const noexcept { return velocityLane; }
    int getControllerType() const noexcept { return controllerType; }
    juce::ComboBox& getLaneChooser() noexcept { return laneChooser; }

    /** The time range selection, in sequence beats, when there is one. */
    std::optional<std::pair<double, double>> getTimeRange() const;

    /** The monotonic millisecond clock that nudges read; tests give their own. */
    void setMillisecondClock (std::function<double()>);

    //==================================================================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    //==================================================================================================================
    /** After every edit of notes, before the repaint. */
    std::function<void()> onEdited;

    /** When the timer finds the selection changed. */
    std::function<void()> onSelectionChanged;

    /** When the roll switched the transport's looping. */
    std::function<void (bool)> onLoopChanged;

    /** After every change of zoom, scroll or pitch range. */
    std::function<void()> onViewChanged;

    /** The chord lane's requests (time in seconds or chord clip, and a point on screen). */
    std::function<void (double, juce::Point<int>)> onAddChord;
    std::function<void (engine::ChordClip&, juce::Point<int>)> onEditChord;
    std::function<void (engine::ChordClip&)> onDeleteChord;

    /** Whether the chord lane shows; unfilled, it shows when the edit's chord track holds a chord. */
    std::function<bool()> chordLaneVisible;

    /** When the playhead, having been inside the clip, has passed its end while following the song. */
    std::function<void()> onPlayheadPassedClip;

private:
    const engine::MidiClip::Ptr clip;
    const engine::MPESourceID auditionSource;

    // View state.
    double clipStartBeat = 0.0, clipEndBeat = 4.0, clipLength = 4.0, clipOffset = 0.0;
    int lowestNote = 48, highestNote = 84;
    int keyboardWidth = 46;
    bool drumTestPassed = false;
    double grid = 0.25;
    int laneHeight = 96;
    int hoverNote = -1;
    juce::Point<float> hoverPosition;
    double zoom = 0.0, scroll = 0.0, pendingScrollBeat = -1.0;
    bool laidOut = false;
    bool followSong = false, playheadWasInside = false, followRequested = false;
    juce::uint32 reportedSelectionHash = 0;

    // Editing state.
    bool drawMode = true;
    juce::Array<engine::MidiNote*> selection;

    enum class DragMode
    {
        none,
        move,
        resizeEnd,
        resizeStart
    };

    struct MovedNote
    {
        engine::MidiNote* note;
        double start, length;
        int pitch;
    };

    struct ClipboardNote
    {
        double offset, length;
        int pitch, velocity;
    };

    bool pressInProgress = false;
    engine::MidiNote* grabbedNote = nullptr;
    DragMode dragMode = DragMode::none;
    double grabbedStart = 0.0, grabbedLength = 0.0, pressBeat = 0.0;
    int pressPitch = 0, grabbedPitch = 0;
    std::vector<MovedNote> moveList;
    double moveEarliestStart = 0.0, moveLatestEnd = 0.0;
    int moveLowestPitch = 0, moveHighestPitch = 0;

    bool marqueeActive = false;
    juce::Point<float> marqueeStart;
    juce::Rectangle<float> marqueeArea;
    juce::Array<engine::MidiNote*> selectionBeforeMarquee;

    bool rangeActive = false, rangeDragging = false;
    double rangeStart = 0.0, rangeEnd = 0.0;

    bool rulerClickPending = false, playheadDragging = false, loopDragging = false, loopMoved = false;
    juce::Point<float> rulerPressPoint;
    double loopAnchor = 0.0;

    bool keyboardDragging = false, dividerDragging = false;
    std::optional<juce::MouseEvent> lastDragEvent;

    std::vector<ClipboardNote> clipboard;
    zell::NudgeMemory nudgeMemory;
    std::function<double()> millisecondClock;
    std::unique_ptr<engine::Edit::ScopedTransactionHold> nudgeHold;
    int soundingPitch = -1, auditionChannel = 1;
    juce::ReferenceCountedObjectPtr<engine::AudioTrack> auditionTrack;

    // PianoRollComponent.cpp
    void updateClipExtent();
    engine::MidiList& sequence() const { return clip->getSequence(); }
    engine::AudioTrack* audioTrack() const;
    bool isInSequence (const engine::MidiNote*) const;
    void pruneSelection();
    bool noteDragInProgress() const noexcept { return dragMode != DragMode::none; }
    bool anyDragInProgress() const noexcept;
    double playheadBeat() const;
    double editBeatOfSequenceBeat (double sequenceBeat) const noexcept;
    void applyPendingScroll();
    void autoScrollDuringDrag();
    void pageWithPlayback();
    void runFollowTest();
    void reportSelectionIfChanged();
    void releaseNudgeHold();

    // PianoRollGestures.cpp
    void beginGesture (const juce::String& name);
    void edited();
    bool heldNotesStillThere() const;
    void endNoteGesture();
    void pressInNoteArea (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void pressInRuler (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void dragNotes (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void dragLoop (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void updateMarquee (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void movePlayheadToX (float x);
    void fillMoveList();

    // The lanes.
    juce::ComboBox laneChooser;
    bool velocityLane = true;
    int controllerType = 1;
    std::set<int> userControllers;
    juce::uint64 shownLaneHash = 0;
    bool velocityDragging = false, velocityGroup = false, controllerDrawing = false;
    int referenceVelocity = 100;
    std::vector<std::pair<engine::MidiNote*, int>> groupVelocities;
    double lastDrawnBeat = -1.0e9;
    float lastDrawnX = 0.0f;

    // PianoRollLanes.cpp
    void setUpLaneChooser();
    std::set<int> laneNumbersShown() const;
    void selectShownLane();
    void laneChooserChanged();
    void addController (int number);
    void checkLaneMenu();
    zell::LaneValueArea laneArea() const;
    double laneRange() const;
    bool laneDragInProgress() const noexcept;
    void pressInLane (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void dragInLane (const juce::MouseEvent&, const zell::PianoRollGeometry&);
    void dragVelocity (juce::Point<float>, const zell::PianoRollGeometry&);
    void drawControllerPoint (juce::Point<float>, const zell::PianoRollGeometry&);
    void deleteControllerPointAt (juce::Point<float>, const zell::PianoRollGeometry&);
    void endLaneDrag();
    void paintLane (juce::Graphics&, const zell::PianoRollGeometry&) const;
    engine::ChordClip* chordAtX (float x, const zell::PianoRollGeometry&) const;
    double newChordTimeAtX (float x, const zell::PianoRollGeometry&) const;
    void pressInChordLane (const juce::MouseEvent&, const zell::PianoRollGeometry&);

    // PianoRollKeys.cpp
    void deleteRangeOrSelection();
    void duplicateSelection();
    void undoOrRedo (bool redo);
    double nudgeStep (const juce::KeyPress&) const;

    // PianoRollPaint.cpp
    void paintRows (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintGridAndBars (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintNotes (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintOverlays (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintRuler (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintChordLane (juce::Graphics&, const zell::PianoRollGeometry&) const;
    void paintHoverLabel (juce::Graphics&) const;
    double sequenceBeatToX (const zell::PianoRollGeometry&, double editSeconds) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
