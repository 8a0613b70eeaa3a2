#pragma once

#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"

#include <gtest/gtest.h>

namespace riffmill::test
{
/** Empties every user registry for the test and gives the previous contents back afterwards, so that tests run
    in one process do not see each other's user patterns. */
class UserRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drums = userDrumPatterns();
        fills = userFillPatterns();
        guitars = userGuitarPatterns();
        basses = userBassPatterns();
        pianos = userPianoPatterns();
        melodies = userMelodyPatterns();
        presets = userStylePresets();
        clearAll();
    }

    void TearDown() override
    {
        setUserDrumPatterns (drums);
        setUserFillPatterns (fills);
        setUserGuitarPatterns (guitars);
        setUserBassPatterns (basses);
        setUserPianoPatterns (pianos);
        setUserMelodyPatterns (melodies);
        setUserStylePresets (presets);
    }

    static void clearAll()
    {
        setUserDrumPatterns ({});
        setUserFillPatterns ({});
        setUserGuitarPatterns ({});
        setUserBassPatterns ({});
        setUserPianoPatterns ({});
        setUserMelodyPatterns ({});
        setUserStylePresets ({});
    }

    static StylePreset presetNamed (const juce::String& genre, const juce::String& variation)
    {
        StylePreset preset;
        preset.genre = genre;
        preset.variation = variation;
        return preset;
    }

private:
    juce::Array<UserDrumPattern> drums;
    juce::Array<UserFillPattern> fills;
    juce::Array<UserGuitarPattern> guitars;
    juce::Array<UserBassPattern> basses;
    juce::Array<UserPianoPattern> pianos;
    juce::Array<UserMelodyPattern> melodies;
    juce::Array<StylePreset> presets;
};

/** A step list written as its numbers, for readable comparisons. */
inline juce::String stepsText (const juce::Array<int>& steps)
{
    juce::StringArray parts;
    for (auto s : steps)
        parts.add (juce::String (s));
    return parts.joinIntoString (" ");
}
} // namespace riffmill::test
