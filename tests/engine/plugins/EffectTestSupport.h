/*
 * Gives the effect and plugin tests their signals, tracks and measurements. A generated buffer
 * goes one of two ways: through a WAV file and a clip into an offline render of the edit, or
 * straight into a single plugin with processDirect. The measuring helpers then take a time range
 * in seconds and read amplitude or RMS level from the result. Signals, files, direct processing
 * and measurements share one sample rate, so a sample index means the same time in all of them.
 */
#pragma once

#include "engine/playback/PlaybackTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace engine::test
{

/** Every engine type with its own DSP, for the tables that go over all of them. */
inline const juce::StringArray& effectTypes()
{
    static const juce::StringArray types{"4bandEq",
                                         "compressor",
                                         "reverb",
                                         "delay",
                                         "chorus",
                                         "phaser",
                                         "lowpass",
                                         "midipatchbay",
                                         "4osc",
                                         "airwindows_drive",
                                         "airwindows_totape5",
                                         "airwindows_deess"};
    return types;
}

/** A playback fixture that feeds generated signals through plugins, offline or block by block. */
struct EffectFixture : public PlaybackFixture
{
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    // The seed fixes the sequence, so a test gets the same samples on each run. Values are uniform
    // from -amplitude up to amplitude, and the buffer has one channel.
    static juce::AudioBuffer<float> noise (double seconds, float amplitude = 0.25f, int seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (1, (int)std::llround (seconds * rate));

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return b;
    }

    static juce::AudioBuffer<float> sine (double frequency, double seconds, float amplitude)
    {
        juce::AudioBuffer<float> b (1, (int)std::llround (seconds * rate));

        // The phase is worked out in double from the sample index and not summed up, so long
        // signals gather no rounding drift.
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        return b;
    }

    /** Writes a 32-bit float WAV of the buffer. */
    juce::File writeWav (const juce::AudioBuffer<float>& buffer, const juce::String& name)
    {
        auto file = getTempFolder ("effect-fixtures").getChildFile (name + ".wav");
        // A FileOutputStream opens an existing file at its end, so without this a second run would
        // append to the old audio.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the stream, and its destruction on return completes the file. At
        // 32 bits JUCE stores floats, so samples outside -1 to 1 are not clipped.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::FileOutputStream (file), rate, (unsigned int)buffer.getNumChannels(), 32, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

        return file;
    }

    /** A track playing the buffer from 0 s. */
    AudioTrack::Ptr addSignalTrack (Edit& edit, const juce::AudioBuffer<float>& signal, const juce::String& name)
    {
        auto track = addTrack (edit);
        addWaveClip (*track, writeWav (signal, name), 0.0, signal.getNumSamples() / rate);
        return track;
    }

    /** Puts a new plugin of the type before the track's volume plugin. */
    static Plugin::Ptr addPlugin (AudioTrack& track, const juce::String& type)
    {
        auto plugin = track.edit.getPluginCache().createNewPlugin (type, {});
        EXPECT_NE (plugin, nullptr) << type;
        // Inserting at 0 puts the newest plugin first: adding A and then B gives B, A, volume.
        // Callers get null if the type could not be created.
        return plugin != nullptr ? track.pluginList.insertPlugin (plugin, 0) : nullptr;
    }

    // The value is in the parameter's own units, such as 1000 for a cutoff in Hz, and not a 0 to 1
    // position. The assertion leaves this helper alone, so the calling test runs on with the
    // parameter unchanged.
    static void setParam (Plugin& plugin, const juce::String& paramID, float value)
    {
        auto* p = plugin.getAutomatableParameterByID (paramID);
        ASSERT_NE (p, nullptr) << paramID;
        p->setParameter (value, juce::sendNotification);
    }

    /** Runs a plugin alone over a mono signal (copied to both channels), block by block; returns the output. */
    static juce::AudioBuffer<float> processDirect (Plugin& plugin, const juce::AudioBuffer<float>& input,
                                                   MidiMessageArray* midiForFirstBlock = nullptr)
    {
        // Initialises and resets on each call, so a run does not start with tails from an earlier
        // one. The plugin is not deinitialised afterwards; that is up to the caller.
        plugin.initialise ({rate, blockSize, 0.0});
        plugin.reset();
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        MidiMessageArray midi (64);

        for (int pos = 0; pos < input.getNumSamples(); pos += blockSize)
        {
            // The last block may be short: 4410 samples make 8 blocks of 512 and one of 314.
            const auto n = std::min (blockSize, input.getNumSamples() - pos);

            // The plugin works in place, so its input is first copied to where its output will
            // stand.
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, input, 0, pos, n);

            midi.clear();

            // Events go in with the first block only, so their offsets count from the start of the
            // signal and belong below blockSize.
            if (pos == 0 && midiForFirstBlock != nullptr)
                for (const auto& e : *midiForFirstBlock)
                    midi.addRaw (e.data, e.size, e.sampleOffset);

            PluginRenderContext context;
            // The context points at the whole output buffer; the start and length mark the part
            // the plugin may process.
            context.destBuffer = &out;
            context.bufferStartSample = pos;
            context.bufferNumSamples = n;
            context.bufferForMidiMessages = &midi;
            context.editTime = {pos / rate, (pos + n) / rate};
            context.isPlaying = context.isRendering = true;
            plugin.applyToBuffer (context);
        }

        return out;
    }

    /** The amplitude of one frequency in a channel over [start, end) seconds (a single-bin DFT). */
    static double amplitudeAt (const juce::AudioBuffer<float>& b, double frequency, double start, double end,
                               int channel = 0)
    {
        // The end is clamped to the buffer, so a range reaching past it measures what is there.
        const auto s = (int)std::llround (start * rate),
                   e = std::min (b.getNumSamples(), (int)std::llround (end * rate));
        double re = 0.0, im = 0.0;

        for (int i = s; i < e; ++i)
        {
            const auto w = juce::MathConstants<double>::twoPi * frequency * i / rate;
            re += b.getSample (channel, i) * std::cos (w);
            im += b.getSample (channel, i) * std::sin (w);
        }

        // A sine of amplitude A sums to A * N / 2, hence the factor 2 / N: 0.25 over 17640 samples
        // gives 2205, and back to 0.25. This is exact for whole cycles; otherwise some leakage
        // remains. An empty range gives 0 and no division by zero.
        return 2.0 * std::sqrt (re * re + im * im) / std::max (1, e - s);
    }

    static double rmsBetween (const juce::AudioBuffer<float>& b, double start, double end, int channel = 0)
    {
        const auto s = (int)std::llround (start * rate),
                   e = std::min (b.getNumSamples(), (int)std::llround (end * rate));
        // An empty range reads as silence, so a test that expects a minimum level fails on it.
        return e > s ? b.getRMSLevel (channel, s, e - s) : 0.0;
    }
};

} // namespace engine::test
