#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The mixer's marks on tracks and plugins, declared once. They are stored in project files: never rename one. */
namespace zell::IDs
{
#define ZELL_DECLARE_ID(name) inline const juce::Identifier name (#name);

ZELL_DECLARE_ID (zellChannelStrip)
ZELL_DECLARE_ID (zellStripBypassed)
ZELL_DECLARE_ID (zellStripSectionOff)
ZELL_DECLARE_ID (zellFxChannel)
ZELL_DECLARE_ID (zellGroupBus)

#undef ZELL_DECLARE_ID
} // namespace zell::IDs
