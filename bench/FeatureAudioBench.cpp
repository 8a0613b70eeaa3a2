// What one stretched stereo feature channel costs the band player per 512-frame block at 48 kHz (target under
// 0.15 ms): the player's callback on the Null device run by hand, with a 44.1 kHz stereo recording referenced at
// speed 1.05 (stretched and resampled), against the same callback with a band that names no recording, in one run;
// a mono recording, stretched on one channel, beside them. The stretcher alone is measured too.

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/engine/TaggedMetaEvent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

juce::File featureBenchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-feature-bench");
    folder.createDirectory();
    return folder;
}

engine::Engine& featureEngine()
{
    static auto* instance = []
    {
        juce::MessageManager::getInstance();
        auto* e = new engine::Engine (
            std::make_unique<benchsupport::FolderPropertyStorage> (featureBenchFolder().getChildFile ("settings")),
            nullptr, std::make_unique<NoDevices>());
        e->getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                benchsupport::nullDeviceSetup (48000.0, blockSize));
        e->getDeviceManager().getNullDeviceType().setManualModeForNewDevices (true);
        e->getDeviceManager().initialise (0, 2);
        return e;
    }();

    return *instance;
}

/** Twenty seconds of a chord at 44.1 kHz, stereo or mono. */
juce::File chordRecording (int numChannels)
{
    const auto name = juce::String (numChannels == 2 ? "chord-44k" : "chord-44k-mono");
    const auto file = featureBenchFolder().getChildFile (name + ".wav");

    if (file.existsAsFile())
        return file;

    const double rate = 44100;
    juce::AudioBuffer<float> audio (numChannels, (int)(20 * rate));

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto t = i / rate;
            audio.setSample (ch, i,
                             0.2f * (float)(std::sin (2 * M_PI * (220 + 110 * ch) * t) +
                                            std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t)));
        }

    juce::WavAudioFormat wav;
    const auto temp = file.getSiblingFile (name + ".tmp.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (temp), rate, (unsigned int)numChannels, 24, {}, 0));

        if (writer == nullptr)
            return {};

        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    temp.moveFileTo (file);
    return file;
}

juce::MemoryBlock bandNaming (const juce::File& recording)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor, track;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000));

    if (recording != juce::File())
        track.addEvent (riffmill::makeTaggedMetaEvent ("ZBAU", "ch=5;speed=1.05;path=" + recording.getFullPathName()));

    track.addEvent (juce::MidiMessage::controllerEvent (16, 1, 0), 32 * 480.0); // 16 s
    midi.addTrack (conductor);
    midi.addTrack (track);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    midi.writeTo (out, 1);
    return bytes;
}

double median (std::vector<float> v)
{
    if (v.empty())
        return 0;

    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

/** The callback's median cost without a recording, with a stereo one and with a mono one, in one run. */
void featureChannelPerBlock (benchmark::State& state)
{
    auto& e = featureEngine();
    auto* device = e.getDeviceManager().getNullDevice();
    const juce::File recordings[] = {{}, chordRecording (2), chordRecording (1)};

    if (device == nullptr || recordings[1] == juce::File() || recordings[2] == juce::File())
    {
        state.SkipWithError ("the Null device or the recording could not be made");
        return;
    }

    const int blocks = (int)(10.0 * 48000 / blockSize);
    double medians[3] = {};
    float peak = 0;

    for (auto _ : state)
    {
        for (int withFeature = 0; withFeature < 3; ++withFeature)
        {
            SongPreviewPlayer player (e);

            if (!player.ensureStarted())
            {
                state.SkipWithError ("no SoundFont loads");
                return;
            }

            player.setOfflineParallel (false); // as live: everything on the calling thread
            player.playLoop (bandNaming (recordings[withFeature]), 0);
            device->processBlocks (4); // past the first blocks' set-up
            player.measureCallbacks (blocks);
            device->processBlocks (blocks);
            medians[withFeature] = median (player.getCallbackTimes());

            if (withFeature == 1)
                peak = device->getLastOutput().getMagnitude (0, 0, blockSize);
        }
    }

    state.counters["block_without_us"] = medians[0];
    state.counters["block_with_us"] = medians[1];
    state.counters["feature_channel_ms"] = (medians[1] - medians[0]) / 1000.0;
    state.counters["block_with_mono_us"] = medians[2];
    state.counters["feature_channel_mono_ms"] = (medians[2] - medians[0]) / 1000.0;
    state.counters["peak"] = peak;
}

/** The stretcher alone: 512 frames out at speed 1.05, on as many channels as the argument. */
void stretcherPerBlock (benchmark::State& state)
{
    engine::TimeStretcher s;
    s.initialise (48000.0, blockSize, (int)state.range (0), engine::TimeStretcher::rubberband);
    s.setSpeedAndPitch ((float)(1.0 / 1.05), 0.0f);
    std::vector<float> left ((size_t)s.getMaxFramesNeeded()), right (left.size()), outLeft (blockSize),
        outRight (blockSize);

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.3f * (float)std::sin (0.05 * (double)i);

    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};

    for (auto _ : state)
    {
        for (int made = 0; made < blockSize;)
        {
            const auto got = s.processData (in, s.getFramesNeeded(), out);
            made += got > 0 ? got : blockSize; // never stalls on a stretcher that gives nothing
        }

        benchmark::DoNotOptimize (outLeft.data());
    }
}
} // namespace

BENCHMARK (featureChannelPerBlock)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (stretcherPerBlock)->Arg (2)->Arg (1)->Unit (benchmark::kMicrosecond);
