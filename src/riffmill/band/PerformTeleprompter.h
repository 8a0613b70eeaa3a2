#pragma once

#include <juce_core/juce_core.h>

/*  The Perform screen's chord and lyric chart: its records. */

struct PerformTeleprompter
{
    /** One section of the chart, one per section row in row order. */
    struct SectionBlock
    {
        juce::String name;
        juce::StringArray chords; ///< the chords' labels in order
        juce::StringArray lyrics; ///< the lyric lines without blank ones
        bool muted = false;

        bool operator== (const SectionBlock&) const = default;
    };
};
