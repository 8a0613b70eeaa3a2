#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace riffmill
{
/** Where the Riffmill keeps its sketches and how they are named, written and read. The library is the folder
    "Sketches" in the data folder, one JSON file per named sketch; the unnamed sketch is "scratch_sketch.json" in
    the data folder itself. Message thread (the files are small and handled synchronously). */

/** The name under which a typed text is stored: without the characters a file name cannot hold, trimmed, at most
    64 characters (without blanks at the end of a cut name); "Untitled" when nothing is left. Cleaning a cleaned
    name gives it back unchanged. */
juce::String cleanSketchName (const juce::String& typed);

/** The library folder "Sketches" in the data folder (not created here). */
juce::File sketchesFolder();

/** "scratch_sketch.json" in the data folder. */
juce::File scratchSketchFile();

/** "riffmill_native.json" in the data folder: the single sketch of an older layout. */
juce::File legacySketchFile();

/** The library file of a name: the cleaned name plus ".json" in "Sketches". */
juce::File sketchFileFor (const juce::String& name);

/** The names of all sketches ("*.json" directly in "Sketches", without the ending), sorted ignoring case; empty
    when the folder is missing. */
juce::StringArray listSketchNames();

/** What a sketch file holds. */
struct SketchContent
{
    Song song;
    juce::String lyricTitle, lyricTheme, lyricMood;
};

/** The text of a sketch file: the song's JSON form with "lyricTitle", "lyricTheme" and "lyricMood" added, in the
    multi-line layout with at most 15 decimal places. */
juce::String sketchJsonText (const Song& song, const juce::String& lyricTitle, const juce::String& lyricTheme,
                             const juce::String& lyricMood);

/** The sketch as a project stores it: the sketch file's text with "sketchName" (empty for the scratch sketch) too. */
juce::String projectSketchJsonText (const Song& song, const juce::String& lyricTitle, const juce::String& lyricTheme,
                                    const juce::String& lyricMood, const juce::String& sketchName);

/** Writes a sketch text whole (UTF-8, CR LF, through a temporary file renamed over the target); false, with the
    old file kept, when that failed. */
bool writeSketchFile (const juce::File& file, const juce::String& jsonText);

/** The largest sketch file read; a sketch is a few kilobytes. */
constexpr juce::int64 maxSketchFileBytes = 16 * 1024 * 1024;

/** Reads a sketch file; nothing when it is missing, is not a regular file within maxSketchFileBytes, does not parse
    as a JSON object or holds no section. The reason goes to `error` when given. */
std::optional<SketchContent> readSketchFile (const juce::File& file, juce::String* error = nullptr);

/** Whether a file holds JSON whose "sections" is an array with at least one element. */
bool sketchFileHasSections (const juce::File& file);

/** Whether the file system of a folder treats names that differ only in case as one file (probed with a small
    file; false when the folder cannot be written). */
bool folderFoldsCase (const juce::File& folder);
} // namespace riffmill
