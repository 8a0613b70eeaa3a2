#pragma once

#include "timeline/PianoRollWindow.h"
#include "tracks/ClipComponent.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/WaveformCache.h"

class AudioRecorder;

namespace engine
{
class Edit;
class Engine;
class Track;
} // namespace engine

/** The arrangement view of the open edit. For now it binds an edit, keeps the floating piano-roll windows and
    their clips in step with the edit, and shows a row per top-level audio track with a ClipComponent per clip,
    right of the header column; the ruler, track headers and editing commands come with the timeline itself.
    Message thread only. */
class TimelinePanel : public juce::Component
{
public:
    TimelinePanel (engine::Engine&, AudioRecorder&);
    ~TimelinePanel() override;

    /** Binds the panel to an edit, or to none, and rebuilds the rows. */
    void setEdit (engine::Edit*);

    /** The bound edit, or null. */
    engine::Edit* getEdit() const noexcept { return edit; }

    /** The view the edit keeps under these keys, restored (held to their ranges) by setEdit and written by the
        main window before a save. */
    static constexpr const char* zoomKey = "zellZoomX";
    static constexpr const char* scrollXKey = "zellScrollX";
    static constexpr const char* trackHeightKey = "zellTrackH";
    static constexpr const char* scrollYKey = "zellScrollY";

    double getPixelsPerSecond() const noexcept { return pixelsPerSecond; }
    double getScrollX() const noexcept { return scrollX; }
    int getTrackHeight() const noexcept { return trackHeight; }
    double getScrollY() const noexcept { return scrollY; }

    /** Width of the header column left of the clips. */
    static constexpr int headerWidth = 185;

    /** Sets the view, held to 10..1000 pixels per second, 40..160 pixels per track and scroll positions of 0 or
        more. */
    void setView (double pixelsPerSecond, double scrollX, int trackHeight, double scrollY);

    /** The view switches kept in the settings; each stores its value and repaints. */
    void setSnapToGrid (bool on);
    void setGridDivision (double beats); // held to 1/16..4 beats
    void setAutomationMode (bool on);
    void setShowTempoTrack (bool on);
    void setShowKeyTrack (bool on);

    bool isSnapToGrid() const noexcept { return gridSnapEnabled; }
    double getGridDivision() const noexcept { return gridBeats; }
    bool isAutomationMode() const noexcept { return automationMode; }
    bool isTempoTrackShown() const noexcept { return showTempoTrack; }
    bool isKeyTrackShown() const noexcept { return showKeyTrack; }

    /** Whether files dragged over the timeline may be dropped on it. */
    bool isInterestedInFiles (const juce::StringArray& files) const;

    /** Takes files dropped (or handed over) at a point of the panel. For now it only notes them on the log. */
    void filesDropped (const juce::StringArray& files, int x, int y);

    /** Redraws the rows one message-loop step later, rebuilding them when the edit's clips on them changed (a
        take recorded, a clip removed); calls made before then are merged. */
    void refreshAsync();

    /** Rebuilds the rows; first asks the docked piano roll to check its clip and closes floating rolls whose
        clip has left the edit. */
    void rebuildComponents();

    /** The docked roll's check, then every floating roll whose clip is not on an audio track of the edit (all of
        them without an edit) is deleted. */
    void prunePianoRollWindows();

    /** Brings the floating roll of the clip to the front, or opens one owned by the main window.
        position is where in the clip to look, 0..1. */
    void openPianoRollFor (engine::MidiClip&, double position);

    /** Connects a piano-roll editor's hooks to the timeline. */
    void wirePianoRollEditor (PianoRollComponent&);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The clip components of the rows, in row and clip order. */
    const juce::OwnedArray<ClipComponent>& getClipComponents() const noexcept { return clipComponents; }

    /** The headers of the rows, in row order. */
    const juce::OwnedArray<TrackHeaderComponent>& getTrackHeaders() const noexcept { return trackHeaders; }

    /** Brings every header up to date with its track (the panel's timer calls it). */
    void refreshTrackHeaders();

    /** The thumbnails the clips draw from; they are kept in the project's "WaveCache" folder once it has one. */
    WaveformCache& getWaveformCache() noexcept { return waveformCache; }

    /** A MIDI clip is to be shown in the docked piano roll. */
    std::function<void (engine::MidiClip&)> onDockPianoRoll;

    /** Called before the rows are rebuilt, so the docked piano roll can close when its clip is gone. */
    std::function<void()> onCheckDockedPianoRoll;

    /** Called after a refresh found tracks added, removed or moved on the rows. */
    std::function<void()> onTracksChanged;

    /** The floating piano rolls; removing one deletes its window. */
    juce::OwnedArray<PianoRollWindow> pianoRollWindows;

private:
    engine::Engine& engine;
    AudioRecorder& recorder;
    engine::Edit* edit = nullptr;
    double pixelsPerSecond = 100.0;
    double scrollX = 0.0;
    int trackHeight = 100;
    double scrollY = 0.0;
    bool gridSnapEnabled = false;
    double gridBeats = 1.0;
    bool automationMode = false, showTempoTrack = false, showKeyTrack = false;

    WaveformCache waveformCache;
    juce::OwnedArray<TrackHeaderComponent> trackHeaders;
    juce::OwnedArray<ClipComponent> clipComponents;
    juce::Array<int> clipRows; // the row of each clip component

    /** The tracks that get a row, in row order. */
    juce::Array<engine::AudioTrack*> rowTracks() const;
    void buildTrackHeader (engine::AudioTrack&);

    /** The clips of the rows, in row order, with the row of each. */
    juce::Array<std::pair<engine::Clip*, int>> clipsOnRows() const;
    void refreshRows();

    struct Refresher : public juce::AsyncUpdater
    {
        explicit Refresher (TimelinePanel& p)
            : panel (p)
        {
        }
        void handleAsyncUpdate() override { panel.refreshRows(); }
        TimelinePanel& panel;
    };
    Refresher refresher{*this};

    struct HeaderTimer : public juce::Timer
    {
        explicit HeaderTimer (TimelinePanel& p)
            : panel (p)
        {
        }
        void timerCallback() override { panel.refreshTrackHeaders(); }
        TimelinePanel& panel;
    };
    HeaderTimer headerTimer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelinePanel)
};

namespace zell
{
/** A row's own height, kept on its track; without it the row takes the timeline's default height. */
inline const juce::Identifier trackHeightProperty{"zellTrackHeight"};

/** A row's height: its track's own (held to 40..600) or the default. */
int rowHeightOf (const engine::Track&, int defaultHeight);

/** A header's height request: below 1 the row goes back to the default height, anything else is kept held to
    40..600. Written without undo: a row's height is a view setting. */
void applyTrackHeightRequest (engine::Track&, int requested);

/** Whether the clip lies on an audio track of the edit, nested tracks included. */
bool isClipOnAudioTrack (const engine::Edit&, const engine::Clip&);
} // namespace zell
