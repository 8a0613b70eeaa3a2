#pragma once

#include "engine/playback/PlaybackTestSupport.h"
#include "plugins/OwnPluginTypes.h"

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

/** A dense band of six lanes, one MIDI track each: drums on channel 10, bass, piano, guitar, pad and melody on
    channels 1 to 5 with their programs, at 120 BPM, 480 ticks per quarter note. */
inline juce::MidiFile makeSixLaneBand (int bars)
{
    constexpr int tpq = 480;
    juce::MidiFile file;
    file.setTicksPerQuarterNote (tpq);

    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
    file.addTrack (conductor);

    const int roots[] = {48, 45, 41, 43}; // C, Am, F, G
    const int thirds[] = {4, 3, 4, 4};

    auto note = [] (juce::MidiMessageSequence& s, int channel, int key, int velocity, double tick, double length)
    {
        s.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8)velocity), tick);
        s.addEvent (juce::MidiMessage::noteOff (channel, key), tick + length);
    };

    struct Lane
    {
        int channel, program;
    };

    const Lane lanes[] = {{10, 0}, {1, 33}, {2, 0}, {3, 25}, {4, 89}, {5, 73}};

    for (const auto& lane : lanes)
    {
        juce::MidiMessageSequence s;

        if (lane.channel != 10)
            s.addEvent (juce::MidiMessage::programChange (lane.channel, lane.program), 0);

        for (int bar = 0; bar < bars; ++bar)
        {
            const double barTick = bar * 4.0 * tpq;
            const auto root = roots[bar % 4], third = thirds[bar % 4];
            const int chord[] = {root + 12, root + 12 + third, root + 19, root + 24};

            switch (lane.channel)
            {
            case 10:
                for (int step = 0; step < 16; ++step)
                {
                    const auto tick = barTick + step * tpq / 4.0;
                    note (s, 10, 42, step % 4 == 0 ? 120 : 90, tick, tpq / 8.0);

                    if (step % 8 == 0)
                        note (s, 10, 36, 127, tick, tpq / 4.0);

                    if (step % 8 == 4)
                        note (s, 10, 38, 127, tick, tpq / 4.0);
                }

                if (bar % 4 == 3)
                    note (s, 10, 49, 127, barTick + 12 * tpq / 4.0, tpq);
                break;

            case 1:
                for (int step = 0; step < 8; ++step)
                    note (s, 1, root - 12 + (step % 4 == 3 ? 7 : 0), 120, barTick + step * tpq / 2.0, tpq / 2.0);
                break;

            case 2:
                for (int step = 0; step < 8; ++step)
                    for (auto key : chord)
                        note (s, 2, key, 110, barTick + step * tpq / 2.0, tpq / 2.0);
                break;

            case 3:
                for (int step = 0; step < 8; ++step)
                    for (int string = 0; string < 6; ++string)
                        note (s, 3, chord[string % 4] + (string >= 4 ? 12 : 0), 110,
                              barTick + step * tpq / 2.0 + string * 10, tpq / 2.0 - string * 10);
                break;

            case 4:
                for (auto key : chord)
                    note (s, 4, key, 100, barTick, 4.0 * tpq);
                break;

            default:
                for (int step = 0; step < 16; ++step)
                    note (s, 5, chord[step % 4] + 12, 115, barTick + step * tpq / 4.0, tpq / 4.0);
                break;
            }
        }

        s.updateMatchedPairs();
        file.addTrack (s);
    }

    return file;
}

/** Puts each track of a MIDI file with notes on a track of its own: one MIDI clip on the track's channel (120 BPM
    assumed, as the edit's default) into a new "soundFont" instrument. Returns the length in seconds. */
inline double addMidiFileAsTracks (engine::Edit& edit, const juce::MidiFile& file)
{
    const auto tpq = (double)file.getTimeFormat();
    double lastBeat = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);
        int channel = 0;

        for (auto* e : sequence)
            if (e->message.getChannel() > 0)
            {
                channel = e->message.getChannel();
                break;
            }

        if (channel == 0)
            continue;

        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
        double end = 0.0;

        for (auto* e : sequence)
            end = std::max (end, e->message.getTimeStamp() / tpq);

        auto clip = track->insertMIDIClip ({0.0, end * 0.5 + 1.0});
        auto& list = clip->getSequence();
        list.setMidiChannel (channel, nullptr);

        for (auto* e : sequence)
        {
            const auto& m = e->message;
            const auto beat = m.getTimeStamp() / tpq;

            if (m.isNoteOn() && e->noteOffObject != nullptr)
                list.addNote (m.getNoteNumber(), beat, e->noteOffObject->message.getTimeStamp() / tpq - beat,
                              m.getVelocity(), 0, nullptr);
            else if (m.isProgramChange())
                list.addControllerEvent (beat, engine::MidiControllerEvent::programChangeType,
                                         m.getProgramChangeNumber() << 7, nullptr);
        }

        lastBeat = std::max (lastBeat, end);
    }

    return lastBeat * 0.5;
}

} // namespace zell::test
