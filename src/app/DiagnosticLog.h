#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Writing of the plain-text diagnostics in the data folder (start-up, crash and freeze logs).

    Texts go out with CR LF line ends. File errors are ignored: a log that cannot be written is simply not
    written. Any thread; one writer per file at a time.
*/
class DiagnosticLog
{
public:
    /** Every "\n" that does not already follow a "\r" becomes CR LF. */
    static juce::String withCrLf (const juce::String& text);

    /** Appends the text (with CR LF line ends), creating the file when missing. */
    static void append (const juce::File& file, const juce::String& text);

    /** Appends the text, or, when the file is already larger than startOverBeyondBytes, replaces the whole file
        with it (through a temporary sibling, so a failed write leaves the old file). */
    static void appendOrStartOver (const juce::File& file, const juce::String& text, juce::int64 startOverBeyondBytes);

    /** Appends one entry "[" + the local time (day, short month, year, 12-hour time with seconds) + "] " + the
        message and a line end. A log above limitBytes first loses its older half: it is cut to what follows the
        first line break past its middle character (to nothing when there is none), written through a temporary
        sibling. A log that cannot be read or written is left alone. */
    static void appendEntry (const juce::File& file, const juce::String& message, juce::int64 limitBytes);
};
} // namespace zell
