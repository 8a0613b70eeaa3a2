#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/*  What the chord editor offers for a key: the core, borrowed and tension chords, the quality menu and the test
    that tells a chord name from a lyric word. Stateless; every list is built anew on each call. */

namespace riffmill
{
/** One chord offered for a key. */
struct QualityOption
{
    juce::String root;    ///< a sharp note name
    juce::String quality; ///< quality id
    juce::String roman;   ///< roman-numeral label (UTF-8: flat sign, degree sign, o-slash)
    int family = 0;       ///< 0 core, 1 borrowed, 2 tension

    bool operator== (const QualityOption&) const = default;
};

/** The same record under the name the Riffmill panel's chord editor uses. */
using KeyChordOption = QualityOption;

/** One entry of the quality menu: (quality id, label). */
using QualityChoice = std::pair<juce::String, juce::String>;

/** Appends an option whose root lies the given semitones above the key index. */
void addQualityOption (juce::Array<QualityOption>& list, int keyIndex, int semitones, const juce::String& quality,
                       const juce::String& roman, int family);

/** Appends one (quality id, label) pair. */
void addQualityChoice (std::vector<QualityChoice>& list, const juce::String& id, const juce::String& label);

/** The fifteen chords offered for a key: the minor table for the exact mode "minor", else the major table. */
juce::Array<QualityOption> chordOptionsForKey (const juce::String& key, const juce::String& mode);

/** The nineteen (quality id, label) pairs in menu order. */
std::vector<QualityChoice> chordQualityChoices();

/** True when the text reads as one chord name (root A-G, optional sharp or flat, a known suffix, an optional
    slash bass). The suffix is compared in lower case, so the test does not decide the quality. */
bool looksLikeChordName (const juce::String& text);

} // namespace riffmill
