#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
class Edit;

/** Reading and writing edit files in the framework's default XML form (declaration, CRLF, 60-column wrap).

    Reading refuses, with a message, what could make the parser run away: files over maxFileSize, element nesting
    deeper than maxNestingDepth and documents with their own DTD (entity definitions). The file is parsed as text,
    so nothing outside it is ever read. Every XML file the program reads goes through parseXmlGuarded, which applies
    the same guards. Message thread only, but for parseXmlGuarded and the text functions, which any thread may call.
*/
struct EditFileOperations
{
    static constexpr juce::int64 maxFileSize = 512 * 1024 * 1024;
    static constexpr int maxNestingDepth = 256;

    /** The EDIT tree of a file, or an invalid tree with the reason in errorMessage. Repairs made while reading
        (bytes that were not UTF-8 text) are added to `messages` when given. */
    static juce::ValueTree loadEditState (const juce::File&, juce::String& errorMessage,
                                          juce::StringArray* messages = nullptr);

    /** The same, from the bytes of a file. */
    static juce::ValueTree loadEditStateFromData (const void* data, size_t numBytes, juce::String& errorMessage,
                                                  juce::StringArray* messages = nullptr);

    /** The same, from XML text (which must be valid UTF-8 already). */
    static juce::ValueTree loadEditStateFromText (const juce::String& xmlText, juce::String& errorMessage);

    /** The element tree of XML text, parsed only once it passed the guards (no internal DTD, nesting no deeper than
        maxNestingDepth) and through sanitiseForParser. Null when refused or when the text holds no element, with
        the reason in error, worded to follow "<file>: " ("its elements are nested more than 256 deep", "it is not
        XML (unmatched tags)" ...). */
    static std::unique_ptr<juce::XmlElement> parseXmlGuarded (const juce::String& xmlText, juce::String& error);

    /** The same for a file a user or another program may have put there: read through the whole-file reader (a
        regular file of at most maxBytes), decoded with decodeUtf8, then parsed as above; a reason the reader gives
        is worded alike ("it is a pipe, not a regular file" ...). */
    static std::unique_ptr<juce::XmlElement> parseXmlGuarded (const juce::File& file, juce::int64 maxBytes,
                                                              juce::String& error);

    /** Text from bytes that should be UTF-8: every byte that does not belong to a valid sequence, and every NUL,
        becomes U+FFFD. The framework's parser reads past the end of malformed text, so nothing reaches it
        unchecked. numReplaced counts the replacements. */
    static juce::String decodeUtf8 (const void* data, size_t numBytes, int& numReplaced);

    /** Flushes the edit and writes it through a temporary file that replaces the target, so a failed write leaves
        the old file whole. Clears the edit's changed flag on success. */
    static juce::Result saveEdit (Edit&, const juce::File&);

    /** The text saveEdit writes. */
    static juce::String createEditText (Edit&);

    /** The deepest element nesting of XML text (comments, CDATA, declarations and quoted values skipped). */
    static int measureNestingDepth (const juce::String& xmlText);

    /** The text as the framework's parser can safely take it: comments, processing instructions (the declaration
        included), declarations and CDATA sections removed, and every "<" that does not start a tag (inside a quoted
        attribute value, or followed by anything but a name or "/") written as "&lt;". None of the removed parts
        reaches a value tree, and the escaped values read back the same; the parser loops for ever on an
        instruction or comment followed by text where it expects elements, which this makes impossible. A tag
        that meets a "<" before its end is taken to end there. */
    static juce::String sanitiseForParser (const juce::String& xmlText);

    /** True when the text carries a DTD with an internal subset. */
    static bool hasInternalDtd (const juce::String& xmlText);
};

} // namespace engine
