#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace riffmill
{
/** The rules of the lyric prompt: the request text an outside AI tool gets for the sketched song. Plain functions
    without state. */

/** What the prompt is built from besides the song. */
struct LyricPromptFields
{
    juce::String title, theme, mood;
    bool includeMuted = false;
};

/** The user-facing style name of a genre id ("rnb" gives "R&B / Soul"); an unknown id is returned unchanged. */
juce::String lyricStyleName (const juce::String& genreId);

/** The role a section plays, from its id ("Establishes the story and setting" for a verse ...). */
juce::String lyricSectionRole (const juce::String& sectionId);

/** The bars a section's chords take in one pass (bar fraction, else half a bar when split, else one bar), taken
    up to the next whole number, at least 1. */
int lyricPromptBars (const Section& section);

/** The section blocks of the prompt: sections with chords, muted ones only with includeMuted, repeated sections
    as numbered blocks. Empty when no section takes part. */
juce::StringArray lyricPromptBlocks (const Song& song, bool includeMuted);

/** The whole prompt (LF line breaks, none after the last line); nothing when no section takes part. */
std::optional<juce::String> buildLyricPrompt (const Song& song, const LyricPromptFields& fields);

namespace lyricPromptText
{
inline const char* const addChords = "Add chords to at least one section first.";
inline const char* const ready = "Prompt ready - copy and paste into ChatGPT, Claude, Gemini, Copilot, or any AI.";
inline const char* const copied =
    "Copied - paste into your AI, then paste the lyrics it returns wherever you keep them.";
} // namespace lyricPromptText
} // namespace riffmill
