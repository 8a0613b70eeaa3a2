#include "mixer/MasterPanel.h"

MasterPanel::MasterPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

MasterPanel::~MasterPanel() = default;

void MasterPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff36281f));
}
