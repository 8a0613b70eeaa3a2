#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "riffmill/model/Song.h"
#include "timeline/SketchKeyCheck.h"

/** What a band sent into the project takes along from Riffmill, and what it finds there. Message thread; every
    change goes through the edit's undo manager, so it belongs to the send's undo step. */

/** Puts a lane's band-mix row on its project track as plugins, before the track's own volume plugin (appended when
    it has none): a high-pass at the low cut, a channel strip whose equaliser and compressor take the row's gains and
    compression, and a reverb of the band's type and size at the row's send. A row of zeros changes nothing; a type
    the engine cannot make is left out and the rest applied. */
void applyBandMixToTrack (engine::Edit&, engine::AudioTrack&, const riffmill::LaneMix&, int reverbType,
                          int reverbSize);

/** The project's other MIDI parts: every MIDI clip except on band tracks, on channel 10 or on a track whose name
    holds "drum" (any letter case), in track order. */
juce::Array<engine::MidiClip*> otherMidiParts (const engine::Edit&);

/** Adds the project's other MIDI parts that hold notes to the check. */
void collectOtherMidiParts (const engine::Edit&, zell::SketchKeyCheck&);
