#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
class Edit;

/** The id of a track, clip, plugin, marker or take, stored as decimal text in the item's "id" property.

    New ids are random 53-bit values (so they survive a round trip through a double), unused in any open edit.
    Any thread may use the value type; the functions that look at an edit are message-thread only.
*/
class EditItemID
{
public:
    EditItemID() = default;

    /** The largest id this engine creates or accepts: 2^53 - 1. */
    static constexpr juce::uint64 maxValue = (juce::uint64 (1) << 53) - 1;

    static EditItemID fromRawID (juce::uint64 raw) noexcept { return EditItemID (raw); }

    /** Reads decimal text; anything else (empty, signs, letters, zero, out of range) gives an invalid id. */
    static EditItemID fromString (const juce::String&);
    static EditItemID fromVar (const juce::var&);

    /** The "id" property of a tree, or an invalid id. */
    static EditItemID fromID (const juce::ValueTree&);

    /** The id stored under another property, e.g. outputTrack. */
    static EditItemID fromProperty (const juce::ValueTree&, const juce::Identifier&);

    bool isValid() const noexcept { return rawID != 0; }
    juce::uint64 getRawID() const noexcept { return rawID; }
    juce::String toString() const;
    juce::var toVar() const { return toString(); }

    /** Writes the id into the tree's "id" property. */
    void writeID (juce::ValueTree&, juce::UndoManager*) const;

    bool operator== (const EditItemID& other) const noexcept { return rawID == other.rawID; }
    bool operator!= (const EditItemID& other) const noexcept { return rawID != other.rawID; }
    bool operator<(const EditItemID& other) const noexcept { return rawID < other.rawID; }

    /** True for the elements that carry an item id: tracks, clips, plugins. */
    static bool isItemElement (const juce::ValueTree&);

    /** True for the properties of the engine that refer to another item by id. */
    static bool isReferenceProperty (const juce::Identifier&);

    /** Gives every item in a tree that is not (yet) part of the edit a fresh id, and rewrites the reference
        properties (outputTrack, targetID) that point inside the tree to match. References to items outside the
        tree are left alone. Used for copies, so one copy never aliases the items it came from. */
    static void remapIDs (juce::ValueTree& tree, const Edit&);

    /** Same, drawing the new ids from a function (used while loading, before an Edit exists). */
    static void remapIDs (juce::ValueTree& tree, const std::function<EditItemID()>& createNewID);

private:
    explicit EditItemID (juce::uint64 raw) noexcept
        : rawID (raw)
    {
    }
    juce::uint64 rawID = 0;
};

} // namespace engine

template <>
struct std::hash<engine::EditItemID>
{
    size_t operator() (const engine::EditItemID& id) const noexcept
    {
        return std::hash<juce::uint64>() (id.getRawID());
    }
};
