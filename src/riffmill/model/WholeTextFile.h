#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
/** Writes text as UTF-8 without a byte-order mark, every line break (LF, CR LF or CR) as CR LF, into a hidden
    temporary file beside the target that is renamed over the target once every byte is on disk. The temporary name
    does not end in the target's extension, so a write cut short leaves nothing a folder listing would take for a
    real file. Returns false, leaving the old target as it was, when any step fails. Any thread, but callers keep
    one writer per target at a time. */
bool writeWholeTextFile (const juce::File& target, const juce::String& text);

/** The text with every line break turned into CR LF. */
juce::String withCrLfLineBreaks (const juce::String& text);
} // namespace riffmill
