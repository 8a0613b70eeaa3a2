#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
/** Replaces a file's contents all at once: the bytes go to a hidden temporary sibling (".name.<hex>.part", so a
    write cut short leaves nothing that a folder listing takes for the real file), and that is renamed over the
    target only when every byte is on disk. Returns false, leaving the old target as it was, when any step fails
    (a full disk, a missing folder, a target that is a folder). Any thread; one writer per target at a time. */
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes);

/** Saves a properties file in the framework's XML storage form through writeWholeFile, so a write cut short leaves
    the old file whole (the framework's own save renames a short file into place). Does nothing when nothing
    changed; otherwise the file is marked saved whatever happens, so it never saves again on its own. Returns false
    when the write failed. */
bool savePropertiesFileWhole (juce::PropertiesFile& properties);
} // namespace engine
