#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "riffmill/model/MidiTempoMap.h"

/** A standard MIDI file onto the timeline as new tracks that sound at once: each part (a MIDI track and channel
    that carries events) on a track of its own, named after the file's track, with the program's SoundFont
    instrument first in its chain and one MIDI clip from the import time. Message thread; the caller opens the undo
    transaction. */
namespace zell
{
/** What the timeline asks of a MIDI import. */
struct MidiImportRequest
{
    double timeSeconds = 0.0;
    engine::Track* preceding = nullptr;   ///< new tracks go after it, each after the one before
    engine::AudioTrack* rowTrack = nullptr; ///< the row under a drop: a file of one part goes onto it
    bool applyTempo = false;              ///< the file's tempo and meter go into the song at once
    bool mayBeChordFile = true;           ///< false for the band's own file: its markers are never a chord sheet
};

/** What a timeline import made and found, for the panel to place and offer. */
struct TimelineMidiImport
{
    juce::Array<engine::AudioTrack*> newTracks;
    int partsOnRow = 0;                 ///< 1 when the one part went onto the row's track
    engine::Track* preceding = nullptr; ///< the last track made (the request's when none)
    double startBeat = 0.0;             ///< where the file's beat 0 lies (a bar start for chord-marker files)
    double clipStart = 0.0;             ///< seconds
    juce::Array<std::pair<double, juce::String>> sections; ///< edit seconds and names of the file's song parts
    juce::var chords;                   ///< objects "name", "beat", "beats" to place; void when they stay out
    MidiTempoMap tempoMap;              ///< the file's map, kept for the offer unless it was applied
    bool read = false;                  ///< false when the engine's reader could not read the file
    juce::String problem;               ///< why nothing was read, naming the file; empty when it was
};

/** Imports a MIDI file as the timeline's drop does, through the engine's reader: each part that carries events on
    a new track with the SoundFont instrument first (or the one part onto the row's track), named from the file's
    FF 03 and FF 04 texts, melodic parts on channel 1 and drums on 10. A chord-marker file imports no notes and is
    placed on a bar start. With applyTempo the file's tempo map goes in from the import position on; otherwise it
    is returned to be offered. The chords are returned when the file is a chord-marker file or the song has no
    chords yet. The caller opens the undo transaction. */
TimelineMidiImport importMidiFile (engine::Edit&, const juce::File&, const MidiImportRequest&);

/** The warning that imported MIDI parts are silent because the default SoundFont is missing: given once a run, the
    first time an import has put parts on new tracks. The program keeps one (forThisRun); tests make their own. */
class MissingSoundFontWarning
{
public:
    /** Whether to warn now: false once asked after an import with new tracks, whatever was found; else true when
        the default font file does not exist as a file. */
    bool isDue (int newTracks, const juce::File& defaultFontFile);

    static MissingSoundFontWarning& forThisRun();

    static constexpr const char* title = "MIDI imported (silent)";
    static constexpr const char* message =
        "The MIDI parts were imported onto their own tracks, but no gm.sf2 was found next to Zellbox, so they're "
        "silent. Place a General-MIDI soundfont named gm.sf2 beside the app, or add your own VSTi per track.";

private:
    bool asked = false;
};
} // namespace zell
