#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
/** Replaces a file's contents all at once: the bytes go to a hidden temporary sibling (".name.<hex>.part", so a
    write cut short leaves nothing that a folder listing takes for the real file), and that is renamed over the
    target only when every byte is on disk. Returns false, leaving the old target as it was, when any step fails
    (a full disk, a missing folder, a target that is a folder). Any thread; one writer per target at a time. */
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes);
} // namespace engine
