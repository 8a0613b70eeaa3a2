#pragma once

#include "riffmill/band/BandRig.h"
#include "riffmill/patterns/LibraryFiles.h"

namespace riffmill
{
/** Reads "band_rig.json" into the rig when it holds a usable object; otherwise the rig stays as it was. Returns
    whether the file's rig was taken. Message thread. */
bool loadBandRig (LibraryFolder& folder, BandRig& rig);

/** Rewrites "band_rig.json" from the rig. Message thread. */
juce::Result saveBandRig (LibraryFolder& folder, const BandRig& rig);

/** A lane's instrument button text: a VST instrument's name when it has one, else the General MIDI name of the
    song's program, then "  ●" when the lane has effects. */
juce::String instrumentButtonText (const BandLane& lane, int songProgram);
} // namespace riffmill
