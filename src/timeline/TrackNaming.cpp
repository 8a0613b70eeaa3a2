/*
 * Works out the names of new tracks from the names in use, and reads a track count from typed
 * text. numberedTrackNames continues after the highest number that trackNameNumber finds, and
 * results of -1 and 0 leave that highest at 0.
 */
#include "timeline/TrackNaming.h"

int zell::trackNameNumber (const juce::String& trackName, const juce::String& baseName)
{
    if (baseName.isEmpty())
        return -1;

    if (trackName.equalsIgnoreCase (baseName))
        return 1;

    const auto prefix = baseName + " ";

    if (!trackName.startsWithIgnoreCase (prefix))
        return -1;

    const auto rest = trackName.substring (prefix.length());

    // An empty rest passes this test and counts as 0 below.
    if (!rest.containsOnly ("0123456789"))
        return -1;

    // Far more digits than any track count: held rather than overflowing.
    return rest.isEmpty() ? 0 : (int)juce::jmin ((juce::int64)INT_MAX / 2, rest.getLargeIntValue());
}

juce::StringArray zell::numberedTrackNames (const juce::StringArray& existingNames, const juce::String& baseName,
                                            int count)
{
    juce::StringArray names;

    if (baseName.isEmpty())
    {
        for (int i = 0; i < count; ++i)
            names.add ({});

        return names;
    }

    int highest = 0;

    for (const auto& name : existingNames)
        highest = juce::jmax (highest, trackNameNumber (name, baseName));

    // Gaps are not filled: with "Vocal" and "Vocal 4" in use, two more are "Vocal 5" and "Vocal
    // 6". With none in use, two are "Vocal 1" and "Vocal 2".
    for (int i = 0; i < count; ++i)
        names.add (count == 1 && highest == 0 ? baseName : baseName + " " + juce::String (highest + 1 + i));

    return names;
}

int zell::typedTrackCount (const juce::String& text)
{
    // Anything but digits is dropped, so "12 tracks" gives 12 and "-3" gives 3. The cap of 1000
    // keeps a long number within an int.
    const auto digits = text.retainCharacters ("0123456789");
    return digits.isEmpty() ? 0 : (int)juce::jmin ((juce::int64)1000, digits.getLargeIntValue());
}
