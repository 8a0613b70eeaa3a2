/*
 * Hands out paths under one scratch folder in the app cache and clears out edit folders left
 * behind. Creating and purging build folder names from the same prefix and edit ID, which is how
 * the purge matches a folder on disk to an open edit.
 */
#include "engine/TemporaryFileManager.h"

#include "engine/Engine.h"
#include "engine/model/Edit.h"

namespace engine
{

namespace
{
const juce::String editFolderPrefix ("edit_");

juce::Time getNewestModification (const juce::File& folder)
{
    // A folder's own time does not move when a file deeper down is rewritten, so the whole tree is
    // searched for the latest time.
    auto newest = folder.getLastModificationTime();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        newest = std::max (newest, entry.getModificationTime());

    return newest;
}
} // namespace

TemporaryFileManager::TemporaryFileManager (Engine& e)
    : engine (e)
{
}

juce::File TemporaryFileManager::getTempDirectory() const
{
    auto folder = engine.getPropertyStorage().getAppCacheFolder().getChildFile ("Temporary");
    folder.createDirectory();
    return folder;
}

juce::File TemporaryFileManager::getTempFolderForEdit (const Edit& edit) const
{
    auto folder = getTempDirectory().getChildFile (editFolderPrefix + edit.editItemID.toString());
    folder.createDirectory();
    return folder;
}

int TemporaryFileManager::purgeOrphanEditTempFolders()
{
    juce::StringArray openFolders;

    for (auto* edit : engine.getActiveEdits())
        openFolders.add (editFolderPrefix + edit->editItemID.toString());

    const auto cutOff = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (orphanAgeMilliseconds);
    int numDeleted = 0;

    for (const auto& entry :
         juce::RangedDirectoryIterator (getTempDirectory(), false, editFolderPrefix + "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        // An open edit keeps its folder however old it is, and a symbolic link is passed over
        // rather than followed.
        if (openFolders.contains (folder.getFileName()) || folder.isSymbolicLink())
            continue;

        // Counted only when the deletion succeeds; a folder that could not be deleted is met again
        // by the next purge.
        if (getNewestModification (folder) < cutOff && folder.deleteRecursively (false))
            ++numDeleted;
    }

    return numDeleted;
}

juce::File TemporaryFileManager::getUniqueTempFile (const juce::String& prefix, const juce::String& extension) const
{
    // Both "wav" and ".wav" give ".wav"; an empty extension stays empty.
    const auto ext = extension.isEmpty() || extension.startsWithChar ('.') ? extension : "." + extension;
    return getTempDirectory().getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random().nextInt64()),
                                                       ext, false);
}

} // namespace engine
