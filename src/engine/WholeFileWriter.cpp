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
