#pragma once

#include <juce_core/juce_core.h>

namespace zell::platform
{
/** Replaces a file's contents all at once: the bytes go to a hidden temporary sibling (".name.<hex>.part", so a
    write cut short leaves nothing that a folder listing takes for the real file), and that is renamed over the
    target only when every byte is on disk. A target that is a symbolic link keeps its link: the file it leads to
    is replaced. Returns false, leaving the old target as it was, when any step fails (a full disk, a missing or
    read-only folder, a target that is a folder). Every file the program writes goes through this or, for one
    written piece by piece, through PartFile. Any thread; one writer per target at a time. */
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes);

/** Waits until a file's contents, or a folder's entries, are on the disk itself (fsync), so that a power cut cannot
    undo them. False when it cannot be opened or the disk reports an error; a file system that cannot sync a folder
    counts as done. Any thread. */
bool syncFileToDisk (const juce::File& file);
bool syncFolderToDisk (const juce::File& folder);

/** Puts a complete temporary file in the target's place: syncs it, renames it over the target in one step and
    syncs the folder, so that a power cut leaves the old file or the new one, never a short one. Fails, leaving the
    target as it was, when the sync or the rename fails. Any thread. */
juce::Result moveFileIntoPlace (const juce::File& temporary, const juce::File& target);

/** Keeps what stands at a path that cannot be read under another name, before the path is written anew: a regular
    file is copied (so a failed write still leaves it whole), anything else (a pipe, a device, a link to one) is
    moved, since copying from it would wait for ever. False when nothing could be kept. Any thread. */
bool keepAside (const juce::File& file, const juce::File& aside);

/** Whether two paths lead to the same existing file (symbolic and hard links followed). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** The hidden temporary sibling a file is written into before it replaces its target.

    Making one first removes the parts of the same target that writers which died left behind (a part is locked
    for as long as its writer holds it, so a part nobody locks is stale). The part is deleted when this goes,
    unless replaceTarget() renamed it over the target. Any thread; the object belongs to one writer.
*/
class PartFile
{
public:
    /** Makes the part beside the file the target leads to; isValid() is false when it cannot be made (the target
        is a folder, its folder is missing or cannot be written). */
    explicit PartFile (const juce::File& target);
    ~PartFile();

    bool isValid() const noexcept { return lockFd >= 0; }

    /** The temporary file to write into. */
    const juce::File& getFile() const noexcept { return part; }

    /** The file that is replaced: the target with its symbolic links followed. */
    const juce::File& getTarget() const noexcept { return destination; }

    /** Puts the part in the target's place through moveFileIntoPlace; false, with the part removed when this
        goes, when that fails. */
    bool replaceTarget();

    /** The file a path leads to once its symbolic links are followed (the path itself when it is no link). */
    static juce::File followLinks (const juce::File&);

    /** Removes the parts of the target left by writers that died; returns how many went. */
    static int removeStaleParts (const juce::File& target);

private:
    juce::File destination, part;
    int lockFd = -1;
    bool replaced = false;

    JUCE_DECLARE_NON_COPYABLE (PartFile)
};
} // namespace zell::platform
