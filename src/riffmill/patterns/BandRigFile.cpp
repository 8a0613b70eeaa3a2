/*
 * Loads and saves the band rig as one JSON object through the library folder, and builds the label
 * of a lane's instrument button.
 */
#include "riffmill/patterns/BandRigFile.h"

#include "riffmill/engine/GeneralMidiTables.h"

namespace riffmill
{
namespace
{
constexpr auto rigFileName = "band_rig.json";
constexpr int vstInstrumentKind = 2;
} // namespace

bool loadBandRig (LibraryFolder& folder, BandRig& rig)
{
    const auto value = folder.read (rigFileName, false);

    // Anything but a JSON object ends here, before the assignment.
    if (value.getDynamicObject() == nullptr)
        return false;

    rig = BandRig::fromVar (value);
    return true;
}

juce::Result saveBandRig (LibraryFolder& folder, const BandRig& rig)
{
    return folder.write (rigFileName, rig.toVar());
}

juce::String instrumentButtonText (const BandLane& lane, int songProgram)
{
    // The clamp keeps the index within the 128 General MIDI programs: 200 reads entry 127, -1
    // reads entry 0.
    auto text = lane.kind == vstInstrumentKind && lane.pluginName.isNotEmpty()
                    ? lane.pluginName
                    : gmProgramNames()[juce::jlimit (0, 127, songProgram)];

    if (!lane.fx.isEmpty())
        text << "  " << juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f"));

    return text;
}
} // namespace riffmill
