/*
 * Edits a chord progression through an object list bound to the PROGRESSION child. That child is
 * looked up once, at construction; if it is absent, the list has an invalid parent and insertItem
 * returns null. Insert and remove change the tree and the list follows, so the object for a new
 * item can be fetched right after adding its node.
 */
#include "engine/model/PatternGenerator.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeObjectList.h"

namespace engine
{

struct PatternGenerator::ItemList : public ValueTreeObjectList<ProgressionItem>
{
    explicit ItemList (const juce::ValueTree& progression)
        : ValueTreeObjectList<ProgressionItem> (progression)
    {
        rebuildObjects();
    }

    ~ItemList() override { freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override { return v.hasType (IDs::PROGRESSIONITEM); }
    ProgressionItem* createNewObject (const juce::ValueTree& v) override { return new ProgressionItem (v); }
    void deleteObject (ProgressionItem* i) override { delete i; }
};

PatternGenerator::PatternGenerator (const juce::ValueTree& v)
    : state (v)
{
    items = std::make_unique<ItemList> (state.getChildWithName (IDs::PROGRESSION));
}

PatternGenerator::~PatternGenerator() = default;

// Hands out a copy of the array, so later edits do not change what the caller walks; the items
// still belong to the list.
juce::Array<ProgressionItem*> PatternGenerator::getProgressionItems() const
{
    return items->objects;
}

ProgressionItem* PatternGenerator::insertItem (int index, const juce::String& chordName, juce::UndoManager* um)
{
    auto progression = items->parent;

    if (!progression.isValid() || items->objects.size() >= maxNumItems)
        return nullptr;

    juce::ValueTree item (IDs::PROGRESSIONITEM);
    item.setProperty (IDs::chordName, ProgressionItem::normaliseChordName (chordName), nullptr);

    // index counts chords, while addChild counts children of every type: with one other child in
    // front, chord 1 is child 2. -1 appends.
    int childIndex = -1;

    if (juce::isPositiveAndBelow (index, items->objects.size()))
        childIndex = progression.indexOf (items->objects[index]->state);

    progression.addChild (item, childIndex, um);
    return items->getObjectFor (item);
}

void PatternGenerator::removeItem (int index, juce::UndoManager* um)
{
    if (juce::isPositiveAndBelow (index, items->objects.size()))
        items->parent.removeChild (items->objects[index]->state, um);
}

double PatternGenerator::getProgressionLengthBeats() const
{
    double total = 0.0;

    for (auto* i : items->objects)
        total += i->getLengthBeats();

    return total;
}

} // namespace engine
