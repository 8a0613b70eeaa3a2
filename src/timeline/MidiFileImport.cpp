#include "timeline/MidiFileImport.h"

#include "engine/midi/MidiFileImport.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiControllerEvent.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "platform/WholeFileReader.h"
#include "riffmill/model/ChordMidi.h"
#include "timeline/MidiTempoMapEdits.h"
#include "timeline/TrackInputMenu.h"

namespace
{
/** The events of one MIDI track on one channel. */
struct Part
{
    int channel = 1;
    juce::MidiMessageSequence events;
};

/** The first text of a meta event type (FF 03 track name, FF 04 instrument) of a track, trimmed. */
juce::String firstMetaText (const juce::MidiMessageSequence& track, int type)
{
    for (const auto* event : track)
        if (event->message.isMetaEvent() && event->message.getMetaEventType() == type)
            return event->message.getTextFromTextMetaEvent().trim();

    return {};
}

bool hasSoundingNote (const juce::MidiMessageSequence& track)
{
    for (const auto* event : track)
        if (event->message.isNoteOn (false))
            return true;

    return false;
}

/** The parts of the file in track order and, within a track, channel order. */
std::vector<Part> partsOf (const juce::MidiFile& file)
{
    std::vector<Part> parts;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        Part byChannel[16];

        for (const auto* event : *file.getTrack (t))
            if (const auto channel = event->message.getChannel(); channel >= 1 && channel <= 16)
                byChannel[channel - 1].events.addEvent (event->message);

        for (int c = 0; c < 16; ++c)
            if (byChannel[c].events.getNumEvents() > 0)
            {
                byChannel[c].channel = c + 1;
                byChannel[c].events.updateMatchedPairs();
                parts.push_back (std::move (byChannel[c]));
            }
    }

    return parts;
}

/** The last event's beat of the file, the length of what it plays. */
double lengthInBeats (const juce::MidiFile& file, double ticksPerBeat)
{
    double last = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
        last = juce::jmax (last, file.getTrack (t)->getEndTime());

    return last / ticksPerBeat;
}

void addPart (engine::MidiList& sequence, const Part& part, double ticksPerBeat, juce::UndoManager* undo)
{
    for (int i = 0; i < part.events.getNumEvents(); ++i)
    {
        const auto* event = part.events.getEventPointer (i);
        const auto& message = event->message;
        const auto beat = message.getTimeStamp() / ticksPerBeat;

        if (message.isNoteOn (false))
        {
            const auto end = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() / ticksPerBeat
                                                             : beat + 0.25;
            sequence.addNote (message.getNoteNumber(), beat, juce::jmax (1.0e-3, end - beat), message.getVelocity(), 0,
                              undo);
        }
        else if (const auto kept = engine::MidiControllerEvent::fromMessage (message))
        {
            sequence.addControllerEvent (beat, kept->type, kept->value, undo, kept->noteNumber);
        }
    }
}
} // namespace

zell::MidiImport zell::importMidiFileOntoNewTracks (engine::Edit& edit, const juce::File& source, double timeSeconds,
                                                     engine::Track* preceding)
{
    MidiImport result;
    juce::MidiFile file;

    if (const auto read = riffmill::readMidiFile (source, file, true); read.failed())
    {
        result.problem = read.getErrorMessage();
        return result;
    }

    if (file.getTimeFormat() <= 0)
    {
        result.problem = "\"" + source.getFileName() + "\" counts its time in frames, which the import does not read.";
        return result;
    }

    const auto ticksPerBeat = (double)file.getTimeFormat();
    const auto parts = partsOf (file);
    juce::StringArray trackNames, instrumentNames;

    for (int t = 0; t < file.getNumTracks(); ++t)
        if (hasSoundingNote (*file.getTrack (t)))
        {
            trackNames.add (firstMetaText (*file.getTrack (t), 3));
            instrumentNames.add (firstMetaText (*file.getTrack (t), 4));
        }

    auto& tempo = edit.tempoSequence;
    const auto startBeat = tempo.toBeats (juce::jmax (0.0, timeSeconds));
    auto length = lengthInBeats (file, ticksPerBeat);

    if (length <= 0.0)
        length = 16.0;

    const engine::TimeRange range{tempo.toTime (startBeat), tempo.toTime (startBeat + length)};
    const auto fileName = source.getFileNameWithoutExtension();
    auto* undo = &edit.getUndoManager();

    for (size_t index = 0; index < parts.size(); ++index)
    {
        const auto& part = parts[index];
        auto track = edit.insertNewAudioTrack ({nullptr, preceding});

        if (track == nullptr)
            continue;

        preceding = track.get();
        const auto partName = trackNames[(int)index];
        track->setName (partName.isNotEmpty() ? partName
                        : parts.size() == 1   ? fileName
                                              : fileName + " " + juce::String ((int)index + 1));

        auto clip = track->insertMIDIClip (range);

        if (clip != nullptr)
        {
            addPart (clip->getSequence(), part, ticksPerBeat, undo);
            const auto drums = part.channel == 10 || partName.containsIgnoreCase ("drum");
            clip->getSequence().setMidiChannel (drums ? 10 : 1, undo);
            const auto instrument = instrumentNames[(int)index];
            clip->setName (instrument.isNotEmpty() ? instrument : fileName);
        }

        if (auto instrument = edit.getPluginCache().createNewPlugin (SoundFontPlugin::xmlTypeName, {}))
            track->pluginList.insertPlugin (instrument, 0);

        result.newTracks.add (track.get());
    }

    return result;
}

bool zell::MissingSoundFontWarning::isDue (int newTracks, const juce::File& defaultFontFile)
{
    if (newTracks <= 0 || asked)
        return false;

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

    if (zell::platform::readWholeFile (source, riffmill::maxMidiFileBytes, bytes).failed())
        return result;

    juce::MemoryInputStream stream (bytes, false);
    auto parts = engine::MidiFileImport::readSeparateTracks (stream);

    if (!parts)
        return result;

    result.read = true;
    const auto info = riffmill::readChordsFromMidiFile (source);
    const auto chordFile = info.isChordFile && !info.chords.isEmpty();

    // A chord-marker file's notes are its count-in and the chords' own notes: not music to import.
    if (chordFile)
    {
        parts->parts.clear();
        parts->channels.clear();
    }

    if (parts->parts.empty() && info.chords.isEmpty())
        return result;

    auto& tempo = edit.tempoSequence;
    const auto time = juce::jmax (0.0, request.timeSeconds);
    auto startBeat = tempo.toBeats (time);

    if (chordFile)
    {
        const auto position = tempo.toBarsAndBeats (time);
        const auto numerator = juce::jmax (1, tempo.getTimeSigAt (time).getNumerator());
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

        const auto partName = trackNames[(int)index];

        if (!onRow)
        {
            result.preceding = track.get();
            track->setName (partName.isNotEmpty()        ? partName
                            : parts->parts.size() == 1 ? fileName
                                                       : fileName + " " + juce::String ((int)index + 1));
        }

        if (auto clip = track->insertMIDIClip (range))
        {
            clip->getSequence().addFrom (*parts->parts[index], undo);
            const auto channel = parts->channels[index];
            const auto drums = channel == 10 || partName.containsIgnoreCase ("drum");
            clip->getSequence().setMidiChannel (onRow ? juce::jmax (1, getTrackMidiChannel (*track)) : drums ? 10 : 1,
                                                undo);
            const auto instrument = instrumentNames[(int)index];
            clip->setName (instrument.isNotEmpty() ? instrument : fileName);
        }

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
