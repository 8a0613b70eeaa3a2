#include "riffmill/model/WholeTextFile.h"

#include "platform/WholeFileWriter.h"

namespace riffmill
{
juce::String withCrLfLineBreaks (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n').replace ("\n", "\r\n");
}

bool writeWholeTextFile (const juce::File& target, const juce::String& text)
{
    const auto bytes = withCrLfLineBreaks (text).toStdString();
    return zell::platform::writeWholeFile (target, bytes.data(), bytes.size());
}
} // namespace riffmill
