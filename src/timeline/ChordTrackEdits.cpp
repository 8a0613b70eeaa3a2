/*
 * Writes chord names into the edit so that a chord clip's label and its progression hold the same
 * chord. Filling the track empties it first, then inserts one clip per usable list entry and
 * passes each through the same naming step that works on a single clip. Song positions arrive in
 * beats and are turned into times by the edit's tempo sequence.
 */
#include "timeline/ChordTrackEdits.h"

#include "engine/Identifiers.h"
#include "engine/model/ChordTrack.h"

void zell::setChordClipName (engine::ChordClip& clip, const juce::String& name)
{
    clip.setName (name);
    auto* generator = clip.getPatternGenerator();

    if (generator == nullptr)
        return;

    auto* undo = &clip.edit.getUndoManager();

    // The engine's item reads "name" as its chord until a chord name is set on it; setting one clears "pitches".
    // Both are written as the engine writes chord names ("am7" becomes "Am7").
    if (const auto items = generator->getProgressionItems(); !items.isEmpty())
        items.getFirst()->setChordName (name, undo);
    else if (auto progression = generator->state.getChildWithName (engine::IDs::PROGRESSION); progression.isValid())
    {
        const auto stored = engine::ProgressionItem::normaliseChordName (name);
        progression.addChild (juce::ValueTree (engine::IDs::PROGRESSIONITEM, {{engine::IDs::name, stored}}), 0, undo);
    }
}

int zell::placeChordsOnChordTrack (engine::Edit& edit, const juce::var& chords)
{
    const auto* list = chords.getArray();

    if (list == nullptr || list->isEmpty())
        return 0;

    // Made only after the list has been checked, so an unusable value neither creates the track
    // nor clears it.
    auto& track = edit.ensureChordTrack();

    for (auto* clip : track.getClips())
        clip->removeFromParent();

    int made = 0;
    const auto& tempo = edit.tempoSequence;

    for (const auto& chord : *list)
    {
        const auto name = chord.getProperty ("name", {}).toString();

        if (name.isEmpty())
            continue;

        const auto beat = (double)chord.getProperty ("beat", 0.0);
        const auto beats = juce::jmax ((double)chord.getProperty ("beats", 4.0), 0.25);
        // Start and end are converted separately, so a tempo change inside the chord is allowed
        // for; at a steady 120 bpm in 4/4, beat 4 with 4 beats runs from 2 s to 4 s.
        const auto clip =
            track.insertNewClip (engine::ClipType::chord, name, {tempo.toTime (beat), tempo.toTime (beat + beats)});

        if (auto* chordClip = dynamic_cast<engine::ChordClip*> (clip.get()))
        {
            setChordClipName (*chordClip, name);
            ++made;
        }
    }

    return made;
}
