#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
class Edit;
}

namespace zell
{
inline constexpr int songMidiTicksPerQuarter = 960;
inline constexpr const char* noMidiTracksToExport = "No MIDI tracks to export.";
inline constexpr const char* midiFileNotWritten = "Couldn't write the MIDI file.";

/** The whole song's MIDI as one Format 1 file, or why there is none. */
struct SongMidi
{
    /** The tempo track (tempo and time-signature points, no name), then one named track per audio track that
        holds MIDI, in the edit's track order. */
    juce::MidiFile file;

    /** The tracks after the tempo track, and the notes they hold. */
    int numMidiTracks = 0, numNotes = 0;

    /** Not empty when the song holds no MIDI to write. */
    juce::String refusal;
};

/** Collects the MIDI clips of every audio track (nested, muted and hidden ones too) at 960 ticks a quarter note.
    Notes and events sit where they sound: at their beat plus the clip's content start beat, so a clip trimmed at
    its start keeps its notes in place and leaves out those the trim hides; notes are cut at the clip's end. On
    one track a note of the same pitch starting within 11.52 ticks of one already written is left out. Controllers
    go out as 7-bit values, the pitch wheel in 14 bits, channel pressure as is; programs and poly pressure stay
    out. At one tick note-offs come before the rest, and each track's name is the last of its first tick. Message
    thread. */
SongMidi buildSongMidi (const engine::Edit&);

/** The file a chosen name stands for: ".mid" added when the name has no extension, any other kept. */
juce::File songMidiFileFor (const juce::File& chosen);

/** Writes the file as a Format 1 standard MIDI file in one piece (zell::platform::writeWholeFile): a failed write
    leaves whatever stood at the target as it was. Any thread. */
bool writeSongMidiFile (const juce::MidiFile&, const juce::File& target);

/** Writes the file (writeSongMidiFile) and, once it is written, remembers its folder as the last browse folder.
    Returns what the toast says: "Exported song to " and the file's name, or "Couldn't write the MIDI file.".
    Message thread. */
juce::String saveSongMidi (const juce::MidiFile&, const juce::File& target);
} // namespace zell
