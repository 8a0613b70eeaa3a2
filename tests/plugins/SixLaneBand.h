#pragma once

#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/PluginCache.h"
#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/MelodyPart.h"
#include "riffmill/engine/PadPart.h"
#include "riffmill/engine/PianoPart.h"
#include "riffmill/engine/ResolvedStyle.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Shared by the SoundFont tests and the SoundFont benchmark.
namespace zell::test
{

/** A full band from the arrangement engine's own lane generators: pad, bass, piano, guitar, melody and drums of a
    pop song with full voicings, bars long (a multiple of 8), one MIDI track per lane with its program and its level
    as controller 7, drums on channel 10, the others on channels 1 to 5, at 120 BPM and 480 ticks per quarter. */
inline juce::MidiFile makeSixLaneBand (int bars)
{
    riffmill::Song song;
    song.key = "C";
    song.genre = "pop";
    song.arranger = true;
    const char* roots[] = {"C", "A", "F", "G", "E", "D", "F", "G"};

    for (int s = 0; s < bars / 8; ++s)
    {
        riffmill::Section section;
        section.id = s % 2 == 0 ? "Verse" : "Chorus";
        section.lanePatterns.melody = s % 2 == 0 ? "call" : "hook";

        for (int c = 0; c < 8; ++c)
        {
            riffmill::Chord chord;
            chord.note = roots[c];
            chord.quality = c == 1 || c == 4 ? "min" : "maj";
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    const auto timeline = riffmill::makeChordTimeline (song);
    const auto style = riffmill::resolveStyle (song);

    struct Lane
    {
        riffmill::LaneEvents events;
        int channel, program, level;
    };

    const Lane lanes[] = {
        {riffmill::makePadPart (timeline, style, song.arranger), 1, song.patchPad, song.lvlPad},
        {riffmill::makeBassPart (timeline, style, song.arranger, &song), 2, song.patchBass, song.lvlBass},
        {riffmill::makePianoPart (timeline, style, song.arranger), 3, song.patchPiano, song.lvlPiano},
        {riffmill::makeGuitarPart (timeline, style, song.arranger, 0, &song), 4, song.patchGuitar, song.lvlGuitar},
        {riffmill::makeMelodyPart (timeline, style, song.key, song.mode, &song), 5, song.patchMelody, song.lvlMelody},
        {riffmill::makeDrumPart (timeline, style, &song), 10, -1, song.lvlDrums},
    };

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    file.addTrack (conductor);

    for (const auto& lane : lanes)
    {
        juce::MidiMessageSequence s;

        if (lane.program >= 0)
            s.addEvent (juce::MidiMessage::programChange (lane.channel, lane.program), 0);

        s.addEvent (juce::MidiMessage::controllerEvent (lane.channel, 7, juce::jlimit (0, 127, lane.level)), 0);

        for (const auto& e : lane.events)
            s.addEvent (
                e.on ? juce::MidiMessage::noteOn (lane.channel, e.note, (juce::uint8)juce::jlimit (1, 127, e.velocity))
                     : juce::MidiMessage::noteOff (lane.channel, e.note),
                e.tick);

        s.sort();
        s.updateMatchedPairs();
        file.addTrack (s);
    }

    return file;
}

/** Puts each track of a MIDI file with notes on a track of its own: one MIDI clip on the track's channel (120 BPM
    assumed, as the edit's default) into a new "soundFont" instrument. Returns the length in seconds. */
inline double addMidiFileAsTracks (engine::Edit& edit, const juce::MidiFile& file)
{
    const auto tpq = (double)file.getTimeFormat();
    double lastBeat = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);
        int channel = 0;

        for (auto* e : sequence)
            if (e->message.getChannel() > 0)
            {
                channel = e->message.getChannel();
                break;
            }

        if (channel == 0)
            continue;

        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
        double end = 0.0;

        for (auto* e : sequence)
            end = std::max (end, e->message.getTimeStamp() / tpq);

        auto clip = track->insertMIDIClip ({0.0, end * 0.5 + 1.0});
        auto& list = clip->getSequence();
        list.setMidiChannel (channel, nullptr);

        for (auto* e : sequence)
        {
            const auto& m = e->message;
            const auto beat = m.getTimeStamp() / tpq;

            if (m.isNoteOn() && e->noteOffObject != nullptr)
                list.addNote (m.getNoteNumber(), beat, e->noteOffObject->message.getTimeStamp() / tpq - beat,
                              m.getVelocity(), 0, nullptr);
            else if (m.isController())
                list.addControllerEvent (beat, m.getControllerNumber(), m.getControllerValue() << 7, nullptr);
            else if (m.isProgramChange())
                list.addControllerEvent (beat, engine::MidiControllerEvent::programChangeType,
                                         m.getProgramChangeNumber() << 7, nullptr);
        }

        lastBeat = std::max (lastBeat, end);
    }

    return lastBeat * 0.5;
}

} // namespace zell::test
