/*
 * Checks the sound of the band from a single lane strip up to whole players. Strip and master
 * chain tests push signals through in blocks of up to 256 frames and measure the result, in C++ or
 * in a numpy script that reads raw floats from a scratch folder. Player tests apply a mix, start a
 * loop, collect the output block by block and in most cases compare it with a second rendering.
 * Filters, reverb and synthesisers carry state from block to block, so both sides of such a
 * comparison need the same block starts and the same order of calls.
 */
#include "engine/EngineTestSupport.h"
#include "plugins/SixLaneBand.h"
#include "riffmill/band/BandPlayerSettings.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/band/BandReverb.h"
#include "riffmill/band/LaneStrip.h"
#include "riffmill/band/MasterFx.h"

#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <random>

// The band's mix: lane strips, the ducking, the band reverb, the master chain and the output rules. Filters and
// levels are measured by numpy on what the strips and the player wrote.

namespace band::test
{

namespace
{
// The millisecond counter in the name keeps folders of different calls apart. The caller deletes
// the folder when done.
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zellbox-band-mix-" + juce::String (juce::Time::getMillisecondCounterHiRes()));
    folder.createDirectory();
    return folder;
}

// Writes bare 32-bit samples with no header, as np.fromfile expects them. ASSERT_TRUE needs a void
// function and returns from this helper only, so the calling test carries on after a failure.
void writeFloats (const juce::File& file, const std::vector<float>& samples)
{
    ASSERT_TRUE (file.replaceWithData (samples.data(), samples.size() * sizeof (float)));
}

// Uses EXPECT because a function that returns a value cannot hold a fatal assertion. The trim
// drops the final newline, so that splitting the result into tokens or lines gives no extra entry.
juce::String python (const juce::String& script, const juce::StringArray& args)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (script, args, output), 0) << output;
    return output.trim();
}

// The fixed seed gives the same noise on each run, so a measured level does not wander between
// runs.
std::vector<float> whiteNoise (int n, unsigned seed = 7)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> noise ((size_t)n);

    for (auto& x : noise)
        x = uniform (random);

    return noise;
}

/** Runs a strip over a mono signal (both channels alike) in 256-frame blocks; channel 0 out. */
std::vector<float> throughStrip (LaneStrip& strip, const LaneStrip::Values& v, std::vector<float> in, double rate)
{
    // The strip works in place on both channels. The input came in by value, so the caller's own
    // signal stays as it was for comparison.
    auto right = in;

    for (size_t done = 0; done < in.size(); done += 256)
    {
        // The last block may be short: 8896 samples are 34 blocks of 256 and one of 192.
        const auto n = (int)std::min<size_t> (256, in.size() - done);
        strip.process (v, in.data() + done, right.data() + done, n, rate);
    }

    return in;
}

/** A player's stereo output over blocks, interleaved per block: left block, right block. */
struct Rendered
{
    // Two continuous channels of equal length; render adds one device block to the end of each.
    std::vector<float> left, right;
};

// Takes a lane's MIDI and writes silence, so the lane still receives its notes but adds nothing to
// the sum. The other overrides are the least a juce::AudioProcessor must define.
struct SilentInstrument : public juce::AudioProcessor
{
    SilentInstrument()
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }
    const juce::String getName() const override { return "Silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A bass line held across two bars, on a program of its own. */
juce::MemoryBlock bassBand (std::vector<Note> more = {})
{
    // Channel, note, start and length, with times in beats. At half a second a beat, note 40
    // sounds from 0 to 1.95 s and note 43 from 2 to 3.95 s.
    std::vector<Note> notes{{1, 40, 0.0, 3.9}, {1, 43, 4.0, 3.9}};
    notes.insert (notes.end(), more.begin(), more.end());
    return makeBand (notes, 8.0, 33);
}
} // namespace

//======================================================================================================================
TEST (LaneStripTest, BiquadCoefficientsFollowTheFormulasAtEachRate)
{
    // Shelves take no q and high-passes take no gain, so those fields are 0 in their rows.
    struct Case
    {
        const char* kind;
        double frequency, q, gain;
    };

    // The q values 0.5412 and 1.3066 are those of the two second-order sections that together make
    // a fourth-order Butterworth filter.
    const Case cases[] = {{"hp", 80, 0.5412, 0}, {"hp", 300, 1.3066, 0}, {"peak", 800, 0.7, -9}, {"peak", 1000, 0.9, 5},
                          {"low", 200, 0, 7},    {"low", 120, 0, -12},   {"high", 2500, 0, 12},  {"high", 6000, 0, -4}};
    juce::String table;

    for (const auto rate : {44100.0, 48000.0, 96000.0})
        for (const auto& c : cases)
        {
            const juce::String kind (c.kind);
            const auto b = kind == "hp"     ? Biquad::highPass (c.frequency, c.q, rate)
                           : kind == "peak" ? Biquad::peaking (c.frequency, c.q, c.gain, rate)
                           : kind == "low"  ? Biquad::lowShelf (c.frequency, c.gain, rate)
                                            : Biquad::highShelf (c.frequency, c.gain, rate);
            // One line per filter: kind, rate, frequency, q, gain, then b0, b1, b2, a1 and a2. The
            // script unpacks by position, so both sides must keep this order and the same words
            // for the kinds.
            table << kind << " " << rate << " " << c.frequency << " " << c.q << " " << c.gain << " "
                  << juce::String (b.b0, 9) << " " << juce::String (b.b1, 9) << " " << juce::String (b.b2, 9) << " "
                  << juce::String (b.a1, 9) << " " << juce::String (b.a2, 9) << "\n";
        }

    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("coefficients.txt");
    ASSERT_TRUE (file.replaceWithText (table));
    // The script works out the well-known audio equaliser formulas in double precision, the
    // shelves with a slope of 1, and divides by a[0], since the strip's coefficients are kept in
    // that normalised form. The error is absolute for values up to 1 and relative above, so large
    // and small coefficients share one limit. Only the worst error is printed.
    const auto worst = python (R"(
import sys
import numpy as np
worst = 0.0
for line in open(sys.argv[1]):
    kind, r, f, q, g, *got = line.split()
    r, f, q, g = float(r), float(f), float(q), float(g)
    w = 2 * np.pi * f / r
    c, s = np.cos(w), np.sin(w)
    A = 10 ** (g / 40)
    if kind == 'hp':
        al = s / (2 * q); b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'peak':
        al = s / (2 * q); b = [1 + al * A, -2 * c, 1 - al * A]; a = [1 + al / A, -2 * c, 1 - al / A]
    else:
        be = np.sqrt(2 * A) * s
        if kind == 'low':
            b = [A * ((A + 1) - (A - 1) * c + be), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - be)]
            a = [(A + 1) + (A - 1) * c + be, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - be]
        else:
            b = [A * ((A + 1) + (A - 1) * c + be), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - be)]
            a = [(A + 1) - (A - 1) * c + be, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - be]
    want = np.array([b[0], b[1], b[2], a[1], a[2]]) / a[0]
    got = np.array([float(x) for x in got])
    worst = max(worst, np.max(np.abs(got - want) / np.maximum(1.0, np.abs(want))))
print(worst)
)",
                               {file.getFullPathName()});
    EXPECT_LT (worst.getDoubleValue(), 2.0e-7) << worst; // float rounding of double coefficients
    folder.deleteRecursively();
}

TEST (LaneStripTest, LowCutIsAFourthOrderHighPassThatStartsAgainFromSilence)
{
    constexpr double rate = 48000;
    LaneStrip strip;
    strip.prepare (rate);
    LaneStrip::Values cut;
    cut.lowCut = 80;

    // Twenty seconds give the script 26 half-overlapping windows of 65536 samples to average. Each
    // bin is 48000 / 65536 = 0.73 Hz wide, fine enough to read a level at 20 Hz.
    const auto noise = whiteNoise (48000 * 20);
    const auto out = throughStrip (strip, cut, noise, rate);
    const auto folder = scratchFolder();
    writeFloats (folder.getChildFile ("in.f32"), noise);
    writeFloats (folder.getChildFile ("out.f32"), out);

    // The transfer function from averaged spectra: its level at 80 Hz and the slope an octave and two below.
    const auto levels =
        python (R"(
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
y = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
size, rate = 1 << 16, 48000.0
win = np.hanning(size)
sxy = np.zeros(size // 2 + 1, complex); sxx = np.zeros(size // 2 + 1)
for start in range(size, len(x) - size, size // 2):
    X = np.fft.rfft(x[start:start + size] * win); Y = np.fft.rfft(y[start:start + size] * win)
    sxy += Y * np.conj(X); sxx += np.abs(X) ** 2
h = np.abs(sxy / sxx)
f = np.fft.rfftfreq(size, 1 / rate)
at = lambda hz: 20 * np.log10(np.interp(hz, f, h))
print(at(80), at(40), at(20), at(1000))
)",
                {folder.getChildFile ("in.f32").getFullPathName(), folder.getChildFile ("out.f32").getFullPathName()});
    // The script prints the levels at 80, 40, 20 and 1000 Hz in this order.
    const auto db = juce::StringArray::fromTokens (levels, " ", "");
    ASSERT_EQ (db.size(), 4) << levels;
    // A fourth-order Butterworth high-pass is 3 dB down at its cutoff. One octave below, it is
    // down by 10 log10 (1 + 2^8) = 24.1 dB, and two octaves below by 10 log10 (1 + 2^16) = 48.2
    // dB.
    EXPECT_NEAR (db[0].getDoubleValue(), -3.0, 0.3) << levels;
    EXPECT_NEAR (db[1].getDoubleValue() - db[2].getDoubleValue(), 24.0, 1.5) << levels; // 24 dB per octave below
    EXPECT_NEAR (db[1].getDoubleValue(), -24.1, 1.0) << levels;
    EXPECT_NEAR (db[3].getDoubleValue(), 0.0, 0.1) << levels;
    folder.deleteRecursively();

    // Off for a block, then on again: silence in gives silence out, with nothing of the old ringing.
    LaneStrip::Values off;
    // A single block with the cut off has to be enough to drop the filter's memory of the noise.
    throughStrip (strip, off, std::vector<float> (256, 0.0f), rate);
    const auto after = throughStrip (strip, cut, std::vector<float> (4096, 0.0f), rate);
    // Exactly zero is asked for, and on both sides, since leftover ringing could swing either way.
    EXPECT_EQ (*std::max_element (after.begin(), after.end()), 0.0f);
    EXPECT_EQ (*std::min_element (after.begin(), after.end()), 0.0f);

    // Without the pause the filter rings on.
    LaneStrip ringing;
    ringing.prepare (rate);
    auto burst = whiteNoise (4800);
    // Noise and silence go through in one run with the cut on throughout, so nothing clears the
    // filter between them.
    burst.resize (4800 + 4096, 0.0f);
    const auto tail = throughStrip (ringing, cut, burst, rate);
    // Ten samples after the noise ends is 0.2 ms, a small part of the 12.5 ms period of 80 Hz, so
    // the ringing is still there to be seen.
    EXPECT_GT (std::abs (tail[4800 + 10]), 1.0e-6f);
}

TEST (LaneStripTest, FullCompressionHoldsASteppedSineAtItsThresholdAndRatioWithMakeUp)
{
    const auto settings = LaneStrip::compressionFor (100);
    EXPECT_FLOAT_EQ (settings.thresholdDb, -34.0f);
    EXPECT_FLOAT_EQ (settings.ratio, 6.0f);
    EXPECT_NEAR (settings.makeUpDb, 12.83f, 0.005f);

    // A 1 kHz sine stepping a second at a time through -50 dBFS (below the threshold: make-up alone), -16 and
    // -4 dBFS (12 dB apart in, 2 dB out at 6 to 1).
    constexpr double rate = 48000;
    LaneStrip strip;
    strip.prepare (rate);
    LaneStrip::Values full;
    full.comp = 100;
    const float steps[] = {-50.0f, -16.0f, -4.0f};
    std::vector<float> sine (48000 * 3);

    // One index runs through all three steps, so the phase goes on without a break and only the
    // level jumps, at samples 48000 and 96000.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            juce::Decibels::decibelsToGain (steps[i / 48000]) * (float)std::sin (2 * M_PI * 1000.0 * (double)i / rate);

    const auto folder = scratchFolder();
    writeFloats (folder.getChildFile ("out.f32"), throughStrip (strip, full, sine, rate));
    // Each peak is taken over the second half of its second, when the compressor has had 500 ms to
    // settle at the new level.
    const auto levels = python (R"(
import sys
import numpy as np
y = np.fromfile(sys.argv[1], dtype=np.float32)
peak = lambda a: 20 * np.log10(np.max(np.abs(a)))
print(peak(y[24000:48000]), peak(y[72000:96000]), peak(y[120000:144000]))
)",
                                {folder.getChildFile ("out.f32").getFullPathName()});
    const auto db = juce::StringArray::fromTokens (levels, " ", "");
    ASSERT_EQ (db.size(), 3) << levels;
    // At -50 dB the sine lies 16 dB under the threshold, so it is only lifted, to -37.17 dB.
    EXPECT_NEAR (db[0].getDoubleValue(), -50.0 + 12.83, 0.3) << levels;
    // By the static curve the middle step comes out at -34 + 18 / 6 + 12.83 = -18.17 dB and the
    // loud one at -34 + 30 / 6 + 12.83 = -16.17 dB, which is 2 dB apart.
    EXPECT_NEAR (db[2].getDoubleValue() - db[1].getDoubleValue(), 12.0 / 6.0, 0.15) << levels;
    // The framework's compressor follows the sine's peaks with its 8 ms attack and 120 ms release, a little under
    // them, so the peaks come out up to a decibel above the static curve.
    EXPECT_NEAR (db[2].getDoubleValue(), -34.0 + 30.0 / 6.0 + 12.83, 1.0) << levels;
    folder.deleteRecursively();
}

//======================================================================================================================
struct BandMixTest : public BandPlayerFixture
{
    // The device hands out only its latest block, so both channels are copied before the next one
    // runs. It reads channels 0 and 1 and therefore needs a device with two outputs.
    Rendered render (int blocks)
    {
        Rendered r;

        for (int b = 0; b < blocks; ++b)
        {
            runBlock();
            const auto& last = device->getLastOutput();
            r.left.insert (r.left.end(), last.getReadPointer (0), last.getReadPointer (0) + blockSize);
            r.right.insert (r.right.end(), last.getReadPointer (1), last.getReadPointer (1) + blockSize);
        }

        return r;
    }
};

TEST_F (BandMixTest, AFlatLaneSoundsAsItsSynthesiserAloneOnTheSameEventsAndBlocks)
{
    auto& p = makePlayer();
    // With rendering ahead switched off the player makes its blocks one at a time, as the lone
    // synthesiser below does.
    p.setOfflineParallel (false);
    riffmill::BandMix flat;
    p.applyBandMix (flat);
    p.playLoop (bassBand(), 2.0);
    // At 3.5 s the take has passed the change from the first bass note to the second at 2 s, so a
    // note-off and a new note-on are covered too.
    const auto played = render (blockOf (3.5));

    // The bass lane's synthesiser on its own, given what the player sent channel 1 (and every channel), block by
    // block at the same starts.
    auto alone = zell::SoundFontSynth::create (zell::SoundFontCache::getInstance().getDefaultFont(), rate);
    ASSERT_NE (alone, nullptr);
    std::vector<float> left ((size_t)blockSize), right ((size_t)blockSize), expected;
    size_t next = 0;

    for (int block = 0; block < blockOf (3.5); ++block)
    {
        // Hands over all events logged up to this block before it is rendered. The index carries
        // on from block to block, so each event is sent once and in the order of the log.
        for (; next < log.sent.size() && log.sent[next].block <= block; ++next)
        {
            const auto& s = log.sent[next];

            // A reset applies whatever its channel. Other events count only on channel 1, the
            // bass, and a kind this chain cannot replay fails the test instead of being passed
            // over.
            if (s.kind == 'R')
                alone->systemReset();
            else if (s.channel == 1 && s.kind == 'n')
                alone->noteOn (1, s.number, s.value);
            else if (s.channel == 1 && s.kind == 'f')
                alone->noteOff (1, s.number);
            else if (s.channel == 1 && s.kind == 'c')
                alone->controller (1, s.number, s.value);
            else if (s.channel == 1 && s.kind == 'p')
                alone->selectMelodicProgram (1, s.number);
            else
                ASSERT_TRUE (s.channel != 1 && s.kind != 'A') << s.kind << " " << s.channel;
        }

        alone->render (left.data(), right.data(), blockSize);
        // Only the left side is kept, as the comparison uses the player's left channel alone.
        expected.insert (expected.end(), left.begin(), left.end());
    }

    ASSERT_EQ (expected.size(), played.left.size());
    float worst = 0, loudest = 0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        worst = std::max (worst, std::abs (expected[i] - played.left[i]));
        loudest = std::max (loudest, std::abs (expected[i]));
    }

    // Keeps two silent takes from passing as equal; the other comparisons guard themselves in the
    // same way.
    EXPECT_GT (loudest, 0.01f);
    EXPECT_LT (worst, 1.0e-6f);
}

TEST_F (BandMixTest, TheBassDipsUnderEachKickOnlyWithDuckingOn)
{
    // Kicks on every beat of the first two bars; the drums play on a silent instrument so the bass is heard alone.
    std::vector<Note> kicks;

    // Four kicks on channel 9 at full velocity, on beats 0 to 3. At half a second a beat they fill
    // the 2 s rendered.
    for (int beat = 0; beat < 4; ++beat)
        kicks.push_back ({9, 36, (double)beat, 0.1, 127});

    const auto band = bassBand (kicks);
    std::vector<float> takes[2];

    // Each take gets a player of its own, and the two differ in the ducking switch alone. Any
    // difference in the output is then the ducking.
    for (int ducked = 0; ducked < 2; ++ducked)
    {
        auto& p = makePlayer();
        // Lane 5 holds the drums. As its instrument writes only zeros, a dip in the bass has to
        // come from the kick notes and not from the level of the drum sound.
        p.setLaneInstrument (5, std::make_unique<SilentInstrument>(), "Silent");
        riffmill::BandMix mix;
        mix.duckBass = ducked == 1;
        p.applyBandMix (mix);
        EXPECT_EQ (p.isBassDucked(), ducked == 1);
        p.playLoop (band, 2.0);
        takes[ducked] = render (blockOf (2.0)).left;
    }

    const auto folder = scratchFolder();
    writeFloats (folder.getChildFile ("plain.f32"), takes[0]);
    writeFloats (folder.getChildFile ("ducked.f32"), takes[1]);

    // The gain the ducking put on the bass, sample by sample, around each kick: its lowest point and when, and how
    // much is back 300 ms on.
    const auto dips = python (
        R"(
import sys
import numpy as np
plain = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
ducked = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
rate, block = 48000, 256
ok = np.abs(plain) > 1e-3
for beat in range(4):
    start = (int(beat * 0.5 * rate) // block) * block
    idx = np.arange(start, start + int(0.45 * rate))
    idx = idx[ok[idx]]
    gain = ducked[idx] / plain[idx]
    low = np.argmin(gain)
    later = idx >= start + int(0.3 * rate)
    print('%.4f %.1f %.4f %.4f' % (gain[low], (idx[low] - start) * 1000.0 / rate, np.mean(gain[later]), np.max(gain)))
)",
        {folder.getChildFile ("plain.f32").getFullPathName(), folder.getChildFile ("ducked.f32").getFullPathName()});
    // One line per kick: lowest gain, its time in ms, mean gain from 300 ms on, and highest gain.
    // The gain is ducked over plain, taken only where the plain bass is above 0.001, since
    // dividing by values near zero would give nonsense. Times count from the start of the block
    // that holds the beat: beat 1 falls on sample 24000, in the block that starts at 23808. Each
    // window lasts 0.45 s and so ends before the next kick.
    const auto lines = juce::StringArray::fromLines (dips);
    ASSERT_EQ (lines.size(), 4) << dips;

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line);
        const auto v = juce::StringArray::fromTokens (line, " ", "");
        ASSERT_EQ (v.size(), 4);
        // 0.6 of the kick, followed in 3 ms while the kick fades in 110 ms: the lowest point comes early and deep.
        EXPECT_LT (v[0].getDoubleValue(), 0.5);
        // A full 0.6 off would leave 0.4. The gain stays above that because the kick is already
        // fading while the ducking is still catching up.
        EXPECT_GT (v[0].getDoubleValue(), 0.4);
        EXPECT_LT (v[1].getDoubleValue(), 20.0);
        EXPECT_GT (v[2].getDoubleValue(), 0.85);
        // Ducking only ever lowers the bass; the small allowance is for rounding in the division.
        EXPECT_LE (v[3].getDoubleValue(), 1.0 + 1e-6);
    }

    folder.deleteRecursively();
}

TEST_F (BandMixTest, TheBandReverbReturnsEachSendAtItsTypeAndSize)
{
    struct Case
    {
        int type, size;
        float room, damping, width;
    };

    // Two types at different sizes, each with the room, damping and width that
    // bandReverbParameters has to work out for them.
    const Case cases[] = {{1, 45, 0.773f, 0.3f, 1.0f}, {3, 100, 0.58f, 0.05f, 0.6f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.size));
        const auto parameters = bandReverbParameters (c.type, c.size);
        EXPECT_NEAR (parameters.roomSize, c.room, 1e-5f);
        EXPECT_FLOAT_EQ (parameters.damping, c.damping);
        EXPECT_FLOAT_EQ (parameters.width, c.width);

        // The dry bass, then the same with a full send: the difference is 0.35 of the reverb over the dry lane.
        std::vector<float> takes[2][2];

        // Indexed by send and then by channel. Lane 1 is the bass, the only lane that plays here,
        // so its send is the reverb's whole input.
        for (int sent = 0; sent < 2; ++sent)
        {
            auto& p = makePlayer();
            riffmill::BandMix mix;
            mix.reverbType = c.type;
            mix.reverbSize = c.size;
            mix.lanes[1].reverb = sent == 1 ? 100 : 0;
            p.applyBandMix (mix);
            p.playLoop (bassBand(), 2.0);
            const auto r = render (blockOf (1.5));
            takes[sent][0] = r.left;
            takes[sent][1] = r.right;
        }

        // A second reverb fed with the dry take stands for what the player's own reverb should
        // add. It starts cleared, as the one in a new player does.
        juce::Reverb reverb;
        reverb.setSampleRate (rate);
        reverb.reset();
        auto l = takes[0][0], r = takes[0][1];

        // The take consists of whole blocks, so its length divides evenly and no short block is
        // needed at the end.
        for (size_t done = 0; done < l.size(); done += blockSize)
        {
            // juce::Reverb glides to new settings while it processes, so the point where they are
            // set affects the first samples. They are set before the first block and again before
            // each later one.
            reverb.setParameters (parameters);
            reverb.processStereo (l.data() + done, r.data() + done, blockSize);
        }

        float worst = 0, wet = 0;

        for (size_t i = 0; i < l.size(); ++i)
        {
            // Taking away the dry lane leaves the reverb's return, which should be 0.35 of the
            // separate reverb's output on each side.
            worst = std::max (worst, std::abs (takes[1][0][i] - takes[0][0][i] - 0.35f * l[i]));
            worst = std::max (worst, std::abs (takes[1][1][i] - takes[0][1][i] - 0.35f * r[i]));
            // Measures the reverb by itself; if it were silent, the subtraction above would hold
            // without proving anything.
            wet = std::max (wet, std::abs (l[i]));
        }

        EXPECT_GT (wet, 0.01f);
        EXPECT_LT (worst, 1.0e-5f);
    }
}

//======================================================================================================================
TEST (MasterChainTest, TheDelayRepeatsAnImpulseAtItsTimeWithItsMixAndFeedback)
{
    // MasterFx holds the settings and MasterChain the running state. The chain gets a copy of the
    // settings through load with each block.
    MasterFx fx;
    fx.setDelayOn (true);
    MasterChain chain;
    chain.prepare (48000, 256);
    // 300 ms at 48000 samples a second is 0.3 * 48000 = 14400.
    EXPECT_EQ (chain.delaySamples (300.0f), 14400);

    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    // From sample 100 the repeats fall on 14500, 28900 and 43300. A fourth would come at 57700,
    // past the end of the buffer, so three are checked.
    left[100] = right[100] = 1.0f;

    for (size_t done = 0; done < left.size(); done += 256)
        chain.process (fx.load(), left.data() + done, right.data() + done,
                       (int)std::min<size_t> (256, left.size() - done));

    EXPECT_FLOAT_EQ (left[100], 1.0f);
    // The first repeat has the mix level, and each later one is the one before times the feedback:
    // 0.25, 0.0875, 0.030625. The impulse itself passes at full level.
    float expected = 0.25f;

    for (int repeat = 1; repeat <= 3; ++repeat, expected *= 0.35f)
    {
        SCOPED_TRACE (repeat);
        EXPECT_NEAR (left[(size_t)(100 + 14400 * repeat)], expected, 1e-7f);
        EXPECT_NEAR (right[(size_t)(100 + 14400 * repeat)], expected, 1e-7f);
    }

    // Nothing between the repeats.
    for (size_t i = 101; i < left.size(); ++i)
        if ((i - 100) % 14400 != 0)
            ASSERT_EQ (left[i], 0.0f) << i;
}

TEST (MasterChainTest, TheEqualiserAndCompressorActAsSetAndEveryValueIsClamped)
{
    constexpr double rate = 48000;
    // Returns the gain in dB at one frequency. The chain is new for each call, so no filter or
    // compressor state is left from an earlier measurement.
    const auto levelThrough = [] (MasterFx& fx, double frequency, float amplitude)
    {
        MasterChain chain;
        chain.prepare (rate, 256);
        std::vector<float> left (48000), right (48000);

        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = amplitude * (float)std::sin (2 * M_PI * frequency * (double)i / rate);

        for (size_t done = 0; done < left.size(); done += 256)
            chain.process (fx.load(), left.data() + done, right.data() + done,
                           (int)std::min<size_t> (256, left.size() - done));

        // The level from the second half's power, which a sine of few samples a period keeps where its peaks do not.
        double power = 0;

        // Skips the first half second, in which the filters and the compressor settle.
        for (size_t i = 24000; i < left.size(); ++i)
            power += (double)left[i] * left[i];

        // A sine of amplitude A has a mean power of A * A / 2, so dividing by that makes 0 dB mean
        // unchanged. The result is the gain, not the output level.
        return 10 * std::log10 (power / (double)(left.size() - 24000) / (0.5 * amplitude * amplitude));
    };

    // The three bands as designed, at a frequency in each.
    const auto designed = [] (double frequency)
    {
        // The value of z to the power -1 on the unit circle at this frequency, so b1 and a1
        // multiply it once and b2 and a2 twice.
        const auto z = std::polar (1.0, -2 * M_PI * frequency / rate);
        std::complex<double> h = 1.0;

        // Filters in series multiply their responses. The chain is held to this product because
        // the bands overlap a little, so the gain at one frequency is not exactly what a single
        // band is set to.
        for (const auto& b : {Biquad::lowShelf (120, 6, rate), Biquad::peaking (1000, 0.9, -6, rate),
                              Biquad::highShelf (6000, 6, rate)})
            h *= ((double)b.b0 + (double)b.b1 * z + (double)b.b2 * z * z) /
                 (1.0 + (double)b.a1 * z + (double)b.a2 * z * z);

        return 20 * std::log10 (std::abs (h));
    };

    MasterFx eq;
    eq.setEqOn (true);
    eq.setEqLow (6);
    eq.setEqMid (-6);
    eq.setEqHigh (6);

    for (const auto frequency : {40.0, 1000.0, 16000.0})
    {
        SCOPED_TRACE (frequency);
        EXPECT_NEAR (levelThrough (eq, frequency, 0.5f), designed (frequency), 0.1);
    }

    // Confirms that the design itself does what the settings say, as the loop above only shows
    // that the chain agrees with it.
    EXPECT_NEAR (designed (40), 6.0, 0.5);
    EXPECT_NEAR (designed (1000), -6.0, 0.3);

    // Below the threshold only the make-up; above it, 12 dB more in gives 3 dB more out at 4 to 1.
    MasterFx comp;
    comp.setCompOn (true);
    comp.setCompThresh (-20);
    comp.setCompRatio (4);
    comp.setCompMakeup (6);
    // At -40 dB the sine is 20 dB under the threshold, which leaves the 6 dB of make-up alone.
    EXPECT_NEAR (levelThrough (comp, 1000, juce::Decibels::decibelsToGain (-40.0f)), 6.0, 0.1);
    // levelThrough gives a gain, so adding the input level turns it into an output level. The
    // static curve puts the loud sine at -20 + 16 / 4 + 6 = -10 dB and the softer one at -20 + 4 /
    // 4 + 6 = -13 dB.
    const auto loud = levelThrough (comp, 1000, juce::Decibels::decibelsToGain (-4.0f)) - 4.0;
    const auto softer = levelThrough (comp, 1000, juce::Decibels::decibelsToGain (-16.0f)) - 16.0;
    EXPECT_NEAR (loud - softer, 3.0, 0.2);
    EXPECT_LT (loud, -4.0); // compressed well under what came in, make-up and all

    // Each value lies outside its range, below or above, and should read back as the nearer end.
    // NaN has no nearer end, as it compares false with both, and reads back as the default mix of
    // 0.28.
    MasterFx wild;
    wild.setEqLow (40);
    wild.setCompThresh (-90);
    wild.setCompRatio (40);
    wild.setCompMakeup (-3);
    wild.setDelayTime (5);
    wild.setDelayFb (2);
    wild.setReverbMix (std::numeric_limits<float>::quiet_NaN());
    const auto v = wild.load();
    EXPECT_FLOAT_EQ (v.eqLow, 12.0f);
    EXPECT_FLOAT_EQ (v.compThresh, -60.0f);
    EXPECT_FLOAT_EQ (v.compRatio, 20.0f);
    EXPECT_FLOAT_EQ (v.compMakeup, 0.0f);
    EXPECT_FLOAT_EQ (v.delayTime, 20.0f);
    EXPECT_FLOAT_EQ (v.delayFb, 0.95f);
    EXPECT_FLOAT_EQ (v.reverbMix, 0.28f);
    // Setting values switches no effect on; that takes the separate on switches.
    EXPECT_FALSE (v.anyOn());
}

TEST_F (BandMixTest, ApplyingABandMixClampsEveryValue)
{
    auto& p = makePlayer();
    riffmill::BandMix mix;
    // The order is low cut, lows, mids, highs, compression and reverb. Lane 0 goes over or under
    // in all but the highs, while lane 5 mixes values in range, which must pass unchanged, with
    // some beyond it.
    mix.lanes[0] = {400, -20, 20, 5, 150, -3};
    mix.lanes[5] = {-10, 3, -3, -13, 50, 100};
    mix.duckBass = true;
    mix.reverbType = 7;
    mix.reverbSize = -4;
    p.applyBandMix (mix);

    const auto pad = p.getLaneMix (0), drums = p.getLaneMix (5);
    EXPECT_EQ (std::vector<int> ({pad.lowCut, pad.lows, pad.mids, pad.highs, pad.comp, pad.reverb}),
               std::vector<int> ({300, -12, 12, 5, 100, 0}));
    EXPECT_EQ (std::vector<int> ({drums.lowCut, drums.lows, drums.mids, drums.highs, drums.comp, drums.reverb}),
               std::vector<int> ({0, 3, -3, -12, 50, 100}));
    EXPECT_TRUE (p.isBassDucked());
    // Type 7 is held to the highest type, 3, and size -4 to 0.
    EXPECT_EQ (p.getBandReverbType(), 3);
    EXPECT_EQ (p.getBandReverbSize(), 0);
}

//======================================================================================================================
TEST_F (BandMixTest, AMissingSecondOutputGetsTheMonoSumAndOutputsFromTheThirdOnAreSilent)
{
    // Two players on the same band, one handed both outputs, the other the first alone among four; the delay is on
    // but never runs on a mono sum, so the stereo one has it off.
    const auto band = makeBand ({{0, 60, 0.0, 2.0}, {1, 40, 0.0, 2.0}}, 4.0);
    auto& mono = makePlayer();
    mono.masterFx.setDelayOn (true);
    mono.setMasterGain (0.6f);
    mono.playLoop (band, 2.0);
    // Runs on the same engine with the same gain and band. Both players' callbacks are called by
    // hand, which lets the second output of one be a null pointer.
    SongPreviewPlayer stereo (engine);
    ASSERT_TRUE (stereo.ensureStarted());
    stereo.setMasterGain (0.6f);
    stereo.playLoop (band, 2.0);

    std::vector<std::vector<float>> four (4, std::vector<float> ((size_t)blockSize));
    std::vector<float> left ((size_t)blockSize), right ((size_t)blockSize);
    float worst = 0, loudest = 0;

    for (int b = 0; b < blockOf (0.5); ++b)
    {
        // Filled with a value other than zero, so the zeros found in the third and fourth outputs
        // must have been written by the player.
        for (auto& ch : four)
            std::fill (ch.begin(), ch.end(), 0.7f);

        float* outs[] = {four[0].data(), nullptr, four[2].data(), four[3].data()};
        mono.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 4, blockSize, {});
        float* sides[] = {left.data(), right.data()};
        stereo.audioDeviceIOCallbackWithContext (nullptr, 0, sides, 2, blockSize, {});

        for (size_t i = 0; i < (size_t)blockSize; ++i)
        {
            // Half the sum of both sides, so equal sides keep their level instead of doubling.
            const auto sum = (left[i] + right[i]) * 0.5f;
            worst = std::max (worst, std::abs (four[0][i] - sum));
            loudest = std::max (loudest, std::abs (sum));
            ASSERT_EQ (four[2][i], 0.0f);
            ASSERT_EQ (four[3][i], 0.0f);
        }
    }

    EXPECT_GT (loudest, 0.01f);
    EXPECT_LT (worst, 1.0e-6f);
}

// Swaps the fixture's device for one with a single output. The setup is stored and manual mode
// chosen before initialise opens the device, as both have to be in place for the new one. The
// device pointer is then fetched again, since it has to point at the one now open.
struct OneOutputBandMixTest : public BandMixTest
{
    OneOutputBandMixTest()
    {
        auto& devices = engine.getDeviceManager();
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    engine::test::nullDeviceSetup (rate, blockSize));
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.initialise (0, 1);
        device = devices.getNullDevice();
    }
};

TEST_F (OneOutputBandMixTest, AOneOutputDeviceGetsHalfTheSumOfBothSidesWithoutTheMasterChain)
{
    // Checked here because a fatal assertion cannot stand in a constructor.
    ASSERT_NE (device, nullptr);
    auto& p = makePlayer();
    // The reverb is on here and off in the stereo player, so the two agree only if a mono output
    // leaves the master chain out.
    p.masterFx.setReverbOn (true);
    p.setMasterGain (0.5f);
    const auto band = makeBand ({{0, 60, 0.0, 2.0}, {1, 40, 0.0, 2.0}}, 4.0);
    p.playLoop (band, 2.0);
    std::vector<float> mono;

    // Collects the blocks itself, since render would read a second channel that this device does
    // not have.
    for (int b = 0; b < blockOf (0.5); ++b)
    {
        runBlock();
        const auto& last = device->getLastOutput();
        ASSERT_EQ (last.getNumChannels(), 1);
        mono.insert (mono.end(), last.getReadPointer (0), last.getReadPointer (0) + blockSize);
    }

    // The same band on a player of its own handed two outputs, its master chain off, gives the sides.
    SongPreviewPlayer stereo (engine);
    ASSERT_TRUE (stereo.ensureStarted());
    stereo.setMasterGain (0.5f);
    stereo.playLoop (band, 2.0);
    std::vector<float> left ((size_t)blockSize), right ((size_t)blockSize);
    float worst = 0, loudest = 0;

    for (int b = 0; b < blockOf (0.5); ++b)
    {
        float* outs[] = {left.data(), right.data()};
        stereo.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, blockSize, {});

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sum = (left[(size_t)i] + right[(size_t)i]) * 0.5f;
            // The mono take was finished beforehand, so frame i of block b is found at b *
            // blockSize + i.
            worst = std::max (worst, std::abs (mono[(size_t)(b * blockSize + i)] - sum));
            loudest = std::max (loudest, std::abs (sum));
        }
    }

    EXPECT_GT (loudest, 0.01f);
    EXPECT_LT (worst, 1.0e-6f);
}

TEST_F (BandMixTest, StripsDuckingAndReverbSoundTheSameRenderedAheadOnThePoolAsBlockByBlock)
{
    const auto file = zell::test::makeSixLaneBand (8);
    juce::MemoryBlock band;
    {
        juce::MemoryOutputStream out (band, false);
        file.writeTo (out, 1);
    }

    riffmill::BandMix mix;

    // Gives the lanes different settings, so that a strip used for the wrong lane would show. Lane
    // 1, for example, gets a low cut of 60, lows of -1, mids of 3, highs of -1, compression of 20
    // and a send of 15.
    for (int lane = 0; lane < 6; ++lane)
        mix.lanes[lane] = {lane == 1 ? 60 : 0, lane - 2, 3, -lane, 20 * lane, 15 * lane};

    mix.duckBass = true;
    mix.reverbType = 1;
    std::vector<float> takes[2];

    for (int ahead = 0; ahead < 2; ++ahead)
    {
        auto& p = makePlayer();
        p.setOfflineParallel (ahead == 1);
        p.setPadSynths (1); // sample for sample
        p.applyBandMix (mix);
        p.masterFx.setDelayOn (true);
        p.masterFx.setEqOn (true);
        p.playLoop (band, 2.0);
        const auto blocks = blockOf (5.0);

        // Runs of 37 blocks at once let the player render ahead in stretches; one at a time it cannot.
        for (int done = 0; done < blocks;)
        {
            // The last run is cut to the blocks that remain, so both takes end at the same block.
            const auto run = ahead == 1 ? std::min (37, blocks - done) : 1;
            device->processBlocks (run,
                                   [&] (const juce::AudioBuffer<float>& last)
                                   {
                                       // The callback is given each block of a run in turn, and
                                       // adds its left and then its right channel. Both takes have
                                       // this layout, so they can be compared by index.
                                       for (int ch = 0; ch < 2; ++ch)
                                           takes[ahead].insert (takes[ahead].end(), last.getReadPointer (ch),
                                                                last.getReadPointer (ch) + blockSize);
                                   });
            done += run;
        }
    }

    ASSERT_EQ (takes[0].size(), takes[1].size());
    float worst = 0, loudest = 0;

    for (size_t i = 0; i < takes[0].size(); ++i)
    {
        worst = std::max (worst, std::abs (takes[0][i] - takes[1][i]));
        loudest = std::max (loudest, std::abs (takes[0][i]));
    }

    EXPECT_GT (loudest, 0.05f);
    // Exactly equal, with no tolerance: rendering ahead may change when a block is worked out but
    // not one sample of it.
    EXPECT_EQ (worst, 0.0f);
}

TEST_F (BandMixTest, TheSettingsFillTheMasterGainAndEffectsWithTheirDefaultsAndRanges)
{
    auto& player = makePlayer();

    struct Case
    {
        std::map<juce::String, double> stored;
        float gain, ratio, delayTime, reverbMix;
        bool eqOn, delayOn;
    };

    // The first row stores nothing and shows the defaults. The others go past the ranges: a gain
    // of 1.5 becomes 1 and -2 becomes 0, a ratio of 40 becomes 20, and delay times of 5 and 5000
    // become 20 and 1200. Switches are stored as numbers and count as on only above one half, so
    // 0.5 is off and 0.51 is on.
    const Case cases[] = {
        {{}, 0.75f, 3.0f, 300.0f, 0.28f, false, false},
        {{{"rmMasterGain", 1.5},
          {"arrangerCompRatio", 40},
          {"arrangerDelayTime", 5},
          {"arrangerEqOn", 0.5},
          {"arrangerDelayOn", 0.51},
          {"arrangerReverbMix", 0.1}},
         1.0f,
         20.0f,
         20.0f,
         0.1f,
         false,
         true},
        {{{"rmMasterGain", -2}, {"arrangerEqOn", 1}, {"arrangerDelayTime", 5000}},
         0.0f,
         3.0f,
         1200.0f,
         0.28f,
         true,
         false},
    };

    // One player goes through all the rows, so keys that are not stored must put the default back.
    // The third row expects a ratio of 3 again after the second has set 20, and the delay off
    // after it was on.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        std::vector<juce::String> asked;
        // The settings are read through a function that gets a key and the default to use if
        // nothing is stored. The defaults checked here therefore come from applyBandPlayerSettings
        // and not from this test.
        applyBandPlayerSettings (player,
                                 [&] (const juce::String& key, double fallback)
                                 {
                                     asked.push_back (key);
                                     const auto found = c.stored.find (key);
                                     return found != c.stored.end() ? found->second : fallback;
                                 });
        const auto fx = player.masterFx.load();
        EXPECT_FLOAT_EQ (player.getMasterGain(), c.gain);
        EXPECT_FLOAT_EQ (fx.compRatio, c.ratio);
        EXPECT_FLOAT_EQ (fx.delayTime, c.delayTime);
        EXPECT_FLOAT_EQ (fx.reverbMix, c.reverbMix);
        EXPECT_EQ (fx.eqOn, c.eqOn);
        EXPECT_EQ (fx.delayOn, c.delayOn);
        EXPECT_FALSE (fx.compOn || fx.reverbOn);
        // All 17 keys are asked for on each call, whether or not anything is stored under them.
        EXPECT_EQ (asked.size(), 17u);
    }
}

} // namespace band::test
