#include "engine/plugins/EqualiserPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

EqualiserPlugin::EqualiserPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    juce::NormalisableRange<float> loFreqRange (20.0f, 20000.0f);
    loFreqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (loFreqValue, IDs::loFreq, 80.0f);
    loFreqParam = addParam ("Low-pass freq", "Low-pass freq", loFreqRange, 80.0f, &loFreqValue);
    bindProperty (loGainValue, IDs::loGain, 0.0f);
    loGainParam =
        addParam ("Low-pass gain", "Low-pass gain", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &loGainValue);
    bindProperty (loQValue, IDs::loQ, 0.5f);
    loQParam = addParam ("Low-pass Q", "Low-pass Q", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &loQValue);
    juce::NormalisableRange<float> midFreq1Range (20.0f, 20000.0f);
    midFreq1Range.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (midFreq1Value, IDs::midFreq1, 3000.0f);
    midFreq1Param = addParam ("Mid freq 1", "Mid freq 1", midFreq1Range, 3000.0f, &midFreq1Value);
    bindProperty (midGain1Value, IDs::midGain1, 0.0f);
    midGain1Param =
        addParam ("Mid gain 1", "Mid gain 1", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &midGain1Value);
    bindProperty (midQ1Value, IDs::midQ1, 0.5f);
    midQ1Param = addParam ("Mid Q 1", "Mid Q 1", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &midQ1Value);
    juce::NormalisableRange<float> midFreq2Range (20.0f, 20000.0f);
    midFreq2Range.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (midFreq2Value, IDs::midFreq2, 5000.0f);
    midFreq2Param = addParam ("Mid freq 2", "Mid freq 2", midFreq2Range, 5000.0f, &midFreq2Value);
    bindProperty (midGain2Value, IDs::midGain2, 0.0f);
    midGain2Param =
        addParam ("Mid gain 2", "Mid gain 2", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &midGain2Value);
    bindProperty (midQ2Value, IDs::midQ2, 0.5f);
    midQ2Param = addParam ("Mid Q 2", "Mid Q 2", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &midQ2Value);
    juce::NormalisableRange<float> hiFreqRange (20.0f, 20000.0f);
    hiFreqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (hiFreqValue, IDs::hiFreq, 17000.0f);
    hiFreqParam = addParam ("High-pass freq", "High-pass freq", hiFreqRange, 17000.0f, &hiFreqValue);
    bindProperty (hiGainValue, IDs::hiGain, 0.0f);
    hiGainParam = addParam ("High-pass gain", "High-pass gain", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f,
                            &hiGainValue);
    bindProperty (hiQValue, IDs::hiQ, 0.5f);
    hiQParam = addParam ("High-pass Q", "High-pass Q", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &hiQValue);
}

EqualiserPlugin::~EqualiserPlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
