#pragma once

#include "engine/model/ProgressionItem.h"

namespace engine
{

/** The chord progression of a chord clip: PATTERNGENERATOR > PROGRESSION > PROGRESSIONITEM (at most 64).
    Message thread only. */
class PatternGenerator
{
public:
    /** A view over the clip's PATTERNGENERATOR; the caller makes sure it and its PROGRESSION exist. */
    explicit PatternGenerator (const juce::ValueTree& patternGeneratorState);
    ~PatternGenerator();

    juce::ValueTree state;

    juce::Array<ProgressionItem*> getProgressionItems() const;
    int getMaxNumItems() const { return maxNumItems; }
    static constexpr int maxNumItems = 64;

    /** Inserts a chord before index (appends when out of range); null when the progression is full. */
    ProgressionItem* insertItem (int index, const juce::String& chordName, juce::UndoManager*);
    void removeItem (int index, juce::UndoManager*);

    /** The sum of the item lengths, in beats. */
    double getProgressionLengthBeats() const;

private:
    struct ItemList;
    std::unique_ptr<ItemList> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternGenerator)
};

} // namespace engine
