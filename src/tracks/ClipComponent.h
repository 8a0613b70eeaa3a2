#pragma once

#include "engine/audio/WarpTimeManager.h"
#include "engine/model/Clip.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <vector>

class WaveformCache;

namespace engine
{
class AudioClipBase;
class MidiClip;
class MidiNote;
class Track;
class WaveAudioClip;
} // namespace engine

/** One clip of a timeline row: draws the clip and is the surface the user works on. The timeline panel builds one
    per clip at each rebuild, sets its bounds to the clip's span and its layout limits, fills the callbacks it
    offers and throws the component away at the next rebuild. The component changes only what is the clip's own;
    everything else goes out through the callbacks, each tested for emptiness before it is called.

    The reversed and warped views and the thumbnail are taken when the component is built. What a paint would
    otherwise gather from the project tree each time (the notes, the warp markers, the badges and their widths, the
    takes, the track colour's shades) is kept in a ClipPaintCache, which the component drops whenever anything in
    its clip's tree changes (it then repaints itself, as it does when its thumbnail grows); the colour is kept
    against the track's colour it came from. A component whose clip has left the edit stays inert until the
    rebuild removes it. Message thread only. */
class ClipComponent : public juce::Component, private juce::ValueTree::Listener, private juce::ChangeListener
{
public:
    ClipComponent (engine::Clip&, WaveformCache&);
    ~ClipComponent() override;

    engine::Clip& getClip() const noexcept { return *clip; }

    /** The clip as an audio clip, or null for a MIDI clip. */
    engine::AudioClipBase* getAudioClip() const;

    /** True when the clip no longer belongs to a track of the edit. */
    bool isClipGone() const;

    /** The thumbnail the component draws from; null for MIDI clips and clips whose source is missing or no
        regular file. */
    juce::AudioThumbnail* getThumbnail() const noexcept { return thumbnail; }
    bool isReversedView() const noexcept { return reversedView; }
    bool isWarpedView() const noexcept { return warpedView; }

    /** Selection outline; repaints only on a change. */
    void setSelected (bool);
    bool isSelected() const noexcept { return selected; }

    /** Set while this clip's warp markers are edited; repaints on a change. */
    void setWarpEditMode (bool);
    bool isWarpEditMode() const noexcept { return warpEditMode; }

    /** While set the component takes no mouse input: clicks reach the panel behind it. */
    void setMouseDisabled (bool on) noexcept { mouseDisabled = on; }
    bool isMouseDisabled() const noexcept { return mouseDisabled; }

    /** Pixels at the top that lie under the ruler and lanes: neither painted nor clickable. */
    void setHiddenTop (int pixels);
    int getHiddenTop() const noexcept { return hiddenTop; }

    /** The panel's layout limits for moves: the smallest x of a moved clip, the rows' top and height and the
        width of the visible track area. */
    void setLayoutLimits (int leftLimit, int rowsTop, int rowsHeight, int visibleWidth);

    /** During an edge drag, adds the panel's auto-scroll (in pixels) to the trimmed edge. */
    void addTrimScrollOffset (double pixels);

    /** Places the edge being dragged from the press, the drag distance and the auto-scroll so far. */
    void updateTrimPreview();

    //==============================================================================
    /** Content time (the clip's own axis, offset .. offset + length) at an x of the component, and back. */
    double xToContentTime (double x) const;
    double contentTimeToX (double contentTime) const;

    /** +18 dB of clip gain at the top, 0 dB in the middle, -18 dB at the bottom. */
    double gainLineY() const;

    double fadeInX() const;
    double fadeOutX() const;

    /** 0 in the left edge zone, 2 in the right one, 1 between. */
    int edgeZoneAt (int x) const;

    bool isOnFadeInHandle (juce::Point<int>) const;
    bool isOnFadeOutHandle (juce::Point<int>) const;
    bool isOnGainLine (juce::Point<int>) const;

    /** The inner warp marker nearest to x and closer than 6 pixels; -1 when none (or warping is off). */
    int warpMarkerIndexAt (int x) const;

    /** The colour of the clip's track, or the colour of a clip without one. */
    juce::Colour getClipColour() const;

    /** How many notes the last paint drew; MIDI clips only. */
    int getNotesDrawnByLastPaint() const noexcept { return notesDrawn; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override {}
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The cursor over edges and the lower half: two bars with arrows pointing out, 23 x 23, hot spot (11, 11). */
    static const juce::MouseCursor& getTrimCursor();

    /** The trim cursor's shape grown by margin on every side. */
    static void drawTrimCursorShape (juce::Graphics&, float margin);

    /** How long after a right release the context menu opens, so a second right press can take its place. */
    static constexpr int menuDelayMs = 160;

    /** Opens the clip's context menu at the pointer; the release of a right press calls it menuDelayMs later. */
    void showContextMenu();

    /** Carries out a chosen menu item: most go to their callback, a few the component does itself. */
    void handleMenuResult (int result);

    /** Sets the clip gain so the whole source file peaks at -0.3 dBFS ("Normalise clip"); nothing for a missing,
        unreadable or silent file. */
    void normalise();

    /** Sets the clip gain to a linear factor ("Clip gain"). */
    void setGainLinear (double factor);

    //==============================================================================
    std::function<void (juce::ModifierKeys)> onSelect;
    std::function<void()> onDragStart;
    std::function<void (int x)> onClickAt;
    std::function<void (int dx, int dy)> onDragMoved;
    std::function<void (int x)> onDragAutoScroll;
    std::function<void (int x, int y)> onMoved;
    std::function<void (int x)> onTrimStart;
    std::function<void (int x)> onTrimEnd;
    std::function<void (double position)> onDoubleClick;
    std::function<void()> onNeedsRebuild;
    std::function<void()> onSplitAtPlayhead;
    std::function<bool()> hasRangeSelection;
    std::function<void()> onSplitAtBothEdges;
    std::function<void()> onSplitAtLeftEdge;
    std::function<void()> onSplitAtRightEdge;
    std::function<void()> onGlueSelected;
    std::function<void()> onGlueWithLeft;
    std::function<void()> onGlueWithRight;
    std::function<void()> onCloseGap;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void()> onBounceSelected;
    std::function<void (double beatsPerChord)> onDetectChords;
    std::function<void (int semitones, bool wholeSong)> onTranspose;
    std::function<void()> onDetectChordsToRiffmill;
    std::function<void()> onDetectKey;
    std::function<void()> onConformToChords;
    std::function<void()> onSendRegionToComp;
    std::function<void()> onCopy;
    std::function<void()> onCut;
    std::function<void()> onPaste;
    std::function<void()> onPasteToNewTrack;
    std::function<void()> onExplodeNotes;
    std::function<void()> onMergeMidiClips;
    std::function<void()> onSaveMidiFile;
    std::function<void()> onSaveAudioFile;
    std::function<juce::StringArray()> getDrumFillNames;
    std::function<void (const juce::String& name)> onInsertDrumFill;
    std::function<void()> onDuplicate;
    std::function<void (int copies)> onDuplicateMultiple;
    std::function<void()> onDelete;
    std::function<bool (engine::MidiNote*)> isNoteSelected;
    std::function<void()> onEditInMelodyne;
    std::function<void()> onMelodyneToMidi;
    std::function<void()> onRemoveMelodyne;
    std::function<void (bool on)> onFollowTempo;
    std::function<void()> onFitToSongTempo;
    std::function<void()> onSetSongTempoFromClip;
    std::function<void (double position)> onEvenOut;
    std::function<void (int loopKey)> onFollowChordTrack;
    std::function<void (int loopKey)> onFollowSongKey;
    std::function<void (int action, int value)> onAudioAction;
    std::function<void (int action)> onWarpMarkerAction;
    std::function<double (double)> snapTime;

    //==============================================================================
    /** What a press is doing: dragMode values. */
    enum DragMode
    {
        dragNone = 0,
        dragMove = 1,
        dragTrimStart = 2,
        dragTrimEnd = 3,
        dragFadeIn = 4,
        dragFadeOut = 5,
        dragGain = 6
    };

    /** The gesture under way, as the mouse handling and the panel's auto-scroll see it. */
    struct GestureState
    {
        int dragMode = dragNone;
        bool dragging = false, dragStarted = false, forwardingToParent = false;
        bool deferredSelection = false;
        juce::ModifierKeys pressModifiers;
        int startX = 0, startY = 0, startRight = 0, startWidth = 0;
        int lastDragDistance = 0;
        double trimScrollOffset = 0.0;
        int pressXInParent = 0;
        int gainDragStartY = 0;
        float gainDragStartDb = 0.0f;
        bool gainDragOnLine = false;
        int draggedMarker = -1;
        bool menuPending = false;
        int clickCounter = 0;
        int menuMarker = -1;
        double menuClickFraction = 0.0;
        int menusOpened = 0; // context menus this component opened
        juce::StringArray fillNames;
    };

    GestureState gesture;

    /** The banner shown while warp markers are edited. */
    static constexpr const char* warpBannerText =
        "EDITING WARP MARKERS: drag to move, double-click to add, right-click to delete";

private:
    engine::Clip::Ptr clip;
    WaveformCache& cache;
    juce::AudioThumbnail* thumbnail = nullptr;
    bool reversedView = false, warpedView = false;

    bool selected = false, warpEditMode = false, mouseDisabled = false;
    int hiddenTop = 0;

    /** Repaints while the engine still searches the clip's transients in warp-edit mode. */
    struct TransientPoll : public juce::Timer
    {
        explicit TransientPoll (ClipComponent& c)
            : owner (c)
        {
        }
        void timerCallback() override;
        ClipComponent& owner;
    } transientPoll{*this};

    int leftLimit = 0, rowsTop = 0, rowsHeight = 0, visibleWidth = 0;

    /** A MIDI note as the paint places it, in the order the clip stores its notes. */
    struct NoteBox
    {
        double startBeat = 0.0, lengthBeats = 0.0;
        int pitch = 0, storedIndex = 0;
        engine::MidiNote* note = nullptr;
    };

    /** What the paint reads of the clip's tree, gathered once after each change of it. */
    struct PaintCache
    {
        bool notesValid = false;
        std::vector<NoteBox> notesByStart; // sorted by start beat
        double longestNoteBeats = 0.0;
        int lowestPitch = 127, highestPitch = 0;

        bool markersValid = false;
        juce::Array<engine::WarpMarker> markers;

        bool badgesValid = false;
        juce::StringArray badges;
        juce::Array<int> badgeWidths;

        bool takesValid = false;
        bool hasTakes = false;
        int takeCount = 0;

        const engine::Track* colourTrack = nullptr;
        juce::var colourSetting;
        bool colourValid = false;
        juce::Colour base, bodyTop, bodyBottom;
    };

    PaintCache paintCache;
    juce::ValueTree watchedState;
    int notesDrawn = 0;

    void dropPaintCache();
    void updateColours();
    void updateNotes (engine::MidiClip&);
    const juce::Array<engine::WarpMarker>& warpMarkers (engine::AudioClipBase&);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isEdgeDragging() const;
    bool isOnTakesBadge (juce::Point<int>) const;
    void beginTransaction (const juce::String& name);
    void deleteMenuMarker();
    void chooseTake (int index);
    void unpackTakes();
    void dragFadeTo (bool fadeIn, int x);
    void dragGainTo (int y);
    void paintNotes (juce::Graphics&, engine::MidiClip&);
    void paintWaveform (juce::Graphics&, engine::AudioClipBase&);
    void paintBadges (juce::Graphics&, engine::AudioClipBase&);
    void paintWarpMarkers (juce::Graphics&, engine::AudioClipBase&);
    void paintTransients (juce::Graphics&, engine::AudioClipBase&);
    void paintFades (juce::Graphics&);
    void paintGainLine (juce::Graphics&, engine::AudioClipBase&);
    void paintTakesBadge (juce::Graphics&, engine::WaveAudioClip&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipComponent)
};
