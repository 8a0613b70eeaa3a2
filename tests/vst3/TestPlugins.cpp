// The test plugins: one source, the plugin chosen by ZELLBOX_TEST_PLUGIN_KIND.
//   1 gain effect: one parameter "gain" (-24..+24 dB, 0) and 64 samples of latency, with a small editor of its own
//     (300 x 120: a title and a slider for the gain)
//   2 sine instrument with programs (each its own level)
//   3 the same instrument, named as a Band-in-a-Box instrument, four channels wide: the last two carry a constant
//     that a stereo host must drop
//   4 crashes when it is made
//   5 hangs when it is made

#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <thread>

namespace
{

// Builds one small JUCE plugin per compilation, with ZELLBOX_TEST_PLUGIN_KIND choosing which
// processor createPluginFilter hands to the host. The shared base answers the routine host queries
// and fixes the one output layout a kind accepts; the gain effect and the sine instrument override
// only what differs. Both reset their playing state in prepareToPlay, change it in processBlock,
// and save a single four-byte value as their state. Their output is exactly predictable: a scaled
// copy of the input 64 samples late, or a sine whose level depends on the program.
class TestProcessorBase : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return JucePlugin_WantsMidiInput != 0; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() ==
               (wide ? juce::AudioChannelSet::quadraphonic() : juce::AudioChannelSet::stereo());
    }

    static constexpr bool wide = ZELLBOX_TEST_PLUGIN_KIND == 3;
    // Higher than the loudest entry in levels (0.5), so these channels stand out if they end up in
    // a stereo mix.
    static constexpr float wideExtra = 0.9f;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
};

/** The gain plugin's own editor: its name over a slider bound to the parameter. */
class GainEditor final : public juce::AudioProcessorEditor
{
public:
    GainEditor (juce::AudioProcessor& processor, juce::RangedAudioParameter& gain)
        : juce::AudioProcessorEditor (processor)
        , attachment (gain, slider)
    {
        title.setText (JucePlugin_Name, juce::dontSendNotification);
        title.setJustificationType (juce::Justification::centred);
        title.setColour (juce::Label::textColourId, juce::Colours::white);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 22);
        addAndMakeVisible (title);
        addAndMakeVisible (slider);
        // Comes last because setting the size calls resized(), which places the title and slider.
        setSize (width, height);
    }

    static constexpr int width = 300, height = 120;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff6a3d9a)); }

    void resized() override
    {
        // The 300 x 120 window leaves 276 x 96 inside the margin; the title takes 30 of that
        // height, the slider 40, and 26 stay empty.
        auto area = getLocalBounds().reduced (12);
        title.setBounds (area.removeFromTop (30));
        slider.setBounds (area.removeFromTop (40));
    }

private:
    juce::Label title;
    juce::Slider slider;
    // Declared after the slider because it is built from it and must be destroyed before it.
    juce::SliderParameterAttachment attachment;
};

class GainProcessor final : public TestProcessorBase
{
public:
    // Both the length of the delay ring and the figure reported to the host, so the reported
    // latency always equals the real delay.
    static constexpr int latency = 64;

    juce::AudioProcessorEditor* createEditor() override { return new GainEditor (*this, *gain); }
    bool hasEditor() const override { return true; }

    GainProcessor()
        : TestProcessorBase (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo())
                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        // addParameter takes ownership; gain is a plain pointer that stays valid as long as the
        // processor does.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID ("gain", 1), "Gain",
                                                            juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f));
        setLatencySamples (latency);
    }

    // Must run before processBlock, since the ring has no channels until it is sized here.
    // Clearing it makes the first 64 output samples silent.
    void prepareToPlay (double, int) override
    {
        delay.setSize (2, latency);
        delay.clear();
        pos = 0;
        setLatencySamples (latency);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Read once, so a parameter change takes effect at the next block. The -1000 dB floor lies
        // far below the range, so -24 dB still gives a gain of about 0.063 and not silence.
        const auto g = juce::Decibels::decibelsToGain (gain->get(), -1000.0f);
        const int channels = std::min (2, buffer.getNumChannels());

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                auto* d = buffer.getWritePointer (c);
                const auto in = d[i];
                // The old sample is read before the new one overwrites its slot, so what goes in
                // at sample 0 comes out at sample 64. The gain is applied on the way out.
                d[i] = delay.getSample (c, pos) * g;
                delay.setSample (c, pos, in);
            }

            // Advances once per frame, after both channels have used the same slot.
            pos = (pos + 1) % latency;
        }
    }

    void getStateInformation (juce::MemoryBlock& data) override
    {
        juce::MemoryOutputStream out (data, false);
        out.writeFloat (gain->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream in (data, (size_t)size, false);

        // Data shorter than one float leaves the gain as it was.
        if (size >= 4)
            *gain = in.readFloat();
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioBuffer<float> delay;
    int pos = 0;
};

class SineProcessor final : public TestProcessorBase
{
public:
    SineProcessor()
        : TestProcessorBase (BusesProperties().withOutput ("Output", wide ? juce::AudioChannelSet::quadraphonic()
                                                                          : juce::AudioChannelSet::stereo()))
    {
    }

    int getNumPrograms() override { return (int)std::size (levels); }
    int getCurrentProgram() override { return program; }
    // Clamping keeps program a valid index into levels, also for restored state: 7 becomes 2 and
    // -1 becomes 0.
    void setCurrentProgram (int index) override { program = juce::jlimit (0, getNumPrograms() - 1, index); }
    const juce::String getProgramName (int index) override { return "Level " + juce::String (index + 1); }

    void prepareToPlay (double rate, int) override
    {
        sampleRate = rate;
        note = -1;
        phase = 0.0;
    }

    // Splits the block at each MIDI event so that notes change on the exact sample. With a note-on
    // at 100 in a block of 512, samples 0 to 99 keep the earlier state and 100 to 511 carry the
    // new note. One note sounds at a time: a new one replaces the old, whose later note-off is
    // then ignored.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Needed because render writes nothing while no note is held.
        buffer.clear();
        int start = 0;

        for (const auto metadata : midi)
        {
            render (buffer, start, metadata.samplePosition);
            start = metadata.samplePosition;
            const auto m = metadata.getMessage();

            if (m.isNoteOn())
            {
                note = m.getNoteNumber();
                // Each note starts at phase zero, so the same note at the same rate gives the same
                // samples.
                phase = 0.0;
            }
            else if ((m.isNoteOff() && m.getNoteNumber() == note) || m.isAllNotesOff() || m.isAllSoundOff())
            {
                note = -1;
            }
        }

        render (buffer, start, buffer.getNumSamples());

        // Filled whether or not a note sounds; a stereo buffer has no channel 2, so the loop does
        // nothing there.
        for (int c = 2; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), wideExtra, buffer.getNumSamples());
    }

    void getStateInformation (juce::MemoryBlock& data) override
    {
        juce::MemoryOutputStream out (data, false);
        out.writeInt (program);
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream in (data, (size_t)size, false);

        if (size >= 4)
            setCurrentProgram (in.readInt());
    }

private:
    static constexpr float levels[] = {0.25f, 0.5f, 0.125f};
    double sampleRate = 48000.0, phase = 0.0;
    // A note of -1 means that none is held.
    int note = -1, program = 0;

    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        if (note < 0)
            return;

        // Phase step per sample in radians: note 69 (440 Hz) at 48000 Hz gives about 0.0576.
        const auto delta =
            juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / sampleRate;
        const auto level = levels[program];

        for (int i = from; i < to; ++i)
        {
            const auto s = level * (float)std::sin (phase);
            phase += delta;

            for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
                buffer.setSample (c, i, s);
        }

        // Phase carries over to the next stretch or block without a click, and wrapping it keeps
        // the value small and precise on long notes.
        phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
    }
};

} // namespace

// JUCE's entry point for making the plugin; the caller owns the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
#if ZELLBOX_TEST_PLUGIN_KIND == 1
    return new GainProcessor();
#elif ZELLBOX_TEST_PLUGIN_KIND == 2 || ZELLBOX_TEST_PLUGIN_KIND == 3
    return new SineProcessor();
#elif ZELLBOX_TEST_PLUGIN_KIND == 4
    std::raise (SIGSEGV);
    return nullptr;
#else
    // Reached for any kind other than 1 to 4. Sleeping keeps the endless wait from using up a
    // processor core.
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
#endif
}
