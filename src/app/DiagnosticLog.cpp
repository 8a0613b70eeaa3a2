#include "app/DiagnosticLog.h"

#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
juce::String DiagnosticLog::withCrLf (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    std::string result;
    result.reserve (utf8.size() + 64);
    char previous = 0;

    for (const char c : utf8)
    {
        if (c == '\n' && previous != '\r')
            result += '\r';

        result += c;
        previous = c;
    }
    return juce::String::fromUTF8 (result.data(), static_cast<int> (result.size()));
}

void DiagnosticLog::append (const juce::File& file, const juce::String& text)
{
    if (file == juce::File())
        return;

    juce::FileOutputStream out (file);

    if (out.openedOk())
    {
        out.writeText (withCrLf (text), false, false, nullptr);
        out.flush();
    }
}

void DiagnosticLog::appendOrStartOver (const juce::File& file, const juce::String& text,
                                       juce::int64 startOverBeyondBytes)
{
    if (file == juce::File())
        return;

    if (!file.existsAsFile() || file.getSize() <= startOverBeyondBytes)
    {
        append (file, text);
        return;
    }

    const auto bytes = withCrLf (text).toStdString();
    platform::writeWholeFile (file, bytes.data(), bytes.size());
}

void DiagnosticLog::appendEntry (const juce::File& file, const juce::String& message, juce::int64 limitBytes)
{
    if (file == juce::File())
        return;

    // A log grown far past its limit, or something else in its place, is left as it is rather than read whole.
    if (juce::String text; file.existsAsFile() && file.getSize() > limitBytes &&
                           platform::readWholeTextFile (file, 64 * limitBytes, text).wasOk())
    {
        // The older half goes; the cut falls on a line break, so no entry is kept in part.
        const auto lineBreak = text.indexOf (text.length() / 2, "\n");
        const auto kept = lineBreak < 0 ? std::string() : withCrLf (text.substring (lineBreak + 1)).toStdString();

        if (!platform::writeWholeFile (file, kept.data(), kept.size()))
            return;
    }

    append (file, "[" + juce::Time::getCurrentTime().toString (true, true) + "] " + message + "\n");
}
} // namespace zell
