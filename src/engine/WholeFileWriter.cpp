#include "engine/WholeFileWriter.h"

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

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace engine
