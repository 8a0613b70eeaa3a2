/*
 * Gives routing tests a plugin with a known delay, a plugin that records MIDI, and a fixture that
 * registers both and builds aux routes from them. A test inserts plugins by type name on a track,
 * sets their public fields, plays or renders, then compares levels in the result or reads what the
 * probe stored. The delay plugin reports the same delay it applies, so a path through it can be
 * compared with one that bypasses it. The fields are plain members, so the delay has to be chosen
 * before playback initialises the plugin.
 */
#pragma once

#include "engine/playback/LivePlaybackFixture.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine::test
{

/** A test-only effect: delays its input by a fixed number of samples (reported as its latency) and can invert it.
    Type "testLatency". */
class TestLatencyPlugin : public Plugin
{
public:
    explicit TestLatencyPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    ~TestLatencyPlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testLatency";
    juce::String getName() const override { return "Test Latency"; }
    juce::String getPluginType() const override { return xmlTypeName; }

    // Set this before initialise(), which sizes the ring from it: a larger value set later would
    // make applyToBuffer() index past the ring's end.
    int delaySamples = 1000;
    float polarity = 1.0f;

    double getLatencySeconds() override { return delaySamples / getSampleRate(); }

    void initialise (const PluginInitialisationInfo& info) override
    {
        Plugin::initialise (info);
        // At least one sample, so that a delay of 0 still leaves a valid ring to point into.
        ring.setSize (2, std::max (1, delaySamples));
        // setSize() does not promise cleared contents, so the ring is silenced here before the
        // first block reads it.
        reset();
    }

    void reset() override
    {
        ring.clear();
        pos = 0;
    }

    void applyToBuffer (const PluginRenderContext& c) override
    {
        if (c.destBuffer == nullptr)
            return;

        int p = pos;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* s = c.destBuffer->getWritePointer (ch, c.bufferStartSample);
            auto* r = ring.getWritePointer (ch);
            // Both channels start from the same ring position; carrying p over from the first
            // would shift the second channel's delay line.
            p = pos;

            for (int i = 0; i < c.bufferNumSamples; ++i)
            {
                const auto in = s[i] * polarity;
                // Reading the slot before overwriting it makes the delay exactly one trip round
                // the ring: with delaySamples 3, the sample stored in slot 0 comes out three
                // samples later, when p is 0 again.
                s[i] = delaySamples > 0 ? r[p] : in;

                if (delaySamples > 0)
                {
                    r[p] = in;
                    p = (p + 1) % delaySamples;
                }
            }
        }

        // Kept for the next block, so the delay runs on across block boundaries whatever their
        // sizes.
        pos = p;
    }

private:
    juce::AudioBuffer<float> ring;
    int pos = 0;
};

/** A test-only instrument that remembers the controllers it receives. Type "testMidiProbe". */
class TestMidiProbePlugin : public Plugin
{
public:
    explicit TestMidiProbePlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    ~TestMidiProbePlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testMidiProbe";
    juce::String getName() const override { return "Test MIDI Probe"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    bool takesMidiInput() override { return true; }

    void applyToBuffer (const PluginRenderContext& c) override
    {
        if (c.bufferForMidiMessages != nullptr)
            for (const auto& e : *c.bufferForMidiMessages)
            {
                // A full array drops further controllers and keeps the earliest ones.
                if (e.isController() && count < (int)controllers.size())
                    controllers[(size_t)count++] = {e.getChannel(), e.getControllerNumber(), e.getControllerValue()};

                // Controllers land here as well as in the list above: controller 7 at value 100 on
                // channel 1 is stored there as {1, 7, 100} and here as the bytes B0 07 64 in hex.
                if (!e.isNoteOn() && !e.isNoteOff() && numOther < (int)other.size())
                    other[(size_t)numOther++] = {e.data[0], e.data[1], e.size > 2 ? e.data[2] : (juce::uint8)0};
            }
    }

    struct Controller
    {
        int channel = 0, number = 0, value = 0;
    };

    /** Every message but notes, as its bytes (the third 0 for a two-byte message). */
    using Bytes = std::array<juce::uint8, 3>;

    std::array<Controller, 4096> controllers{};
    std::atomic<int> count{0};
    std::array<Bytes, 8192> other{};
    std::atomic<int> numOther{0};
};

/** Live and offline playback with the test effects registered, and helpers to build routes. */
struct RoutingFixture : public LivePlaybackFixture
{
    RoutingFixture()
    {
        auto& plugins = engine.getPluginManager();
        plugins.createBuiltInType ({TestLatencyPlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                    { return Plugin::Ptr (new TestLatencyPlugin (info)); }});
        plugins.createBuiltInType ({TestMidiProbePlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                    { return Plugin::Ptr (new TestMidiProbePlugin (info)); }});
    }

    /** Inserts a plugin of a type before index (-1 appends) and returns it as T. */
    template <typename T>
    T* insert (AudioTrack& track, const juce::String& type, int index = -1)
    {
        auto plugin = track.pluginList.insertPlugin (track.edit.getPluginCache().createNewPlugin (type, {}), index);
        EXPECT_NE (plugin, nullptr) << type;
        // Gives null when the plugin created is not a T, so type and T have to match.
        return dynamic_cast<T*> (plugin.get());
    }

    AuxSendPlugin* addSend (AudioTrack& track, int bus, int index = -1)
    {
        auto* send = insert<AuxSendPlugin> (track, AuxSendPlugin::xmlTypeName, index);
        send->setBusNumber (bus);
        return send;
    }

    // The default index 0 puts the return ahead of the track's other plugins, so they process what
    // it brings in; addSend() appends instead.
    AuxReturnPlugin* addReturn (AudioTrack& track, int bus, int index = 0)
    {
        auto* ret = insert<AuxReturnPlugin> (track, AuxReturnPlugin::xmlTypeName, index);
        ret->setBusNumber (bus);
        return ret;
    }

    /** RMS of a channel over [startSeconds, endSeconds). */
    static double rmsBetween (const juce::AudioBuffer<float>& b, double rate, double startSeconds, double endSeconds,
                              int channel = 0)
    {
        const auto s = juce::jlimit (0, b.getNumSamples(), (int)std::llround (startSeconds * rate));
        // Limited from below by s, so a reversed range, or one past the buffer's end, is empty and
        // measures 0. At 44100 Hz, 0.5 to 1.0 s covers samples 22050 up to 44100.
        const auto e = juce::jlimit (s, b.getNumSamples(), (int)std::llround (endSeconds * rate));
        return e > s ? (double)b.getRMSLevel (channel, s, e - s) : 0.0;
    }

    // The floor turns silence into -240 dB instead of minus infinity, so differences between
    // levels stay finite.
    static double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }
};

} // namespace engine::test
