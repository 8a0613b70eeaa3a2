#include "mixer/MixerPanel.h"

MixerPanel::MixerPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

MixerPanel::~MixerPanel() = default;

void MixerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2236));
}
