#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** Keeps one object per suitable child of a parent tree, in the children's order.

    Listens to the parent for children added, removed and moved, so loading, pasting, undoing and redoing all
    produce the same objects from the same tree. Subclasses say which children they want and how objects are made
    and disposed of, and must call rebuildObjects() in their constructor and freeObjects() in their destructor.
    Message thread only.
*/
template <typename ObjectType>
class ValueTreeObjectList : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeObjectList (const juce::ValueTree& parentTree)
        : parent (parentTree)
    {
        parent.addListener (this);
    }

    ~ValueTreeObjectList() override
    {
        jassert (objects.isEmpty()); // the subclass must call freeObjects() in its destructor
    }

    virtual bool isSuitableType (const juce::ValueTree&) const = 0;
    virtual ObjectType* createNewObject (const juce::ValueTree&) = 0;
    virtual void deleteObject (ObjectType*) = 0;

    virtual void newObjectAdded (ObjectType*) {}
    virtual void objectRemoved (ObjectType*) {}
    virtual void objectOrderChanged() {}

    /** Makes the objects for the children present now. */
    void rebuildObjects()
    {
        jassert (objects.isEmpty());

        for (const auto& v : parent)
            if (isSuitableType (v))
                if (auto* o = createNewObject (v))
                    objects.add (o);
    }

    /** Stops listening and disposes of every object. */
    void freeObjects()
    {
        parent.removeListener (this);
        deleteAllObjects();
    }

    bool isChildTree (const juce::ValueTree& v) const { return isSuitableType (v) && v.getParent() == parent; }

    int indexOf (const juce::ValueTree& v) const noexcept
    {
        for (int i = 0; i < objects.size(); ++i)
            if (objects.getUnchecked (i)->state == v)
                return i;

        return -1;
    }

    ObjectType* getObjectFor (const juce::ValueTree& v) const noexcept
    {
        const auto i = indexOf (v);
        return i >= 0 ? objects.getUnchecked (i) : nullptr;
    }

    juce::Array<ObjectType*> objects;
    juce::ValueTree parent;

protected:
    void deleteAllObjects()
    {
        while (!objects.isEmpty())
        {
            auto* o = objects.removeAndReturn (objects.size() - 1);
            objectRemoved (o);
            deleteObject (o);
        }
    }

    /** Where a newly added child goes among the objects: after every object whose tree comes before it. Appending
        (the usual case) is checked first; otherwise a binary search over the objects' tree positions. */
    int findInsertIndex (const juce::ValueTree& child) const
    {
        if (objects.isEmpty() || parent.getChild (parent.getNumChildren() - 1) == child)
            return objects.size();

        const auto childIndex = parent.indexOf (child);

        if (parent.indexOf (objects.getLast()->state) < childIndex)
            return objects.size();

        int low = 0, high = objects.size();

        while (low < high)
        {
            const auto mid = (low + high) / 2;

            if (parent.indexOf (objects.getUnchecked (mid)->state) < childIndex)
                low = mid + 1;
            else
                high = mid;
        }

        return low;
    }

    void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& child) override
    {
        if (p != parent || !isSuitableType (child))
            return;

        if (auto* o = createNewObject (child))
        {
            objects.insert (findInsertIndex (child), o);
            newObjectAdded (o);
        }
    }

    void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& child, int) override
    {
        if (p != parent)
            return;

        const auto i = indexOf (child);

        if (i < 0)
            return;

        auto* o = objects.removeAndReturn (i);
        objectRemoved (o);
        deleteObject (o);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& p, int, int) override
    {
        if (p != parent)
            return;

        std::vector<std::pair<int, ObjectType*>> positions;
        positions.reserve ((size_t)objects.size());

        for (auto* o : objects)
            positions.emplace_back (parent.indexOf (o->state), o);

        std::stable_sort (positions.begin(), positions.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (int i = 0; i < objects.size(); ++i)
            objects.setUnchecked (i, positions[(size_t)i].second);

        objectOrderChanged();
    }

    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override { jassertfalse; }

    JUCE_DECLARE_NON_COPYABLE (ValueTreeObjectList)
};

} // namespace engine
