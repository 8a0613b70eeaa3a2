#pragma once

#include "engine/EditItemID.h"
#include "engine/EngineBehaviour.h"

#include <unordered_set>

namespace engine
{

/** The repairs a freshly loaded EDIT tree gets before any object is made of it, all without undo:

    - the missing fixed children (TRANSPORT, MASTERVOLUME with its volume plugin, MASTERPLUGINS, TEMPOSEQUENCE,
      PITCHSEQUENCE) are added;
    - a level plugin is appended to every TRACK that has none;
    - tracks, clips and plugins without a usable id get one, and an id met a second time is renumbered (the first
      holder keeps it, so references still find it).

    Everything else is only checked: out-of-range numbers (read as the nearest allowed value, the text left alone),
    clips whose times lie past the 48-hour limit (Clip::findTimeBeyondLimit), unknown elements and plugin types (kept
    unchanged), folders nested too deep, second marker, chord or arranger tracks and counts over the edit's limits
    (kept in the tree, not made into objects where noted). Each finding is
    one line of the returned messages. Works iteratively, so a deeply nested tree cannot exhaust the stack.
    Message thread only.
*/
class EditRepair
{
public:
    struct Context
    {
        std::unordered_set<juce::uint64>& usedIDs; // filled with the ids the tree holds, then the new ones
        std::function<EditItemID()> createNewID;
        EditLimits limits;
        std::function<bool (const juce::String&)> isKnownPluginType;
    };

    /** Repairs the tree in place and returns what was repaired, ignored or found out of range. */
    static juce::StringArray repair (juce::ValueTree& editState, Context&);

    /** The out-of-range findings alone (no change to the tree). */
    static juce::StringArray findOutOfRangeValues (const juce::ValueTree& editState);

    /** "TRACK 'Bass' (id 12)": how messages name an element. */
    static juce::String describe (const juce::ValueTree&);
};

} // namespace engine
