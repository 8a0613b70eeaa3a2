#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine
{
class Engine;
}

namespace zell
{
/** Sums each channel pair of the device output to (L + R) / 2 on both sides, so the mix can be heard in mono. An
    odd last channel is left alone. Installed as the engine's global output processor; it never reaches a render,
    an export or the saved project. */
class MonoCheckProcessor : public juce::AudioProcessor
{
public:
    MonoCheckProcessor() = default;

    const juce::String getName() const override { return "Mono check"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Whether the engine's output runs through a mono check now. */
    static bool isOn (engine::Engine&);

    /** Installs a mono check or removes it; nothing when it already is as asked. */
    static void setOn (engine::Engine&, bool on);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoCheckProcessor)
};
} // namespace zell
