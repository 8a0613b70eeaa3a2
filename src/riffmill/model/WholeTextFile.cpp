#include "riffmill/model/WholeTextFile.h"

#include "platform/WholeFileWriter.h"

namespace riffmill
{
namespace
{
/** The text's UTF-8 bytes with every line break as CR LF, in one pass: a library of thousands of patterns holds
    hundreds of thousands of lines, and replacing them one at a time copies the whole text at each. */
std::string crLfBytes (const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    std::string bytes;
    bytes.reserve (text.getNumBytesAsUTF8() + (size_t)text.length() / 8 + 16);

    for (; *p != 0; ++p)
    {
        if (*p == '\r' || *p == '\n')
        {
            if (*p == '\r' && p[1] == '\n')
                ++p;

            bytes += "\r\n";
        }
        else
        {
            bytes += *p;
        }
    }

    return bytes;
}
} // namespace

juce::String withCrLfLineBreaks (const juce::String& text)
{
    const auto bytes = crLfBytes (text);
    return juce::String::fromUTF8 (bytes.data(), (int)bytes.size());
}

bool writeWholeTextFile (const juce::File& target, const juce::String& text)
{
    const auto bytes = crLfBytes (text);
    return zell::platform::writeWholeFile (target, bytes.data(), bytes.size());
}
} // namespace riffmill
