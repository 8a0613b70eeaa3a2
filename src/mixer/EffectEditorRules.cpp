/*
 * Turns meter readings, parameter values and mouse positions into the numbers and texts the
 * editors show, and back. The functions keep no state: a meter's caller holds the shown value and
 * passes it in again for the next step. The plot structs carry only a size, so the pixel offsets
 * are written out in both directions of a mapping and must change together, such as 38 and 218 in
 * CompressorPlot and compressorDragAt. The drag functions limit what they return, so a drag that
 * leaves the plot still gives values in range.
 */
#include "mixer/EffectEditorRules.h"

#include <cmath>

namespace zell::editors
{
namespace
{
// Lies 0.05 above the -80 that "off" is read as, so a value slightly disturbed by conversion still
// counts as off. The text and isGateActive share it and so agree.
constexpr float gateOffDb = -79.95f;
} // namespace

int litReductionSegments (float reductionDb) noexcept
{
    // The 0.001 keeps a product that rounding left just under a whole number from losing a
    // segment: 3 dB gives 0.25 * 20 = 5 segments.
    return (int)std::floor (juce::jlimit (0.0f, 1.0f, reductionDb / 12.0f) * 20.0f + 0.001f);
}

float nextShownReduction (float shownDb, float readingDb) noexcept
{
    // The fall slows as it nears the reading: from 10 towards 0 it goes 8, 6.4, 5.12.
    return readingDb > shownDb ? readingDb : 0.8f * shownDb + 0.2f * readingDb;
}

float nextShownGateLevel (float shownDb, float levelDb) noexcept
{
    // The fall is a fixed step per call, so -20 to -80 takes 40 calls.
    return levelDb > shownDb ? levelDb : juce::jmax (shownDb - 1.5f, -80.0f);
}

float nextShownAttenuation (float shownDb, float attenuationDb) noexcept
{
    return attenuationDb > shownDb ? attenuationDb : 0.7f * shownDb + 0.3f * attenuationDb;
}

float peakLevelDb (float left, float right) noexcept
{
    const auto peak = juce::jmax (left, right);
    // Zero is caught first because its logarithm is minus infinity.
    return peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -80.0f) : -80.0f;
}

juce::String gateThresholdText (double value)
{
    return value <= gateOffDb ? juce::String ("Off") : juce::String (value, 1) + " dB";
}

double gateThresholdFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("off"))
        return -80.0;

    // Text without "dB" passes whole, and text without a number gives 0. The range is not limited
    // here.
    return trimmed.upToFirstOccurrenceOf ("dB", false, true).trim().getDoubleValue();
}

bool isGateActive (bool bypassed, float thresholdDb) noexcept
{
    return !bypassed && thresholdDb > gateOffDb;
}

juce::String gateLampText (bool active, float shownAttenuationDb)
{
    if (!active)
        return "off";

    return shownAttenuationDb < 1.0f ? "open" : "closed";
}

//==============================================================================
CompressorPlot CompressorPlot::forEditorWidth (int editorWidth) noexcept
{
    // The minimum of 40 also keeps compressorDragAt from dividing by zero.
    return {(float)juce::jmax (editorWidth - 82, 40)};
}

bool CompressorPlot::contains (juce::Point<float> p) const noexcept
{
    return p.x >= 38.0f && p.x < 38.0f + width && p.y >= 8.0f && p.y < 218.0f;
}

float compressorThresholdDb (float thresholdGain) noexcept
{
    // The inner floor keeps the logarithm's argument positive; it equals -80 dB, which the outer
    // limit raises to -60.
    return juce::jmax (20.0f * std::log10 (juce::jmax (thresholdGain, 0.0001f)), -60.0f);
}

float compressorRatio (float ratioParameter) noexcept
{
    // The two branches meet at 0.02, where 1 / 0.02 is 50, and a parameter of 0 never divides.
    return ratioParameter > 0.02f ? 1.0f / ratioParameter : 50.0f;
}

float compressorRatioParameter (float ratio) noexcept
{
    return juce::jlimit (0.0f, 0.95f, 1.0f / juce::jmax (ratio, 1.0f));
}

juce::String compressorRatioText (float ratio)
{
    return ratio >= 19.5f ? juce::String ("limit") : juce::String (ratio, 1) + ":1";
}

float compressorOutputDb (float inputDb, float thresholdDb, float ratio, float makeUpDb) noexcept
{
    const auto out = (inputDb <= thresholdDb ? inputDb : thresholdDb + (inputDb - thresholdDb) / ratio) + makeUpDb;
    return juce::jlimit (-60.0f, 12.0f, out);
}

CompressorDrag compressorDragAt (const CompressorPlot& plot, juce::Point<float> p, float makeUpDb) noexcept
{
    // The engine's threshold gain stops at 0.01: a threshold under -40 dB would give a ratio for a curve it never
    // draws.
    constexpr float lowestThresholdDb = -40.0f;

    CompressorDrag drag;
    // The inverse of xOfInputDb: with a width of 300, x 188 gives 150 / 300 * 60 - 60 = -30 dB.
    const auto wanted = (p.x - 38.0f) / plot.width * 60.0f - 60.0f;
    drag.thresholdDb = juce::jlimit (lowestThresholdDb, 0.0f, wanted);
    drag.thresholdGain = juce::jlimit (0.01f, 1.0f, std::pow (10.0f, drag.thresholdDb / 20.0f));

    const auto out = (218.0f - p.y) / 210.0f * 72.0f - 60.0f;
    const auto t = drag.thresholdDb;
    // Solves the static curve at 0 dB in for the ratio: threshold -20, wanted output -15 and no
    // make-up give 20 / 5 = 4. The 0.001 floors avoid a zero divisor; an output at or below the
    // threshold ends at 50.
    drag.ratio = juce::jlimit (1.1f, 50.0f, juce::jmax (-t, 0.001f) / juce::jmax (out - makeUpDb - t, 0.001f));
    drag.ratioParameter = compressorRatioParameter (drag.ratio);
    return drag;
}

//==============================================================================
std::vector<RepeatBar> audibleRepeats (int lengthMs, float feedbackDb, float mix)
{
    const auto delay = juce::jmax (lengthMs, 1);
    // The cap of 0.99 makes each repeat quieter than the one before.
    const auto gain = feedbackDb <= -100.0f ? 0.0f : juce::jlimit (0.0f, 0.99f, std::pow (10.0f, feedbackDb / 20.0f));
    auto level = juce::jlimit (0.0f, 1.0f, mix);
    std::vector<RepeatBar> bars;

    for (int i = 1; i <= 24; ++i)
    {
        // Tested before adding, so a mix of 0 gives no bars. At 500 ms, -6 dB and mix 0.5 there
        // are four, the fifth falling at 2500 ms.
        if (i * delay > 2000 || level < 0.02f)
            break;

        bars.push_back ({(float)(i * delay), level});
        level *= gain;
    }

    return bars;
}

juce::String audibleRepeatsText (int count)
{
    return juce::String (count) + " audible repeat" + (count == 1 ? "" : "s");
}

float wavePlotWidth (int editorWidth) noexcept
{
    return (float)juce::jmax (editorWidth - 20, 40);
}

DelayDrag delayDragAt (float plotWidth, juce::Point<float> p) noexcept
{
    DelayDrag drag;
    drag.lengthMs = juce::jlimit (1, 2000, (int)((p.x - 10.0f) / plotWidth * 2000.0f));
    // y 198 gives -30 dB, y 103 gives -15, and the top at y 8 would give 0 but is held at -1.
    drag.feedbackDb =
        juce::jlimit (-30.0f, -1.0f, -30.0f * (1.0f - juce::jlimit (0.0f, 1.0f, (198.0f - p.y) / 190.0f)));
    return drag;
}

//==============================================================================
FilterPlot FilterPlot::forEditorWidth (int editorWidth) noexcept
{
    return {(float)juce::jmax (editorWidth - 44, 40)};
}

float FilterPlot::xOfFrequency (float hz) const noexcept
{
    // 20 Hz to 20 kHz is three decades, hence the division by 3: 200 Hz sits a third of the way
    // across.
    return 34.0f + width * std::log10 (juce::jlimit (20.0f, 20000.0f, hz) / 20.0f) / 3.0f;
}

float FilterPlot::frequencyOfX (float x) const noexcept
{
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, (x - 34.0f) / width));
}

float filterCurveDb (float frequency, float cutoff, bool highPass) noexcept
{
    // Despite its name this is already in dB: a low-pass at 1 kHz gives 2 * -12 = -24 at 4 kHz.
    // The cutoff must be above 0.
    const auto octaves = std::log2 (juce::jmax (frequency, 1.0f) / cutoff) * (highPass ? 12.0f : -12.0f);
    return juce::jlimit (-48.0f, 6.0f, juce::jmin (octaves, 0.0f));
}

//==============================================================================
EqPlot EqPlot::forEditorSize (int editorWidth, int editorHeight) noexcept
{
    // Comes to editor width - 30 and height - 20, or 0 in a tiny editor, which the inverse
    // mappings check before dividing.
    return {(float)juce::jmax (0, juce::jmax (0, editorWidth - 4) + 2 - 28),
            (float)juce::jmax (0, juce::jmax (0, editorHeight - 4) - 16)};
}

float EqPlot::xOfFrequency (float hz) const noexcept
{
    return 28.0f + width * std::log10 (hz / 20.0f) / 3.0f;
}

float EqPlot::frequencyOfX (float x) const noexcept
{
    return width > 0.0f ? 20.0f * std::pow (1000.0f, (x - 28.0f) / width) : 20.0f;
}

float EqPlot::yOfGain (float db) const noexcept
{
    return 2.0f + height * (1.0f - (juce::jlimit (-20.0f, 20.0f, db) + 20.0f) / 40.0f);
}

float EqPlot::gainOfY (float y) const noexcept
{
    // Not limited, unlike yOfGain: a y above the plot gives more than 20 dB.
    return height > 0.0f ? (1.0f - (y - 2.0f) / height) * 40.0f - 20.0f : 0.0f;
}

float spectrumTiltDb (float frequency) noexcept
{
    return 3.0f * std::log2 (juce::jmax (frequency, 1.0f) / 1000.0f);
}

float spectrumLevelDb (float magnitude) noexcept
{
    return magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude / 512.0f), -96.0f) : -96.0f;
}

float nextSpectrumBin (float shownDb, float targetDb) noexcept
{
    return targetDb > shownDb ? targetDb : juce::jmax (shownDb - 0.8f, -96.0f);
}

//==============================================================================
ModulationDrag modulationDragAt (float plotWidth, juce::Point<float> p, double rateMin, double rateMax, double depthMin,
                                 double depthMax) noexcept
{
    // Full depth is reached 85 px from the centre line, at y 8 or y 178.
    return {rateMin + (rateMax - rateMin) * juce::jlimit (0.0, 1.0, (double)(p.x - 10.0f) / plotWidth),
            depthMin + (depthMax - depthMin) * juce::jlimit (0.0, 1.0, std::abs (p.y - 93.0) / 85.0)};
}

} // namespace zell::editors
