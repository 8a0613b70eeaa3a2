#include "tracks/KeyboardPanel.h"

KeyboardPanel::KeyboardPanel() = default;

KeyboardPanel::~KeyboardPanel() = default;

void KeyboardPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3c3f2a));
}
