#include "mixer/BrowserPanel.h"

BrowserPanel::BrowserPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

BrowserPanel::~BrowserPanel() = default;

void BrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f3038));
}
