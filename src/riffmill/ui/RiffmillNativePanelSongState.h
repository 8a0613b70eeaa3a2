#pragma once

#include "riffmill/model/SketchPanelLink.h"
#include "riffmill/model/Song.h"

#include <array>
#include <deque>
#include <functional>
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

//==============================================================================
/** What the panel keeps of the song while it is edited, beside the sketch's own state (PanelState): the history,
    the current part, the key the rows' chords are written in, each lane's last audible pattern, the chord
    clipboard, the intro, and the chord or row edit under way. Lanes are counted as the panel counts them, 0 Pad
    to 5 Drums. Message thread only. */
struct PanelSongState
{
    static constexpr int laneCount = 6;

    SnapshotHistory history;

    /** The section Play covers; empty for the whole song. */
    juce::String currentPart;

    /** The key the rows' chords are written in, so a new key knows how far to move them. */
    juce::String lastKey = "C";

    /** The pattern each lane last chose that was not "off", brought back when a lane that is off is unmuted. */
    std::array<juce::String, laneCount> lastAudiblePatterns;

    /** The chords Paste inserts. */
    juce::Array<Chord> chordClipboard;

    /** The intro the band plays first; once the user chose it, a style no longer sets it. */
    bool introChosen = false;
    juce::String introStyle = "sticks";
    int countInLevel = 70;

    /** Set while chords come in from the project, so a meter correction shows no notice. */
    bool meterNoticeMuted = false;

    /** The chord the chord editor is open on, the chord being dragged in its row and where a dragged row would
        land; -1 for none. */
    int editingChordRow = -1, editingChordIndex = -1;
    int chordDragRow = -1, chordDragIndex = -1;
    int rowDropIndex = -1;

    /** A chord menu's answer counts only while the ticket it was opened with is current. */
    int chordMenuTicket = 0;
};

/** After an edit: the unnamed scratch sketch now holds work, so replacing it asks first. */
void markSketchEdited (PanelState& sketch);

/** Whether the song starter is offered: only on the unnamed scratch sketch while it holds no work. */
bool offersSongStarter (const PanelState& sketch);

/** Forgets the chord being edited or dragged and the row drop place (the rows they name are going). */
void forgetRowEdits (PanelSongState& state);

/** Whether a lane is silent: its pattern is "off" or it is muted. */
bool isLaneSilent (const Song& song, int lane);

/** Mutes or unmutes a lane; unmuting a lane that is off brings back its last audible pattern. Returns true when it
    did (the pattern may be Auto, the empty id). */
bool setLaneMuted (Song& song, PanelSongState& state, int lane, bool muted);

/** A lane's pattern box choice (not its edit item): the lane plays that pattern, unmuted, and a pattern other than
    "off" becomes its last audible one. Returns true when the lane was muted before. */
bool chooseLanePattern (Song& song, PanelSongState& state, int lane, const juce::String& id);

/** The part box's items for the rows' section names: 1 "Whole song", then each named row as its index + 2. */
struct PartChooser
{
    juce::Array<int> ids;
    juce::StringArray texts;

    /** The current part's item (of the last row of that name), or 1 when it names no row. */
    int selectedId = 1;
};

PartChooser partChooserFor (const juce::StringArray& rowNames, const juce::String& currentPart);

/** Carries out a chord menu item (the ids of chordMenuItems) on a row's chords and the clipboard: the copies fill
    the clipboard, the edits call beforeEdit first, so a snapshot sees the chords as they were. Returns true when
    the chords changed; a dismissed menu (0), another id, a chord index outside the chords, Paste with an empty
    clipboard and Delete to end on the last chord change nothing. */
bool applyChordMenuItem (juce::Array<Chord>& chords, juce::Array<Chord>& clipboard, int chordIndex, int itemId,
                         const std::function<void()>& beforeEdit);
} // namespace riffmill
