/*
 * Turns project files and other XML into element trees, and an edit back into XML on disk. Bytes
 * from a file pass through decodeUtf8, then as text into parseXmlGuarded, which consults
 * hasInternalDtd and measureNestingDepth before it hands the output of sanitiseForParser to
 * juce::XmlDocument. The load functions form a chain from file to data to text, and a failure
 * travels back up it as an invalid tree and a sentence in errorMessage. Saving goes from a flushed
 * edit state through XML to one whole-file write.
 */
#include "engine/model/EditFileOperations.h"

#include "engine/Identifiers.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "engine/model/Edit.h"

namespace engine
{

// Scans the text once with a depth counter and without recursion, so the measuring itself can't
// run out of stack on a deep file. For <a><b/><c></c></a> the counter goes 1, 2, 1, 0 and the
// result is 2, since the self-closing b never raises it.
int EditFileOperations::measureNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0, i = 0;
    auto t = text.getCharPointer();

    // Character-pointer walks are linear; String::operator[] would be quadratic on UTF-8 text.
    std::vector<juce::juce_wchar> chars;
    chars.reserve ((size_t)text.length());

    while (!t.isEmpty())
        chars.push_back (t.getAndAdvance());

    const auto n = (int)chars.size();
    const auto startsWith = [&] (int at, const char* s)
    {
        for (int k = 0; s[k] != 0; ++k)
            if (at + k >= n || chars[(size_t)(at + k)] != (juce::juce_wchar)s[k])
                return false;

        return true;
    };
    const auto skipTo = [&] (int at, const char* s)
    {
        while (at < n && !startsWith (at, s))
            ++at;

        // An unclosed construct leaves at equal to n, and adding the terminator's length would
        // carry it past the end, so the result is capped at n.
        return std::min (n, at + (int)strlen (s));
    };

    while (i < n)
    {
        if (chars[(size_t)i] != '<')
        {
            ++i;
            continue;
        }

        // The longer openers are tested before the plain "<!" they also start with; otherwise a
        // comment holding ">" would end at that character and the rest of it would be counted as
        // tags.
        if (startsWith (i, "<!--"))
            i = skipTo (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipTo (i + 9, "]]>");
        else if (startsWith (i, "<?"))
            i = skipTo (i + 2, "?>");
        else if (startsWith (i, "<!"))
            i = skipTo (i + 2, ">");
        else if (startsWith (i, "</"))
        {
            // Held at zero, so surplus closing tags can't build up negative depth and hide later
            // levels: after two stray closing tags, one opening tag still counts as depth 1, not
            // -1.
            depth = std::max (0, depth - 1);
            i = skipTo (i + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quotes.
            juce::juce_wchar quote = 0;
            int j = i + 1;

            for (; j < n; ++j)
            {
                const auto c = chars[(size_t)j];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }

            const bool selfClosing = j < n && j > i + 1 && chars[(size_t)(j - 1)] == '/';

            if (!selfClosing)
                deepest = std::max (deepest, ++depth);

            i = j + 1;
        }
    }

    return deepest;
}

// Copies the text piece by piece into a stream. Each round of the outer loop starts with p at the
// beginning of a piece, and every branch must move p on, or the loop would not end.
juce::String EditFileOperations::sanitiseForParser (const juce::String& text)
{
    auto p = text.getCharPointer();
    juce::MemoryOutputStream out ((size_t)text.getNumBytesAsUTF8() + 16);

    const auto startsWith = [] (juce::String::CharPointerType at, const char* s)
    {
        for (int k = 0; s[k] != 0; ++k, ++at)
            if (*at != (juce::juce_wchar)s[k])
                return false;

        return true;
    };
    const auto skipPast = [&] (juce::String::CharPointerType at, const char* terminator)
    {
        while (!at.isEmpty() && !startsWith (at, terminator))
            ++at;

        // Without a terminator, at is already at the end of the text, so everything after the
        // opener is dropped.
        for (int k = 0; terminator[k] != 0 && !at.isEmpty(); ++k)
            ++at;

        return at;
    };
    const auto copyUpTo = [&] (juce::String::CharPointerType from, juce::String::CharPointerType to)
    { out.write (from.getAddress(), (size_t)(to.getAddress() - from.getAddress())); };

    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            auto start = p;

            while (!p.isEmpty() && *p != '<')
                ++p;

            copyUpTo (start, p);
            continue;
        }

        if (startsWith (p, "<?"))
        {
            p = skipPast (p + 2, "?>");
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            p = skipPast (p + 4, "-->");
            continue;
        }

        if (startsWith (p, "<![CDATA["))
        {
            p = skipPast (p + 9, "]]>");
            continue;
        }

        if (startsWith (p, "<!"))
        {
            p = skipPast (p + 2, ">"); // a declaration such as DOCTYPE; an internal subset was refused already
            continue;
        }

        // Only "<" that starts a tag name (or a closing tag) stays; any other is text, so it can never join what
        // follows a removed part into a new instruction or comment.
        if (const auto next = *(p + 1);
            next != '/' && !juce::CharacterFunctions::isLetterOrDigit (next) && next != '_' && next != ':')
        {
            // With "<<!--x-->?y" the first "<" is escaped here and the comment is then removed,
            // which gives "&lt;?y" and not the start of an instruction, "<?y".
            out << "&lt;";
            ++p;
            continue;
        }

        // A tag, copied to its end with any "<" inside its quoted values escaped.
        out << '<';
        ++p;
        juce::juce_wchar quote = 0;

        while (!p.isEmpty())
        {
            const auto c = *p;

            if (quote == 0 && c == '<')
                break; // a broken tag: the next one starts here

            auto start = p;
            ++p;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                else if (c == '<')
                {
                    out << "&lt;";
                    continue;
                }
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }

            copyUpTo (start, p);

            if (quote == 0 && c == '>')
                break;
        }
    }

    return out.toUTF8();
}

bool EditFileOperations::hasInternalDtd (const juce::String& text)
{
    // A document type can only stand before the root element, so only that part is searched.
    auto p = text.getCharPointer();
    juce::String prolog;

    for (int i = 0; !p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();

        // p already stands on the character after c, so a "<" followed by "!" or "?" is passed
        // over, and i is the index of the "<" itself, which makes the prolog end just before it.
        if (c == '<' && (juce::CharacterFunctions::isLetter (*p) || *p == '_'))
        {
            prolog = text.substring (0, i);
            break;
        }
    }

    const auto doctype = prolog.indexOfIgnoreCase ("<!DOCTYPE");

    if (doctype < 0)
        return false;

    // A "[" before the first ">" opens the subset; one after it belongs to later text. So
    // "<!DOCTYPE a [" gives true, while "<!DOCTYPE a>" gives false whatever follows it.
    const auto close = prolog.indexOfChar (doctype, '>');
    const auto bracket = prolog.indexOfChar (doctype, '[');
    return bracket >= 0 && (close < 0 || bracket < close);
}

std::unique_ptr<juce::XmlElement> EditFileOperations::parseXmlGuarded (const juce::String& text, juce::String& error)
{
    error = {};

    // Has to come before sanitiseForParser, which ends a declaration at its first ">": an internal
    // subset can hold further declarations, and what follows the first of them would be left over
    // in the text.
    if (hasInternalDtd (text))
    {
        error = "it defines its own document type";
        return {};
    }

    // The framework's parser recurses once per level, so a deep file would overflow the stack.
    if (measureNestingDepth (text) > maxNestingDepth)
    {
        error = "its elements are nested more than " + juce::String (maxNestingDepth) + " deep";
        return {};
    }

    juce::XmlDocument document (sanitiseForParser (text));
    auto xml = document.getDocumentElement();

    if (xml == nullptr)
        error = document.getLastParseError().isNotEmpty() ? "it is not XML (" + document.getLastParseError() + ")"
                                                          : juce::String ("it holds no XML element");

    return xml;
}

std::unique_ptr<juce::XmlElement> EditFileOperations::parseXmlGuarded (const juce::File& file, juce::int64 maxBytes,
                                                                       juce::String& error)
{
    juce::MemoryBlock bytes;

    if (const auto read = zell::platform::readWholeFile (file, maxBytes, bytes); read.failed())
    {
        error = read.getErrorMessage();
        return {};
    }

    int numReplaced = 0;
    return parseXmlGuarded (decodeUtf8 (bytes.getData(), bytes.getSize(), numReplaced), error);
}

// errorMessage is written only on failure, so callers must judge success by isValid() on the
// result and not by an empty message.
juce::ValueTree EditFileOperations::loadEditStateFromText (const juce::String& text, juce::String& errorMessage)
{
    juce::String reason;
    const auto xml = parseXmlGuarded (text, reason);

    if (xml == nullptr)
    {
        errorMessage = "This file is not a Zellbox project: " + reason + ".";
        return {};
    }

    if (!xml->hasTagName (IDs::EDIT.toString()))
    {
        errorMessage = "This file is not a Zellbox project.";
        return {};
    }

    return juce::ValueTree::fromXml (*xml);
}

// A multi-byte sequence is copied whole if each of its bytes fits; otherwise only its first byte
// is replaced and the scan resumes at the next one. So C3 28 becomes U+FFFD and "(" with a count
// of 1, while E2 82 at the end of the data counts 2.
juce::String EditFileOperations::decodeUtf8 (const void* data, size_t numBytes, int& numReplaced)
{
    numReplaced = 0;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::MemoryOutputStream out (numBytes + 16);
    const juce::uint8 replacement[] = {0xef, 0xbf, 0xbd};

    size_t i = 0;

    while (i < numBytes)
    {
        const auto b0 = bytes[i];

        // A zero byte is kept out of this shortcut: it gets length 0 below and is replaced, as it
        // would otherwise end the juce::String early.
        if (b0 != 0 && b0 < 0x80)
        {
            out.writeByte ((char)b0);
            ++i;
            continue;
        }

        // The length a valid sequence starting here would have, and the range its second byte must lie in
        // (which rules out overlong forms, surrogates and values beyond U+10FFFF).
        size_t length = 0;
        juce::uint8 low = 0x80, high = 0xbf;

        if (b0 >= 0xc2 && b0 <= 0xdf)
            length = 2;
        else if (b0 == 0xe0)
        {
            length = 3;
            low = 0xa0;
        }
        else if (b0 >= 0xe1 && b0 <= 0xec)
            length = 3;
        else if (b0 == 0xed)
        {
            length = 3;
            high = 0x9f;
        }
        else if (b0 >= 0xee && b0 <= 0xef)
            length = 3;
        else if (b0 == 0xf0)
        {
            length = 4;
            low = 0x90;
        }
        else if (b0 >= 0xf1 && b0 <= 0xf3)
            length = 4;
        else if (b0 == 0xf4)
        {
            length = 4;
            high = 0x8f;
        }

        // The size test comes first, so the loop doesn't read past the buffer when a sequence is
        // cut off at its end.
        bool valid = length > 0 && i + length <= numBytes;

        for (size_t k = 1; valid && k < length; ++k)
        {
            const auto b = bytes[i + k];
            valid = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);
        }

        if (valid)
        {
            out.write (bytes + i, length);
            i += length;
        }
        else
        {
            out.write (replacement, sizeof (replacement));
            ++numReplaced;
            ++i;
        }
    }

    // The size is passed as an int. At maxFileSize, 536870912 bytes, three bytes written for each
    // byte read would make 1610612736, which still fits; a much higher limit would not.
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int)out.getDataSize());
}

juce::ValueTree EditFileOperations::loadEditStateFromData (const void* data, size_t numBytes,
                                                           juce::String& errorMessage, juce::StringArray* messages)
{
    if ((juce::int64)numBytes > maxFileSize)
    {
        errorMessage = "This file is too large to be a Zellbox project.";
        return {};
    }

    int numReplaced = 0;
    const auto text = decodeUtf8 (data, numBytes, numReplaced);
    auto state = loadEditStateFromText (text, errorMessage);

    if (state.isValid() && numReplaced > 0 && messages != nullptr)
        messages->add ("Replaced " + juce::String (numReplaced) + " byte" + (numReplaced == 1 ? "" : "s") +
                       " that were not valid text with the replacement character.");

    return state;
}

juce::ValueTree EditFileOperations::loadEditState (const juce::File& file, juce::String& errorMessage,
                                                   juce::StringArray* messages)
{
    juce::MemoryBlock bytes;

    if (const auto read = zell::platform::readWholeFile (file, maxFileSize, bytes); read.failed())
    {
        errorMessage = read.getErrorMessage() + ".";
        return {};
    }

    return loadEditStateFromData (bytes.getData(), bytes.getSize(), errorMessage, messages);
}

juce::String EditFileOperations::createEditText (Edit& edit)
{
    // Pending changes must be in edit.state before it is turned into XML, or the text would lack
    // them.
    edit.flushState();

    if (auto xml = edit.state.createXml())
        return xml->toString();

    return {};
}

juce::Result EditFileOperations::saveEdit (Edit& edit, const juce::File& file)
{
    edit.flushState();
    // The XML is made before any disk work, so a failure at this step creates no folder and
    // touches no file.
    auto xml = edit.state.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("The project could not be turned into XML.");

    if (!file.getParentDirectory().createDirectory())
        return juce::Result::fail ("The folder " + file.getParentDirectory().getFullPathName() +
                                   " could not be created.");

    // Written in the framework's default text form, all at once: a write cut short leaves the old file whole.
    const auto text = xml->toString();
    if (!zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return juce::Result::fail ("The project could not be written to " + file.getFullPathName() +
                                   ". The old file, if there was one, is unchanged.");

    // Reached only once the write has succeeded; after a failed save the edit still counts as
    // changed.
    edit.resetChangedStatus();
    return juce::Result::ok();
}

} // namespace engine
