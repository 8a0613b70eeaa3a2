/*
 * Finds the example songs installed beside the program, decides where the user's copies belong and
 * copies a chosen one. Listing and copying both rely on findProjectFileIn, so a folder counts as a
 * song only if a project file lies directly inside it.
 */
#include "project/ExampleSongs.h"

#include "app/DataFolder.h"
#include "app/FileWork.h"
#include "platform/UserFolders.h"

namespace zell
{
juce::File examplesFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Examples");
}

// Only one of the two folders matters per call: documents is ignored for a portable install and
// dataFolder otherwise.
juce::File exampleCopiesFolderFor (bool portable, const juce::File& dataFolder, const juce::File& documents)
{
    return portable ? dataFolder.getChildFile ("Example songs") : documents.getChildFile ("Zellbox Examples");
}

juce::File exampleCopiesFolder()
{
    const auto portable = isPortableInstall();
    // The data folder is asked for only in a portable install; in the other case the rule ignores
    // the empty file passed instead.
    return exampleCopiesFolderFor (portable, portable ? dataFolder() : juce::File(),
                                   platform::UserFolders::system().documents());
}

juce::File findProjectFileIn (const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};

    // The directory search promises no order, so the names are sorted to make the pick repeatable.
    // The comparison minds case: "B.zellbox" comes before "a.zellbox".
    auto projects = folder.findChildFiles (juce::File::findFiles, false, "*.zellbox");
    std::sort (projects.begin(), projects.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return projects.isEmpty() ? juce::File() : projects.getFirst();
}

juce::StringArray listExampleSongs (const juce::File& examples)
{
    juce::StringArray names;

    for (const auto& folder : examples.findChildFiles (juce::File::findDirectories, false))
        if (findProjectFileIn (folder).existsAsFile())
            names.add (folder.getFileName());

    std::sort (names.begin(), names.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; });
    return names;
}

bool copyExample (const juce::File& source, const juce::File& copy)
{
    if (!source.isDirectory() || !copy.createDirectory())
        return false;

    std::vector<FileCopy> copies;

    for (const auto& entry : juce::RangedDirectoryIterator (source, true, "*", juce::File::findFilesAndDirectories))
    {
        // The path below the source is kept, so "Samples/kick.wav" in the example lands in
        // "Samples/kick.wav" under the copy.
        const auto target = copy.getChildFile (entry.getFile().getRelativePathFrom (source));

        if (entry.isDirectory())
        {
            // Folders are made during the walk, so empty ones are copied too.
            if (!target.createDirectory())
                return false;
        }
        else
        {
            copies.push_back ({entry.getFile(), target});
        }
    }

    copyFilesWithProgress (copies, "Copying the example song");
    // For an empty list this is true, so the project-file test below is what turns down a source
    // without files.
    const auto allCopied = std::all_of (copies.begin(), copies.end(), [] (const FileCopy& c) { return c.ok; });
    return allCopied && findProjectFileIn (copy).existsAsFile();
}
} // namespace zell
