/*
 * Turns item ids into text and back, and renumbers copied trees. The readers end in fromString or
 * fromVar, which share one rule: a value outside 1..maxValue becomes the invalid id 0, so callers
 * test isValid() rather than handle an error. remapIDs walks a tree twice, giving out new ids
 * first and rewriting references second.
 */
#include "engine/EditItemID.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

EditItemID EditItemID::fromString (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Sixteen digits at most keep the sum far below the 64-bit limit, so it cannot wrap before the
    // range test; "9007199254740992" has sixteen but is one above maxValue and fails there.
    if (trimmed.isEmpty() || trimmed.length() > 16 || !trimmed.containsOnly ("0123456789"))
        return {};

    juce::uint64 value = 0;

    for (auto c : trimmed)
        value = value * 10 + (juce::uint64) (c - '0');

    if (value > maxValue)
        return {};

    return EditItemID (value);
}

EditItemID EditItemID::fromVar (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
    {
        const auto n = (juce::int64)v;
        return n > 0 && (juce::uint64)n <= maxValue ? EditItemID ((juce::uint64)n) : EditItemID();
    }

    // A double goes through its text, so 1.5 fails on the point.
    return fromString (v.toString());
}

EditItemID EditItemID::fromID (const juce::ValueTree& v)
{
    return fromProperty (v, IDs::id);
}

EditItemID EditItemID::fromProperty (const juce::ValueTree& v, const juce::Identifier& property)
{
    if (const auto* value = v.getPropertyPointer (property))
        return fromVar (*value);

    return {};
}

juce::String EditItemID::toString() const
{
    return juce::String ((juce::int64)rawID);
}

void EditItemID::writeID (juce::ValueTree& v, juce::UndoManager* um) const
{
    v.setProperty (IDs::id, toString(), um);
}

bool EditItemID::isItemElement (const juce::ValueTree& v)
{
    const auto type = v.getType();

    return type == IDs::TRACK || type == IDs::FOLDERTRACK || type == IDs::MARKERTRACK || type == IDs::CHORDTRACK ||
           type == IDs::ARRANGERTRACK || type == IDs::AUDIOCLIP || type == IDs::MIDICLIP || type == IDs::CHORDCLIP ||
           type == IDs::MARKERCLIP || type == IDs::ARRANGERCLIP || type == IDs::PLUGIN;
}

bool EditItemID::isReferenceProperty (const juce::Identifier& property)
{
    return property == IDs::outputTrack || property == IDs::targetID;
}

void EditItemID::remapIDs (juce::ValueTree& tree, const Edit& edit)
{
    remapIDs (tree, [&edit] { return edit.createNewItemID(); });
}

void EditItemID::remapIDs (juce::ValueTree& tree, const std::function<EditItemID()>& createNewID)
{
    std::unordered_map<juce::uint64, EditItemID> newIDs;

    std::function<void (juce::ValueTree&)> assign = [&] (juce::ValueTree& v)
    {
        if (isItemElement (v))
        {
            const auto oldID = fromID (v);
            const auto newID = createNewID();

            // An item without a valid old id still gets a new one, but no reference can be mapped
            // to it.
            if (oldID.isValid())
                newIDs[oldID.getRawID()] = newID;

            newID.writeID (v, nullptr);
        }

        for (auto child : v)
            assign (child);
    };

    std::function<void (juce::ValueTree&)> rewrite = [&] (juce::ValueTree& v)
    {
        for (int i = 0; i < v.getNumProperties(); ++i)
        {
            const auto name = v.getPropertyName (i);

            if (!isReferenceProperty (name))
                continue;

            const auto oldID = fromProperty (v, name);

            if (auto found = newIDs.find (oldID.getRawID()); oldID.isValid() && found != newIDs.end())
                v.setProperty (name, found->second.toString(), nullptr);
        }

        for (auto child : v)
            rewrite (child);
    };

    // The order matters: a reference may come before its target in the tree, so the map must be
    // complete first. With track 5 renumbered to 80, outputTrack 5 becomes 80, while outputTrack 9
    // stays if no item in the tree had id 9.
    assign (tree);
    rewrite (tree);
}

} // namespace engine
