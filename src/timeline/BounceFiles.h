#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Edit;
}

/** Where bounces and joins write their files, and under which names. Message thread. */
namespace zell
{
/** The folder beside the recordings: the folder of the edit's file, or the program's temporary folder when the edit
    names no file. Created when missing. */
juce::File bounceFolder (const engine::Edit&);

/** A track's name made fit for a file name: no path separators, no characters the file system refuses, no "..",
    "Track" when nothing is left. */
juce::String legalNameForFile (const juce::String& trackName);

/** The first free "<prefix><track name>.wav" in the folder ("Bounce Bass.wav", then "Bounce Bass2.wav"; a name
    ending in a digit gets an underscore: "Bounce Take 2_2.wav"). Always a child of the folder. */
juce::File bounceDestination (const juce::File& folder, const juce::String& prefix, const juce::String& trackName);

/** The stereo render a mono destination is made from: "<destination without extension> (stereo render).wav". */
juce::File stereoRenderSibling (const juce::File& destination);

/** Whether a render left a usable file: it exists and holds more than 100 bytes. */
bool isRenderedFile (const juce::File&);
} // namespace zell
