#pragma once

#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PatternPickItem.h"

#include <map>

namespace riffmill
{
/*  The files through which users pass their own patterns and styles: a ".rmpatterns" file carries ticked patterns,
    a ".rmstyle" file one user style with every user pattern it names. Each pattern travels as the object its
    library holds and each style as the object "styles.json" holds; only a name that clashes changes on the way in.
    Imports read and write the libraries through the LibraryFolder, so a library that does not parse is kept aside
    before it is rewritten. Message thread. */

constexpr const char* patternFileExtension = ".rmpatterns";
constexpr const char* styleFileExtension = ".rmstyle";

/** An exchange file is someone else's: over this size it is refused unread. */
constexpr juce::int64 maxExchangeFileBytes = 4 * 1024 * 1024;

/** What merging imported patterns did. */
struct PatternImportResult
{
    int added = 0;   ///< patterns appended to a library
    int renamed = 0; ///< those of the added that got a new name
    int skipped = 0; ///< patterns the library already held exactly
    /** lane key + "|" + old name to the new name, in plain character order of the key. */
    std::map<juce::String, juce::String> renames;
    /** One couldNotSaveText per library that could not be written; its patterns count as neither added nor
        renamed. */
    juce::StringArray failedWrites;
};

/** Merges the "patterns" value of an exchange object into the six libraries of the folder: a pattern the library
    holds exactly (one-line JSON) is skipped, one whose name is taken by a different pattern gets "Name 2",
    "Name 3"...; the libraries that received patterns are rewritten. */
PatternImportResult mergeImportedPatterns (LibraryFolder& folder, const juce::var& patterns);

/** Writes the style file of the last element of the folder's "styles.json" with that genre and variation, with
    every user pattern it names. The number of patterns written, or -1 with the reason for the user. */
int exportStyleFile (const juce::File& dataFolder, const juce::String& genre, const juce::String& variation,
                     const juce::File& target, juce::String& reason);

/** Writes a pattern file of the ticked patterns as the folder's libraries hold them now (every entry of a ticked
    name). The number written, or 0 with the reason for the user; nothing is written when none is found. */
int exportPatternFile (const juce::File& dataFolder, const std::vector<PatternPickItem>& ticked,
                       const juce::File& target, juce::String& reason);

/** Imports a style file into the folder: its patterns merged, its references to renamed patterns rewritten, the
    style appended to "styles.json" unless it is there exactly (a taken variation gets " (imported)", then
    " (imported 2)"...). False when the file is no style file of a version this program reads; the message says
    what happened either way. True means the libraries should be read again. */
bool importStyleFile (LibraryFolder& folder, const juce::File& file, juce::String& message);

/** Merges the patterns of any exchange file (a style file's style is left out). False when the file is no
    exchange file of a version this program reads; the message says what happened either way. True means the
    libraries should be read again. */
bool importPatternFile (LibraryFolder& folder, const juce::File& file, juce::String& message);

/** The name a pattern file is offered under: the single ticked pattern's, else "My Riffmill patterns". */
juce::String patternFileNameFor (const std::vector<PatternPickItem>& ticked);

/** The name a style file is offered under: genre + " - " + variation. */
juce::String styleFileNameFor (const juce::String& genre, const juce::String& variation);

/** The chosen file with the extension (".rmpatterns" or ".rmstyle") in place of any other. */
juce::File withExchangeExtension (const juce::File& chosen, const juce::String& extension);
} // namespace riffmill
