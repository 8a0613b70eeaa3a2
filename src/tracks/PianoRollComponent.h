#pragma once

#include "engine/model/MidiClip.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The piano roll's editing surface for one MIDI clip, which it shows for its whole life. For now it takes the
    keyboard focus and paints its own fill; the notes, lanes and gestures come with the editor itself. Message
    thread only. */
class PianoRollComponent : public juce::Component
{
public:
    explicit PianoRollComponent (engine::MidiClip&);
    ~PianoRollComponent() override;

    /** The clip shown; held, so it stays readable even after it left the edit. */
    engine::MidiClip& getClip() const noexcept { return *clip; }

    void paint (juce::Graphics&) override;

private:
    const engine::MidiClip::Ptr clip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
