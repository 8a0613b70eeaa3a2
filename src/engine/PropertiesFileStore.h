#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
/** Settings files in the framework's XML properties form (<PROPERTIES><VALUE name=".." val=".."/>...).

    Every value is text: it is written escaped as its element's "val" attribute, never parsed as markup, so no
    stored value can upset the XML parser. Reading refuses what is not a regular file or is larger than
    maxFileSize, and hands the text to the parser only through the edit loader's cleaning. A value kept as a child
    element (as the framework writes XML values) reads back as that element's text. Any thread; one writer per
    file at a time.
*/
struct PropertiesFileStore
{
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;

    /** Reads the file's values into `values` (which is cleared first). A missing file reads as no values; false
        with the reason in `error` when the file exists but cannot be read as a properties file. */
    static bool load (const juce::File&, juce::PropertySet& values, juce::String& error);

    /** Writes the values through the whole-file writer, creating the folder when missing; false when that failed
        and the old file is as it was. */
    static bool save (const juce::File&, const juce::StringPairArray& values);

    /** The text save() writes. */
    static juce::String createText (const juce::StringPairArray& values);

    /** A stored value read as XML through the same cleaning; null when it is not an XML element. */
    static std::unique_ptr<juce::XmlElement> parseXmlValue (const juce::String& value);
};
} // namespace engine
