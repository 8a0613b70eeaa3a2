/*
 * Runs audio through four filter bands in series and reports the matching response curve in dB.
 * The constructor ties each stored value to an automatable parameter and points every band at its
 * three parameters, which the processing code then reads. initialise sets up the glides and ends
 * in reset, which jumps to the current values; applyToBuffer moves towards them block by block.
 * Both paths and the curve get their filters from makeCoefficients, so picture and sound agree
 * once the glides have settled.
 */
#include "engine/plugins/EqualiserPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

EqualiserPlugin::EqualiserPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    juce::NormalisableRange<float> loFreqRange (20.0f, 20000.0f);
    // The skew puts the middle of the control's travel at the geometric mean, about 632 Hz,
    // instead of 10010 Hz, which would squeeze the low end into a sliver. The other frequency
    // ranges do the same.
    loFreqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    // The cached value is bound before its address goes to the parameter. The default appears in
    // both calls, so change the two together.
    bindProperty (loFreqValue, IDs::loFreq, 80.0f);
    loFreqParam = addParam ("Low-pass freq", "Low-pass freq", loFreqRange, 80.0f, &loFreqValue);
    bindProperty (loGainValue, IDs::loGain, 0.0f);
    loGainParam =
        addParam ("Low-pass gain", "Low-pass gain", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &loGainValue);
    bindProperty (loQValue, IDs::loQ, 0.5f);
    loQParam = addParam ("Low-pass Q", "Low-pass Q", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &loQValue);
    juce::NormalisableRange<float> midFreq1Range (20.0f, 20000.0f);
    midFreq1Range.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (midFreq1Value, IDs::midFreq1, 3000.0f);
    midFreq1Param = addParam ("Mid freq 1", "Mid freq 1", midFreq1Range, 3000.0f, &midFreq1Value);
    bindProperty (midGain1Value, IDs::midGain1, 0.0f);
    midGain1Param =
        addParam ("Mid gain 1", "Mid gain 1", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &midGain1Value);
    bindProperty (midQ1Value, IDs::midQ1, 0.5f);
    midQ1Param = addParam ("Mid Q 1", "Mid Q 1", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &midQ1Value);
    juce::NormalisableRange<float> midFreq2Range (20.0f, 20000.0f);
    midFreq2Range.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (midFreq2Value, IDs::midFreq2, 5000.0f);
    midFreq2Param = addParam ("Mid freq 2", "Mid freq 2", midFreq2Range, 5000.0f, &midFreq2Value);
    bindProperty (midGain2Value, IDs::midGain2, 0.0f);
    midGain2Param =
        addParam ("Mid gain 2", "Mid gain 2", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f, &midGain2Value);
    bindProperty (midQ2Value, IDs::midQ2, 0.5f);
    midQ2Param = addParam ("Mid Q 2", "Mid Q 2", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &midQ2Value);
    juce::NormalisableRange<float> hiFreqRange (20.0f, 20000.0f);
    hiFreqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));
    bindProperty (hiFreqValue, IDs::hiFreq, 17000.0f);
    hiFreqParam = addParam ("High-pass freq", "High-pass freq", hiFreqRange, 17000.0f, &hiFreqValue);
    bindProperty (hiGainValue, IDs::hiGain, 0.0f);
    hiGainParam = addParam ("High-pass gain", "High-pass gain", juce::NormalisableRange<float> (-20.0f, 20.0f), 0.0f,
                            &hiGainValue);
    bindProperty (hiQValue, IDs::hiQ, 0.5f);
    hiQParam = addParam ("High-pass Q", "High-pass Q", juce::NormalisableRange<float> (0.1f, 4.0f), 0.5f, &hiQValue);

    const Shape shapes[] = {Shape::lowShelf, Shape::peak, Shape::peak, Shape::highShelf};
    // Row i here, entry i of shapes and bands[i] describe the same band, so a change to the order
    // or number of bands has to be made in all three.
    AutomatableParameter* params[][3] = {{loFreqParam, loGainParam, loQParam},
                                         {midFreq1Param, midGain1Param, midQ1Param},
                                         {midFreq2Param, midGain2Param, midQ2Param},
                                         {hiFreqParam, hiGainParam, hiQParam}};

    for (size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = bands[i];
        band.shape = shapes[i];
        band.freq = params[i][0];
        band.gain = params[i][1];
        band.q = params[i][2];
        // A flat placeholder, so the filters have an object to point at; snapBands below
        // overwrites it with the real values.
        band.coefficients = new juce::dsp::IIR::Coefficients<float> (
            makeCoefficients (band.shape, getSampleRate(), band.freq->getCurrentValue(), 0.0f, 0.7f));

        // Both channels' filters point at one coefficients object, so a single write in
        // updateCoefficients reaches both, while each filter keeps its own signal history.
        for (auto& f : band.filters)
            f.coefficients = band.coefficients;
    }

    snapBands();
}

EqualiserPlugin::~EqualiserPlugin()
{
    // Called here rather than left to the base destructor, as by then this class's members would
    // already be gone.
    notifyListenersOfDeletion();
}

namespace
{
constexpr int coefficientStep = 32; // samples between coefficient updates while a value glides

// Keeps a frequency between 10 Hz, so its logarithm stays finite, and just under half the sample
// rate, where the filter formulas break down. At 32000 Hz the limit is 15360 Hz, so the default
// 17000 Hz of the high shelf is lowered to that.
float safeFrequency (float hz, double sampleRate) noexcept
{
    return juce::jlimit (10.0f, (float)(sampleRate * 0.48), fx::finiteOr (hz, 1000.0f));
}
} // namespace

std::array<float, 6> EqualiserPlugin::makeCoefficients (Shape shape, double sampleRate, float freq, float gainDb,
                                                        float q)
{
    using AC = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto f = safeFrequency (freq, sampleRate);
    const auto qq = juce::jlimit (0.05f, 10.0f, fx::finiteOr (q, 0.5f));
    // The JUCE filter makers take a linear gain, not dB: +20 dB becomes 10.
    const auto gain = juce::Decibels::decibelsToGain (juce::jlimit (-30.0f, 30.0f, fx::finiteOr (gainDb, 0.0f)));

    switch (shape)
    {
    case Shape::lowShelf:
        return AC::makeLowShelf (sampleRate, f, qq, gain);
    case Shape::highShelf:
        return AC::makeHighShelf (sampleRate, f, qq, gain);
    case Shape::peak:
        break;
    }

    return AC::makePeakFilter (sampleRate, f, qq, gain);
}

void EqualiserPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    lastSampleRate = (float)getSampleRate();

    for (auto& band : bands)
    {
        // These start values last only until reset() below snaps each glide to its parameter.
        band.logFreq.prepare (getSampleRate(), 0.05, 0.0f);
        band.gainDb.prepare (getSampleRate(), 0.05, 0.0f);
        band.qValue.prepare (getSampleRate(), 0.05, 0.5f);
    }

    reset();
}

// Jumps to the parameter values without a glide and clears the filter history. The glides are
// snapped before updateCoefficients, which reads their current values.
void EqualiserPlugin::snapBands()
{
    for (auto& band : bands)
    {
        band.logFreq.snap (std::log (safeFrequency (band.freq->getCurrentValue(), getSampleRate())));
        band.gainDb.snap (band.gain->getCurrentValue());
        band.qValue.snap (band.q->getCurrentValue());
        updateCoefficients (band);
        band.active = band.gainDb.target() != 0.0f;

        for (auto& f : band.filters)
            f.reset();
    }
}

void EqualiserPlugin::reset()
{
    snapBands();
}

// Writes into the shared object in place. The frequency glides as a logarithm and is turned back
// here: halfway from 100 Hz to 10000 Hz it is 1000 Hz, not 5050 Hz.
void EqualiserPlugin::updateCoefficients (Band& band)
{
    *band.coefficients = makeCoefficients (band.shape, getSampleRate(), std::exp (band.logFreq.current()),
                                           band.gainDb.current(), band.qValue.current());
}

void EqualiserPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    const auto [buffer, numChannels, start, n] = fx::blockOf (context);

    for (auto& band : bands)
    {
        band.logFreq.setTarget (std::log (safeFrequency (band.freq->getCurrentValue(), getSampleRate())));
        band.gainDb.setTarget (band.gain->getCurrentValue());
        band.qValue.setTarget (band.q->getCurrentValue());

        // Decided once per block, so a band gliding to 0 dB is still filtered for the whole block
        // in which the glide ends and is bypassed from a later one.
        const bool gliding = band.logFreq.isSmoothing() || band.gainDb.isSmoothing() || band.qValue.isSmoothing();

        if (!gliding && band.gainDb.target() == 0.0f)
        {
            // A flat band passes the signal untouched; its state restarts from silence when it comes back.
            if (band.active)
                for (auto& f : band.filters)
                    f.reset();

            band.active = false;
            continue;
        }

        band.active = true;

        // A block of 100 samples is worked through as 32, 32, 32 and 4.
        for (int pos = 0; pos < n; pos += coefficientStep)
        {
            const auto num = std::min (coefficientStep, n - pos);

            // A running band refreshes its coefficients at least once per block, through pos == 0,
            // and at every step while something glides. The glides advance first, so the whole
            // stretch uses the values reached at its end.
            if (band.logFreq.isSmoothing() || band.gainDb.isSmoothing() || band.qValue.isSmoothing() || pos == 0)
            {
                band.logFreq.skip (num);
                band.gainDb.skip (num);
                band.qValue.skip (num);
                updateCoefficients (band);
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* data = buffer.getWritePointer (ch, start + pos);
                auto& filter = band.filters[(size_t)ch];

                for (int i = 0; i < num; ++i)
                    data[i] = filter.processSample (data[i]);
            }
        }

        // Flushes tiny leftovers in the filter history to zero, so a decaying tail does not linger
        // as denormal numbers.
        for (auto& f : band.filters)
            f.snapToZero();
    }

    // Comes after the band loop, so the ring gets the equalised signal.
    if (analyserUsers.load (std::memory_order_relaxed) > 0)
        feedAnalyser (buffer, start, n, numChannels);
}

void EqualiserPlugin::feedAnalyser (const juce::AudioBuffer<float>& buffer, int start, int num,
                                    int numChannels) noexcept
{
    // Only this method moves the position, so its own read can be relaxed. The release store at
    // the end makes the samples written before it visible to a reader that loads the position with
    // acquire.
    auto pos = analyserWritePos.load (std::memory_order_relaxed);
    const auto* left = buffer.getReadPointer (0, start);
    const auto* right = buffer.getReadPointer (numChannels > 1 ? 1 : 0, start);

    // The mask works because the ring size is a power of two: from position 8190, four samples
    // land at 8190, 8191, 0 and 1.
    for (int i = 0; i < num; ++i)
        analyserRing[(pos + i) & (analyserRingSize - 1)] = numChannels > 1 ? 0.5f * (left[i] + right[i]) : left[i];

    analyserWritePos.store (pos + num, std::memory_order_release);
}

// Bands in series multiply their magnitudes, so their dB values add: +6 and -2 give +4. It reads
// the parameters and not the glides, so during a move it already shows where the sound is heading.
float EqualiserPlugin::getDBGainAtFrequency (float frequencyHz) const
{
    const auto rate = getSampleRate();
    double db = 0.0;

    for (const auto& band : bands)
    {
        const auto c = makeCoefficients (band.shape, rate, band.freq->getCurrentValue(), band.gain->getCurrentValue(),
                                         band.q->getCurrentValue());
        const juce::dsp::IIR::Coefficients<double> coefficients (
            std::array<double, 6>{c[0], c[1], c[2], c[3], c[4], c[5]});
        // The -200 dB floor keeps a magnitude of zero from turning the sum into minus infinity.
        db += juce::Decibels::gainToDecibels (coefficients.getMagnitudeForFrequency (frequencyHz, rate), -200.0);
    }

    return (float)db;
}

} // namespace engine
