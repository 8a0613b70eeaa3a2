#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

namespace engine
{
class Clip;
class Edit;
class PitchSetting;
} // namespace engine

/** The rules behind key changes on the key lane: a key's stretch of the song, moving its chord clips and pitched
    MIDI notes by a shift, the key picker's menu and the texts of the question and the report. Plain functions on
    the message thread; those that change the edit go through its undo manager. */
namespace zell
{
/** The chord clips of the chord track whose start lies in the key's stretch (from its start beat to the next key's,
    or on to the end), and the stretch as text: "from bar 9 to bar 16", "from bar 9 on" or "in the whole song". */
juce::Array<engine::Clip*> describeKeyRange (const engine::Edit&, const engine::PitchSetting&, juce::String& rangeText);

/** Renames the chord clips by the shift (slash basses too), spelled with flats or sharps; returns how many names
    changed. Clips stay where they are. */
int transposeChordClips (const juce::Array<engine::Clip*>&, int shift, bool useFlats);

/** What transposeMidiInKeyRange found or did. */
struct KeyRangeNotes
{
    int moved = 0;          ///< notes of the stretch (moved, or that would be)
    int loopedCrossing = 0; ///< looped clips across the stretch's edges, left as they are
    int stopped = 0;        ///< old-key notes cut at a key change
};

/** Counts (apply false) or moves the notes of the pitched MIDI clips in the key's stretch by the shift folded to
    -5..+6, clamped to 0..127. Notes struck up to an eighth of a beat early belong to the stretch; a looped clip moves
    only whole; with stopOldKeyNotes, notes that ring on from the old key (or into the next key) and clash with the
    key they ring into are cut at the change. Counting gives the numbers applying the same shift would. Drum clips
    are left out. */
KeyRangeNotes transposeMidiInKeyRange (engine::Edit&, engine::PitchSetting&, int shift, bool apply,
                                       bool stopOldKeyNotes);

/** The key picker: "Major" with the 17 names as ids 1..17, a column break, "Minor" with ids 101..117. The current key
    (root, mode, spelling for the black keys) is ticked unless the key change was just added. */
juce::PopupMenu keyPickerMenu (int root, bool minor, bool sharps, bool justAdded);

/** What a picker id chooses: the table row (a number past the table is its last row) and the mode. */
struct PickedKey
{
    int row = 0; ///< index into keyPickerTable
    bool minor = false;
};
PickedKey pickedKeyOf (int pickerId);

/** The information alert after a key change is picked while the song key is still unset. */
juce::String songKeyNotSetMessage();

/** A question with its buttons: (text, answer), the escape answer's button also taking Escape. */
struct ButtonQuestion
{
    juce::String title, message;
    std::vector<std::pair<juce::String, int>> buttons;
    int escapeAnswer = 0;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::QuestionIcon;
};

/** The answers of the key-change question. */
enum KeyMoveAnswer
{
    leaveThem = 0,
    chordsAndMidi = 1,
    chordsOnly = 2,
    midiOnly = 3
};

/** The "Key change" question for moving the stretch's chords and notes into the new key; none when there is
    nothing to move. */
std::optional<ButtonQuestion> keyMoveQuestion (int chordCount, const juce::String& rangeText,
                                               const juce::String& newKeyName, int shift, const KeyRangeNotes&);

/** The report after a move: "Moved 4 chords and 12 MIDI notes into D." with the old-key notes that stop. */
juce::String keyMoveReport (int answer, int chordsChanged, const KeyRangeNotes& done, const juce::String& keyName);
} // namespace zell
