/*
 * Finds the part of the song a key change governs and moves the chord names and pitched MIDI notes
 * there by a shift. A stretch runs from a key's start beat to the next key's, or to a far-off
 * sentinel beat after the last one. transposeMidiInKeyRange with apply false gives the counts
 * keyMoveQuestion needs, the same call with apply true does the move, and keyMoveReport words the
 * outcome. Nothing is kept between calls, so the counts hold only while the edit and its keys stay
 * as they were.
 */
#include "timeline/KeyChanges.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiNote.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/ClipGlue.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineDrawing.h"

namespace
{
// Far beyond the beats of a real song, so comparisons with a stretch's end need no special case
// for the last key.
constexpr double noNextKey = 1.0e12;
constexpr double earlyStrike = 0.125; // a note struck up to an eighth of a beat early belongs to the new key

/** The start beat of the key change after this one, or noNextKey. */
double nextKeyBeat (const engine::PitchSequence& keys, int index)
{
    const auto* next = index + 1 < keys.getNumPitches() ? keys.getPitch (index + 1) : nullptr;
    return next != nullptr ? next->getStartBeat() : noNextKey;
}

int barNumberAtBeat (const engine::TempoSequence& tempo, double beat)
{
    // The tempo sequence counts bars from 0, the texts from 1.
    return tempo.toBarsAndBeats (tempo.toTime (beat)).bars + 1;
}

juce::String counted (int count, const char* one, const char* many)
{
    return juce::String (count) + (count == 1 ? one : many);
}
} // namespace

juce::Array<engine::Clip*> zell::describeKeyRange (const engine::Edit& edit, const engine::PitchSetting& key,
                                                   juce::String& rangeText)
{
    const auto& keys = edit.pitchSequence;
    const auto& tempo = edit.tempoSequence;
    const auto index = keys.indexOf (key);
    const auto from = key.getStartBeat();
    // A key that is not in the sequence has index -1 and is treated as open-ended.
    const auto to = index >= 0 ? nextKeyBeat (keys, index) : noNextKey;

    // The next key's own bar is outside the stretch: with the next change at bar 17 the text ends
    // at bar 16. Dividing the sentinel by 10 avoids testing doubles for equality.
    if (to < noNextKey / 10.0)
        rangeText = "from bar " + juce::String (barNumberAtBeat (tempo, from)) + " to bar " +
                    juce::String (barNumberAtBeat (tempo, to) - 1);
    else if (from < 0.01)
        rangeText = "in the whole song";
    else
        rangeText = "from bar " + juce::String (barNumberAtBeat (tempo, from)) + " on";

    juce::Array<engine::Clip*> chords;

    // The same 0.01 beat is taken off both ends, so a clip that rounding left just before a key
    // change goes with the new key, and neighbouring stretches do not share it.
    if (auto* chordTrack = edit.getChordTrack())
        for (auto* clip : chordTrack->getClips())
            if (dynamic_cast<engine::ChordClip*> (clip) != nullptr)
                if (const auto start = tempo.toBeats (clip->getStart()); start >= from - 0.01 && start < to - 0.01)
                    chords.add (clip);

    return chords;
}

int zell::transposeChordClips (const juce::Array<engine::Clip*>& clips, int shift, bool useFlats)
{
    int changed = 0;

    for (auto* clip : clips)
        if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
        {
            const auto name = chordClipName (*chord);

            // A name that comes back the same is neither written nor counted.
            if (const auto moved = transposeChordName (name, shift, useFlats); moved != name)
            {
                setChordClipName (*chord, moved);
                ++changed;
            }
        }

    return changed;
}

zell::KeyRangeNotes zell::transposeMidiInKeyRange (engine::Edit& edit, engine::PitchSetting& key, int shift, bool apply,
                                                   bool stopOldKeyNotes)
{
    KeyRangeNotes result;
    const auto& keys = edit.pitchSequence;
    const auto index = keys.indexOf (key);

    if (index < 0)
        return result;

    const auto keyStart = key.getStartBeat();
    const auto stretchEnd = nextKeyBeat (keys, index);
    const auto* nextKey = index + 1 < keys.getNumPitches() ? keys.getPitch (index + 1) : nullptr;
    // The first key also takes whatever lies before it, so its stretch has no lower limit. A later
    // key at beat 16 takes notes from beat 15.875.
    const auto stretchStart = index == 0 ? -noNextKey : keyStart - earlyStrike;
    const auto step = foldSemitoneShift (shift);
    auto* undo = &edit.getUndoManager();

    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
        {
            auto* midi = dynamic_cast<engine::MidiClip*> (clip);

            if (midi == nullptr || isDrumClip (*midi))
                continue;

            const auto clipStart = midi->getStartBeat(), clipEnd = midi->getEndBeat();

            // The margins leave out clips that only touch the stretch through rounding.
            if (!(clipEnd > stretchStart + 0.001 && clipStart < stretchEnd - 0.001))
                continue;

            const auto notes = midi->getSequence().getNotes(); // a copy: setters below may touch the list

            if (midi->isLooping())
            {
                // Half a loop cannot move: it moves whole or not at all.
                if (clipStart < stretchStart || clipEnd > stretchEnd + 0.001)
                {
                    if (!notes.isEmpty())
                        ++result.loopedCrossing;

                    continue;
                }

                for (auto* note : notes)
                {
                    if (apply && step != 0)
                        note->setNoteNumber (juce::jlimit (0, 127, note->getNoteNumber() + step), undo);

                    // Counted whether or not anything was written, so a dry run gives the same
                    // number as the real one. A looped note counts once, however often it repeats.
                    ++result.moved;
                }

                continue;
            }

            const auto contentStart = midi->getContentStartBeat();

            for (auto* note : notes)
            {
                // Note starts are relative to the clip's content, so they are put on the song's
                // beats before being compared with clip edges or keys.
                const auto struck = contentStart + note->getStartBeat();
                const auto ends = struck + note->getLengthBeats();

                if (struck < clipStart - 0.001 || struck >= clipEnd - 0.001)
                    continue; // hidden by the clip's edges

                if (struck < stretchStart)
                {
                    // Struck in the old key: it is cut at the change when it rings on into a key it clashes with.
                    if (stopOldKeyNotes && index > 0 && ends > keyStart + earlyStrike &&
                        !isPitchClassInKey (note->getNoteNumber(), key))
                    {
                        ++result.stopped;

                        if (apply)
                            note->setStartAndLength (note->getStartBeat(), keyStart - struck, undo);
                    }

                    continue;
                }

                // The next key claims notes from an eighth of a beat before its start, so they are
                // left to it and no note moves with both keys. The extra 0.001 gives a note right
                // on that limit to the next key.
                if (struck >= stretchEnd - (earlyStrike + 0.001))
                    continue; // the next key's

                // Worked out in a dry run too, since the clash test below needs the pitch the note
                // will have after the move.
                const auto number = juce::jlimit (0, 127, note->getNoteNumber() + step);

                if (apply && step != 0)
                    note->setNoteNumber (number, undo);

                ++result.moved;

                if (stopOldKeyNotes && nextKey != nullptr && ends > stretchEnd + earlyStrike &&
                    !isPitchClassInKey (number, *nextKey))
                {
                    ++result.stopped;

                    if (apply)
                        note->setStartAndLength (note->getStartBeat(), juce::jmax (stretchEnd - struck, 0.05), undo);
                }
            }
        }

    return result;
}

juce::PopupMenu zell::keyPickerMenu (int root, bool minor, bool sharps, bool justAdded)
{
    const auto hasTwoNames = [] (int pitchClass)
    { return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10; };
    const auto isCurrent = [&] (const KeyPickerRow& row, bool rowMinor)
    {
        // Pitch classes with two names have a row for each spelling, and sharps picks between
        // them. For the others the spelling is ignored, or the tick could vanish when the flag and
        // the row disagree.
        return !justAdded && rowMinor == minor && row.pitchClass == foldPitchClass (root) &&
               (!hasTwoNames (row.pitchClass) || row.sharps == sharps);
    };

    juce::PopupMenu menu;
    menu.addSectionHeader ("Major");

    for (size_t i = 0; i < keyPickerTable.size(); ++i)
        menu.addItem ((int)i + 1, keyPickerTable[i].name, true, isCurrent (keyPickerTable[i], false));

    menu.addColumnBreak();
    menu.addSectionHeader ("Minor");

    // Minor ids start at 101, so the id alone tells the mode. pickedKeyOf undoes this numbering,
    // so the two must change together.
    for (size_t i = 0; i < keyPickerTable.size(); ++i)
        menu.addItem ((int)i + 101, juce::String (keyPickerTable[i].name) + "m", true,
                      isCurrent (keyPickerTable[i], true));

    return menu;
}

zell::PickedKey zell::pickedKeyOf (int pickerId)
{
    const auto minor = pickerId > 100;
    // Id 105 is row 4 in minor. JUCE gives 0 for a dismissed menu, which the clamp would turn into
    // row 0 in major, so the caller has to catch that before asking.
    const auto row = juce::jlimit (0, (int)keyPickerTable.size() - 1, (minor ? pickerId - 101 : pickerId - 1));
    return {row, minor};
}

juce::String zell::songKeyNotSetMessage()
{
    return "The song key at bar 1 isn't set yet - it shows \"C?\".\n\nDouble-click it and choose the key the song "
           "starts in. Then double-click this key change and choose it again: Zellbox can then offer to move the "
           "chords by the right amount.";
}

std::optional<zell::ButtonQuestion> zell::keyMoveQuestion (int chordCount, const juce::String& rangeText,
                                                           const juce::String& newKeyName, int shift,
                                                           const KeyRangeNotes& notes)
{
    // Looped clips that cross the edge raise no question by themselves, since nothing would move.
    if (chordCount == 0 && notes.moved == 0)
        return std::nullopt;

    ButtonQuestion question;
    question.title = "Key change";
    const auto shiftText = describeSemitoneShift (shift);
    const auto notesText = counted (notes.moved, " MIDI note", " MIDI notes");
    auto& text = question.message;

    if (chordCount > 0)
    {
        text << "Move the " << counted (chordCount, " chord ", " chords ") << rangeText << " into " << newKeyName
             << "?\n\nThey go " << shiftText << ", so the chord track - and any loop that follows it - matches the new "
             << "key.";

        if (notes.moved > 0)
            text << "\n\nThe MIDI parts there can go with them: " << notesText << " (drum parts are left alone).";
    }
    else
    {
        text << "Move the MIDI parts " << rangeText << " into " << newKeyName << "?\n\n"
             << notesText << " go " << shiftText << " (drum parts are left alone).";
    }

    if (notes.moved > 0 && notes.stopped > 0)
        text << "\n\n"
             << counted (notes.stopped, " note still ringing", " notes still ringing")
             << " in the old key at the change will stop at its bar line, so they don't clash.";

    if (notes.loopedCrossing > 0)
        text << "\n\n"
             << counted (notes.loopedCrossing, " looped MIDI clip crosses", " looped MIDI clips cross")
             << " the edge of this key and "
             << (notes.loopedCrossing == 1 ? "is left as it is." : "are left as they are.");

    // Only what there is to move is offered. escapeAnswer keeps its default 0, which is leaveThem,
    // so Escape stands for changing nothing.
    if (chordCount > 0 && notes.moved > 0)
        question.buttons = {{"Chords and MIDI", chordsAndMidi}, {"Chords only", chordsOnly}, {"Leave them", leaveThem}};
    else if (chordCount > 0)
        question.buttons = {{"Move the chords", chordsOnly}, {"Leave them", leaveThem}};
    else
        question.buttons = {{"Move the MIDI", midiOnly}, {"Leave them", leaveThem}};

    return question;
}

juce::String zell::keyMoveReport (int answer, int chordsChanged, const KeyRangeNotes& done, const juce::String& keyName)
{
    juce::StringArray parts;

    // The chords are named even when none changed. Notes counted in done are reported whatever the
    // answer, so after a chords-only move it must hold no moved notes.
    if (answer != midiOnly)
        parts.add (counted (chordsChanged, " chord", " chords"));

    // Without the second test a MIDI-only move of no notes would leave a gap in the sentence; it
    // reads "Moved 0 MIDI notes into D." instead.
    if (done.moved > 0 || parts.isEmpty())
        parts.add (counted (done.moved, " MIDI note", " MIDI notes"));

    auto text = "Moved " + parts.joinIntoString (" and ") + " into " + keyName + ".";

    if (done.stopped > 0)
        text << " " << counted (done.stopped, " old-key note stops", " old-key notes stop") << " at the change.";

    return text;
}
