/*
 * Reads and writes the band's lane sounds as JSON and finds the lane a track name belongs to.
 * BandRig::fromVar hands each lane entry to BandLane::fromVar, which hands each effect to
 * BandFxSlot::fromVar; toVar goes the other way through laneToVar. Both directions use the same
 * property names and the same kind table, so a key changed on one side must change on the other.
 */
#include "riffmill/band/BandRig.h"

#include "riffmill/model/JsonReading.h"

namespace
{
const juce::StringArray& kindNames()
{
    // The position of a name is the number held in BandLane::kind, so the order must not change;
    // the names themselves are what the JSON stores.
    static const juce::StringArray names{"GM", "SoundFont", "VSTi", "HardwareMidi"};
    return names;
}
} // namespace

BandFxSlot BandFxSlot::fromVar (const juce::var& value)
{
    const auto in = riffmill::jsonObjectReaderFor (value);
    BandFxSlot slot;
    slot.pluginId = in.getText ("pluginId");
    slot.name = in.getText ("name");
    slot.stateXml = in.getText ("stateXml");
    slot.bypassed = in.getBool ("bypassed", false);
    return slot;
}

BandLane BandLane::fromVar (const juce::var& value)
{
    const auto in = riffmill::jsonObjectReaderFor (value);
    BandLane lane;
    // Compared exactly: "vsti" is no VST instrument.
    lane.kind = juce::jmax (0, kindNames().indexOf (in.getText ("kind", "GM"), false));
    // The freshly made lane supplies its own field as the fallback, which keeps the number
    // defaults in the struct alone.
    lane.gmProgram = in.getInt ("gmProgram", lane.gmProgram);
    lane.soundFontFile = in.getText ("soundFontFile");
    lane.soundFontPreset = in.getText ("soundFontPreset");
    lane.pluginId = in.getText ("pluginId");
    lane.pluginState = in.getText ("pluginState");
    lane.pluginName = in.getText ("pluginName");
    lane.pluginProgram = in.getInt ("pluginProgram", lane.pluginProgram);
    lane.midiDevice = in.getText ("midiDevice");
    lane.midiChannel = in.getInt ("midiChannel", lane.midiChannel);
    lane.level = (float)in.getDouble ("level", lane.level);
    lane.pan = (float)in.getDouble ("pan", lane.pan);

    if (const auto* fx = in.getArray ("fx"))
        for (const auto& slot : *fx)
            lane.fx.add (BandFxSlot::fromVar (slot));

    return lane;
}

namespace
{
juce::var laneToVar (const BandLane& lane)
{
    // The object is reference counted, and the var built from it at the end takes it over, so
    // nothing here deletes it.
    auto* object = new juce::DynamicObject();
    // A kind outside 0..3 is written as "HardwareMidi" like 3 itself, which keeps the index inside
    // the table: 7 is written that way and reads back as 3.
    object->setProperty ("kind", kindNames()[lane.kind >= 0 && lane.kind <= 2 ? lane.kind : 3]);
    object->setProperty ("gmProgram", lane.gmProgram);
    object->setProperty ("soundFontFile", lane.soundFontFile);
    object->setProperty ("soundFontPreset", lane.soundFontPreset);
    object->setProperty ("pluginId", lane.pluginId);
    object->setProperty ("pluginState", lane.pluginState);
    object->setProperty ("pluginName", lane.pluginName);
    object->setProperty ("pluginProgram", lane.pluginProgram);
    object->setProperty ("midiDevice", lane.midiDevice);
    object->setProperty ("midiChannel", lane.midiChannel);
    object->setProperty ("level", (double)lane.level);
    object->setProperty ("pan", (double)lane.pan);

    juce::Array<juce::var> fx;

    for (const auto& slot : lane.fx)
    {
        auto* effect = new juce::DynamicObject();
        effect->setProperty ("pluginId", slot.pluginId);
        effect->setProperty ("name", slot.name);
        effect->setProperty ("stateXml", slot.stateXml);
        effect->setProperty ("bypassed", slot.bypassed);
        fx.add (juce::var (effect));
    }

    object->setProperty ("fx", fx);
    return juce::var (object);
}
} // namespace

BandRig BandRig::fromVar (const juce::var& value)
{
    // A rig read from a file is "Default" unless it names itself; only the rig made without a file is "Default (GM)".
    BandRig rig;
    rig.name = "Default";

    // Leaves before any key is read, so the rig keeps the name set above along with the struct's
    // gain and lanes.
    if (value.getDynamicObject() == nullptr)
        return rig;

    const auto in = riffmill::jsonObjectReaderFor (value);
    rig.name = in.getText ("name", rig.name);
    rig.masterGain = (float)in.getDouble ("masterGain", rig.masterGain);

    if (const auto* lanes = in.getArray ("lanes"))
        for (int i = 0; i < juce::jmin (numLanes, lanes->size()); ++i)
            rig.lanes[i] = BandLane::fromVar (lanes->getReference (i));

    return rig;
}

juce::var BandRig::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    object->setProperty ("masterGain", (double)masterGain);

    juce::Array<juce::var> laneList;

    for (const auto& lane : lanes)
        laneList.add (laneToVar (lane));

    object->setProperty ("lanes", laneList);
    return juce::var (object);
}

int bandLaneIndex (const juce::String& name)
{
    // The order must match the lanes of BandRig, since the position found here is the lane index.
    static const juce::StringArray laneNames{"Pad", "Bass", "Piano", "Guitar", "Melody", "Drums"};
    const auto trimmed = name.trim();

    for (int lane = 0; lane < laneNames.size(); ++lane)
    {
        const auto& laneName = laneNames[lane];

        // The blank or bracket marks the end of the lane name: "Pad(Warm)" gives 0, while
        // "Guitar-2" gives -1. No lane name begins another, so the order of the tests does not
        // affect the result.
        if (trimmed == laneName || trimmed.startsWith (laneName + " ") || trimmed.startsWith (laneName + "("))
            return lane;
    }

    return -1;
}
