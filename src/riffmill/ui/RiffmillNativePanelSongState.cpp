/*
 * Holds the panel's editing rules as plain functions on the song and the panel's state, with no
 * component involved. They cover undo snapshots, playable meters, section names, the items of the
 * header and part boxes, lane muting and the chord menu. What must last between calls lives in the
 * objects passed in or in SnapshotHistory's two sides. Several functions change their arguments in
 * place and return whether something was corrected or changed, which tells the caller whether
 * there is anything to refresh or announce.
 */
#include "riffmill/ui/RiffmillNativePanelSongState.h"

#include "riffmill/ui/ChordButtonRules.h"
#include "riffmill/ui/HeaderRules.h"

namespace riffmill
{
void SnapshotHistory::push (juce::var snapshot)
{
    undoSide.push_back (std::move (snapshot));

    // With the limit of 60, the 61st push drops the very first snapshot. The undo side is a deque
    // because steps leave it at both ends.
    while ((int)undoSide.size() > limit)
        undoSide.pop_front();

    // The undone snapshots followed from a song that this new edit has just replaced, so redoing
    // them would throw the edit away.
    redoSide.clear();
}

namespace
{
/** Keeps current on one side and takes the newest snapshot off the other. */
template <typename From, typename To>
std::optional<juce::var> moveAcross (From& from, To& to, juce::var current)
{
    // With nothing to take, both sides stay as they are and current is dropped.
    if (from.empty())
        return std::nullopt;

    // One snapshot goes in for each one taken out: after three pushes, one undo leaves two steps
    // to undo and one to redo.
    to.push_back (std::move (current));
    auto snapshot = std::move (from.back());
    from.pop_back();
    return snapshot;
}
} // namespace

std::optional<juce::var> SnapshotHistory::undo (juce::var current)
{
    return moveAcross (undoSide, redoSide, std::move (current));
}

std::optional<juce::var> SnapshotHistory::redo (juce::var current)
{
    return moveAcross (redoSide, undoSide, std::move (current));
}

void SnapshotHistory::clear()
{
    undoSide.clear();
    redoSide.clear();
}

bool isPlayableMeter (int beatsPerBar, bool compound)
{
    // Lengths are in quarter notes, so a 6/8 bar counts as 3 and a 12/8 bar as 6.
    if (compound)
        return beatsPerBar == 3 || beatsPerBar == 6;

    return beatsPerBar >= 2 && beatsPerBar <= 4;
}

bool guardMeters (Song& song)
{
    bool corrected = false;

    // The song's own meter is settled first, because the sections reset below fall back on it.
    if (!isPlayableMeter (song.beatsPerBar, song.compound))
    {
        song.beatsPerBar = 4;
        song.compound = false;
        corrected = true;
    }

    for (auto& section : song.sections)
    {
        // A beat count of zero or less means the section has no meter of its own. Testing compound
        // > 0 makes an unset -1 count as simple.
        if (section.beatsPerBar <= 0 || isPlayableMeter (section.beatsPerBar, section.compound > 0))
            continue;

        // All three fields go together, so no part of the old meter lingers: a section with 5
        // simple beats ends up with -1 in each.
        section.beatsPerBar = section.compound = section.cutTime = -1;
        corrected = true;
    }

    return corrected;
}

juce::String uniqueSectionName (const juce::StringArray& taken, const juce::String& name)
{
    if (!taken.contains (name, true))
        return name;

    // Ends because the taken names are finite. With "Verse" and "verse 2" taken, "Verse" becomes
    // "Verse 3".
    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); !taken.contains (candidate, true))
            return candidate;
}

namespace
{
/** How many digits end the trimmed name right after a blank; 0 when it does not end that way. */
int trailingDigitCount (const juce::String& trimmed)
{
    // For "Verse 12" the lengths are 8 and 6, which gives 2 digits.
    const auto digits = trimmed.length() - trimmed.trimCharactersAtEnd ("0123456789").length();

    // A name made of digits alone is ruled out before the character in front of them is read, so
    // that index cannot fall below 0.
    if (digits == 0 || digits == trimmed.length() || trimmed[trimmed.length() - digits - 1] != ' ')
        return 0;

    return digits;
}
} // namespace

juce::String baseSectionName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.dropLastCharacters (trailingDigitCount (trimmed)).trimEnd();
}

juce::String duplicateSectionName (const juce::StringArray& taken, const juce::String& name)
{
    const auto base = baseSectionName (name);
    int highest = 0;

    for (const auto& other : taken)
    {
        if (!baseSectionName (other).equalsIgnoreCase (base))
            continue;

        const auto trimmed = other.trim();
        const auto digits = trailingDigitCount (trimmed);
        // With "Verse" and "Verse 4" taken, highest goes from 1 to 4 and the copy is named "Verse
        // 5".
        highest = juce::jmax (highest, digits > 0 ? trimmed.getLastCharacters (digits).getIntValue() : 1);
    }

    return uniqueSectionName (taken, base + " " + juce::String (highest + 1));
}

int feelItemForSwing (double swing)
{
    // The limits rise and each is exclusive, so the order of the tests matters: 0.17 itself gives
    // item 3 and 0.68 gives item 5.
    if (swing < 0.0)
        return 1;
    if (swing < 0.17)
        return 2;
    if (swing < 0.45)
        return 3;
    if (swing < 0.68)
        return 4;
    return 5;
}

int meterItemForSong (const Song& song)
{
    // Compound is tested first because three beats can be either kind: item 4 when compound, item
    // 2 when simple.
    if (song.compound)
        return song.beatsPerBar == 6 ? 5 : 4;
    if (song.beatsPerBar == 3)
        return 2;
    if (song.beatsPerBar == 2)
        return 3;
    return song.cutTime ? 6 : 1;
}

//==============================================================================
void markSketchEdited (PanelState& sketch)
{
    if (sketch.sketchName.isEmpty())
        sketch.scratchHasWork = true;
}

bool offersSongStarter (const PanelState& sketch)
{
    return sketch.sketchName.isEmpty() && !sketch.scratchHasWork;
}

void forgetRowEdits (PanelSongState& state)
{
    state.editingChordRow = state.editingChordIndex = -1;
    state.chordDragRow = state.chordDragIndex = -1;
    state.rowDropIndex = -1;
}

bool isLaneSilent (const Song& song, int lane)
{
    return lanePatternOf (song, lane) == "off" || laneMutedOf (song, lane);
}

bool setLaneMuted (Song& song, PanelSongState& state, int lane, bool muted)
{
    laneMutedOf (song, lane) = muted;
    auto& pattern = lanePatternOf (song, lane);

    // Muting leaves the pattern alone, so the lane returns with it. Only a lane that is unmuted
    // while "off" needs a pattern from lastAudiblePatterns.
    if (pattern != "off" || muted)
        return false;

    pattern = state.lastAudiblePatterns[(size_t)juce::jlimit (0, PanelSongState::laneCount - 1, lane)];
    return true;
}

bool chooseLanePattern (Song& song, PanelSongState& state, int lane, const juce::String& id)
{
    lanePatternOf (song, lane) = id;
    auto& muted = laneMutedOf (song, lane);
    // A copy, taken before the reference clears the flag; the return value depends on it.
    const auto wasMuted = muted;
    muted = false;

    // Choosing "off" clears the mute too but is not remembered, so a later unmute goes back to an
    // audible pattern.
    if (id != "off" && juce::isPositiveAndBelow (lane, PanelSongState::laneCount))
        state.lastAudiblePatterns[(size_t)lane] = id;

    return wasMuted;
}

PartChooser partChooserFor (const juce::StringArray& rowNames, const juce::String& currentPart)
{
    PartChooser chooser;
    chooser.ids.add (1);
    chooser.texts.add ("Whole song");

    for (int i = 0; i < rowNames.size(); ++i)
    {
        const auto& name = rowNames[i];

        // A nameless row is skipped but keeps its number: rows "Verse", "" and "Chorus" give ids
        // 1, 2 and 4, so id - 2 is still the row index.
        if (name.isEmpty())
            continue;

        chooser.ids.add (i + 2);
        chooser.texts.add (name);

        if (currentPart.isNotEmpty() && name == currentPart)
            chooser.selectedId = i + 2;
    }

    return chooser;
}

bool applyChordMenuItem (juce::Array<Chord>& chords, juce::Array<Chord>& clipboard, int chordIndex, int itemId,
                         const std::function<void()>& beforeEdit)
{
    if (!juce::isPositiveAndBelow (chordIndex, chords.size()))
        return false;

    const auto copyFrom = [&] (int start)
    {
        clipboard.clearQuick();

        for (int i = start; i < chords.size(); ++i)
            clipboard.add (chords[i]);
    };

    // beforeEdit must hold a function, since the editing cases call it without a test. Cases that
    // change nothing return without calling it.
    switch (itemId)
    {
    case chordMenuCopy:
        clipboard = {chords[chordIndex]};
        return false;
    case chordMenuCopyToEnd:
        copyFrom (chordIndex);
        return false;
    case chordMenuCopyAll:
        copyFrom (0);
        return false;
    case chordMenuPaste:
        if (clipboard.isEmpty())
            return false;

        beforeEdit();
        // Inserts after the chosen chord: in a row of three, pasting two chords at index 1 puts
        // them at 2 and 3 and moves the last chord to 4.
        chords.insertArray (chordIndex + 1, clipboard.getRawDataPointer(), clipboard.size());
        return true;
    case chordMenuCut:
        // Copied before the removal, after which chordIndex would name the following chord or
        // none.
        clipboard = {chords[chordIndex]};
        beforeEdit();
        chords.remove (chordIndex);
        return true;
    case chordMenuDelete:
        beforeEdit();
        chords.remove (chordIndex);
        return true;
    case chordMenuDeleteToEnd:
        if (chordIndex == chords.size() - 1)
            return false;

        beforeEdit();
        // The chosen chord goes too: with five chords and index 2, three are removed and the first
        // two stay.
        chords.removeRange (chordIndex, chords.size() - chordIndex);
        return true;
    default:
        return false;
    }
}
} // namespace riffmill
