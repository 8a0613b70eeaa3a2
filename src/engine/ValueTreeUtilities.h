#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** Removes a property so that undoing the removal puts it back where it stood among the tree's properties (the
    framework's own undo appends it at the end), so an undo gives back the same text byte for byte. Without an
    undo manager it is a plain removal. Message thread only. */
void removePropertyKeepingOrder (juce::ValueTree& tree, const juce::Identifier& property, juce::UndoManager*);

} // namespace engine
