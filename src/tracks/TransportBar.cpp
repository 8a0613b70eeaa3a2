#include "tracks/TransportBar.h"

TransportBar::TransportBar (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

TransportBar::~TransportBar() = default;

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2c3442));
}
