#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zell
{
/** The WAV files of a recordings folder that no project plays: neither the tree (an edit's state) nor any project
    file of the song folder that holds the recordings folder names them as a clip or take source. Relative sources
    count from the recordings folder, as a song's project resolves them. A recordings folder in no song folder (the
    default one, shared by every untitled project) only gives files changed at or after changedSince. Sorted by
    path. Message thread. */
juce::Array<juce::File> findUnusedRecordings (const juce::ValueTree& state, const juce::File& recordingsFolder,
                                              juce::Time changedSince);

/** The files named for a message: "a.wav", "a.wav and b.wav", "a.wav, b.wav, c.wav and 4 more", then " in " and
    the folder of the first. Empty for no files. */
juce::String describeRecordings (const juce::Array<juce::File>&);
} // namespace zell
