/*
 * Fills one of the song's four feature tracks from a file on disk. A file recognised as audio is
 * copied into the Feature Audio folder and referred to by name, while anything else must parse as
 * MIDI and is stored as bytes inside the track. Both paths finish their reading, checking and
 * copying before the undo step is recorded, so a failed import leaves the song and its undo
 * history as they were. After that the slot is rebuilt from a fresh track, and afterFeatureImport
 * and a toast end the job.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/DataFolder.h"
#include "platform/WholeFileReader.h"
#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/model/ChordMidi.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FeatureAudioFiles.h"
#include "riffmill/ui/FeatureTrackRules.h"


namespace
{
constexpr int toastMs = 2200;

/** The track an import fills: empty but for the level, which carries over when it had content. */
riffmill::FeatureTrack freshTrackFor (const riffmill::FeatureTrack& earlier)
{
    riffmill::FeatureTrack track;
    track.level = earlier.isUsed() ? earlier.level : 100;
    return track;
}

juce::String importedToast (int index, const juce::String& name, const juce::String& note)
{
    // The index counts from 0 but is shown from 1: index 0 with the name "Solo" and no note gives
    // "Feature Track 1: Solo". The full stop comes only with a note.
    return "Feature Track " + juce::String (index + 1) + ": " + name + note + (note.isNotEmpty() ? "." : "");
}
} // namespace

juce::File RiffmillNativePanel::featureAudioFolderFile() const
{
    const auto set = riffmill::featureAudioFolderText();

    // Only an absolute path counts as a chosen folder. An empty or relative text falls back to the
    // named folder inside the data folder.
    if (juce::File::isAbsolutePath (set))
        return juce::File (set);

    return zell::dataFolder().getChildFile (riffmill::featureAudioFolderName);
}

juce::String RiffmillNativePanel::copyIntoFeatureAudio (const juce::File& file)
{
    return riffmill::copyIntoFeatureAudio (file, featureAudioFolderFile());
}

void RiffmillNativePanel::importFeatureFile (int index, const juce::File& file)
{
    if (riffmill::isFeatureAudioFile (file.getFullPathName()))
    {
        importFeatureAudio (index, file);
        return;
    }

    // Larger than a sketch may carry: the sketch's own reader would drop the part, so it is not read at all.
    juce::MemoryBlock bytes;

    // The size is tested before loading, so an oversized file never reaches memory.
    if (!zell::platform::isRegularFile (file) || file.getSize() <= 0 ||
        file.getSize() > (juce::int64)riffmill::maxSongMidiBytes || !file.loadFileAsData (bytes) || bytes.isEmpty())
    {
        showToast ("Couldn't read that MIDI file.", toastMs);
        return;
    }

    // The stream reads from bytes without copying them, so bytes must outlive it.
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;

    if (!midi.readFrom (in, false))
    {
        showToast ("That isn't a readable MIDI file.", toastMs);
        return;
    }

    const auto name = file.getFileNameWithoutExtension();
    // Worked out before the slot is replaced, so the song passed in still holds the track's
    // earlier content.
    const auto placement = riffmill::placeFeatureMidi (midi, state.song, name);

    recordUndoStep();

    const auto i = juce::jlimit (0, 3, index);
    auto& track = featureTrackAt (i);
    // The helper returns a new track by value, so the old level is read before the slot is
    // overwritten.
    track = freshTrackFor (track);
    track.midi = bytes;
    track.name = name;
    track.baseKey = state.song.key;
    track.keepPlace = true;
    track.startBar = placement.startBar;
    track.fromBar = placement.fromBar;
    track.leadBeats = placement.leadBeats;

    afterFeatureImport (i);
    showToast (importedToast (i, name, placement.note), toastMs);
}

void RiffmillNativePanel::importFeatureAudio (int index, const juce::File& file)
{
    const auto lengthSeconds = riffmill::featureAudioSeconds (file);

    if (lengthSeconds <= 0.0)
    {
        showToast ("Couldn't read that audio file.", toastMs);
        return;
    }

    const auto kept = copyIntoFeatureAudio (file);

    if (kept.isEmpty())
    {
        showToast ("Couldn't copy that recording into the Feature Audio folder.", toastMs);
        return;
    }

    recordUndoStep();

    const auto i = juce::jlimit (0, 3, index);
    auto& track = featureTrackAt (i);
    track = freshTrackFor (track);
    // Only the file name of the copy goes into the song, not its path. The displayed name comes
    // from the source file instead.
    track.audio = juce::File (kept).getFileName();
    track.name = file.getFileNameWithoutExtension();
    track.audioBpm = riffmill::safeSongTempo (state.song.bpm);

    // A Band-in-a-Box track comes with its chord file, which gives its tempo and its two bars of count-in.
    juce::String note;
    const auto chords = riffmill::scanMidiFilesForChords (file, lengthSeconds);

    if (!chords.chords.isEmpty() && chords.lastBarSeconds > 0.0)
    {
        if (chords.bpm > 0.0)
            track.audioBpm = chords.bpm;

        // Skips two bars: with lastBarSeconds at 2.0 the track starts 4.0 seconds into the
        // recording. If the chord file gives no tempo, the song's tempo set above stays.
        track.audioStartSec = 2.0 * chords.lastBarSeconds;
        note = " - a Band-in-a-Box track: lined up past its count-in";
    }

    afterFeatureImport (i);
    showToast (importedToast (i, track.name, note), toastMs);
}
