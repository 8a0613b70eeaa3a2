#include "engine/plugins/FourOscPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

FourOscPlugin::FourOscPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (level, IDs::level, -6.0f);
    bindProperty (attack, IDs::attack, 0.005f);
    bindProperty (decay, IDs::decay, 0.2f);
    bindProperty (sustain, IDs::sustain, 0.8f);
    bindProperty (release, IDs::release, 0.3f);
    bindProperty (filterFreq, IDs::filterFreq, 8000.0f);
    bindProperty (filterRes, IDs::filterRes, 0.1f);

    juce::NormalisableRange<float> freqRange (20.0f, 20000.0f);
    freqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));

    levelParam = addParam ("level", "Level", {-60.0f, 0.0f}, -6.0f, &level);
    attackParam = addParam ("attack", "Attack", {0.001f, 5.0f}, 0.005f, &attack);
    decayParam = addParam ("decay", "Decay", {0.001f, 5.0f}, 0.2f, &decay);
    sustainParam = addParam ("sustain", "Sustain", {0.0f, 1.0f}, 0.8f, &sustain);
    releaseParam = addParam ("release", "Release", {0.001f, 5.0f}, 0.3f, &release);
    filterFreqParam = addParam ("filterFreq", "Filter frequency", freqRange, 8000.0f, &filterFreq);
    filterResParam = addParam ("filterRes", "Filter resonance", {0.0f, 1.0f}, 0.1f, &filterRes);

    const juce::Identifier waveIDs[] = {IDs::osc1Wave, IDs::osc2Wave, IDs::osc3Wave, IDs::osc4Wave};
    const juce::Identifier tuneIDs[] = {IDs::osc1Tune, IDs::osc2Tune, IDs::osc3Tune, IDs::osc4Tune};

    for (int i = 0; i < numOscillators; ++i)
    {
        bindProperty (waves[i], waveIDs[i], i == 0 ? 2 : 0);
        bindProperty (tunes[i], tuneIDs[i], 0);
    }
}

FourOscPlugin::~FourOscPlugin()
{
    notifyListenersOfDeletion();
}

int FourOscPlugin::getWave (int oscillator) const
{
    if (!juce::isPositiveAndBelow (oscillator, numOscillators))
        return 0;

    const auto wave = waves[oscillator].get();
    return wave >= 0 && wave <= 4 ? wave : 0;
}

void FourOscPlugin::setWave (int oscillator, int wave)
{
    if (isPartOfEdit() && juce::isPositiveAndBelow (oscillator, numOscillators))
        waves[oscillator] = juce::jlimit (0, 4, wave);
}

int FourOscPlugin::getTune (int oscillator) const
{
    return juce::isPositiveAndBelow (oscillator, numOscillators) ? juce::jlimit (-36, 36, tunes[oscillator].get()) : 0;
}

void FourOscPlugin::setTune (int oscillator, int semitones)
{
    if (isPartOfEdit() && juce::isPositiveAndBelow (oscillator, numOscillators))
        tunes[oscillator] = juce::jlimit (-36, 36, semitones);
}

} // namespace engine
