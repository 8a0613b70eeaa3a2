#pragma once

#include "riffmill/model/Song.h"

#include <deque>
#include <optional>
#include <vector>

namespace riffmill
{
/** The panel's undo history: whole-song snapshots as songToVar writes them, newest last. A new step drops the
    oldest beyond the limit and empties the redo side; undo and redo only move snapshots across, so the two sides
    together never hold more than the limit. Message thread only. */
class SnapshotHistory
{
public:
    static constexpr int limit = 60;

    /** Records the state before an edit. */
    void push (juce::var snapshot);

    /** When there is a step to undo, keeps current for redo and returns the snapshot to restore. */
    std::optional<juce::var> undo (juce::var current);

    /** The mirror of undo. */
    std::optional<juce::var> redo (juce::var current);

    void clear();

    bool canUndo() const noexcept { return !undoSide.empty(); }
    bool canRedo() const noexcept { return !redoSide.empty(); }
    int undoCount() const noexcept { return (int)undoSide.size(); }
    int redoCount() const noexcept { return (int)redoSide.size(); }

private:
    std::deque<juce::var> undoSide;
    std::vector<juce::var> redoSide;
};

/** Whether the band can play a bar of that many quarter notes: 2, 3 or 4 when simple, 3 or 6 when compound. */
bool isPlayableMeter (int beatsPerBar, bool compound);

/** Makes every meter of the song playable: an unplayable song meter becomes 4/4, an unplayable section meter
    follows the song again. Returns true when anything was corrected. */
bool guardMeters (Song& song);

/** The name itself when no taken name equals it (case ignored), else the name with " 2", " 3" ... that is free. */
juce::String uniqueSectionName (const juce::StringArray& taken, const juce::String& name);

/** The trimmed name without a trailing blank and digits ("Verse 2" gives "Verse"; "Verse2" and "2" stay). */
juce::String baseSectionName (const juce::String& name);

/** The name of a copy of a section: its base with one more than the highest number among the taken names of that
    base (a name that is the base alone counts as 1), then made unique. */
juce::String duplicateSectionName (const juce::StringArray& taken, const juce::String& name);

/** Item ids of the header boxes for a song's values (1-based, as the boxes hold them). */
int feelItemForSwing (double swing);
int meterItemForSong (const Song& song);
} // namespace riffmill
