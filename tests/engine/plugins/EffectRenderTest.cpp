/*
 * Renders short edits offline with the engine's built-in effects and synth, and compares the audio
 * with expected numbers: the equaliser's own curve, filter slopes, a compressor formula, delay
 * repeats, a note's pitch and the dry signal. A test puts a generated signal or a MIDI clip on a
 * track of a new edit, inserts plugins ahead of the volume plugin, sets them up and then renders.
 * Frequency responses come from a Python script that compares the raw input with the raw output;
 * the other tests read the samples in C++. The compressor test steps the renderer itself, because
 * it also reads the plugin's meter between blocks.
 */
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/EffectTestSupport.h"

namespace engine::test
{

namespace
{
/** numpy: the gain in dB from x to y at each frequency, from the averaged cross spectrum of Hann windows. */
const char* transferScript = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
y = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[3])
size, hop = 8192, 2048
window = np.hanning(size)
pxy = np.zeros(size // 2 + 1, complex)
pxx = np.zeros(size // 2 + 1)
for start in range(4410, min(len(x), len(y)) - size, hop):
    X = np.fft.rfft(x[start:start + size] * window)
    Y = np.fft.rfft(y[start:start + size] * window)
    pxy += np.conj(X) * Y
    pxx += np.abs(X) ** 2
freqs = np.fft.rfftfreq(size, 1.0 / rate)
h = np.abs(pxy / pxx)
for f in sys.argv[4:]:
    print('%.4f' % (20 * np.log10(np.interp(float(f), freqs, h))))
)";
} // namespace

struct EffectRenderTest : public EffectFixture
{
    /** The gains in dB from the track's input signal to the rendered output at the frequencies (numpy). */
    std::vector<double> measureGains (Edit& edit, const juce::AudioBuffer<float>& input, const juce::String& name,
                                      const std::vector<double>& frequencies)
    {
        // The range covers just the input's length, so both files start at the same moment. The
        // cross spectrum needs that alignment: a delay between input and output would lower the
        // averaged estimate.
        const auto rendered = renderOffline (edit, {0.0, input.getNumSamples() / rate}, rate, blockSize);
        // The order follows the script's argv: input file, output file, sample rate, then the
        // frequencies from argv[4] on.
        juce::StringArray args{writeRaw (input, name + "-in").getFullPathName(),
                               writeRaw (rendered, name + "-out").getFullPathName(), juce::String (rate)};

        for (auto f : frequencies)
            args.add (juce::String (f));

        juce::String output;
        EXPECT_EQ (runPython (transferScript, args, output), 0) << output;
        std::vector<double> gains;

        // The script prints one line per frequency in argument order, so gains[i] belongs to
        // frequencies[i].
        for (auto& line : juce::StringArray::fromLines (output.trim()))
            gains.push_back (line.getDoubleValue());

        EXPECT_EQ (gains.size(), frequencies.size()) << output;
        // The expectation above does not stop the test, so after a failed script this keeps the
        // callers' indexing in range, with 0 dB for the gains that did not arrive.
        gains.resize (frequencies.size());
        return gains;
    }
};

TEST_F (EffectRenderTest, EqualiserRenderMatchesItsOwnCurve)
{
    auto& edit = createEdit();
    // Noise has energy at all the probed frequencies, so one render measures the whole curve. Four
    // seconds are 176400 samples, which give the script 80 overlapping windows to average.
    const auto input = noise (4.0);
    auto track = addSignalTrack (edit, input, "eq-noise");
    auto eq = addPlugin (*track, "4bandEq");
    const std::pair<const char*, float> settings[] = {
        {"Low-pass freq", 120.0f}, {"Low-pass gain", 6.0f},     {"Low-pass Q", 0.7f},      {"Mid freq 1", 900.0f},
        {"Mid gain 1", -9.0f},     {"Mid Q 1", 1.5f},           {"Mid freq 2", 3500.0f},   {"Mid gain 2", 5.0f},
        {"Mid Q 2", 0.8f},         {"High-pass freq", 9000.0f}, {"High-pass gain", -7.0f}, {"High-pass Q", 0.7f}};

    for (auto& [id, value] : settings)
        setParam (*eq, id, value);

    // 900 and 3500 Hz are the centres of the two mid bands, 60 and 14000 Hz lie outside the outer
    // bands' frequencies, and 400 Hz falls between bands, where their effects add up.
    const std::vector<double> frequencies{60.0, 400.0, 900.0, 3500.0, 14000.0};
    const auto gains = measureGains (edit, input, "eq", frequencies);
    auto* equaliser = dynamic_cast<EqualiserPlugin*> (eq.get());
    ASSERT_NE (equaliser, nullptr);

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        SCOPED_TRACE (juce::String (frequencies[i]) + " Hz");
        const auto expected = equaliser->getDBGainAtFrequency ((float)frequencies[i]);
        // Without this floor, a flat curve and a render that left the signal alone would agree and
        // pass.
        EXPECT_GT (std::abs (expected), 1.0f); // every probe sits where the curve bends
        EXPECT_NEAR (gains[i], expected, 0.3);
    }
}

TEST_F (EffectRenderTest, LowAndHighPassAreThreeDbDownAtTheCutoffAndFallTwelveDbAnOctave)
{
    struct Case
    {
        const char* mode;
        double cutoff, octaveA, octaveB; // two frequencies an octave apart in the stop band
    };

    // The low-pass is probed at two and four times its cutoff, the high-pass at a quarter and a
    // half of its own.
    const Case cases[] = {{"lowpass", 1000.0, 2000.0, 4000.0}, {"highpass", 2000.0, 500.0, 1000.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto& edit = createEdit();
        const auto input = noise (4.0, 0.25f, 7);
        auto track = addSignalTrack (edit, input, juce::String ("filter-") + c.mode);
        auto filter = addPlugin (*track, "lowpass");
        setParam (*filter, "frequency", (float)c.cutoff);
        // The mode is a property of the plugin's state and not a parameter, so setParam cannot
        // reach it.
        filter->state.setProperty (IDs::mode, juce::String (c.mode).toUpperCase(), &edit.getUndoManager());

        const auto gains = measureGains (edit, input, c.mode, {c.cutoff, c.octaveA, c.octaveB});
        // Half the power is 10 * log10(0.5) = -3.01 dB.
        EXPECT_NEAR (gains[0], -3.01, 0.3);
        // The absolute value serves both modes, since the gain falls from A to B for the low-pass
        // and rises for the high-pass. An ideal second-order Butterworth gives -12.3 dB one octave
        // out and -24.1 dB two octaves out, a difference of 11.8.
        EXPECT_NEAR (std::abs (gains[1] - gains[2]), 12.0, 1.0);
        // The slope alone says nothing of the level, so the louder of the two probes must be well
        // attenuated too.
        EXPECT_LT (std::max (gains[1], gains[2]), -9.0);
    }
}

TEST_F (EffectRenderTest, CompressorStaticCurveAndGainReductionFollowTheFormula)
{
    // The ratio is the slope above the threshold: 1 dB more input gives 0.25 dB more output, which
    // is 4:1.
    constexpr float thresholdDb = -20.0f, ratio = 0.25f, outputDb = 3.0f;
    // The levels only rise, so each step settles through the attack and none has to wait for the
    // release. Three of them lie within 1 dB of the threshold, inside the knee.
    const float stepsDb[] = {-40.0f, -30.0f, -22.0f, -20.5f, -20.0f, -19.0f, -15.0f, -8.0f, -2.0f};
    // 35 blocks of 512 are 17920 samples, about 0.41 s per step.
    constexpr int blocksPerStep = 35;
    const auto stepSamples = blocksPerStep * blockSize;

    juce::AudioBuffer<float> input (1, stepSamples * (int)std::size (stepsDb));

    for (size_t s = 0; s < std::size (stepsDb); ++s)
    {
        const auto amplitude = juce::Decibels::decibelsToGain (stepsDb[s]);

        for (int i = 0; i < stepSamples; ++i)
        {
            // Counting over the whole signal keeps the sine's phase continuous. A step holds about
            // 406.35 cycles, so starting again at zero would put a click at each change of level.
            const auto n = (int)s * stepSamples + i;
            input.setSample (0, n,
                             amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / rate));
        }
    }

    auto& edit = createEdit();
    auto track = addSignalTrack (edit, input, "compressor-steps");
    auto plugin = addPlugin (*track, "compressor");
    auto* compressor = dynamic_cast<CompressorPlugin*> (plugin.get());
    ASSERT_NE (compressor, nullptr);
    // The threshold is set as a linear gain, here 0.1 for -20 dB, while the output gain further
    // down is set in dB.
    setParam (*plugin, "threshold", juce::Decibels::decibelsToGain (thresholdDb));
    setParam (*plugin, "ratio", ratio);
    setParam (*plugin, "attack", 0.3f);
    setParam (*plugin, "release", 1000.0f);
    setParam (*plugin, "output gain", outputDb);

    OfflineRenderOptions options;
    options.edit = &edit;
    options.time = {0.0, input.getNumSamples() / rate};
    options.sampleRate = rate;
    options.blockSize = blockSize;
    options.renderInParallel = false; // the meter is read block by block, so the graph must not run ahead
    juce::String error;
    auto renderer = OfflineGraphRenderer::create (options, error);
    ASSERT_NE (renderer, nullptr) << error;
    juce::AudioBuffer<float> block (2, blockSize);

    // A step is a whole number of blocks, so this loop stays in line with the input and no block
    // spans two levels.
    for (size_t s = 0; s < std::size (stepsDb); ++s)
    {
        SCOPED_TRACE (juce::String (stepsDb[s]) + " dBFS");
        float peak = 0.0f;

        for (int b = 0; b < blocksPerStep; ++b)
        {
            renderer->renderNext (block, blockSize);

            // The last 8 blocks are 4096 samples, some 93 cycles at about 44 samples each, enough
            // for the peak to come close to the sine's crest.
            if (b >= blocksPerStep - 8) // the settled end of the step
                peak = std::max (peak, block.getMagnitude (0, 0, blockSize));
        }

        // The textbook soft knee, written out here on its own.
        const auto over = stepsDb[s] - thresholdDb;
        // At -15 dBFS the signal is 5 dB over, which gives 0.75 * 5 = 3.75 dB. At the threshold
        // the knee gives 0.75 * 1 / 4 = 0.19 dB, and at 1 dB over both branches give 0.75, so the
        // curve has no jump.
        const auto expectedReduction =
            over <= -1.0f
                ? 0.0f
                : (over < 1.0f ? (1.0f - ratio) * (over + 1.0f) * (over + 1.0f) / 4.0f : (1.0f - ratio) * over);
        // For the -15 dBFS step the level should change by 3 - 3.75 = -0.75 dB.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peak) - stepsDb[s], outputDb - expectedReduction, 0.5);
        // Read after the step's last block and before the next one is rendered, so the meter still
        // belongs to this step.
        EXPECT_NEAR (compressor->gainReductionDb.load(), expectedReduction, 0.5);
    }
}

TEST_F (EffectRenderTest, DelayRepeatsComeEveryLengthEachFeedbackLower)
{
    struct Case
    {
        int lengthMs;
        float feedbackDb, mix;
    };

    const Case cases[] = {{200, -6.0f, 0.5f}, {37, -12.0f, 0.3f}, {1, -3.0f, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lengthMs) + " ms");
        auto& edit = createEdit();
        // One second holds the longest case: its fourth repeat falls at 4410 + 4 * 8820 = 39690,
        // below 44100.
        juce::AudioBuffer<float> input (1, (int)rate);
        input.clear();
        const auto impulseAt = 4410;
        input.setSample (0, impulseAt, 0.8f);
        auto track = addSignalTrack (edit, input, "delay-impulse-" + juce::String (c.lengthMs));
        auto plugin = addPlugin (*track, "delay");
        auto* delay = dynamic_cast<DelayPlugin*> (plugin.get());
        ASSERT_NE (delay, nullptr);
        delay->setLengthMs (c.lengthMs);
        setParam (*plugin, "feedback", c.feedbackDb);
        setParam (*plugin, "mix proportion", c.mix);

        const auto rendered = renderOffline (edit, {0.0, 1.0}, rate, blockSize);
        // 37 ms are 1631.7 samples and become 1632; 1 ms is 44.1 and becomes 44.
        const auto spacing = std::round (c.lengthMs * rate / 1000.0); // whole samples
        // The dry share is 1 - mix, so the case with a mix of 1 expects silence here.
        EXPECT_NEAR (rendered.getSample (0, impulseAt), 0.8f * (1.0f - c.mix), 1.0e-6f);

        for (int k = 1; k <= 4; ++k)
        {
            SCOPED_TRACE ("repeat " + juce::String (k));
            // Multiples of the rounded spacing, as each pass goes through the same whole-sample
            // delay. For 37 ms the fourth repeat comes 6528 samples later, not the 6527 that
            // rounding the exact time would give.
            const auto at = impulseAt + (int)std::llround (k * spacing);
            // The first repeat has not been through the feedback yet, hence k - 1. With 200 ms, -6
            // dB and a mix of 0.5 the repeats start at 0.4 and 0.2.
            const auto expected = 0.8f * c.mix * juce::Decibels::decibelsToGain (c.feedbackDb * (float)(k - 1));
            EXPECT_NEAR (rendered.getSample (0, at), expected, 1.0e-5f);
            // Silence on both sides shows that a repeat stays a single sample and is not spread by
            // interpolation.
            EXPECT_NEAR (rendered.getSample (0, at - 1), 0.0f, 1.0e-6f);
            EXPECT_NEAR (rendered.getSample (0, at + 1), 0.0f, 1.0e-6f);
        }
    }
}

TEST_F (EffectRenderTest, FourOscPlaysTheMidiClipAtItsPitchAndStopsAfterTheRelease)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto synth = addPlugin (*track, "4osc");
    ASSERT_NE (synth, nullptr);
    auto clip = track->insertMIDIClip ({0.0, 2.0});
    clip->getSequence().addNote (69, 1.0, 1.0, 127, 0, nullptr); // 0.5 s to 1.0 s at 120 BPM

    const auto rendered = renderOffline (edit, {0.0, 2.0}, rate, blockSize);
    EXPECT_EQ (peakBetween (rendered, rate, 0.0, 0.49), 0.0f);
    // The window starts after the attack and ends before the note-off at 1.0 s, so it holds the
    // sustained tone.
    EXPECT_GT (rmsBetween (rendered, 0.6, 0.95), 0.02);
    EXPECT_LT (peakBetween (rendered, rate, 1.5, 2.0), 1.0e-4f); // the 0.3 s release is over
    EXPECT_LE (peakBetween (rendered, rate, 0.5, 1.5), 1.0f);

    // The default saw's fundamental carries more than its neighbours.
    const auto fundamental = amplitudeAt (rendered, 440.0, 0.6, 0.95);
    // 415.3 Hz is the semitone below A4. The 0.35 s window resolves about 3 Hz, so the two are
    // well apart.
    EXPECT_GT (fundamental, 4.0 * amplitudeAt (rendered, 415.3, 0.6, 0.95));
    // An ideal saw's second harmonic has half the fundamental's amplitude, so a factor of 1.5
    // leaves some margin.
    EXPECT_GT (fundamental, 1.5 * amplitudeAt (rendered, 880.0, 0.6, 0.95));
}

TEST_F (EffectRenderTest, BypassedChainIsBitExactToDry)
{
    auto& edit = createEdit();
    const auto input = noise (1.5, 0.5f, 3);
    auto track = addSignalTrack (edit, input, "bypass-noise");
    // Rendered before any effect is added, so the reference already includes the track's volume
    // and meter plugins.
    const auto dry = renderOffline (edit, {0.0, 1.5}, rate, blockSize);

    // The drive has the oversampling's latency, which a bypass keeps as a delay in the graph, so it is left out.
    int added = 0;

    for (auto& type : effectTypes())
        if (type != "airwindows_drive")
            if (auto p = addPlugin (*track, type))
            {
                p->setEnabled (false);
                ++added;
                // Any latency would remain as a delay under bypass and spoil the comparison below.
                EXPECT_EQ (p->getLatencySeconds(), 0.0) << type;
            }

    // Proves that the chain really holds the added plugins; an empty one would match the dry
    // render too.
    ASSERT_EQ (track->pluginList.size(), added + 2); // with the volume and meter plugins
    const auto bypassed = renderOffline (edit, {0.0, 1.5}, rate, blockSize);
    ASSERT_EQ (bypassed.getNumSamples(), dry.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (dry.getReadPointer (ch), bypassed.getReadPointer (ch),
                                sizeof (float) * (size_t)dry.getNumSamples()),
                   0);

    // Two silent renders would be equal as well, so the signal must be there.
    EXPECT_GT (dry.getMagnitude (0, 0, dry.getNumSamples()), 0.4f);
}

} // namespace engine::test
