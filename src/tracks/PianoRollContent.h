#pragma once

#include "tracks/PianoRollComponent.h"

/** What a piano-roll window or the docked editor area shows for one MIDI clip: a toolbar over the clip's
    PianoRollComponent. Its owner builds a new content for every clip it shows. For now the toolbar holds only the
    Dock / Float button. Message thread only. */
class PianoRollContent : public juce::Component
{
public:
    explicit PianoRollContent (engine::MidiClip&);
    ~PianoRollContent() override;

    /** The Dock button reads "Float" while docked and "Dock" while floating. */
    void setDocked (bool docked);

    engine::MidiClip& getClip() const noexcept { return pianoRoll.getClip(); }
    PianoRollComponent& getPianoRollComponent() noexcept { return pianoRoll; }
    juce::TextButton& getDockButton() noexcept { return dockButton; }

    /** Gives the editor the keyboard focus after the current event, when it still exists and shows then; the
        owners call it once the content is in place. */
    void focusEditorLater();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Asks the owner to show another clip instead; owners answer after the current event. */
    std::function<void (engine::MidiClip*)> onOpenClip;

    /** The Dock / Float button; the owner may delete this content before the call returns. */
    std::function<void()> onToggleDock;

private:
    PianoRollComponent pianoRoll;
    juce::TextButton dockButton{"Dock"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollContent)
};
