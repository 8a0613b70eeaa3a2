#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/PitchSequence.h"
#include "riffmill/model/Song.h"
#include "timeline/TimelineDrawing.h"
#include "tracks/TrackIdentifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace bandsendtest
{
/** python3: each band track of the saved project (argument 1) against the MIDI track of its name in the band's file
    (argument 2), read with xml.etree and mido: the same notes (pitch and beat, the project's later by
    the offset in beats, argument 3, at 120 BPM). Prints a line per track, "<name> <notes> ok" or "... differs". */
inline constexpr const char* bandNotesAgree = R"(
import sys, mido, xml.etree.ElementTree as ET
project, midi, offset = sys.argv[1], sys.argv[2], float(sys.argv[3])
song = mido.MidiFile(midi)
expected = {}
for track in song.tracks:
    name, tick, notes = None, 0, []
    for message in track:
        tick += message.time
        if message.type == 'track_name' and name is None:
            name = message.name.strip()
        if message.type == 'note_on' and message.velocity > 0:
            notes.append((message.note, round(tick / song.ticks_per_beat + offset, 3)))
    if name and notes:
        expected[name] = sorted(notes)
for track in ET.parse(project).getroot().iter('TRACK'):
    key = track.get('zellRiffmillBand')
    if key is None or key.startswith('Feature'):
        continue
    found = []
    for clip in track.iter('MIDICLIP'):
        start = float(clip.get('start')) * 2.0
        for note in clip.iter('NOTE'):
            found.append((int(note.get('p')), round(start + float(note.get('b')), 3)))
    name = track.get('name')
    print(name, len(found), 'ok' if sorted(found) == expected.get(name) else 'differs')
)";

/** One MIDI track of a bed: its name (none when empty) and one note from the first beat to the last. */
struct Part
{
    juce::String name;
    double firstBeat = 0.0, lastBeat = 4.0;
};

/** A bed whose MIDI holds a conductor track, then a track per part, at 480 ticks a quarter. */
inline riffmill::Bed bedOf (const std::vector<Part>& parts, const juce::String& key = "C", bool minor = false)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    midi.addTrack (conductor);

    for (const auto& part : parts)
    {
        juce::MidiMessageSequence track;

        if (part.name.isNotEmpty())
            track.addEvent (juce::MidiMessage::textMetaEvent (3, part.name), 0);

        track.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), part.firstBeat * 480);
        track.addEvent (juce::MidiMessage::noteOff (1, 48), part.lastBeat * 480);
        midi.addTrack (track);
    }

    juce::MemoryOutputStream out;
    midi.writeTo (out, 1);
    riffmill::Bed bed;
    bed.midiData = out.getMemoryBlock();
    bed.trackCount = (int)parts.size();
    bed.key = key;
    bed.minor = minor;
    return bed;
}

/** A track after the others, with a band key when one is given. */
inline engine::AudioTrack& addTrack (engine::Edit& edit, const juce::String& name, const juce::String& bandKey = {})
{
    const auto tracks = edit.getAudioTracks();
    auto track = edit.insertNewAudioTrack ({nullptr, tracks.isEmpty() ? nullptr : tracks.getLast()});
    track->setName (name);

    if (bandKey.isNotEmpty())
        track->state.setProperty (zell::IDs::zellRiffmillBand, bandKey, nullptr);

    return *track;
}

/** A MIDI clip over the seconds with a note of each pitch at its start, on the MIDI channel. */
inline engine::MidiClip& addMidiClip (engine::AudioTrack& track, double start, double end,
                                      std::initializer_list<int> pitches, int channel = 1)
{
    auto clip = track.insertMIDIClip ({start, end});
    clip->getSequence().setMidiChannel (channel, nullptr);

    for (auto pitch : pitches)
        clip->getSequence().addNote (pitch, 0.0, 1.0, 100, 0, nullptr);

    return *clip;
}

/** The song key as chosen: root pitch and mode on the first key setting. */
inline void chooseSongKey (engine::Edit& edit, int pitch, bool minor = false)
{
    auto* key = edit.pitchSequence.getPitch (0);
    key->setPitch (pitch);
    key->setScale ((int)(minor ? engine::ScaleType::minor : engine::ScaleType::major));
    key->state.setProperty (zell::songKeySetProperty, true, nullptr);
}
} // namespace bandsendtest
