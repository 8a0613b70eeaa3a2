#pragma once

#include "engine/playback/PlaybackTestSupport.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SixLaneBand.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zell::test
{

/** An engine with the program's own plugin types, and helpers that drive one plugin by hand. */
struct OwnPluginFixture : public engine::test::PlaybackFixture
{
    OwnPluginFixture() { registerOwnPluginTypes (engine); }

    /** A new plugin of a type, inserted on a new track so that it is part of the edit. */
    template <typename PluginClass>
    juce::ReferenceCountedObjectPtr<PluginClass> makePlugin (engine::Edit& edit)
    {
        auto track = addTrack (edit);
        auto plugin = edit.getPluginCache().createNewPlugin (PluginClass::xmlTypeName, {});
        track->pluginList.insertPlugin (plugin, 0);
        return dynamic_cast<PluginClass*> (plugin.get());
    }

    /** One block through a plugin: the whole buffer, MIDI optional, at an edit time while playing. */
    static void process (engine::Plugin& plugin, juce::AudioBuffer<float>& buffer,
                         engine::MidiMessageArray* midi = nullptr, double editStart = 0.0, bool playing = true,
                         double rate = 44100.0)
    {
        engine::PluginRenderContext context;
        context.destBuffer = &buffer;
        context.bufferStartSample = 0;
        context.bufferNumSamples = buffer.getNumSamples();
        context.bufferForMidiMessages = midi;
        context.editTime = {editStart, editStart + buffer.getNumSamples() / rate};
        context.isPlaying = playing;
        plugin.applyToBuffer (context);
    }

    /** A buffer of channels filled by a function of (channel, sample). */
    static juce::AudioBuffer<float> makeBuffer (int channels, int samples,
                                                const std::function<float (int, int)>& value = {})
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();

        if (value != nullptr)
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (ch, i, value (ch, i));

        return buffer;
    }

    /** Writes a stereo buffer as a 24-bit WAV with JUCE's writer. */
    static bool writeWav (const juce::AudioBuffer<float>& buffer, const juce::File& file, double rate = 44100.0)
    {
        file.deleteFile();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int)buffer.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
};

} // namespace zell::test
