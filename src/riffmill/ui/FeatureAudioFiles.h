#pragma once

#include <juce_core/juce_core.h>

/*  The recordings of feature tracks on disk: every imported recording is kept in one "Feature Audio" folder, a WAV
    file as it is and any other format turned into a 24-bit WAV file, and found again rather than stored twice.
    Message thread (larger copies and conversions run behind a progress window while it waits). */

namespace riffmill
{
/** The name of the folder, in the data folder and beside each project file, that holds the recordings. */
constexpr const char* featureAudioFolderName = "Feature Audio";

/** The length in seconds of a recording the framework's basic formats read, or 0 when the file is no regular file,
    cannot be read or has no rate or samples. */
double featureAudioSeconds (const juce::File& file);

/** Where a WAV recording goes in folder: its own name, else " (2)", " (3)" ... before the extension, passing over
    names taken by other files; the first name whose file holds the same bytes as the source is the source's
    earlier copy. */
juce::File featureWavDestination (const juce::File& source, const juce::File& folder);

/** Puts a recording into folder and returns the full path of the file there, or an empty string on failure: a file
    already in the folder is used as it is, a WAV file is copied (unless an earlier copy of it is there), any other
    format is converted by convertFeatureAudio. */
juce::String copyIntoFeatureAudio (const juce::File& file, const juce::File& folder);

/** Writes a recording into folder as "name (ext).wav" (" 2", " 3" ... before ".wav" when another recording has the
    name): 24 bits at the source's rate, mono or stereo (the first two channels of more). An earlier conversion of
    the same length and rate is used again. Returns the full path, or an empty string when the source cannot be read
    or the file cannot be written (nothing is left behind then). Below 10 seconds it runs at once, else behind a
    progress window. */
juce::String convertFeatureAudio (const juce::File& source, const juce::File& folder);
} // namespace riffmill
