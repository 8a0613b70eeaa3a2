#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The example songs that come with the program: each a folder holding a project, inside "Examples" beside the
    executable. The user never edits those; an example is opened through the user's own copy of its folder.
    Message thread. */

/** "Examples" in the executable's folder. */
juce::File examplesFolder();

/** Where the user's copies of the examples go: the data folder's "Example songs" in a portable install, else
    "Zellbox Examples" in the user's Documents folder. */
juce::File exampleCopiesFolder();

/** The rule behind exampleCopiesFolder(). */
juce::File exampleCopiesFolderFor (bool portable, const juce::File& dataFolder, const juce::File& documents);

/** The first, by name, of the plain "*.zellbox" files directly in the folder; an empty file when there is none. */
juce::File findProjectFileIn (const juce::File& folder);

/** The names of the sub-folders of the examples folder that hold a project file, in natural order without regard
    to case ("Song 2" before "song 10"). */
juce::StringArray listExampleSongs (const juce::File& examples = examplesFolder());

/** Copies the whole example folder, with its sub-folders, to copy (made with its parents when needed); every file
    is written under a temporary name and renamed into place. True when every file was copied and the copy holds a
    project file. */
bool copyExample (const juce::File& source, const juce::File& copy);
} // namespace zell
