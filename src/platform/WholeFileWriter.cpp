#include "platform/WholeFileWriter.h"

#include "platform/WholeFileReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
/** Whether a name is a part of the target's name: "." + name + "." + hexadecimal digits + ".part". */
bool isPartName (const juce::String& candidate, const juce::String& targetName)
{
    const auto prefix = "." + targetName + ".";

    if (!candidate.startsWith (prefix) || !candidate.endsWith (".part"))
        return false;

    const auto middle = candidate.substring (prefix.length(), candidate.length() - 5);
    return middle.isNotEmpty() && middle.containsOnly ("0123456789abcdef");
}

/** The file's own descriptor is closed by then; a write-back error the kernel met is reported to the first
    descriptor that syncs after it, so syncing a new one is enough. */
int syncPath (const juce::File& path, int flags)
{
    const auto fd = ::open (path.getFullPathName().toRawUTF8(), flags | O_CLOEXEC);

    if (fd < 0)
        return errno;

    auto error = ::fsync (fd) == 0 ? 0 : errno;
    ::close (fd);
    return error;
}
} // namespace

bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes)
{
    PartFile temporary (target);

    if (!temporary.isValid())
        return false;

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return false;

        // The stream's write reports success for bytes it only buffered, so the size is checked after the flush.
        if (!out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64)numBytes)
        return false;

    return temporary.replaceTarget();
}

bool syncFileToDisk (const juce::File& file)
{
    return syncPath (file, O_RDONLY) == 0;
}

bool syncFolderToDisk (const juce::File& folder)
{
    const auto error = syncPath (folder, O_RDONLY | O_DIRECTORY);
    return error == 0 || error == EINVAL || error == ENOTSUP;
}

juce::Result moveFileIntoPlace (const juce::File& temporary, const juce::File& target)
{
    if (const auto error = syncPath (temporary, O_RDONLY); error != 0)
        return juce::Result::fail ("it could not be written to the disk (" + juce::String (std::strerror (error)) +
                                   ")");

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("it could not be renamed into place (" + juce::String (std::strerror (errno)) + ")");

    // The new file is in place either way; a folder that does not reach the disk leaves the old one after a power
    // cut, which is still whole.
    if (!syncFolderToDisk (target.getParentDirectory()))
        juce::Logger::writeToLog ("Could not sync the folder of " + target.getFullPathName() + " to the disk.");

    return juce::Result::ok();
}

bool keepAside (const juce::File& file, const juce::File& aside)
{
    return isRegularFile (file) ? file.copyFileTo (aside) : file.moveFileTo (aside);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second{};
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

//==============================================================================
PartFile::PartFile (const juce::File& target)
    : destination (followLinks (target))
{
    const auto folder = destination.getParentDirectory();

    if (target == juce::File() || destination.isDirectory() || !folder.isDirectory())
        return;

    removeStaleParts (destination);

    for (int attempt = 0; attempt < 8 && lockFd < 0; ++attempt)
    {
        const auto name = "." + destination.getFileName() + "." +
                          juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part";
        const auto candidate = folder.getChildFile (name);
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return;
        }

        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::unlink (candidate.getFullPathName().toRawUTF8());
            ::close (fd);
            return;
        }

        part = candidate;
        lockFd = fd;
    }
}

PartFile::~PartFile()
{
    if (lockFd < 0)
        return;

    if (!replaced)
        ::unlink (part.getFullPathName().toRawUTF8());

    ::close (lockFd);
}

bool PartFile::replaceTarget()
{
    if (lockFd < 0 || replaced)
        return false;

    replaced = moveFileIntoPlace (part, destination).wasOk();
    return replaced;
}

juce::File PartFile::followLinks (const juce::File& file)
{
    auto followed = file;

    // The same limit as the kernel's: a loop of links ends here and the write fails on the last link.
    for (int i = 0; i < 40 && followed.isSymbolicLink(); ++i)
        followed = followed.getLinkedTarget();

    return followed;
}

int PartFile::removeStaleParts (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto name = target.getFileName();
    int removed = 0;

    for (const auto& candidate :
         folder.findChildFiles (juce::File::findFiles, false, "*.part", juce::File::FollowSymlinks::no))
    {
        if (!isPartName (candidate.getFileName(), name))
            continue;

        const auto path = candidate.getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            continue;

        struct stat info
        {
        };

        // A writer holds its part locked; one that can be locked now was left by a writer that died.
        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink (path.toRawUTF8()) == 0)
            ++removed;

        ::close (fd);
    }

    return removed;
}
} // namespace zell::platform
