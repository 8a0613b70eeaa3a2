#include "engine/WholeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine
{
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    if (!folder.isDirectory() || target.isDirectory())
        return false;

    const auto temporaryFile =
        folder.getChildFile ("." + target.getFileName() + "." +
                             juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".part");

    // The temporary file is deleted when this goes, unless it was renamed over the target.
    juce::TemporaryFile temporary (target, temporaryFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return false;

        out.setPosition (0);
        out.truncate();

        // The stream's write reports success for bytes it only buffered, so the size is checked after the flush.
        if (!out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64)numBytes)
        return false;

    return moveFileIntoPlace (temporary.getFile(), target).wasOk();
}

namespace
{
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

bool savePropertiesFileWhole (juce::PropertiesFile& properties)
{
    const juce::ScopedLock lock (properties.getLock());

    if (!properties.needsToBeSaved())
        return true;

    // Built as juce::PropertiesFile builds it: one VALUE element per key with its name and its value, a value that
    // is itself XML kept as a child element.
    juce::XmlElement document ("PROPERTIES");
    const auto& all = properties.getAllProperties();

    for (int i = 0; i < all.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", all.getAllKeys()[i]);

        if (auto child = juce::parseXML (all.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", all.getAllValues()[i]);
    }

    const auto text = document.toString();
    properties.setNeedsToBeSaved (false);

    const auto file = properties.getFile();
    if (!file.getParentDirectory().createDirectory())
        return false;

    return writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace engine
