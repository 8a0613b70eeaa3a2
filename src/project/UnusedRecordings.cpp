/*
 * Finds the WAV files of a recordings folder that neither the open edit nor a project file beside
 * that folder refers to, and words a list of files for a message. The sources of the edit and of
 * the projects are gathered into one set of full paths, and the folder's files are then checked
 * against that set.
 */
#include "project/UnusedRecordings.h"

#include "engine/Identifiers.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"

#include <set>

namespace zell
{
namespace
{
/** Every source of the tree, at any depth, as a full path: relative ones from the recordings folder. */
void collectSources (const juce::ValueTree& tree, const juce::File& recordingsFolder, std::set<juce::String>& paths)
{
    if (const auto* value = tree.getPropertyPointer (engine::IDs::source))
    {
        // Sources may be stored with either kind of slash; one form lets them match the same file.
        // With the folder /songs/A/rec, "take.wav" becomes /songs/A/rec/take.wav, the form the
        // lookup uses.
        const auto source = value->toString().replaceCharacter ('\\', '/');

        if (source.isNotEmpty())
            paths.insert (juce::File::isAbsolutePath (source)
                              ? juce::File (source).getFullPathName()
                              : recordingsFolder.getChildFile (source).getFullPathName());
    }

    for (const auto& child : tree)
        collectSources (child, recordingsFolder, paths);
}
} // namespace

juce::Array<juce::File> findUnusedRecordings (const juce::ValueTree& state, const juce::File& recordingsFolder,
                                              juce::Time changedSince)
{
    juce::Array<juce::File> unused;

    if (recordingsFolder == juce::File() || !recordingsFolder.isDirectory())
        return unused;

    std::set<juce::String> used;
    collectSources (state, recordingsFolder, used);

    const auto songFolder = recordingsFolder.getParentDirectory();
    const auto projects =
        songFolder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + projectFileExtension);

    for (const auto& project : projects)
    {
        juce::String error;
        // Relative sources of the sibling projects also count from this one folder, as those of
        // the open edit do.
        collectSources (engine::EditFileOperations::loadEditState (project, error), recordingsFolder, used);
    }

    for (const auto& file : recordingsFolder.findChildFiles (juce::File::findFiles, false, "*.wav;*.WAV"))
    {
        if (used.count (file.getFullPathName()) != 0)
            continue;

        // Without a project file beside the folder nothing tells who uses an older file, so it is
        // not listed. A file changed exactly at changedSince still is.
        if (projects.isEmpty() && file.getLastModificationTime() < changedSince)
            continue;

        unused.add (file);
    }

    unused.sort();
    return unused;
}

juce::String describeRecordings (const juce::Array<juce::File>& files)
{
    // The code below reads the first name and the first file, so it needs at least one.
    if (files.isEmpty())
        return {};

    constexpr int named = 3;
    juce::StringArray names;

    for (int i = 0; i < files.size() && i < named; ++i)
        names.add ("\"" + files[i].getFileName() + "\"");

    juce::String text;

    // Two files give "a" and "b"; seven give three names and "4 more".
    if (files.size() == 1)
        text = names[0];
    else if (files.size() <= named)
        text = names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
    else
        text = names.joinIntoString (", ") + " and " + juce::String (files.size() - named) + " more";

    // The folder is that of the first file, so the files are expected to share it.
    return text + " in " + files.getFirst().getParentDirectory().getFullPathName();
}
} // namespace zell
