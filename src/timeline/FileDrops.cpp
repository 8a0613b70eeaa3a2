/*
 * Works out what a file drop on the timeline means from its arguments alone, without changing the
 * edit. placeFileDrop turns the pointer's surroundings into a time, a row and a track to add
 * after, asking trackHasSynth before it offers the row's track for audio. For chords,
 * notesForChords puts a MIDI file's notes into beats, and chordReadSpan turns their extent and the
 * drop beat into whole bars.
 */
#include "timeline/FileDrops.h"

#include "engine/plugins/Plugin.h"

namespace zell
{
bool isTimelineAudioFile (const juce::File& file)
{
    return file.hasFileExtension ("wav;aif;aiff;flac;mp3;ogg;m4a");
}

bool isTimelineMidiFile (const juce::File& file)
{
    return file.hasFileExtension ("mid;midi");
}

juce::String dropUndoName (const juce::StringArray& files)
{
    return files.size() == 1 ? "Drop " + juce::File (files[0]).getFileName()
                             : "Drop " + juce::String (files.size()) + " files";
}

bool trackHasSynth (const engine::Track& track)
{
    if (const auto* audioTrack = dynamic_cast<const engine::AudioTrack*> (&track))
        for (int i = 0; i < audioTrack->pluginList.size(); ++i)
            if (auto* plugin = audioTrack->pluginList[i]; plugin != nullptr && plugin->isSynth())
                return true;

    return false;
}

FileDropPlace placeFileDrop (const FileDropView& view)
{
    FileDropPlace place;

    if (view.forcedTime >= 0.0)
        place.time = view.forcedTime;
    else
        place.time = juce::jmax (0.0, view.overHeaders || view.overRuler ? view.leftEdgeTime : view.pointerTime);

    // Rows show only some tracks (take tracks and hidden ones have none), so the row maps through the rows' tracks.
    if (!view.overHeaders && !view.aboveRows && juce::isPositiveAndBelow (view.rowIndex, view.rowTracks.size()))
        place.rowTrack = view.rowTracks[view.rowIndex];

    if (place.rowTrack != nullptr && place.rowTrack->getClips().isEmpty() && !trackHasSynth (*place.rowTrack))
        place.audioTarget = place.rowTrack;

    // A forced track counts only while it is an audio track on the timeline; otherwise new tracks
    // go after the last one, or after none (null) when the timeline is empty.
    const auto forced = dynamic_cast<engine::AudioTrack*> (view.forcedTrack);
    place.preceding = forced != nullptr && view.timelineTracks.contains (forced) ? view.forcedTrack
                      : view.timelineTracks.isEmpty()                             ? nullptr
                                                                                  : view.timelineTracks.getLast();
    return place;
}
} // namespace zell

namespace zell
{
juce::Array<ChordSourceNote> notesForChords (const juce::MidiFile& file)
{
    juce::Array<ChordSourceNote> notes;
    const auto ticks = (double)file.getTimeFormat();

    // SMPTE files have a negative time format, so they give no notes here.
    if (ticks <= 0.0)
        return notes;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // Matching note-offs writes to the sequence, so it is done on a copy.
        juce::MidiMessageSequence track (*file.getTrack (t));
        track.updateMatchedPairs();

        for (const auto* event : track)
        {
            if (!event->message.isNoteOn (false) || event->message.getChannel() == 10)
                continue;

            const auto start = event->message.getTimeStamp() / ticks;
            const auto end = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() / ticks
                                                             : start + 1.0;

            if (end > start)
                notes.add ({start, end, event->message.getNoteNumber()});
        }
    }

    return notes;
}

std::pair<double, double> chordReadSpan (const juce::Array<ChordSourceNote>& notes, double dropBeat, double barBeats)
{
    const auto bar = juce::jmax (1.0e-6, barBeats);
    double lastEnd = 0.0;

    for (const auto& note : notes)
        lastEnd = juce::jmax (lastEnd, note.end);

    // With 4-beat bars, a drop at 5.9 rounds to beat 4, and notes ending at 8.5 take 3 bars,
    // giving 4 to 16. The 1.0e-6 keeps notes that end on a bar line, give or take rounding, from
    // claiming another bar. Without notes the span is empty.
    const auto start = juce::jmax (0.0, std::round (juce::jmax (0.0, dropBeat) / bar) * bar);
    return {start, start + std::ceil (lastEnd / bar - 1.0e-6) * bar};
}
} // namespace zell
