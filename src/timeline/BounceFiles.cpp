/*
 * Chooses the folder and file names a bounce writes to, with the track's name cleaned first, and
 * checks afterwards whether a render left a file.
 */
#include "timeline/BounceFiles.h"

#include "app/DataFolder.h"
#include "engine/model/Edit.h"

juce::File zell::bounceFolder (const engine::Edit& edit)
{
    const auto editFile = edit.getEditFile();
    auto folder = editFile != juce::File() ? editFile.getParentDirectory() : tempFolder();
    folder.createDirectory();
    return folder;
}

juce::String zell::legalNameForFile (const juce::String& trackName)
{
    // Names come from outside (a MIDI file's track names), so nothing in them may lead out of the folder.
    auto name = juce::File::createLegalFileName (trackName.replaceCharacters ("/\\", "  "));

    // One pass can leave a new pair behind: "...." becomes "..", and only the next pass makes it
    // ".".
    while (name.contains (".."))
        name = name.replace ("..", ".");

    // The second trim takes the blanks that stood behind leading dots, so ". Bass" ends as "Bass".
    name = name.trim().trimCharactersAtStart (".").trim();
    return name.isNotEmpty() ? name : juce::String ("Track");
}

juce::File zell::bounceDestination (const juce::File& folder, const juce::String& prefix, const juce::String& trackName)
{
    // The name is found free but not reserved: until a file is written there, another call gives
    // the same one.
    return folder.getNonexistentChildFile (prefix + legalNameForFile (trackName), ".wav", false);
}

juce::File zell::stereoRenderSibling (const juce::File& destination)
{
    return destination.getSiblingFile (destination.getFileNameWithoutExtension() + " (stereo render).wav");
}

bool zell::isRenderedFile (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > 100;
}
