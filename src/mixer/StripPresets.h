#pragma once

#include "mixer/StripParts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace zell
{
/** One set of channel-strip values: the input gain, the four equaliser bands, the compressor and the gate. */
struct StripPreset
{
    juce::String name;
    float input = 0.0f;
    float loFreq = 80.0f, loGain = 0.0f, loQ = 0.5f;
    float mid1Freq = 400.0f, mid1Gain = 0.0f, mid1Q = 0.7f;
    float mid2Freq = 3000.0f, mid2Gain = 0.0f, mid2Q = 0.7f;
    float hiFreq = 10000.0f, hiGain = 0.0f, hiQ = 0.5f;
    float threshold = 0.0f, ratio = 2.0f, attack = 20.0f, release = 120.0f, makeup = 0.0f;
    float gateThreshold = -80.0f, gateRange = -40.0f, gateRelease = 150.0f;

    /** The file attributes in their written order, each with the member it holds. */
    static const std::array<std::pair<const char*, float StripPreset::*>, 21>& attributes();
};

/** The eleven built-in starting points, item ids 1 to 11 in the preset box. Made once, safely from any thread. */
const std::vector<StripPreset>& builtInStripPresets();

/** The folder of the user's channel-strip presets, in the data folder. */
juce::File stripPresetFolder();

/** The file a user preset of that name is kept in (its legal file name with ".xml"). */
juce::File stripPresetFile (const juce::String& name);

/** The name a preset is saved under: the legal file name of the trimmed text; empty when nothing is left of it,
    which would save a hidden file named only ".xml". */
juce::String savedStripPresetName (const juce::String& typed);

/** The user's preset files directly in the folder, sorted by name ignoring case. */
juce::Array<juce::File> listStripPresetFiles();

/** A preset file's values, missing attributes at their defaults; nothing when the file does not parse or its root
    is not "CHANNELSTRIP". */
std::optional<StripPreset> readStripPresetFile (const juce::File&);

/** The "CHANNELSTRIP" element of a preset, its 21 attributes written as doubles in order. */
std::unique_ptr<juce::XmlElement> stripPresetToXml (const StripPreset&);

/** The strip's values as a preset would keep them (-80, -40 and 150 without a gate, 0 without a volume plugin). */
StripPreset readStripPreset (const StripParts&);

/** Writes the strip as a preset file through the safe writer, replacing one of the same name; false when it failed. */
bool saveStripPreset (const StripParts&, const juce::File&);

/** The input gain the strip takes: the volume plugin's fader law stops at +6 dB. */
inline constexpr float stripInputMinDb = -24.0f, stripInputMaxDb = 6.0f;

/** Sets the strip's input, gate, equaliser and compressor, each clamped to what it takes; the bypass, the switches,
    the pan and the other compressor parameters stay as they are. */
void applyStripPreset (const StripParts&, const StripPreset&);
} // namespace zell
