#pragma once

#include "timeline/PianoRollWindow.h"

class AudioRecorder;

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The arrangement view of the open edit. For now it binds an edit, keeps the floating piano-roll windows and
    their clips in step with the edit, and paints its own fill; the ruler, rows and editing commands come with the
    timeline itself. Message thread only. */
class TimelinePanel : public juce::Component
{
public:
    TimelinePanel (engine::Engine&, AudioRecorder&);
    ~TimelinePanel() override;

    /** Binds the panel to an edit, or to none, and rebuilds the rows. */
    void setEdit (engine::Edit*);

    /** The bound edit, or null. */
    engine::Edit* getEdit() const noexcept { return edit; }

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

    /** A MIDI clip is to be shown in the docked piano roll. */
    std::function<void (engine::MidiClip&)> onDockPianoRoll;

    /** Called before the rows are rebuilt, so the docked piano roll can close when its clip is gone. */
    std::function<void()> onCheckDockedPianoRoll;

    /** The floating piano rolls; removing one deletes its window. */
    juce::OwnedArray<PianoRollWindow> pianoRollWindows;

private:
    engine::Engine& engine;
    AudioRecorder& recorder;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelinePanel)
};

namespace zell
{
/** Whether the clip lies on an audio track of the edit, nested tracks included. */
bool isClipOnAudioTrack (const engine::Edit&, const engine::Clip&);
} // namespace zell
