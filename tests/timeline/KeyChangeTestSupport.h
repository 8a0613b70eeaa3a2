#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "engine/model/MidiNote.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineDrawing.h"

// The song that key changes are tried on, at 120 BPM in 4/4 (bar n starts at beat 4 (n - 1), at 2 (n - 1) s): the
// song key C (chosen), a key change to C at bar 17, a chord at bar 1 and four chords in bars 9-16; on "Keys" a clip
// over bars 5-16 with an E at bar 5, an F struck half a beat before bar 9 and held two beats, and twelve notes in
// bars 9-16; on "Drums" a part in bars 9-12; on "Pad" a looped clip over bars 15-18.
namespace keytest
{
constexpr double secondsOfBar (int bar)
{
    return 2.0 * (bar - 1);
}

inline void addChord (engine::Edit& edit, const juce::String& name, int bar, int bars)
{
    auto clip = edit.ensureChordTrack().insertNewClip (engine::ClipType::chord, name,
                                                       {secondsOfBar (bar), secondsOfBar (bar + bars)});
    zell::setChordClipName (*dynamic_cast<engine::ChordClip*> (clip.get()), name);
}

inline engine::MidiClip& addMidi (engine::Edit& edit, const juce::String& trackName, int fromBar, int toBar)
{
    auto track = edit.insertNewAudioTrack ({});
    track->setName (trackName);
    return *track->insertMIDIClip ({secondsOfBar (fromBar), secondsOfBar (toBar)}, trackName);
}

/** The twelve notes' pitches in bars 9-16. */
inline const int stretchPitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79};

inline void buildKeySong (engine::Edit& edit, bool withChordTrack = true)
{
    auto& songKey = *edit.pitchSequence.getPitch (0);
    songKey.state.setProperty (zell::songKeySetProperty, true, nullptr);
    edit.pitchSequence.insertPitch (64.0, 60, 0, true, nullptr);

    if (withChordTrack)
    {
        addChord (edit, "C", 1, 2);

        for (auto [name, bar] : {std::pair{"C", 9}, std::pair{"F", 11}, std::pair{"G", 13}, std::pair{"Am", 15}})
            addChord (edit, name, bar, 2);
    }

    auto& keys = addMidi (edit, "Keys", 5, 17).getSequence();
    keys.addNote (64, 0.0, 4.0, 100, 0, nullptr);  // bar 5, outside the stretch
    keys.addNote (65, 15.5, 2.0, 100, 0, nullptr); // F from half a beat before bar 9

    for (int i = 0; i < 12; ++i)
        keys.addNote (stretchPitches[i], 16.0 + 2.5 * i, 1.0, 100, 0, nullptr);

    auto& drums = addMidi (edit, "Drums", 9, 13).getSequence();

    for (int i = 0; i < 4; ++i)
        drums.addNote (36, i * 2.0, 0.5, 100, 0, nullptr);

    auto& pad = addMidi (edit, "Pad", 15, 19);
    pad.setLoopRangeBeats ({0.0, 4.0});
    pad.getSequence().addNote (60, 0.0, 2.0, 100, 0, nullptr);
    pad.getSequence().addNote (64, 2.0, 2.0, 100, 0, nullptr);
    edit.getUndoManager().clearUndoHistory();
}

/** The key changes as "beat:name", with "?" on a song key not yet chosen. */
inline juce::String keysOf (const engine::Edit& edit)
{
    juce::StringArray out;
    const auto& keys = edit.pitchSequence;

    for (int i = 0; i < keys.getNumPitches(); ++i)
        out.add (juce::String (keys.getPitch (i)->getStartBeat()) + ":" + zell::keyName (*keys.getPitch (i)) +
                 (i == 0 && !zell::isSongKeySet (keys) ? "?" : ""));

    return out.joinIntoString (" ");
}

/** The chord names in time order. */
inline juce::String chordsOf (const engine::Edit& edit)
{
    juce::StringArray out;

    if (auto* track = edit.getChordTrack())
        for (auto* clip : track->getClips())
            if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
                out.add (zell::chordClipName (*chord));

    return out.joinIntoString (" ");
}

/** A track's notes as "pitch@start+length" in beats of the clip. */
inline juce::String notesOf (const engine::Edit& edit, const juce::String& trackName)
{
    juce::StringArray out;

    for (auto* track : edit.getAudioTracks())
        if (track->getName() == trackName)
            for (auto* clip : track->getClips())
                if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                    for (auto* note : midi->getSequence().getNotes())
                        out.add (juce::String (note->getNoteNumber()) + "@" + juce::String (note->getStartBeat()) +
                                 "+" + juce::String (note->getLengthBeats()));

    return out.joinIntoString (" ");
}
} // namespace keytest
