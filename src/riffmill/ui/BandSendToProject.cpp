/*
 * Turns one lane's mix row into plugins on a project track, and gathers the project's other MIDI
 * clips for a key check. The row is worked through in signal order, high-pass, channel strip, then
 * reverb, and a stage is added only when its values call for it. Every insertion goes by the
 * position of the track's volume plugin at that moment, which keeps the stages in that order. The
 * clip search filters by track and then by clip, and the key check counts notes from its result.
 */
#include "riffmill/ui/BandSendToProject.h"

#include "engine/model/MidiClip.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/ReverbPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/StripParts.h"
#include "riffmill/band/BandReverb.h"
#include "timeline/ClipGlue.h"
#include "tracks/TrackIdentifiers.h"

#include <cmath>

namespace
{
/** Where the next plugin goes: before the track's own volume plugin (the last one that is no strip part), so a
    strip added before it does not pull later plugins inside the strip; -1 (the end) when the track has none. */
int insertIndex (const engine::PluginList& list)
{
    // Searching from the end makes the last match win. With equaliser, volume, meter the result is
    // 1, and a plugin inserted there gives equaliser, new plugin, volume, meter.
    for (int index = list.size(); --index >= 0;)
        if (auto* plugin = list[index]; dynamic_cast<engine::VolumeAndPanPlugin*> (plugin) != nullptr &&
                                        !zell::isChannelStripPlugin (*plugin))
            return index;

    return -1;
}

// Null when the plugin cannot be created or inserted, so callers must test the result before they
// set parameters. The index is looked up afresh on each call because earlier insertions push the
// volume plugin down.
template <class PluginType>
PluginType* insertPlugin (engine::Edit& edit, engine::PluginList& list)
{
    auto plugin = edit.getPluginCache().createNewPlugin (PluginType::xmlTypeName, {});

    if (plugin == nullptr)
        return nullptr;

    return dynamic_cast<PluginType*> (list.insertPlugin (plugin, insertIndex (list)).get());
}

// The three parameters must not be null. The gain is held to 20 dB either way, so 26 is set as 20.
void setBand (engine::AutomatableParameter* freq, engine::AutomatableParameter* q, engine::AutomatableParameter* gain,
              float hz, float quality, int decibels)
{
    freq->setParameter (hz, juce::sendNotification);
    q->setParameter (quality, juce::sendNotification);
    gain->setParameter ((float)juce::jlimit (-20, 20, decibels), juce::sendNotification);
}
} // namespace

void applyBandMixToTrack (engine::Edit& edit, engine::AudioTrack& track, const riffmill::LaneMix& mix, int reverbType,
                          int reverbSize)
{
    if (mix == riffmill::LaneMix{})
        return;

    auto& list = track.pluginList;

    if (mix.lowCut > 0)
        if (auto* highPass = insertPlugin<engine::LowPassPlugin> (edit, list))
        {
            // The engine's low-pass plugin serves as both filter kinds; false switches it to
            // high-pass.
            highPass->setLowPass (false);
            highPass->frequencyParam->setParameter ((float)mix.lowCut, juce::sendNotification);
        }

    // Equaliser and compressor share one strip, so either need brings in the whole strip. With
    // comp at 0 the strip's compressor keeps the settings it was added with.
    if (mix.lows != 0 || mix.mids != 0 || mix.highs != 0 || mix.comp > 0)
    {
        zell::addChannelStrip (list, insertIndex (list));
        const auto strip = zell::findStripParts (list);

        if (auto* eq = strip.eq)
        {
            // All three bands are set even when only one has a gain, so their frequencies and
            // widths do not depend on the strip's defaults.
            setBand (eq->loFreqParam, eq->loQParam, eq->loGainParam, 200.0f, 0.707f, mix.lows);
            setBand (eq->midFreq1Param, eq->midQ1Param, eq->midGain1Param, 800.0f, 0.7f, mix.mids);
            setBand (eq->hiFreqParam, eq->hiQParam, eq->hiGainParam, 2500.0f, 0.707f, mix.highs);
        }

        if (auto* comp = strip.comp; comp != nullptr && mix.comp > 0)
        {
            const auto amount = (float)juce::jlimit (0, 100, mix.comp);
            // More compression lowers the threshold and steepens the slope. The ratio is stored
            // inverted, as output over input: an amount of 40 gives -16 dB, set as a linear level
            // of about 0.158, and 1 / 3.3, about 0.30.
            const auto thresholdDb = -4.0f - 0.3f * amount;
            const auto ratio = juce::jlimit (0.05f, 1.0f, 1.0f / (1.5f + 0.045f * amount));
            comp->thresholdParam->setParameter (juce::jlimit (0.01f, 1.0f, std::pow (10.0f, thresholdDb / 20.0f)),
                                                juce::sendNotification);
            comp->ratioParam->setParameter (ratio, juce::sendNotification);
            comp->attackParam->setParameter (8.0f, juce::sendNotification);
            comp->releaseParam->setParameter (120.0f, juce::sendNotification);
            // Make-up gain starts only once the threshold is below -12 dB, that is from an amount
            // of 27 up. At 40 it is 4 * 0.7 * 0.70, about 1.95 dB.
            comp->outputGainParam->setParameter (juce::jmax (0.0f, -12.0f - thresholdDb) * 0.7f * (1.0f - ratio),
                                                 juce::sendNotification);
        }
    }

    if (mix.reverb > 0)
        if (auto* reverb = insertPlugin<engine::ReverbPlugin> (edit, list))
        {
            const auto band = bandReverbParameters (reverbType, reverbSize);
            const auto unit = [] (float value) { return juce::jlimit (0.0f, 1.0f, value); };
            reverb->roomSizeParam->setParameter (unit (band.roomSize), juce::sendNotification);
            reverb->dampingParam->setParameter (unit (band.damping), juce::sendNotification);
            reverb->widthParam->setParameter (unit (band.width), juce::sendNotification);
            // A full send of 100 gives a wet level of 0.35, and 40 gives 0.14; the dry level stays
            // the same whatever the send.
            reverb->wetLevelParam->setParameter (unit ((float)mix.reverb * 0.35f / 100.0f), juce::sendNotification);
            reverb->dryLevelParam->setParameter (0.5f, juce::sendNotification);
        }
}

juce::Array<engine::MidiClip*> otherMidiParts (const engine::Edit& edit)
{
    juce::Array<engine::MidiClip*> parts;

    for (auto* track : edit.getAudioTracks())
    {
        // The mere presence of the property marks a band track; its value is not read.
        if (track->state.hasProperty (zell::IDs::zellRiffmillBand))
            continue;

        for (auto* clip : track->getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip); midi != nullptr && !zell::isDrumClip (*midi))
                parts.add (midi);
    }

    return parts;
}

// Adds to what the check already holds, without resetting it. Two clips of 10 and 5 notes on a
// track "Keys" add 15 notes but one name.
void collectOtherMidiParts (const engine::Edit& edit, zell::SketchKeyCheck& check)
{
    for (auto* midi : otherMidiParts (edit))
        if (const auto notes = midi->getSequence().getNotes().size(); notes > 0)
        {
            check.otherNoteCount += notes;
            check.otherPartNames.addIfNotAlreadyThere (midi->getClipTrack()->getName());
        }
}
