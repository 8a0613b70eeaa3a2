/*
 * Turns raw values into what the Perform screen can use: part indices, a record mode, chart blocks
 * and a capo. The functions keep no state and don't depend on each other; numbers from storage or
 * JSON are checked and clamped here.
 */
#include "riffmill/ui/PerformHooks.h"

#include "riffmill/model/ChordNames.h"

#include <cmath>

namespace riffmill
{
int nextPerformPart (int current, int rowCount, int delta)
{
    if (rowCount <= 0)
        return -1;

    const auto next = delta >= 0 ? current + 1 : current - 1;

    // Stepping back from the whole song (-1) gives -2, which wraps to the last row.
    if (next == -2)
        return rowCount - 1;

    if (next < 0 || next >= rowCount)
        return -1;

    return next;
}

int performRecordModeFrom (double stored)
{
    // The finite check comes first, as converting NaN to int is undefined. 2.9 gives 2.
    return std::isfinite (stored) ? (int)juce::jlimit (0.0, 2.0, std::trunc (stored)) : 0;
}

std::vector<PerformTeleprompter::SectionBlock> chartSectionsOf (const juce::Array<Section>& sections)
{
    std::vector<PerformTeleprompter::SectionBlock> blocks;

    for (const auto& section : sections)
    {
        PerformTeleprompter::SectionBlock block;
        block.name = section.id;
        block.muted = section.muted;

        for (const auto& chord : section.chords)
            block.chords.add (chordLabel (chord));

        if (section.lyrics.trim().isNotEmpty())
            for (const auto& line : juce::StringArray::fromLines (section.lyrics))
                if (line.trim().isNotEmpty())
                    block.lyrics.add (line);

        blocks.push_back (block);
    }

    return blocks;
}

int capoOfSketchText (const juce::String& jsonText)
{
    const auto parsed = juce::JSON::parse (jsonText);

    if (!parsed.isObject())
        return 0;

    const auto capo = parsed.getProperty ("capo", 0);
    // A capo written as text counts too: "3" gives 3, and 2.7 is cut to 2.
    const auto value = capo.isString() ? capo.toString().getDoubleValue() : (double)capo;
    return std::isfinite (value) ? (int)juce::jlimit (0.0, 7.0, value) : 0;
}
} // namespace riffmill
