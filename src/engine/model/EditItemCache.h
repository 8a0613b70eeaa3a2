#pragma once

#include "engine/EditItemID.h"

#include <unordered_map>

namespace engine
{

/** Finds the live objects (tracks or clips) of an edit by id. Objects add themselves when made and remove
    themselves when deleted; a list that needs the object for a tree asks here first, so a tree that comes back
    (undo, a move) gets its old object again. Message thread only. */
template <typename ObjectType>
class EditItemCache
{
public:
    void add (ObjectType& o) { items.emplace (o.itemID.getRawID(), &o); }

    void remove (ObjectType& o)
    {
        auto range = items.equal_range (o.itemID.getRawID());

        for (auto i = range.first; i != range.second; ++i)
            if (i->second == &o)
            {
                items.erase (i);
                return;
            }
    }

    /** The object viewing exactly this tree. */
    ObjectType* findFor (const juce::ValueTree& state) const
    {
        auto range = items.equal_range (EditItemID::fromID (state).getRawID());

        for (auto i = range.first; i != range.second; ++i)
            if (i->second->state == state)
                return i->second;

        return nullptr;
    }

    /** An object with this id, preferring one inside the edit. */
    ObjectType* findFor (EditItemID id) const
    {
        ObjectType* detached = nullptr;
        auto range = items.equal_range (id.getRawID());

        for (auto i = range.first; i != range.second; ++i)
        {
            if (i->second->isPartOfEdit())
                return i->second;

            detached = i->second;
        }

        return detached;
    }

    template <typename Fn>
    void forEach (Fn&& fn) const
    {
        for (auto& i : items)
            fn (*i.second);
    }

private:
    std::unordered_multimap<juce::uint64, ObjectType*> items;
};

} // namespace engine
