/*
 * Derives lengths, default checks and the ending decision from the plain values of a song sketch.
 * Chord lengths add up to a section's pass, and passes times repeats give its whole length. The
 * ending goes through two steps, endingWord picking the word and isNoEnding judging it, so
 * hasEnding agrees with other callers of the pair.
 */
#include "riffmill/model/Song.h"

namespace riffmill
{
void LanePatterns::swapWith (LanePatterns& other) noexcept
{
    // A member missing from this list would stay behind in its old record; isEmpty needs no such
    // upkeep, as it compares whole records.
    std::swap (pad, other.pad);
    std::swap (bass, other.bass);
    std::swap (piano, other.piano);
    std::swap (guitar, other.guitar);
    std::swap (drums, other.drums);
    std::swap (fill, other.fill);
    std::swap (fillIn, other.fillIn);
    std::swap (padPatch, other.padPatch);
    std::swap (bassPatch, other.bassPatch);
    std::swap (pianoPatch, other.pianoPatch);
    std::swap (guitarPatch, other.guitarPatch);
    std::swap (melody, other.melody);
    std::swap (melodyPatch, other.melodyPatch);
}

bool LanePatterns::isEmpty() const
{
    return *this == LanePatterns();
}

double Chord::lengthInBars() const
{
    if (barFraction > 0.0)
        return barFraction;

    return split ? 0.5 : 1.0;
}

double Section::barsPerRepeat() const
{
    double sum = 0.0;
    for (const auto& chord : chords)
        sum += chord.lengthInBars();

    // Written as a negation so that a NaN sum also falls back to bars.
    if (chords.isEmpty() || !(sum > 0.0))
        return (double)juce::jmax (1, bars);

    return sum;
}

double Section::lengthInBars() const
{
    return barsPerRepeat() * juce::jmax (1, repeats);
}

bool BandMix::isDefault() const
{
    for (const auto& lane : lanes)
        if (!(lane == LaneMix()))
            return false;

    return !duckBass && reverbType == 0 && reverbSize == 45 && sendMix;
}

bool Song::hasFeatureTracks() const
{
    for (const auto& track : features)
        if (track.isUsed())
            return true;

    return false;
}

bool Song::hasEnding() const
{
    return !isNoEnding (endingWord (*this));
}

juce::String endingWord (const Song& song)
{
    const auto word = song.endingStyle.trim();

    // A written "none" is not empty, so it wins over addEnding.
    if (word.isEmpty() && song.addEnding)
        return "hold";

    return word;
}

bool isNoEnding (const juce::String& word)
{
    return word.isEmpty() || word.equalsIgnoreCase ("none");
}
} // namespace riffmill
