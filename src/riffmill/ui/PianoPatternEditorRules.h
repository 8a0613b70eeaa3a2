#pragma once

#include "riffmill/model/UserPatterns.h"

#include <juce_core/juce_core.h>

#include <array>

/*  The piano editor's rules apart from its window: how a stored pattern lands in the two-hand grid, what the
    editor says after loading one, and which names a save refuses. Message thread (they read the built-in lists). */

namespace riffmill
{
/** The status after loading a pattern that holds only the one-hand steps of older files. */
inline constexpr const char* pianoPredatesText =
    "That pattern predates the two-hand editor - re-author it here.";
/** The status of a save with no cell set. */
inline constexpr const char* pianoNoNotesText = "Add some notes first.";

/** A stored pattern's hands as grid cells of a bar of numSteps: steps outside it dropped, right-hand tones kept
    within 1..5 (missing or below 1: R), left-hand voices within 1..3 (below 1: R; missing: the chord). */
void pianoCellsFromPattern (const UserPianoPattern& pattern, int numSteps, std::array<int, 24>& rightHand,
                            std::array<int, 24>& leftHand);

/** What the editor says after loading the pattern of that name: the older-pattern message, the built-in's note
    (riffmill::pianoGridNote), or nothing. */
juce::String pianoLoadStatus (const UserPianoPattern& pattern, const juce::String& name);

/** Whether a piano save under this name is refused: "off", a built-in piano id, or a piano lane name that is not
    one of the user's own patterns (compared exactly). */
bool isReservedPianoName (const juce::String& name, const juce::StringArray& userNames);

/** The voicing box's item (1..4) for a stored voicing key, 1 when it names none; and back ("close" when unknown). */
int pianoVoicingItem (const juce::String& voicing);
juce::String pianoVoicingKey (int item);
} // namespace riffmill
