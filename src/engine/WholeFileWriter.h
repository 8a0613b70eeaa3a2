#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
/** Replaces a file's contents all at once: the bytes go to a hidden temporary sibling (".name.<hex>.part", so a
    write cut short leaves nothing that a folder listing takes for the real file), and that is renamed over the
    target only when every byte is on disk. Returns false, leaving the old target as it was, when any step fails
    (a full disk, a missing folder, a target that is a folder). Any thread; one writer per target at a time. */
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes);

/** Waits until a file's contents, or a folder's entries, are on the disk itself (fsync), so that a power cut cannot
    undo them. False when it cannot be opened or the disk reports an error; a file system that cannot sync a folder
    counts as done. Any thread. */
bool syncFileToDisk (const juce::File& file);
bool syncFolderToDisk (const juce::File& folder);

/** Puts a complete temporary file in the target's place: syncs it, renames it over the target in one step and
    syncs the folder, so that a power cut leaves the old file or the new one, never a short one. Fails, leaving the
    target as it was, when the sync or the rename fails. Any thread. */
juce::Result moveFileIntoPlace (const juce::File& temporary, const juce::File& target);

/** Saves a properties file in the framework's XML storage form through writeWholeFile, so a write cut short leaves
    the old file whole (the framework's own save renames a short file into place). Does nothing when nothing
    changed; otherwise the file is marked saved whatever happens, so it never saves again on its own. Returns false
    when the write failed. */
bool savePropertiesFileWhole (juce::PropertiesFile& properties);
} // namespace engine
