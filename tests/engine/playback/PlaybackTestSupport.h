/*
 * Gives playback tests a predictable instrument, known audio files and an offline render into
 * memory. The fixture registers the test sine with the engine, so edits can create it by type
 * name, and has sox write full-scale sines for wave clips. A test puts clips or notes on tracks,
 * calls renderOffline(), which pulls the whole range through a renderer block by block, and
 * measures the buffer it returns. The instrument splits each block at its MIDI events, so notes
 * start and stop on the exact sample.
 */
#pragma once

#include "engine/EngineTestSupport.h"
#include "engine/PluginManager.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/plugins/MidiMessageArray.h"

#include <array>

namespace engine::test
{

/** A test-only instrument: each note-on starts a sine at the note's frequency, velocity/127 x 0.25 loud; a note-off
    (or CC120/123) releases it over 10 ms. Type "testSine", registered only by tests. */
class TestSinePlugin : public Plugin
{
public:
    explicit TestSinePlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    ~TestSinePlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testSine";
    juce::String getName() const override { return "Test Sine"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    bool isSynth() override { return true; }
    bool takesMidiInput() override { return true; }

    // The base class goes first because getSampleRate() is used right after it. The step takes the
    // envelope from 1 to 0 in 10 ms: 1/441 per sample at 44.1 kHz, 1/480 at 48 kHz.
    void initialise (const PluginInitialisationInfo& info) override
    {
        Plugin::initialise (info);
        releaseStep = (float)(1.0 / (0.01 * getSampleRate()));
        reset();
    }

    // A note of -1 marks a voice as free. The other fields can stay, as a note-on sets them all
    // again; sounding voices stop at once, without their release.
    void reset() override
    {
        for (auto& v : voices)
            v.note = -1;
    }

    // Adds to what the buffer already holds instead of replacing it, so audio that reaches the
    // instrument passes through.
    void applyToBuffer (const PluginRenderContext& context) override
    {
        if (context.destBuffer == nullptr)
            return;

        // Samples of this block rendered so far. With 512 samples and events at 100 and 300 the
        // pieces are 0-100, 100-300 and 300-512, each played with the voices as they stood before
        // the next event.
        int done = 0;

        if (context.bufferForMidiMessages != nullptr)
            for (const auto& e : *context.bufferForMidiMessages)
            {
                // An offset outside the block is pulled to its edge. If an event lies before the
                // one ahead of it, at - done is negative, render() does nothing and done stays
                // where it was.
                const auto at = juce::jlimit (0, context.bufferNumSamples, (int)e.sampleOffset);
                render (*context.destBuffer, context.bufferStartSample + done, at - done);
                done = std::max (done, at);
                handle (e);
            }

        render (*context.destBuffer, context.bufferStartSample + done, context.bufferNumSamples - done);
    }

    // A note of velocity 127 peaks at 0.25, one of velocity 100 at about 0.197. Voices add up, so
    // chords are louder.
    static constexpr float maxLevel = 0.25f;

private:
    struct Voice
    {
        int note = -1;
        double phase = 0.0, delta = 0.0;
        float level = 0.0f, envelope = 0.0f;
        bool releasing = false;
    };

    // A fixed set, so playing notes allocates nothing.
    std::array<Voice, 16> voices{};
    float releaseStep = 0.002f;

    void handle (const MidiMessageArray::Event& e)
    {
        if (e.isNoteOn())
        {
            // The fallback when no voice is free: a 17th note cuts off the one in voice 0 and
            // takes its place.
            auto* v = &voices[0];

            for (auto& candidate : voices)
                if (candidate.note < 0)
                {
                    v = &candidate;
                    break;
                }

            v->note = e.getNoteNumber();
            v->phase = 0.0;
            v->delta =
                juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (v->note) / getSampleRate();
            v->level = maxLevel * (float)e.getVelocity() / 127.0f;
            v->envelope = 1.0f;
            v->releasing = false;
        }
        else if (e.isNoteOff() ||
                 (e.isController() && (e.getControllerNumber() == 123 || e.getControllerNumber() == 120)))
        {
            for (auto& v : voices)
                if (v.note >= 0 && (!e.isNoteOff() || v.note == e.getNoteNumber()))
                    v.releasing = true;
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int num)
    {
        // Each voice runs through the whole stretch by itself and stops early when its release
        // ends. A num of zero or less adds nothing.
        for (auto& v : voices)
            for (int i = 0; i < num && v.note >= 0; ++i)
            {
                const auto s = v.level * v.envelope * (float)std::sin (v.phase);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample (ch, start + i, s);

                v.phase += v.delta;

                // The envelope falls only while releasing, since the subtraction sits behind the
                // first test. Reaching zero frees the voice for the next note-on.
                if (v.releasing && (v.envelope -= releaseStep) <= 0.0f)
                    v.note = -1;
            }
    }
};

/** An engine fixture that knows the test sine and makes sox fixtures. */
struct PlaybackFixture : public EngineFixture
{
    explicit PlaybackFixture (std::unique_ptr<UIBehaviour> ui = nullptr)
        : EngineFixture (std::move (ui))
    {
        // The types have to be known before a test creates an edit with their plugins.
        engine.getPluginManager().registerEngineBuiltInTypes();
        engine.getPluginManager().createBuiltInType ({TestSinePlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                                      { return Plugin::Ptr (new TestSinePlugin (info)); }});
    }

    /** Runs sox with the arguments; the output file is the first argument after "-n" style inputs. */
    static bool runSox (const juce::StringArray& args)
    {
        // The arguments go to sox as a list, not through a shell, so file names with spaces need
        // no quoting.
        juce::StringArray command{"sox"};
        command.addArray (args);
        juce::ChildProcess process;

        if (!process.start (command))
            return false;

        // Reading the output to its end first keeps sox from stalling on a full pipe; the 30 s
        // limit applies to the wait after it.
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    }

    /** A sox-made full-scale sine file: seconds long, at rate, with the given extra effects after "synth". */
    juce::File makeSine (const juce::String& name, double frequency, double seconds, int rate = 44100,
                         const juce::StringArray& extraEffects = {})
    {
        // The name decides the file, so a second call with the same name in the same folder writes
        // over the first.
        auto file = getTempFolder ("fixtures").getChildFile (name + ".wav");
        juce::StringArray args{"-n",
                               "-r",
                               juce::String (rate),
                               "-b",
                               "32",
                               "-e",
                               "floating-point",
                               "-c",
                               "1",
                               file.getFullPathName(),
                               "synth",
                               juce::String (seconds),
                               "sine",
                               juce::String (frequency)};
        args.addArray (extraEffects);
        args.addArray ({"norm", "0"}); // sox's synth leaves 3 dB of headroom; the tests want full scale
        EXPECT_TRUE (runSox (args)) << "sox failed for " << name;
        return file;
    }

    /** An audio track with the default volume and level plugins. */
    AudioTrack::Ptr addTrack (Edit& edit)
    {
        // The new track follows the last audio track, so tracks stand in the order in which a test
        // adds them.
        return edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
    }

    WaveAudioClip::Ptr addWaveClip (AudioTrack& track, const juce::File& file, double start, double length,
                                    double offset = 0.0)
    {
        return track.insertWaveClip (file.getFileNameWithoutExtension(), file.getFullPathName(),
                                     {{start, start + length}, offset});
    }

    /** Puts the test sine first in the track's chain. */
    void addTestSine (AudioTrack& track)
    {
        track.pluginList.insertPlugin (track.edit.getPluginCache().createNewPlugin (TestSinePlugin::xmlTypeName, {}),
                                       0);
    }

    /** Renders a range offline into a stereo buffer; fails the test when the renderer refuses. */
    static juce::AudioBuffer<float> renderOffline (Edit& edit, TimeRange range, double rate = 44100.0,
                                                   int blockSize = 512, OfflineRenderOptions options = {})
    {
        // These four fields are overwritten from the arguments, so values a caller set in the
        // options for them are lost. The rest, such as tracksToDo and threads, pass through.
        options.edit = &edit;
        options.time = range;
        options.sampleRate = rate;
        options.blockSize = blockSize;
        juce::String error;
        auto renderer = OfflineGraphRenderer::create (options, error);

        if (renderer == nullptr)
        {
            ADD_FAILURE() << error;
            return {};
        }

        juce::AudioBuffer<float> result (2, (int)renderer->getTotalSamples());
        juce::AudioBuffer<float> block (2, blockSize);

        // The last block may be short: 132300 samples in blocks of 512 are 258 full blocks and one
        // of 204.
        for (int pos = 0; pos < result.getNumSamples(); pos += blockSize)
        {
            const auto n = std::min (blockSize, result.getNumSamples() - pos);
            renderer->renderNext (block, n);

            for (int ch = 0; ch < 2; ++ch)
                result.copyFrom (ch, pos, block, ch, 0, n);
        }

        return result;
    }

    /** Writes one channel as raw float32 for numpy. */
    juce::File writeRaw (const juce::AudioBuffer<float>& buffer, const juce::String& name, int channel = 0)
    {
        auto file = getTempFolder ("renders").getChildFile (name + ".f32");
        file.replaceWithData (buffer.getReadPointer (channel), (size_t)buffer.getNumSamples() * sizeof (float));
        return file;
    }

    /** The peak of a channel over [startSeconds, endSeconds). */
    static float peakBetween (const juce::AudioBuffer<float>& b, double rate, double startSeconds, double endSeconds,
                              int channel = 0)
    {
        // Times round to the nearest sample and are held inside the buffer. An empty range, or one
        // wholly past the end, gives 0.
        const auto s = juce::jlimit (0, b.getNumSamples(), (int)std::llround (startSeconds * rate));
        const auto e = juce::jlimit (s, b.getNumSamples(), (int)std::llround (endSeconds * rate));
        return e > s ? b.getMagnitude (channel, s, e - s) : 0.0f;
    }
};

} // namespace engine::test
