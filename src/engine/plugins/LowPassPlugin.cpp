#include "engine/plugins/LowPassPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

LowPassPlugin::LowPassPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (frequency, IDs::frequency, 1000.0f);
    bindProperty (mode, IDs::mode, juce::String ("lowpass"));

    juce::NormalisableRange<float> range (10.0f, 22000.0f);
    range.setSkewForCentre (std::sqrt (10.0f * 22000.0f));
    frequencyParam = addParam ("frequency", "Frequency", range, 1000.0f, &frequency);
}

LowPassPlugin::~LowPassPlugin()
{
    notifyListenersOfDeletion();
}

bool LowPassPlugin::isLowPass() const
{
    return !mode.get().trim().equalsIgnoreCase ("highpass");
}

void LowPassPlugin::setLowPass (bool shouldBeLowPass)
{
    if (isPartOfEdit())
        mode = shouldBeLowPass ? "lowpass" : "highpass";
}

} // namespace engine
