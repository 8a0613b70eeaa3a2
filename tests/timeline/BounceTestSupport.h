#pragma once

#include "../engine/EngineTestSupport.h"

#include "app/EngineStartup.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"
#include "timeline/BounceRenderTask.h"

#include <gtest/gtest.h>

namespace bouncetest
{
inline juce::String soxi (const juce::String& option, const juce::File& file)
{
    juce::String output;
    return engine::test::runProgram ({"soxi", option, file.getFullPathName()}, output) == 0 ? output.trim()
                                                                                            : "soxi: " + output;
}

/** Python that defines read(path): a 24-bit WAV file's samples as a (frames, channels) numpy array, and its rate;
    scripts that measure renders start with it. */
inline juce::String pythonWavReader()
{
    return R"(
import sys, numpy as np, wave
def read(path):
    w = wave.open(path)
    raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
    v = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
    v = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    return v.reshape(-1, w.getnchannels()), w.getframerate()
)";
}

/** A sox-made sine: stereo at the rate, seconds long, at -12 dBFS, with a second frequency on the right when asked. */
inline juce::File makeSine (const juce::File& file, double rate, double seconds, double hz, double rightHz = 0.0)
{
    juce::String output;
    juce::StringArray command{"sox", "-n", "-r", juce::String ((int)rate), "-c", "2", "-b", "24"};
    command.addArray ({file.getFullPathName(), "synth", juce::String (seconds), "sine", juce::String (hz)});

    if (rightHz > 0.0)
        command.addArray ({"sine", juce::String (rightHz)});

    command.addArray ({"gain", "-12"});
    EXPECT_EQ (engine::test::runProgram (command, output), 0) << output;
    return file;
}

/** The samples of an audio file; empty when it cannot be read. */
inline juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (rate != nullptr)
        *rate = reader->sampleRate;

    return buffer;
}

/** The largest difference between two buffers in dB below full scale (-200 for identical ones); 0 when their
    shapes differ. */
inline double largestDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0.0;

    float largest = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return juce::Decibels::gainToDecibels (largest, -200.0f);
}

/** A saved project in a song folder of its own under the test's home ("<name>/<name>.zellbox"), whose edit records
    into the song's "Recordings" as the program's does, on an engine with the program's own plugins. */
struct SongFixture : public ::testing::Test
{
    SongFixture()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getChildFile ("bounce-tests")
                     .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder.deleteRecursively();
        folder.createDirectory();
        project = folder.getChildFile ("song/song.zellbox");
        project.getParentDirectory().createDirectory();
        recordings = zell::editFileForProject (project).getParentDirectory();
        recordings.createDirectory();
        edit = makeEdit (engine::Edit::createEmptyEditState ("0.1.0"));
    }

    ~SongFixture() override
    {
        edit.reset();
        engine->getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    std::unique_ptr<engine::Edit> makeEdit (juce::ValueTree state)
    {
        engine::Edit::Options options{*engine, state, {}};
        options.editFileRetriever = [editFile = zell::editFileForProject (project)] { return editFile; };
        juce::String error;
        auto made = engine::Edit::createEdit (options, &error);
        EXPECT_NE (made, nullptr) << error;
        return made;
    }

    engine::AudioTrack& addTrack (const juce::String& name)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        track->setName (name);
        return *track;
    }

    /** The track rendered raw or through its effects over the range into a stereo file of the test's folder. */
    juce::File renderTrack (engine::AudioTrack& track, engine::TimeRange range, const juce::String& name,
                            bool usePlugins = true, double rate = 44100.0)
    {
        juce::WavAudioFormat wav;
        engine::Renderer::Parameters parameters;
        parameters.edit = edit.get();
        parameters.tracksToDo.setBit (edit->getAllTracks().indexOf (&track));
        parameters.destFile = folder.getChildFile (name + ".wav");
        parameters.audioFormat = &wav;
        parameters.sampleRateForAudio = rate;
        parameters.time = range;
        parameters.usePlugins = usePlugins;
        parameters.useMasterPlugins = false;
        std::atomic<float> progress{0.0f};
        EXPECT_TRUE (zell::runRender (parameters, progress).completed);
        return parameters.destFile;
    }

    std::unique_ptr<engine::Engine> engine = zell::makeOfflineEngine();
    juce::File folder, project, recordings;
    std::unique_ptr<engine::Edit> edit;
};
} // namespace bouncetest
