#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The state properties of the program's own plugins, declared once. They are stored in project files: never
    rename one. */
namespace zell::IDs
{
#define ZELL_DECLARE_ID(name) inline const juce::Identifier name (#name);

// Gate
ZELL_DECLARE_ID (gateThreshold)
ZELL_DECLARE_ID (gateRange)
ZELL_DECLARE_ID (gateRelease)
ZELL_DECLARE_ID (gateBypass)

// Limiter
ZELL_DECLARE_ID (limGain)
ZELL_DECLARE_ID (limCeiling)
ZELL_DECLARE_ID (limRelease)

// SoundFont instrument
ZELL_DECLARE_ID (soundFontFile)
ZELL_DECLARE_ID (instrument)
ZELL_DECLARE_ID (drumKit)

#undef ZELL_DECLARE_ID
} // namespace zell::IDs
