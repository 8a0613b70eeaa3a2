/*
 * Converts stored piano patterns and voicing keys to and from what the editor's controls hold, and
 * decides which names a save refuses. The functions keep no state; out-of-range or missing values
 * are replaced by defaults or dropped, so a damaged pattern still loads.
 */
#include "riffmill/ui/PianoPatternEditorRules.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/PianoPatterns.h"

namespace riffmill
{
void pianoCellsFromPattern (const UserPianoPattern& pattern, int numSteps, std::array<int, 24>& rightHand,
                            std::array<int, 24>& leftHand)
{
    rightHand.fill (0);
    leftHand.fill (0);
    const auto inBar = [numSteps] (int s) { return s >= 0 && s < numSteps && s < 24; };

    // Tones pair with steps by index. A tone of 9 becomes 5, a missing one becomes 1, and when a
    // step occurs twice the later entry wins.
    for (int i = 0; i < pattern.rhSteps.size(); ++i)
        if (const auto s = pattern.rhSteps[i]; inBar (s))
            rightHand[(size_t)s] = i < pattern.rhTones.size() && pattern.rhTones[i] >= 1
                                       ? juce::jmin (pattern.rhTones[i], 5)
                                       : 1;

    for (int i = 0; i < pattern.lhSteps.size(); ++i)
        if (const auto s = pattern.lhSteps[i]; inBar (s))
            leftHand[(size_t)s] = i >= pattern.lhVoices.size() ? 3
                                  : pattern.lhVoices[i] < 1    ? 1
                                                               : juce::jmin (pattern.lhVoices[i], 3);
}

juce::String pianoLoadStatus (const UserPianoPattern& pattern, const juce::String& name)
{
    if (pattern.lhSteps.isEmpty() && pattern.rhSteps.isEmpty() && !pattern.steps.isEmpty())
        return pianoPredatesText;

    return pianoGridNote (name);
}

bool isReservedPianoName (const juce::String& name, const juce::StringArray& userNames)
{
    // These names are refused even if the user's list contains them; only the lane names below can
    // be excused by that list.
    if (name == "off" || pianoPatternIds().contains (name))
        return true;

    return patternIdsForLane ("piano").contains (name) && !userNames.contains (name);
}

int pianoVoicingItem (const juce::String& voicing)
{
    const auto index = pianoVoicingNames().indexOf (voicing);
    return index >= 0 ? index + 1 : 1;
}

juce::String pianoVoicingKey (int item)
{
    const auto names = pianoVoicingNames();
    // Ids are one above the index: item 2 reads names[1], while 0, the combo box's id for no
    // selection, falls back to "close".
    return juce::isPositiveAndNotGreaterThan (item, names.size()) && item > 0 ? names[item - 1] : "close";
}
} // namespace riffmill
