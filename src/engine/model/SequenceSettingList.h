#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace engine
{

/** Mirrors the children of one type (TEMPO, TIMESIG or PITCH) of a sequence node as setting objects, and keeps a
    view of them sorted by start beat.

    Equal beats keep their tree order, so an unsorted file reads the same way every time and the order the sequence
    writes (each new node goes right after its predecessor) is the order it reads back. The sequence forwards its tree
    callbacks here. T needs a public `state`, `using Ptr`, `double getStoredStartBeat() const` and the two hooks
    `detachFromSequence()` and `setSortedIndex (int)`.

    Message thread only.
*/
template <typename T>
class SequenceSettingList
{
public:
    using Factory = std::function<typename T::Ptr (const juce::ValueTree&)>;

    SequenceSettingList (const juce::Identifier& childType, Factory factoryToUse)
        : type (childType)
        , factory (std::move (factoryToUse))
    {
    }

    ~SequenceSettingList() { detachAll(); }

    /** Forgets every object and creates them again from the parent's children. */
    void rebuild (const juce::ValueTree& parent)
    {
        detachAll();

        for (const auto& child : parent)
            if (child.hasType (type))
                treeOrder.push_back (factory (child));

        sort();
    }

    /** Returns true when the child was one of ours. */
    bool childAdded (const juce::ValueTree& parent, const juce::ValueTree& child)
    {
        if (!child.hasType (type))
            return false;

        const int childIndex = parent.indexOf (child);
        size_t position = 0;

        for (int i = 0; i < childIndex; ++i)
            if (parent.getChild (i).hasType (type))
                ++position;

        treeOrder.insert (treeOrder.begin() + (std::ptrdiff_t)std::min (position, treeOrder.size()), factory (child));
        sort();
        return true;
    }

    /** Returns true when the child was one of ours. */
    bool childRemoved (const juce::ValueTree& child)
    {
        if (!child.hasType (type))
            return false;

        const auto it = std::find_if (treeOrder.begin(), treeOrder.end(),
                                      [&child] (const typename T::Ptr& p) { return p->state == child; });
        if (it == treeOrder.end())
            return false;

        (*it)->detachFromSequence();
        treeOrder.erase (it);
        sort();
        return true;
    }

    /** Children were reordered: take the tree order again, keeping the objects. */
    void childOrderChanged (const juce::ValueTree& parent)
    {
        std::vector<typename T::Ptr> reordered;
        reordered.reserve (treeOrder.size());

        for (const auto& child : parent)
        {
            if (!child.hasType (type))
                continue;

            const auto it = std::find_if (treeOrder.begin(), treeOrder.end(),
                                          [&child] (const typename T::Ptr& p) { return p->state == child; });
            reordered.push_back (it != treeOrder.end() ? *it : factory (child));
        }

        treeOrder = std::move (reordered);
        sort();
    }

    /** Sorts the view again after a start beat changed. */
    void sort()
    {
        std::vector<std::pair<double, size_t>> keys;
        keys.reserve (treeOrder.size());

        for (size_t i = 0; i < treeOrder.size(); ++i)
            keys.emplace_back (treeOrder[i]->getStoredStartBeat(), i);

        std::sort (keys.begin(), keys.end());

        sorted.clear();
        sorted.reserve (keys.size());

        for (const auto& key : keys)
        {
            treeOrder[key.second]->setSortedIndex ((int)sorted.size());
            sorted.push_back (treeOrder[key.second].get());
        }
    }

    void detachAll()
    {
        for (auto& p : treeOrder)
            p->detachFromSequence();

        treeOrder.clear();
        sorted.clear();
    }

    int size() const noexcept { return (int)sorted.size(); }
    bool isEmpty() const noexcept { return sorted.empty(); }

    /** The object at a sorted index, or nullptr. */
    T* get (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, (int)sorted.size()) ? sorted[(size_t)index] : nullptr;
    }

    T* findFor (const juce::ValueTree& node) const noexcept
    {
        for (auto* s : sorted)
            if (s->state == node)
                return s;

        return nullptr;
    }

    const std::vector<T*>& getSorted() const noexcept { return sorted; }

private:
    juce::Identifier type;
    Factory factory;
    std::vector<typename T::Ptr> treeOrder;
    std::vector<T*> sorted;
};

/** The model belongs to the message thread; tests without a message manager count as being on it. */
inline void assertModelThread() noexcept
{
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
             juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread());
}

/** Writes a number or bool property only when it would read differently, so an untouched value stays as the file
    had it and an absent one stays absent while it equals its default. */
inline void setNumberIfDifferent (juce::ValueTree& node, const juce::Identifier& property, const juce::var& newValue,
                                  const juce::var& defaultValue, juce::UndoManager* um)
{
    if (const auto* existing = node.getPropertyPointer (property))
    {
        if ((double)*existing == (double)newValue)
            return;
    }
    else if ((double)newValue == (double)defaultValue)
    {
        return;
    }

    node.setProperty (property, newValue, um);
}

} // namespace engine
