#pragma once

#include "platform/WholeFileReader.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"

#include <juce_core/juce_core.h>

namespace benchsupport
{
/** Reads the song of a sketch file named on a command line; the reason, worded for the tool's message, when the
    file cannot be read or holds no song. */
inline juce::Result readSketchSong (const juce::File& sketch, riffmill::Song& song)
{
    juce::String text;

    if (const auto read = zell::platform::readWholeTextFile (sketch, riffmill::maxSketchFileBytes, text); read.failed())
        return juce::Result::fail ("cannot read the sketch file " + sketch.getFullPathName() + ": " +
                                   read.getErrorMessage() + ".");

    if (!riffmill::songFromVar (riffmill::parseSongJsonText (text), song))
        return juce::Result::fail (sketch.getFullPathName() + " is not a song sketch (it holds no JSON object); "
                                                              "give a sketch saved by Zellbox.");

    return juce::Result::ok();
}
} // namespace benchsupport
