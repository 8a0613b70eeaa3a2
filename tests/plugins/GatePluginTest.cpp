/*
 * Feeds made-up signals through the gate plugin and compares gain over time, reported reduction
 * and bypass with expected values. The table test sets the parameters, initialises a gate and
 * sends a whole signal through run, which divides output by input to recover the gain at each
 * sample. The other tests look at the hold length in the DSP object and at a bypass written into
 * the plugin's state. Times are given in milliseconds and turned into sample indexes at the one
 * rate shared by the signal and the plugin.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "plugins/GatePlugin.h"
#include "plugins/PluginIdentifiers.h"

namespace zell::test
{

namespace
{
constexpr double rate = 44100.0;

// Rounds to the nearest sample: 100 ms gives 4410, and 274.5 ms is 12105.45 samples, which gives
// 12105.
int ms (double milliseconds)
{
    return (int)std::llround (milliseconds * 0.001 * rate);
}
} // namespace

struct GatePluginTest : public OwnPluginFixture
{
    struct Run
    {
        std::vector<float> gain; // output / input of channel 0, where the input is not 0
        // A positive number of dB, read once after each block, so it is the largest of the
        // block-end readings and not a per-sample peak.
        float largestReduction = 0.0f;
        juce::AudioBuffer<float> output;
    };

    /** Feeds a signal through the gate in 512-sample blocks. */
    static Run run (GatePlugin& gate, int channels, int length, const std::function<float (int)>& signal)
    {
        // The signal is called again below to work out the gain, so it must return the same value
        // whenever it gets the same index.
        Run result;
        result.output = makeBuffer (channels, length, [&] (int, int i) { return signal (i); });
        // Samples with zero input keep this 1.0, because no ratio can be formed there.
        result.gain.resize ((size_t)length, 1.0f);

        for (int start = 0; start < length; start += 512)
        {
            // The last block may be shorter: 400 ms is 17640 samples, which makes 34 full blocks
            // and one of 232.
            const auto n = std::min (512, length - start);
            // This buffer refers to the output's own memory from start onwards, so processing it
            // overwrites the input in place and no copy back is needed.
            juce::AudioBuffer<float> block (result.output.getArrayOfWritePointers(), channels, start, n);
            process (gate, block);
            result.largestReduction = std::max (result.largestReduction, gate.getGainReductionDb());
        }

        for (int i = 0; i < length; ++i)
            if (signal (i) != 0.0f)
                result.gain[(size_t)i] = result.output.getSample (0, i) / signal (i);

        return result;
    }
};

TEST_F (GatePluginTest, OpensClosesHoldsAndReleasesAsSet)
{
    // Loud for 100 ms, then a quiet level that only a gain can tell apart from silence.
    const auto loudThenQuiet = [] (float quiet)
    { return [quiet] (int i) { return i < ms (100) ? (i % 2 == 0 ? 1.0f : -1.0f) : quiet; }; };

    struct Check
    {
        // Counted from the start of the signal, and must lie below lengthMs, since it becomes an
        // index into the gain array.
        double atMs;
        // In the 150 ms release case the close level is reached at 149.5 ms and the hold ends at
        // 199.5 ms. At 195 ms the gain is still 1; 75 ms into the release it is halfway in dB, -20
        // dB or 0.1; after 152 ms it is at the -40 dB floor, 0.01.
        float gain, tolerance;
    };

    struct Case
    {
        const char* name;
        float threshold, range, release;
        int channels;
        // The quiet level picks the behaviour: 0.001 is -60 dB, well below the close level, while
        // 0.0085 is about -41.4 dB, between the close level of -43 dB and the threshold of -40 dB.
        std::function<float (int)> signal;
        double lengthMs;
        std::vector<Check> checks;
        // Inclusive bounds for the largest reduction; 0 to 0 means that the gate must never report
        // any.
        float reductionFrom, reductionTo;
    };

    // The envelope falls from full level below the close level (-43 dB) in about 49.5 ms; the hold adds 50 ms,
    // then the release takes the gain to the floor in its own time.
    const std::vector<Case> cases = {
        {"default threshold is Off",
         -80.0f,
         -40.0f,
         150.0f,
         2,
         loudThenQuiet (0.001f),
         400.0,
         {{300.0, 1.0f, 0.0f}},
         0.0f,
         0.0f},
        {"hold then release to -40 dB",
         -40.0f,
         -40.0f,
         150.0f,
         2,
         loudThenQuiet (0.001f),
         400.0,
         {{100.0 + 95.0, 1.0f, 0.001f},
          {100.0 + 99.5 + 75.0, 0.1f, 0.01f},
          {100.0 + 99.5 + 152.0, 0.01f, 0.0005f},
          {390.0, 0.01f, 0.0001f}},
         39.9f,
         40.0f},
        {"a longer release",
         -40.0f,
         -40.0f,
         600.0f,
         2,
         loudThenQuiet (0.001f),
         900.0,
         {{100.0 + 99.5 + 300.0, 0.1f, 0.01f}, {890.0, 0.01f, 0.0005f}},
         39.9f,
         40.0f},
        {"hovering between close level and threshold stays open",
         -40.0f,
         -40.0f,
         150.0f,
         2,
         loudThenQuiet (0.0085f),
         2000.0,
         {{1990.0, 1.0f, 0.0f}},
         0.0f,
         0.0f},
        {"range 0 dB never attenuates",
         -40.0f,
         0.0f,
         150.0f,
         2,
         loudThenQuiet (0.001f),
         600.0,
         {{590.0, 1.0f, 0.0f}},
         0.0f,
         0.0f},
        {"range -80 dB floors at 0.0001",
         -40.0f,
         -80.0f,
         20.0f,
         2,
         loudThenQuiet (0.001f),
         600.0,
         {{590.0, 0.0001f, 0.00001f}},
         79.9f,
         80.0f},
        {"one channel keys on channel 0",
         -40.0f,
         -40.0f,
         150.0f,
         1,
         loudThenQuiet (0.001f),
         400.0,
         {{390.0, 0.01f, 0.0001f}},
         39.9f,
         40.0f},
        {"reopens within a few ms of a loud signal",
         -40.0f,
         -40.0f,
         20.0f,
         2,
         [] (int i) { return i < ms (10)    ? 1.0f
                             : i < ms (300) ? 0.001f
                                            : 0.5f; },
         320.0,
         {{299.0, 0.01f, 0.001f}, {300.0 + 10.0, 1.0f, 0.001f}},
         39.9f,
         40.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        // A new gate for each case, so no envelope, hold or gain carries over from the case
        // before.
        auto gate = makePlugin<GatePlugin> (edit);
        gate->getThresholdParameter()->setParameter (c.threshold, juce::sendNotification);
        gate->getRangeParameter()->setParameter (c.range, juce::sendNotification);
        gate->getReleaseParameter()->setParameter (c.release, juce::sendNotification);
        gate->initialise ({rate, 512, 0.0});

        const auto result = run (*gate, c.channels, ms (c.lengthMs), c.signal);

        for (const auto& check : c.checks)
        {
            SCOPED_TRACE (check.atMs);
            // A tolerance of 0 demands a ratio of exactly 1, so those cases also prove that the
            // samples pass through unchanged.
            EXPECT_NEAR (result.gain[(size_t)ms (check.atMs)], check.gain, check.tolerance);
        }

        EXPECT_GE (result.largestReduction, c.reductionFrom);
        EXPECT_LE (result.largestReduction, c.reductionTo);
        EXPECT_GE (takePeak (gate->inputPeaks[0]), 0.5f); // the input is measured even when the gate is off
    }
}

TEST_F (GatePluginTest, HoldLengthFollowsTheSampleRate)
{
    struct Case
    {
        double rate;
        int holdSamples;
    };

    // The hold is 50 ms: 44100 * 0.05 = 2205 and 48000 * 0.05 = 2400. At 1000 Hz that would be 50
    // samples, but the expected length is the one for 44100 Hz.
    for (const auto& c : {Case{44100.0, 2205}, Case{48000.0, 2400}, Case{1000.0, 2205}})
    {
        SCOPED_TRACE (c.rate);
        GateDsp dsp;
        dsp.prepare (c.rate);
        EXPECT_EQ (dsp.holdLength, c.holdSamples);
    }
}

TEST_F (GatePluginTest, BypassWrittenStraightIntoTheStateTakesEffectAtTheNextBlock)
{
    auto& edit = createEdit();
    auto gate = makePlugin<GatePlugin> (edit);
    gate->getThresholdParameter()->setParameter (-20.0f, juce::sendNotification);
    gate->initialise ({rate, 512, 0.0});
    EXPECT_TRUE (gate->isGateActive());

    // Makes a new buffer each time, because processing works in place and a reused one would feed
    // the gate its own attenuated output.
    auto quiet = [] { return makeBuffer (2, 512, [] (int, int) { return 0.001f; }); };

    // 40 blocks of 512 samples are about 464 ms at this rate.
    for (int i = 0; i < 40; ++i) // long enough to close fully
    {
        auto block = quiet();
        process (*gate, block);
    }

    auto closed = quiet();
    process (*gate, closed);
    // With an input of 0.001, an output below 0.0001 means a gain under 0.1, so the gate is taking
    // off more than 20 dB.
    EXPECT_LT (closed.getSample (0, 511), 0.0001f);

    // No parameter call or second initialise follows, so the getters and the next block must pick
    // the change up from the state itself.
    gate->state.setProperty (IDs::gateBypass, true, nullptr);
    EXPECT_TRUE (gate->isGateBypassed());
    EXPECT_FALSE (gate->isGateActive());

    auto bypassed = quiet();
    process (*gate, bypassed);
    // Sample 0 is checked because the gate was closed just before: full level here means that
    // bypass does not fade in.
    EXPECT_FLOAT_EQ (bypassed.getSample (0, 0), 0.001f);
    EXPECT_FLOAT_EQ (gate->getGainReductionDb(), 0.0f);
}

} // namespace zell::test
