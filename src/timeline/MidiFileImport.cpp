/*
 * Puts a MIDI file into the edit and reports what it made or found. The notes come from the
 * engine's reader, chords and song sections from a chord reader, and track texts and a fallback
 * tempo map from a plain load. The start beat is fixed first, then the tempo map may be applied,
 * and only then are beats turned into seconds, so clips and sections land by the tempo then in
 * force. A check that asks once a run about the missing font stands beside it.
 */
#include "timeline/MidiFileImport.h"

#include "engine/midi/MidiFileImport.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "platform/WholeFileReader.h"
#include "riffmill/model/ChordMidi.h"
#include "timeline/MidiTempoMapEdits.h"
#include "timeline/TrackInputMenu.h"

namespace
{
/** The first text of a meta event type (FF 03 track name, FF 04 instrument) of a track, trimmed. */
juce::String firstMetaText (const juce::MidiMessageSequence& track, int type)
{
    // The first event of the type decides: if its text is blank the result is empty, even when a
    // later one has text.
    for (const auto* event : track)
        if (event->message.isMetaEvent() && event->message.getMetaEventType() == type)
            return event->message.getTextFromTextMetaEvent().trim();

    return {};
}

bool hasSoundingNote (const juce::MidiMessageSequence& track)
{
    // A note-on with velocity 0 counts as a note-off here, so a track holding only those is
    // treated as having no notes.
    for (const auto* event : track)
        if (event->message.isNoteOn (false))
            return true;

    return false;
}
} // namespace

bool zell::MissingSoundFontWarning::isDue (int newTracks, const juce::File& defaultFontFile)
{
    if (newTracks <= 0 || asked)
        return false;

    // Set before the file is looked at, so finding the font once also ends the asking; an import
    // without new tracks leaves the one chance unused.
    asked = true;
    return !defaultFontFile.existsAsFile();
}

zell::MissingSoundFontWarning& zell::MissingSoundFontWarning::forThisRun()
{
    static MissingSoundFontWarning warning;
    return warning;
}

namespace
{
/** The chords of a file as the chord lane places them, from a beat on. */
juce::var chordObjects (const riffmill::MidiChordInfo& info, double startBeat)
{
    juce::Array<juce::var> chords;

    for (const auto& chord : info.chords)
    {
        // The var takes shared ownership of the object. A chord at beat 4 of a file that lands on
        // beat 8 is stored at beat 12.
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", chord.name);
        object->setProperty ("beat", startBeat + chord.beat);
        object->setProperty ("beats", chord.length);
        chords.add (juce::var (object));
    }

    return chords;
}

bool songHasChords (const engine::Edit& edit)
{
    // A missing chord track and one without clips both count as no chords.
    const auto* chordTrack = edit.getChordTrack();
    return chordTrack != nullptr && !chordTrack->getClips().isEmpty();
}
} // namespace

zell::TimelineMidiImport zell::importMidiFile (engine::Edit& edit, const juce::File& source,
                                               const MidiImportRequest& request)
{
    TimelineMidiImport result;
    result.preceding = request.preceding;
    juce::MemoryBlock bytes;

    if (const auto read = zell::platform::readWholeFile (source, riffmill::maxMidiFileBytes, bytes); read.failed())
    {
        result.problem = read.getErrorMessage();
        return result;
    }

    juce::MemoryInputStream stream (bytes, false);
    auto parts = engine::MidiFileImport::readSeparateTracks (stream);

    if (!parts)
    {
        result.problem = "\"" + source.getFileName() +
                         "\" is no MIDI file that can be imported (it is damaged, or counts its time in frames).";
        return result;
    }

    result.read = true;
    auto info = riffmill::readChordsFromMidiFile (source);

    // Emptying info drops its sections and tempo map along with the chords; the map is then read
    // from the loaded file below.
    if (!request.mayBeChordFile)
        info = {};

    const auto chordFile = info.isChordFile && !info.chords.isEmpty();

    // A chord-marker file's notes are its count-in and the chords' own notes: not music to import.
    if (chordFile)
    {
        parts->parts.clear();
        parts->channels.clear();
    }

    // Leaves before any tempo change: a file with neither parts nor chords alters nothing, yet
    // still reports read as true.
    if (parts->parts.empty() && info.chords.isEmpty())
        return result;

    auto& tempo = edit.tempoSequence;
    const auto time = juce::jmax (0.0, request.timeSeconds);
    auto startBeat = tempo.toBeats (time);

    if (chordFile)
    {
        const auto position = tempo.toBarsAndBeats (time);
        const auto numerator = juce::jmax (1, tempo.getTimeSigAt (time).getNumerator());
        // Rounds to the nearest bar, half going up: in 4/4, 1.9 beats into a bar goes back to its
        // start, 2.0 goes on to the next bar.
        const auto bar = position.beats >= numerator / 2.0 ? position.bars + 1 : position.bars;
        startBeat = tempo.toBeats (engine::BarsAndBeats{bar, 0.0});
    }

    result.startBeat = startBeat;
    juce::MidiFile loaded;
    const auto loadedOk = riffmill::readMidiFile (source, loaded, true).wasOk();
    auto map = info.tempoMap;

    if (map.tempos.isEmpty() && map.timeSigs.isEmpty() && loadedOk)
        map = readMidiTempoMap (loaded);

    // The file's beats count from where it lands, so its tempo changes land there too, not at its own beats.
    if (request.applyTempo)
        applyTempoMapAt (edit, map, startBeat);
    else
        result.tempoMap = map;

    const auto length = parts->lengthBeats > 0.0 ? parts->lengthBeats : 16.0;
    // Worked out after the tempo map went in, since the same beat may now lie at another second.
    // Without a length from the reader the clip gets 16 beats.
    const engine::TimeRange range{tempo.toTime (startBeat), tempo.toTime (startBeat + length)};
    result.clipStart = range.start;

    juce::StringArray trackNames, instrumentNames;

    for (int t = 0; loadedOk && t < loaded.getNumTracks(); ++t)
        if (hasSoundingNote (*loaded.getTrack (t)))
        {
            trackNames.add (firstMetaText (*loaded.getTrack (t), 3));
            instrumentNames.add (firstMetaText (*loaded.getTrack (t), 4));
        }

    const auto fileName = source.getFileNameWithoutExtension();
    const auto onRow = request.rowTrack != nullptr && parts->parts.size() == 1;
    auto* undo = &edit.getUndoManager();

    for (size_t index = 0; index < parts->parts.size(); ++index)
    {
        engine::AudioTrack::Ptr track = onRow ? engine::AudioTrack::Ptr (request.rowTrack)
                                              : edit.insertNewAudioTrack ({nullptr, result.preceding});

        if (track == nullptr)
            continue;

        // An index past the end of a StringArray gives an empty string, so a part without a name
        // falls back to the file's name.
        const auto partName = trackNames[(int)index];

        if (!onRow)
        {
            // Each new track becomes the anchor for the next, which keeps the tracks in the order
            // of the parts.
            result.preceding = track.get();
            track->setName (partName.isNotEmpty()        ? partName
                            : parts->parts.size() == 1 ? fileName
                                                       : fileName + " " + juce::String ((int)index + 1));
        }

        if (auto clip = track->insertMIDIClip (range))
        {
            clip->getSequence().addFrom (*parts->parts[index], undo);
            const auto channel = parts->channels[index];
            // Channel 10 or a name such as "Drumkit" makes a drum part; on the row's track that
            // track's own channel is used instead, raised to at least 1.
            const auto drums = channel == 10 || partName.containsIgnoreCase ("drum");
            clip->getSequence().setMidiChannel (onRow ? juce::jmax (1, getTrackMidiChannel (*track)) : drums ? 10 : 1,
                                                undo);
            const auto instrument = instrumentNames[(int)index];
            clip->setName (instrument.isNotEmpty() ? instrument : fileName);
        }

        // The row's track keeps its name and plugins: no instrument is added, and it is not listed
        // among the new tracks.
        if (onRow)
        {
            result.partsOnRow = 1;
            continue;
        }

        if (auto instrument = edit.getPluginCache().createNewPlugin (SoundFontPlugin::xmlTypeName, {}))
            track->pluginList.insertPlugin (instrument, 0);

        result.newTracks.add (track.get());
    }

    for (const auto& part : info.parts)
        result.sections.add ({tempo.toTime (startBeat + part.beat), part.name});

    if (!info.chords.isEmpty() && (chordFile || !songHasChords (edit)))
        result.chords = chordObjects (info, startBeat);

    return result;
}
