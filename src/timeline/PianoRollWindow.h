#pragma once

#include "tracks/PianoRollContent.h"

/** A floating window with the piano roll of one MIDI clip. The timeline keeps the open windows and looks after
    them through the three callbacks. Message thread only. */
class PianoRollWindow : public juce::DocumentWindow
{
public:
    /** A hidden window titled "Piano Roll", 980 x 592, with no content yet. */
    PianoRollWindow();
    ~PianoRollWindow() override;

    /** Replaces the content with a new one for the clip, in the floating state, and titles the window after it. */
    void showClip (engine::MidiClip&);

    /** The content shown, or null before the first clip. */
    PianoRollContent* getContent() const noexcept { return content.get(); }

    /** The clip shown, or null before the first clip. */
    engine::MidiClip* getClip() const noexcept;

    void closeButtonPressed() override;

    /** The close button, with this window. */
    std::function<void (PianoRollWindow&)> onClosed;

    /** Each new content's editor, so its owner can wire it. */
    std::function<void (PianoRollComponent&)> onEditorCreated;

    /** The content's Dock button, with the clip shown. */
    std::function<void (engine::MidiClip&)> onDock;

private:
    std::unique_ptr<PianoRollContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollWindow)
};

namespace zell
{
/** "Piano Roll - " and the clip's name, then its track's number among the edit's audio tracks, then the MIDI
    channel of its notes. */
juce::String pianoRollWindowTitle (const engine::MidiClip&);
} // namespace zell
