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

#undef ZELL_DECLARE_ID
} // namespace zell::IDs
