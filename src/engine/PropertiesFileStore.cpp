/*
 * Reads a settings file into a property set and writes values back as a flat list of name and
 * value pairs. load() empties the caller's set first and fills it only after the whole document
 * has been gone through, so a failed load leaves it empty. The functions share no state; save()
 * writes exactly what createText() returns.
 */
#include "engine/PropertiesFileStore.h"

#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileWriter.h"

#include <map>

namespace engine
{
bool PropertiesFileStore::load (const juce::File& file, juce::PropertySet& values, juce::String& error)
{
    values.clear();
    error = {};

    // A symbolic link to nothing is not a missing file: it goes on to the reader rather than
    // passing as empty settings.
    if (!file.exists() && !file.isSymbolicLink())
        return true;

    juce::String reason;
    const auto xml = EditFileOperations::parseXmlGuarded (file, maxFileSize, reason);

    if (xml == nullptr)
    {
        error = "\"" + file.getFullPathName() + "\" cannot be read: " + reason + ".";
        return false;
    }

    if (!xml->hasTagName ("PROPERTIES"))
    {
        error = "\"" + file.getFullPathName() + "\" is not a settings file.";
        return false;
    }

    // Gathered in a map and added at once: setting keys one by one searches all earlier ones each time.
    std::map<juce::String, juce::String> read;

    for (auto* element : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        // A child element wins over a val attribute. Its text is made without an XML header, on a
        // single line, so it can be kept like any other value and given to parseXmlValue() later.
        // Of two entries with the same name, the last one stays.
        if (auto* child = element->getFirstChildElement())
            read[name] = child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        else
            read[name] = element->getStringAttribute ("val");
    }

    values.getAllProperties().addMap (read);
    return true;
}

juce::String PropertiesFileStore::createText (const juce::StringPairArray& all)
{
    juce::XmlElement document ("PROPERTIES");
    for (int i = 0; i < all.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", all.getAllKeys()[i]);
        element->setAttribute ("val", all.getAllValues()[i]);
    }

    return document.toString();
}

bool PropertiesFileStore::save (const juce::File& file, const juce::StringPairArray& values)
{
    if (!file.getParentDirectory().createDirectory())
        return false;

    const auto text = createText (values);
    return zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> PropertiesFileStore::parseXmlValue (const juce::String& value)
{
    juce::String reason;
    return EditFileOperations::parseXmlGuarded (value, reason);
}
} // namespace engine
