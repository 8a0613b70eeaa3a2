#pragma once

#include "engine/devices/DeviceTestSupport.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/PlaybackTestSupport.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingWriter.h"

#include <cmath>

namespace engine::test
{

/** Keeps the warnings the engine shows, so tests can read what a user would be told. */
struct AlertRecorder : public UIBehaviour
{
    void showWarningAlert (const juce::String& title, const juce::String& message) override
    {
        alerts.add (title + ": " + message);
    }

    juce::StringArray alerts;
};

/** An edit saved in a folder of its own (its recordings land there), played through the Null device in manual mode
    with non-zero input and output latencies, and a generator feeding the inputs. */
struct RecordingFixture : public ::testing::Test
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    RecordingFixture()
        // Tests run as parallel processes: the process id keeps two from picking the same free name at once.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zellbox-recording-" + juce::String (getpid()), {}, false))
        , engine (std::make_unique<FolderStorage> (folder.getChildFile ("settings")), std::make_unique<AlertRecorder>(),
                  std::make_unique<HeadlessBehaviour>())
        , alerts (static_cast<AlertRecorder&> (engine.getUIBehaviour()))
    {
        folder.getChildFile ("song").createDirectory();
        engine.getPluginManager().registerEngineBuiltInTypes();
        engine.getPluginManager().createBuiltInType ({TestSinePlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                                      { return Plugin::Ptr (new TestSinePlugin (info)); }});
        engine.setCountInMode (0);
    }

    ~RecordingFixture() override
    {
        if (device != nullptr)
            device->setInputGenerator ({});

        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
        engine.getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    juce::File getSongFolder() const { return folder.getChildFile ("song"); }

    /** Opens the device with the latencies, makes the edit with one audio track and gives it its live context. */
    void start (int inputLatency = 96, int outputLatency = 160, int numInputs = 2)
    {
        auto& devices = engine.getDeviceManager();
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, nullDeviceSetup (rate, blockSize));
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.getNullDeviceType().setLatenciesForNewDevices (inputLatency, outputLatency);
        devices.initialise (numInputs, 2);
        device = devices.getNullDevice();
        ASSERT_NE (device, nullptr) << devices.getLastError();

        juce::String error;
        Edit::Options options{engine, Edit::createEmptyEditState ("0.1.0"), {}};
        const auto songFile = getSongFolder().getChildFile ("Song.zellbox");
        options.editFileRetriever = [songFile] { return songFile; };
        edit = Edit::createEdit (options, &error);
        ASSERT_NE (edit, nullptr) << error;

        track = edit->insertNewAudioTrack ({});
        track->setName ("Vocal");
        edit->getTransport().ensureContextAllocated();
        context = edit->getCurrentPlaybackContext();
        ASSERT_NE (context, nullptr);
        delay = inputLatency + outputLatency;
    }

    /** The instance of a wave input by its device ID, or null. */
    InputDeviceInstance* findInput (const juce::String& deviceID)
    {
        for (auto* instance : context->getAllInputs())
            if (instance->owner.getDeviceID() == deviceID)
                return instance;

        return nullptr;
    }

    /** Feeds every input a constant level. */
    void feedConstant (float level)
    {
        device->setInputGenerator (
            [level] (float* const* channels, int numChannels, int numSamples, juce::int64)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    juce::FloatVectorOperations::fill (channels[ch], level, numSamples);
            });
    }

    /** Feeds every input silence but for one full-scale sample at a device sample position. */
    void feedImpulseAt (juce::int64 deviceSample)
    {
        device->setInputGenerator (
            [deviceSample] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        channels[ch][i] = position + i == deviceSample ? 1.0f : 0.0f;
            });
    }

    /** Where in the edit (in samples) the first full-scale sample of a track's one wave take sits, or -1. */
    juce::int64 findImpulseInTake (AudioTrack& t)
    {
        const auto clips = getWaveClips (t);

        if (clips.size() != 1)
            return -1;

        const auto samples = readWav (edit->resolveSource (clips.front()->getSource()));

        if (samples.empty())
            return -1;

        const auto found = std::find_if (samples[0].begin(), samples[0].end(), [] (float v) { return v > 0.5f; });

        if (found == samples[0].end())
            return -1;

        const auto& position = clips.front()->getPosition();
        return (juce::int64)std::llround ((position.time.start - position.offset) * rate) +
               (juce::int64) (found - samples[0].begin());
    }

    /** Ends a case of a table: the edit goes and the device closes, so the next case starts afresh. */
    void endCase()
    {
        device->setInputGenerator ({});
        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
    }

    /** Routes the input onto the track and arms it (without undo, as the recorder does). */
    InputDeviceInstance& arm (const juce::String& deviceID, AudioTrack& target)
    {
        auto* instance = findInput (deviceID);
        EXPECT_NE (instance, nullptr) << deviceID;
        EXPECT_TRUE (instance->setTarget (target.itemID, false, nullptr).wasOk());
        instance->setRecordingEnabled (target.itemID, true);
        return *instance;
    }

    /** Makes the first two inputs one stereo pair or two mono inputs (the choice is kept in the settings). */
    void useStereoPair (bool pair)
    {
        auto& devices = engine.getDeviceManager();

        if (auto* input = devices.findWaveInputDevice (pair ? "wavein:0" : "wavein:0+1"))
            input->setStereoPair (pair);

        ASSERT_NE (devices.findWaveInputDevice (pair ? "wavein:0+1" : "wavein:0"), nullptr);
    }

    /** Runs n blocks, at most half a second of them at a time, letting the writer catch up in between (manual mode
        runs far faster than real time, and the FIFOs hold only 2 s). */
    void runBlocks (int n)
    {
        const auto step = (int)(0.5 * rate / blockSize);

        for (int done = 0; done < n;)
        {
            const auto now = std::min (step, n - done);
            ASSERT_EQ (device->processBlocks (now), now);
            done += now;
            waitForWriter();
        }
    }

    /** Gives the "Recording" thread up to 2 s to write out what the FIFOs hold. */
    void waitForWriter()
    {
        if (auto* writer = context->getRecordingWriter())
            for (int wait = 0; wait < 400 && !writer->hasCaughtUp(); ++wait)
                juce::Thread::sleep (5);
    }

    /** Blocks covering seconds of input after the record point, latency included. */
    int blocksFor (double seconds) const { return (int)std::ceil ((seconds * rate + delay) / blockSize); }

    std::vector<WaveAudioClip*> getWaveClips (AudioTrack& t) const
    {
        std::vector<WaveAudioClip*> result;

        for (auto* c : t.getClips())
            if (auto* w = dynamic_cast<WaveAudioClip*> (c))
                result.push_back (w);

        return result;
    }

    std::vector<juce::File> getRecordedFiles() const
    {
        auto files = getSongFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
        std::sort (files.begin(), files.end());
        return {files.begin(), files.end()};
    }

    /** A file's samples through JUCE's reader: one vector per channel. */
    static std::vector<std::vector<float>> readWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
        std::vector<std::vector<float>> result;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            result.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());

        return result;
    }

    static float peakOf (const std::vector<float>& samples)
    {
        float peak = 0.0f;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        return peak;
    }

    juce::File folder;
    Engine engine;
    AlertRecorder& alerts;
    std::unique_ptr<Edit> edit;
    AudioTrack::Ptr track;
    EditPlaybackContext* context = nullptr;
    NullAudioIODevice* device = nullptr;
    int delay = 0;
};

} // namespace engine::test
