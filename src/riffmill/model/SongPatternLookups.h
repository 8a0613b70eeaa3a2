#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  The two questions the song reader asks of the pattern libraries. The libraries belong to the arrangement engine,
    which installs its answers when the program starts (installSongPatternLookups); the model never reaches into
    the engine. Message thread only, like the registries the answers read. */

namespace riffmill
{
/** The answers the song reader uses; an empty member answers false. */
struct SongPatternLookups
{
    /** True when a melody pattern of this exact name exists (a user melody pattern or a built-in motif). */
    std::function<bool (const juce::String& name)> isMelodyPatternName;

    /** True when a user drum groove of this exact name exists. */
    std::function<bool (const juce::String& name)> isUserDrumPatternName;
};

/** Installs the answers the reader uses from now on and returns the ones installed before. Until any are
    installed, no name is a pattern's, so the reader keeps every name as written. */
SongPatternLookups setSongPatternLookups (SongPatternLookups lookups);

/** The installed answer for a melody pattern name. */
bool isMelodyPatternName (const juce::String& name);

/** The installed answer for a user drum groove name. */
bool isUserDrumPatternName (const juce::String& name);
} // namespace riffmill
