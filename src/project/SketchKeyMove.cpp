/*
 * Moves the project's key track to the sketch's key and, when asked, the other MIDI notes by the
 * same shift. The comparison of the two keys supplies the root, mode, shift and sharps for all the
 * steps. Each change is given the edit's undo manager, and the result carries the note count and
 * the notice text.
 */
#include "project/SketchKeyMove.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/model/PitchSequence.h"
#include "riffmill/ui/BandSendToProject.h"
#include "timeline/KeyEstimate.h"

namespace
{
int moveOtherMidiParts (engine::Edit& edit, int shift)
{
    auto* undo = &edit.getUndoManager();
    int moved = 0;

    for (auto* midi : otherMidiParts (edit))
    {
        const auto notes = midi->getSequence().getNotes(); // a copy: the setter touches the list

        for (auto* note : notes)
        {
            // Clamped notes lose their distance: with a shift of 5, 125 becomes 127 and counts as
            // moved, while 127 stays and does not count.
            const auto pitch = juce::jlimit (0, 127, note->getNoteNumber() + shift);

            if (pitch == note->getNoteNumber())
                continue;

            note->setNoteNumber (pitch, undo);
            ++moved;
        }
    }

    return moved;
}
} // namespace

zell::SketchKeyMove zell::moveKeyTrackToSketch (engine::Edit& edit, const juce::String& sketchKeyName, bool sketchMinor,
                                                int keyChoice)
{
    SketchKeyMove result;

    if (keyChoice != 1 && keyChoice != 2)
        return result;

    const auto check = compareSketchKeyWithSongKey (edit, sketchKeyName, sketchMinor);

    if (!check.differs)
        return result;

    auto& keys = edit.pitchSequence;
    auto* undo = &edit.getUndoManager();
    const auto scale = (int)(check.sketchMinor ? engine::ScaleType::minor : engine::ScaleType::major);
    // Between different modes one shift does not carry over, so then only the first key changes,
    // even with choice 2.
    const auto shifts = check.sameMode && check.shift != 0;
    // The settings are taken first: a changed pitch may sort the sequence anew.
    juce::Array<engine::PitchSetting*> settings;

    for (int i = 0; i < keys.getNumPitches(); ++i)
        settings.add (keys.getPitch (i));

    for (int i = 0; i < settings.size(); ++i)
    {
        auto* key = settings[i];

        if (i == 0)
        {
            key->setPitch (check.sketchRoot + 60, undo);
            key->setScale (scale, undo);
        }
        else if (shifts)
        {
            // The added 12 is needed because % keeps the sign: pitch 61 with a shift of -3 gives
            // 58 % 12 = 10 and so 70, and pitch 1 gives -2, then 10, and also 70. Results lie in
            // 60 to 71.
            key->setPitch (juce::jmin (127, ((key->getPitch() + check.shift) % 12 + 12) % 12 + 60), undo);
        }
        else
        {
            // Skips setSharp too, so a later key that does not move keeps its spelling.
            continue;
        }

        key->setSharp (check.sketchSharps, undo);
    }

    if (keyChoice == 2 && shifts && check.otherNoteCount > 0)
        result.notesMoved = moveOtherMidiParts (edit, check.shift);

    result.toast = sketchKeyMoveToast (check, result.notesMoved);
    return result;
}

juce::String zell::sketchKeyMoveToast (const SketchKeyCheck& check, int notesMoved)
{
    return "Key track: " + check.songKeyName + " -> " + check.sketchKeyName +
           (notesMoved == 0 ? juce::String (".") : ", " + juce::String (notesMoved) + " MIDI notes moved with it.");
}
