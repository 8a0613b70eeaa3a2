/*
 * Looks a piano pattern name up in three places in turn, the user's registry, the two-hand grids
 * and the whole-chord step lists, so a name found in several takes the earliest, and a miss leaves
 * a pattern holding only the name.
 */
#include "riffmill/engine/PianoPatterns.h"

#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
bool pianoPatternByName (const juce::String& name, UserPianoPattern& pattern)
{
    pattern = UserPianoPattern();
    pattern.name = name;

    if (const auto* user = detail::findByName (userPianoPatterns(), name))
    {
        pattern = *user;
        if (pattern.voicing.isEmpty())
        {
            const bool hasHandSteps = !pattern.lhSteps.isEmpty() || !pattern.rhSteps.isEmpty();
            pattern.voicing = hasHandSteps ? "close" : "blockClose";
        }
        return true;
    }

    const auto& hands = pianoHandPatterns();
    if (const auto it = hands.find (name); it != hands.end())
    {
        pattern.lhSteps = it->second.lhSteps;
        pattern.lhVoices = it->second.lhVoices;
        pattern.rhSteps = it->second.rhSteps;
        pattern.rhTones = it->second.rhTones;
        pattern.voicing = "close";
        pattern.rollLh = name == "rolledChord";
        return true;
    }

    const auto& stepPatterns = pianoStepPatterns();
    if (const auto it = stepPatterns.find (name); it != stepPatterns.end())
    {
        pattern.lhSteps = it->second;
        // Each step needs a code of its own, and 3 stands for the whole chord: "sparse" becomes
        // steps 0 and 8 with codes 3 and 3.
        for (int i = 0; i < it->second.size(); ++i)
            pattern.lhVoices.add (3);
        pattern.voicing = "close";
        return true;
    }

    return false;
}
} // namespace riffmill
