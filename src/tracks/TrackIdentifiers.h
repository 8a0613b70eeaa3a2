#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The program's own track properties, declared once. They are stored in project files: never rename one. */
namespace zell::IDs
{
#define ZELL_DECLARE_ID(name) inline const juce::Identifier name (#name);

// Take tracks: the source track's item ID, and the take's own mute and solo while its source's are carried over.
ZELL_DECLARE_ID (zellTakeOf)
ZELL_DECLARE_ID (zellTakeOwnMute)
ZELL_DECLARE_ID (zellTakeOwnSolo)

// A track a Riffmill band send made: the band key of the part it holds ("lane N", "Feature N" or its name).
ZELL_DECLARE_ID (zellRiffmillBand)

#undef ZELL_DECLARE_ID
} // namespace zell::IDs
