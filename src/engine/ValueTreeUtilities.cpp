/*
 * Takes a property off a tree in an action that records its value and position. A ValueTree can
 * only append a new property, so undo strips those behind the old position and adds them again
 * after it.
 */
#include "engine/ValueTreeUtilities.h"

namespace engine
{

namespace
{
class RemovePropertyAction : public juce::UndoableAction
{
public:
    RemovePropertyAction (const juce::ValueTree& t, const juce::Identifier& p)
        : tree (t)
        , property (p)
    {
    }

    bool perform() override
    {
        // Looked up again on every run, since a redo goes through here too.
        index = -1;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (tree.getPropertyName (i) == property)
                index = i;

        if (index < 0)
            return false;

        value = tree[property];
        // No undo manager is passed, as this action is itself the undo record.
        tree.removeProperty (property, nullptr);
        return true;
    }

    bool undo() override
    {
        // The properties that stood after it are taken off and put back behind it, in their order.
        juce::Array<std::pair<juce::Identifier, juce::var>> following;

        // With a, b, c, d and b removed from index 1, c and d come off, b is appended, then c and
        // d follow.
        while (tree.getNumProperties() > index)
        {
            const auto name = tree.getPropertyName (index);
            following.add ({name, tree[name]});
            tree.removeProperty (name, nullptr);
        }

        tree.setProperty (property, value, nullptr);

        for (const auto& p : following)
            tree.setProperty (p.first, p.second, nullptr);

        return true;
    }

    int getSizeInUnits() override { return (int)sizeof (*this) + 16; }

private:
    juce::ValueTree tree;
    juce::Identifier property;
    juce::var value;
    int index = -1;
};
} // namespace

void removePropertyKeepingOrder (juce::ValueTree& tree, const juce::Identifier& property, juce::UndoManager* um)
{
    // An absent property would only give an action whose perform fails.
    if (!tree.hasProperty (property))
        return;

    if (um == nullptr)
        tree.removeProperty (property, nullptr);
    else
        um->perform (new RemovePropertyAction (tree, property));
}

} // namespace engine
