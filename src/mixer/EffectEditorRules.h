#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The arithmetic of the built-in effects' editors: meters, plot mappings and drags, kept apart from the
    components so that tests can reach every number without a window. Any thread; nothing here touches a plugin. */
namespace zell::editors
{
//==============================================================================
// Meters

/** The lit segments of a twenty-segment reduction meter that is full at 12 dB (0.6 dB a segment). */
int litReductionSegments (float reductionDb) noexcept;

/** A reduction meter's next shown value: a reading above it at once, otherwise 80 % of the old plus 20 % of it. */
float nextShownReduction (float shownDb, float readingDb) noexcept;

/** The gate's level bar: a level above the shown one at once, otherwise 1.5 dB lower, never below -80. */
float nextShownGateLevel (float shownDb, float levelDb) noexcept;

/** The gate's attenuation reading: a higher one at once, otherwise 70 % of the old plus 30 % of it. */
float nextShownAttenuation (float shownDb, float attenuationDb) noexcept;

/** The larger of two linear peaks in dB, -80 for silence and never below it. */
float peakLevelDb (float left, float right) noexcept;

//==============================================================================
// Gate

/** The gate threshold's text: "Off" at -79.95 dB and below, otherwise the value with one decimal and " dB". */
juce::String gateThresholdText (double value);

/** A typed gate threshold: "off" in any case is -80, otherwise the number, a trailing " dB" ignored. */
double gateThresholdFromText (const juce::String& text);

/** Whether a gate with that bypass flag and threshold works at all. */
bool isGateActive (bool bypassed, float thresholdDb) noexcept;

/** The lamp's word under the gate's lamp: "off", "open" (active, under 1 dB of attenuation) or "closed". */
juce::String gateLampText (bool active, float shownAttenuationDb);

//==============================================================================
// Compressor

/** The compressor plot: 38 px in, 8 px down, W = max(editor width - 82, 40) wide, 210 high. */
struct CompressorPlot
{
    float width = 40.0f;

    static CompressorPlot forEditorWidth (int editorWidth) noexcept;

    float xOfInputDb (float db) const noexcept { return 38.0f + (db + 60.0f) / 60.0f * width; }
    float yOfOutputDb (float db) const noexcept { return 218.0f - (db + 60.0f) / 72.0f * 210.0f; }
    bool contains (juce::Point<float> p) const noexcept;
};

/** The threshold in dB the editor shows for the engine's linear threshold gain. */
float compressorThresholdDb (float thresholdGain) noexcept;

/** The n:1 ratio the editor shows for the engine's ratio parameter (its reciprocal). */
float compressorRatio (float ratioParameter) noexcept;

/** The engine's ratio parameter for an n:1 ratio. */
float compressorRatioParameter (float ratio) noexcept;

/** The heading's ratio: "limit" from 19.5:1, otherwise one decimal and ":1". */
juce::String compressorRatioText (float ratio);

/** The output level of the static curve for an input level, make-up included, within -60 ... 12 dB. */
float compressorOutputDb (float inputDb, float thresholdDb, float ratio, float makeUpDb) noexcept;

/** What a drag of the curve's dot at a point sets: the threshold gain, its dB and the ratio parameter. */
struct CompressorDrag
{
    float thresholdGain = 1.0f, thresholdDb = 0.0f, ratio = 1.1f, ratioParameter = 0.0f;
};

/** The threshold follows x, the ratio y (the wanted output at 0 dB in). The engine stores no threshold below
    -40 dB (gain 0.01), so the ratio is worked out from the threshold that will actually be stored. */
CompressorDrag compressorDragAt (const CompressorPlot&, juce::Point<float>, float makeUpDb) noexcept;

//==============================================================================
// Delay

/** One bar of the delay plot: its time and its height as a share of the direct sound. */
struct RepeatBar
{
    float timeMs = 0.0f, level = 0.0f;
};

/** The repeats the delay plot draws (not the direct sound): at most 24, within 2 s, each above 0.02 of the direct
    sound, the first at the mix level and every next one the feedback gain lower. */
std::vector<RepeatBar> audibleRepeats (int lengthMs, float feedbackDb, float mix);

/** The heading's repeat count: " audible repeat" with "s" unless there is exactly one. */
juce::String audibleRepeatsText (int count);

/** The plot's width for an editor width (delay and modulation editors): max(width - 20, 40). */
float wavePlotWidth (int editorWidth) noexcept;

/** The delay time and feedback a drag at a point of the delay plot sets. */
struct DelayDrag
{
    int lengthMs = 1;
    float feedbackDb = -30.0f;
};

DelayDrag delayDragAt (float plotWidth, juce::Point<float>) noexcept;

//==============================================================================
// Filter

/** The filter plot's logarithmic axis: 20 Hz at x 34, 20 kHz W px further. */
struct FilterPlot
{
    float width = 40.0f;

    static FilterPlot forEditorWidth (int editorWidth) noexcept;

    float xOfFrequency (float hz) const noexcept;
    float frequencyOfX (float x) const noexcept;
    static float yOfLevel (float db) noexcept { return 188.0f - (db + 48.0f) / 54.0f * 180.0f; }
};

/** The drawn level of a 12 dB-per-octave filter at a frequency: 0 in the pass band, within -48 ... 6 dB. */
float filterCurveDb (float frequency, float cutoff, bool highPass) noexcept;

//==============================================================================
// Equaliser

/** The equaliser plot of an editor W x H: 28 px in, 2 px down, three decades across and +-20 dB up and down. */
struct EqPlot
{
    float width = 0.0f, height = 0.0f;

    static EqPlot forEditorSize (int editorWidth, int editorHeight) noexcept;

    float bottom() const noexcept { return height + 2.0f; }
    float xOfFrequency (float hz) const noexcept;
    float frequencyOfX (float x) const noexcept;
    float yOfGain (float db) const noexcept;
    float gainOfY (float y) const noexcept;
};

/** The spectrum's tilt: +3 dB per octave above 1 kHz, -3 dB per octave below. */
float spectrumTiltDb (float frequency) noexcept;

/** An FFT magnitude of a 2048-point Hann-windowed frame in dB, -96 for silence and never below it. */
float spectrumLevelDb (float magnitude) noexcept;

/** A displayed bin's next value: a target above it at once, otherwise 0.8 dB lower, never below -96. */
float nextSpectrumBin (float shownDb, float targetDb) noexcept;

//==============================================================================
// Modulation

/** The modulation plot's rate and depth for a drag at a point: linear across for the rate, and the depth growing
    with the distance from the centre line at y 93. */
struct ModulationDrag
{
    double rate = 0.0, depth = 0.0;
};

ModulationDrag modulationDragAt (float plotWidth, juce::Point<float>, double rateMin, double rateMax, double depthMin,
                                 double depthMax) noexcept;

} // namespace zell::editors
