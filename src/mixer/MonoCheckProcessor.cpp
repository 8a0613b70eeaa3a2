/*
 * Folds stereo pairs to mono in place, and switches that on or off by installing or removing the
 * processor on the device manager. No separate flag exists: the type of the installed processor is
 * the state.
 */
#include "mixer/MonoCheckProcessor.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"

namespace zell
{
void MonoCheckProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    for (int ch = 0; ch + 1 < buffer.getNumChannels(); ch += 2)
    {
        auto* left = buffer.getWritePointer (ch);
        auto* right = buffer.getWritePointer (ch + 1);

        if (left == nullptr || right == nullptr)
            continue;

        // The left buffer serves as scratch for the sum: 0.8 and 0.2 give 1.0, then 0.5, which is
        // copied to the right.
        juce::FloatVectorOperations::add (left, right, n);
        juce::FloatVectorOperations::multiply (left, 0.5f, n);
        juce::FloatVectorOperations::copy (right, left, n);
    }
}

bool MonoCheckProcessor::isOn (engine::Engine& engine)
{
    return dynamic_cast<MonoCheckProcessor*> (engine.getDeviceManager().getGlobalOutputAudioProcessor()) != nullptr;
}

void MonoCheckProcessor::setOn (engine::Engine& engine, bool on)
{
    if (on == isOn (engine))
        return;

    engine.getDeviceManager().setGlobalOutputAudioProcessor (on ? std::make_unique<MonoCheckProcessor>() : nullptr);
}
} // namespace zell
