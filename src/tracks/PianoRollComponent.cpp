#include "tracks/PianoRollComponent.h"

PianoRollComponent::PianoRollComponent (engine::MidiClip& clipToShow)
    : clip (&clipToShow)
{
    setWantsKeyboardFocus (true);
}

PianoRollComponent::~PianoRollComponent() = default;

void PianoRollComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d2b3d));
}
