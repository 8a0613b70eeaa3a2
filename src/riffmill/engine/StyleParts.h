#pragma once

#include "riffmill/model/Song.h"

namespace riffmill
{
/** The pattern choice of every lane at one level of a style (a genre's defaults, a variation, a preset, a song
    or a section): fourteen texts, the order of LanePatterns with `voicing` after `drums`. "off" silences a lane;
    an empty text is not set, so the level below decides. A plain value; message thread or any thread. */
struct StyleParts
{
    juce::String pad;
    juce::String bass;
    juce::String piano;
    juce::String guitar;
    juce::String drums;
    juce::String voicing; ///< piano voicing choice
    juce::String fill;    ///< the drum fill of the section
    juce::String fillIn;  ///< the fill played into a section
    juce::String padPatch;
    juce::String bassPatch;
    juce::String pianoPatch;
    juce::String guitarPatch;
    juce::String melody;
    juce::String melodyPatch;

    /** The lane choices laid out as style parts, with an empty voicing. */
    static StyleParts fromLanePatterns (const LanePatterns& patterns);

    /** The thirteen lane texts, without the voicing. */
    LanePatterns toLanePatterns() const;

    /** Copies every non-empty text of the other parts over the same field. */
    void mergeFrom (const StyleParts& other);

    /** Merges only the six lane pattern fields (pad, bass, piano, guitar, drums, melody) of the other parts. */
    void mergeLanesFrom (const StyleParts& other);

    /** Swaps the bass, piano, guitar and drum ids for their counterparts in a 12/8 (6 beats, compound), 6/8
        (compound), 2/4 or 3/4 meter; ids without a counterpart and every other meter change nothing. */
    void applyMeter (int beatsPerBar, bool compound);

    /** The text of a lane by name ("pad", "bass", "piano", "guitar", "drums", "melody", "voicing", "fill",
        "fillIn"), or nullptr for any other name. */
    const juce::String* lane (const juce::String& laneName) const;
    juce::String* lane (const juce::String& laneName);

    bool operator== (const StyleParts&) const = default;
};
} // namespace riffmill
