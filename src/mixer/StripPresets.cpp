/*
 * Moves channel-strip settings between the live plugins, a plain StripPreset record and XML files.
 * Saving goes from readStripPreset through stripPresetToXml to the file writer; loading goes from
 * readStripPresetFile, or a built-in row, to applyStripPreset. Two tables keep the directions in
 * step: attributes() pairs file attributes with members for reading and writing files, and
 * equaliserFields pairs members with parameters for reading and setting the equaliser. Missing
 * plugins are skipped, so a partial strip can be read and set too.
 */
#include "mixer/StripPresets.h"

#include "app/DataFolder.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/EffectEditorRules.h"
#include "platform/WholeFileWriter.h"
#include "plugins/GatePlugin.h"

namespace
{
// Takes only the values in which the built-in presets differ. The input, the Q of the low and high
// bands and the gate values keep the defaults of StripPreset, so applying a built-in preset also
// sets the input to 0 dB and the gate threshold to -80. The arguments are plain floats in a fixed
// order, and the compiler will not notice two that are swapped.
zell::StripPreset row (const char* name, float loFreq, float loGain, float mid1Freq, float mid1Gain, float mid1Q,
                       float mid2Freq, float mid2Gain, float mid2Q, float hiFreq, float hiGain, float threshold,
                       float ratio, float attack, float release, float makeup)
{
    zell::StripPreset p;
    p.name = name;
    p.loFreq = loFreq;
    p.loGain = loGain;
    p.mid1Freq = mid1Freq;
    p.mid1Gain = mid1Gain;
    p.mid1Q = mid1Q;
    p.mid2Freq = mid2Freq;
    p.mid2Gain = mid2Gain;
    p.mid2Q = mid2Q;
    p.hiFreq = hiFreq;
    p.hiGain = hiGain;
    p.threshold = threshold;
    p.ratio = ratio;
    p.attack = attack;
    p.release = release;
    p.makeup = makeup;
    return p;
}

void set (engine::AutomatableParameter* parameter, float value)
{
    // A parameter that does not exist is skipped, so callers can pass the plugin's pointers
    // unchecked.
    if (parameter != nullptr)
        parameter->setParameter (value, juce::sendNotification);
}

float valueOf (const engine::AutomatableParameter* parameter, float fallback)
{
    // The fallback stands in for a missing parameter, which leaves the preset's default in place
    // when the caller passes that default.
    return parameter != nullptr ? parameter->getCurrentValue() : fallback;
}

/** The equaliser's parameters with the preset values they hold, band by band from low to high, each band's
    frequency, gain and Q. */
std::array<std::pair<float zell::StripPreset::*, engine::AutomatableParameter*>, 12>
equaliserFields (const engine::EqualiserPlugin& eq)
{
    using P = zell::StripPreset;
    // The order carries meaning: applyStripPreset picks the range by position modulo 3, so each
    // band must stay a run of frequency, gain and Q.
    return {{{&P::loFreq, eq.loFreqParam},
             {&P::loGain, eq.loGainParam},
             {&P::loQ, eq.loQParam},
             {&P::mid1Freq, eq.midFreq1Param},
             {&P::mid1Gain, eq.midGain1Param},
             {&P::mid1Q, eq.midQ1Param},
             {&P::mid2Freq, eq.midFreq2Param},
             {&P::mid2Gain, eq.midGain2Param},
             {&P::mid2Q, eq.midQ2Param},
             {&P::hiFreq, eq.hiFreqParam},
             {&P::hiGain, eq.hiGainParam},
             {&P::hiQ, eq.hiQParam}}};
}
} // namespace

const std::array<std::pair<const char*, float zell::StripPreset::*>, 21>& zell::StripPreset::attributes()
{
    // These names are the file format. Renaming one makes existing files fall back to the default
    // for that value, while a new entry reads as its default from older files.
    static const std::array<std::pair<const char*, float StripPreset::*>, 21> list{{
        {"input", &StripPreset::input},
        {"loFreq", &StripPreset::loFreq},
        {"loGain", &StripPreset::loGain},
        {"loQ", &StripPreset::loQ},
        {"mid1Freq", &StripPreset::mid1Freq},
        {"mid1Gain", &StripPreset::mid1Gain},
        {"mid1Q", &StripPreset::mid1Q},
        {"mid2Freq", &StripPreset::mid2Freq},
        {"mid2Gain", &StripPreset::mid2Gain},
        {"mid2Q", &StripPreset::mid2Q},
        {"hiFreq", &StripPreset::hiFreq},
        {"hiGain", &StripPreset::hiGain},
        {"hiQ", &StripPreset::hiQ},
        {"threshold", &StripPreset::threshold},
        {"ratio", &StripPreset::ratio},
        {"attack", &StripPreset::attack},
        {"release", &StripPreset::release},
        {"makeup", &StripPreset::makeup},
        {"gateThreshold", &StripPreset::gateThreshold},
        {"gateRange", &StripPreset::gateRange},
        {"gateRelease", &StripPreset::gateRelease},
    }};
    return list;
}

const std::vector<zell::StripPreset>& zell::builtInStripPresets()
{
    // The position in this list gives the item id in the preset box, so a row put in the middle
    // shifts the ids after it. In "Lead vocal" the low band is 100 Hz at -4 dB, the first mid band
    // 300 Hz at -2.5 dB with Q 1, and the last five numbers are threshold -18, ratio 3, attack 10,
    // release 120 and makeup 3.
    static const std::vector<StripPreset> presets{
        row ("Flat (reset)", 80, 0, 400, 0, 0.7f, 3000, 0, 0.7f, 10000, 0, 0, 2, 20, 120, 0),
        row ("Lead vocal", 100, -4, 300, -2.5f, 1, 3500, 2.5f, 0.8f, 10000, 2.5f, -18, 3, 10, 120, 3),
        row ("Backing vocals", 150, -6, 400, -3, 1, 3000, 1.5f, 0.8f, 10000, 2, -20, 4, 8, 150, 3),
        row ("Acoustic guitar", 100, -5, 250, -3, 1, 4500, 2, 0.8f, 10000, 2.5f, -16, 2.5f, 20, 150, 2),
        row ("Electric guitar", 90, -4, 400, -2, 1, 2500, 2.5f, 0.9f, 8000, -1.5f, -14, 2, 25, 120, 1),
        row ("Bass", 80, 2, 250, -3, 1, 900, 2, 1, 6000, -3, -18, 4, 25, 150, 3),
        row ("Piano / keys", 80, -3, 300, -2, 1, 3000, 1.5f, 0.8f, 10000, 2, -16, 2, 20, 150, 1.5f),
        row ("Kick", 60, 3, 350, -5, 1.2f, 3500, 3, 1, 10000, 0, -12, 4, 30, 80, 2),
        row ("Snare", 100, -3, 200, 2, 1, 5000, 3, 0.9f, 10000, 2, -14, 3, 15, 100, 2),
        row ("Drum bus (glue)", 60, 1.5f, 400, -2, 0.8f, 4000, 1, 0.8f, 10000, 2, -16, 2, 30, 120, 2),
        row ("Mix / master (gentle)", 60, 1, 300, -1, 0.7f, 3000, 0, 0.7f, 12000, 1.5f, -12, 1.5f, 30, 200, 1),
    };
    return presets;
}

juce::File zell::stripPresetFolder()
{
    return dataFolder().getChildFile ("Presets").getChildFile ("Channel Strip");
}

juce::File zell::stripPresetFile (const juce::String& name)
{
    // Characters that are illegal in file names are dropped, so different names can lead to the
    // same file: "Vox: 1" and "Vox 1" both give "Vox 1.xml".
    return stripPresetFolder().getChildFile (juce::File::createLegalFileName (name) + ".xml");
}

juce::String zell::savedStripPresetName (const juce::String& typed)
{
    return juce::File::createLegalFileName (typed.trim()).trim();
}

juce::Array<juce::File> zell::listStripPresetFiles()
{
    // The false keeps the search out of subfolders.
    auto files = stripPresetFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    // Comparing without the extension puts "Vox" before "Vox 2"; with it, the space would sort
    // before the dot and turn them round.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0; });
    return files;
}

std::optional<zell::StripPreset> zell::readStripPresetFile (const juce::File& file)
{
    const auto xml = juce::parseXML (file);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("CHANNELSTRIP"))
        return std::nullopt;

    StripPreset preset;
    // The name comes from the file and is not stored inside it, so renaming the file renames the
    // preset.
    preset.name = file.getFileNameWithoutExtension();

    // The member's current value serves as the default, so an attribute the file lacks leaves it
    // unchanged. Values are taken as they stand here; limits are applied in applyStripPreset.
    for (const auto& [name, member] : StripPreset::attributes())
        preset.*member = (float)xml->getDoubleAttribute (name, (double)(preset.*member));

    return preset;
}

std::unique_ptr<juce::XmlElement> zell::stripPresetToXml (const StripPreset& preset)
{
    auto xml = std::make_unique<juce::XmlElement> ("CHANNELSTRIP");

    // The preset's name is not among the attributes; the file name carries it.
    for (const auto& [name, member] : StripPreset::attributes())
        xml->setAttribute (name, (double)(preset.*member));

    return xml;
}

zell::StripPreset zell::readStripPreset (const StripParts& parts)
{
    // Starts from the defaults, so the values of a missing plugin stay at them. The name stays
    // empty.
    StripPreset preset;

    if (parts.volume != nullptr)
        preset.input = parts.volume->getVolumeDb();

    if (parts.eq != nullptr)
        for (const auto& [member, parameter] : equaliserFields (*parts.eq))
            preset.*member = valueOf (parameter, preset.*member);

    if (auto* comp = parts.comp)
    {
        // The compressor's threshold and ratio parameters use their own scales and are converted
        // to the preset's dB and ratio; a missing parameter goes through the same conversion from
        // 1.0 or 0.5. Attack, release and makeup are copied unchanged.
        preset.threshold = editors::compressorThresholdDb (valueOf (comp->thresholdParam, 1.0f));
        preset.ratio = editors::compressorRatio (valueOf (comp->ratioParam, 0.5f));
        preset.attack = valueOf (comp->attackParam, preset.attack);
        preset.release = valueOf (comp->releaseParam, preset.release);
        preset.makeup = valueOf (comp->outputGainParam, preset.makeup);
    }

    if (auto* gate = parts.gate)
    {
        preset.gateThreshold = gate->getThresholdParameter()->getCurrentValue();
        preset.gateRange = gate->getRangeParameter()->getCurrentValue();
        preset.gateRelease = gate->getReleaseParameter()->getCurrentValue();
    }

    return preset;
}

bool zell::saveStripPreset (const StripParts& parts, const juce::File& file)
{
    // A folder that already exists counts as success; if it cannot be made, nothing is written.
    if (!file.getParentDirectory().createDirectory())
        return false;

    const auto text = stripPresetToXml (readStripPreset (parts))->toString();
    // Kept in a named variable because the writer gets a bare pointer and length, which must stay
    // valid during the call.
    const auto utf8 = text.toStdString();
    return platform::writeWholeFile (file, utf8.data(), utf8.size());
}

void zell::applyStripPreset (const StripParts& parts, const StripPreset& preset)
{
    // A stored input of 12 dB is set as 6 dB, and -40 dB as -24 dB.
    if (parts.volume != nullptr)
        parts.volume->setVolumeDb (juce::jlimit (stripInputMinDb, stripInputMaxDb, preset.input));

    if (auto* gate = parts.gate)
    {
        // The preset may come from a file edited by hand, so the gate values are limited before
        // they reach the parameters.
        set (gate->getThresholdParameter(), juce::jlimit (-80.0f, 0.0f, preset.gateThreshold));
        set (gate->getRangeParameter(), juce::jlimit (-80.0f, 0.0f, preset.gateRange));
        set (gate->getReleaseParameter(), juce::jlimit (20.0f, 1000.0f, preset.gateRelease));
    }

    if (parts.eq != nullptr)
    {
        // Each band's frequency, gain and Q, in turn.
        const std::array<juce::Range<float>, 3> ranges{{{20.0f, 20000.0f}, {-20.0f, 20.0f}, {0.1f, 4.0f}}};
        size_t i = 0;

        // The running index repeats the three ranges for each band: mid1Q is the sixth entry, so i
        // is 5, 5 % 3 is 2 and the Q range 0.1 to 4 applies.
        for (const auto& [member, parameter] : equaliserFields (*parts.eq))
            set (parameter, ranges[i++ % 3].clipValue (preset.*member));
    }

    if (auto* comp = parts.comp)
    {
        // The parameter takes a linear gain from 0.01 to 1, which is -40 to 0 dB. A threshold of
        // -18 dB gives about 0.126, -50 dB is raised to 0.01, and anything above 0 dB becomes 1.
        // At -60 dB and below the lowest gain is used directly.
        const auto gain = preset.threshold > -60.0f
                              ? juce::jlimit (0.01f, 1.0f, juce::Decibels::decibelsToGain (preset.threshold, -1000.0f))
                              : 0.01f;
        set (comp->thresholdParam, gain);
        // The reverse of the conversion in readStripPreset; the three values after it go to their
        // parameters as stored.
        set (comp->ratioParam, editors::compressorRatioParameter (preset.ratio));
        set (comp->attackParam, preset.attack);
        set (comp->releaseParam, preset.release);
        set (comp->outputGainParam, preset.makeup);
    }
}
