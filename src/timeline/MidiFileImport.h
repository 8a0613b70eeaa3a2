#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

/** A standard MIDI file onto the timeline as new tracks that sound at once: each part (a MIDI track and channel
    that carries events) on a track of its own, named after the file's track, with the program's SoundFont
    instrument first in its chain and one MIDI clip from the import time. Message thread; the caller opens the undo
    transaction. */
namespace zell
{
/** What an import made: its new tracks in order, or why nothing was made. */
struct MidiImport
{
    juce::Array<engine::AudioTrack*> newTracks;
    juce::String problem; ///< empty when the file was read
};

/** Imports the file at the time, each new track after the one before it (the first after `preceding`, or where the
    engine puts a track inserted after none). A melodic part plays on channel 1, a drum part (channel 10, or a track
    name holding "drum") on channel 10. The file's tempo and meter are left out: the project's stay. */
MidiImport importMidiFileOntoNewTracks (engine::Edit&, const juce::File&, double timeSeconds,
                                        engine::Track* preceding = nullptr);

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
