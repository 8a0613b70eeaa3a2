/*
 * Builds the text and bytes that carry a song to Band-in-a-Box, names the export files and
 * flattens a MIDI file to one track. The band supplies the chords and section marks, while the
 * song supplies the key, the tempo and the meter named to the user. A band without chords ends
 * either Band-in-a-Box export early with only a message, and a failed Format 0 conversion comes
 * back as an empty block.
 */
#include "riffmill/ui/ChordExportRules.h"

#include "riffmill/model/BiabChords.h"
#include "riffmill/model/ChordMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace riffmill
{
namespace
{
juce::String fileStem (const juce::String& sketchName)
{
    // Tested after the clean-up, so a name made only of characters that file names can't hold also
    // becomes "song".
    const auto legal = juce::File::createLegalFileName (sketchName.trim());
    return legal.isNotEmpty() ? legal : juce::String ("song");
}

juce::String minorMark (const Song& song)
{
    return song.mode == "minor" ? "m" : "";
}
} // namespace

juce::String biabTitle (const juce::String& sketchName)
{
    const auto name = sketchName.isNotEmpty() ? sketchName : juce::String ("Riffmill song");
    // Square brackets delimit the fields of the song text, so one inside the title would end its
    // field early.
    return name.removeCharacters ("[]");
}

int biabTempo (const Song& song)
{
    // 120 quarter notes a minute are 80 dotted quarters, as a dotted quarter lasts one and a half
    // quarters.
    return song.compound ? juce::roundToInt (song.bpm * 2.0 / 3.0) : song.bpm;
}

juce::String biabMeterName (const Song& song)
{
    // Compound comes first because beatsPerBar counts quarter notes: a 6/8 bar has 3 and would
    // otherwise be named 3/4.
    if (song.compound)
        return song.beatsPerBar == 6 ? "12/8" : "6/8";
    if (song.beatsPerBar == 3)
        return "3/4";
    if (song.beatsPerBar == 2)
        return "2/4";
    return song.cutTime ? "2/2" : "4/4";
}

BiabSongText biabSongText (const Song& song, const juce::String& sketchName, const Bed& bed)
{
    BiabSongText result;

    if (bed.chords.isEmpty())
    {
        result.confirmation = noChordsToCopy;
        return result;
    }

    const auto bars =
        biabBarsFromBed (bed.midiData, chordEventsFromTimedChords (bed.chords), bed.sectionMarks, &result.mixedMeters);
    // Title and tempo are worked out once, so the confirmation names exactly what the text holds.
    const auto title = biabTitle (sketchName);
    const auto tempo = juce::String (biabTempo (song));

    result.text << "[Song] [Title " << title << "]\n"
                << "[Key " << biabChordName (song.key) << minorMark (song) << " ] [Tempo " << tempo << "]\n"
                << "[Chords]\n"
                << bars << "[ChordsEnd]\n"
                << "[SongEnd]\n";

    // Every bar opens with "|" and every line closes with one more before its line feed.
    result.bars = bars.retainCharacters ("|").length() - bars.retainCharacters ("\n").length();

    const auto meter = biabMeterName (song);
    const auto meterPart =
        song.compound ? meter + " as 12/8 bars, " + tempo + " BPM (dotted)" : meter + ", " + tempo + " BPM";

    result.confirmation << "Copied \"" << title << "\": " << song.key << minorMark (song) << ", " << meterPart << ", "
                        << result.bars << " bars. In Band-in-a-Box: Ctrl+Shift+V, Paste as new song"
                        << (song.compound ? ", pick a 12/8 style." : ".");

    if (result.mixedMeters)
        result.confirmation << " Mixes 6/8 with other meters - check the bars after a change.";

    return result;
}

ChordMarkerBytes chordMarkerBytes (const Song& song, const Bed& bed)
{
    ChordMarkerBytes result;

    if (bed.chords.isEmpty())
    {
        result.status = noChordsToSend;
        return result;
    }

    bool mixed = false;
    result.bytes = writeChordMarkerMidi (bed.midiData, bed.chords, &mixed);

    // Mixed meters go ahead of the compound hint, since a song can be both; with neither, the
    // status stays empty.
    if (mixed)
        result.status = "This song mixes 6/8 or 12/8 with other meters, which Band-in-a-Box can't do - chords after "
                        "a meter change may land in the wrong bar.";
    else if (song.compound)
        result.status = "Band-in-a-Box counts 6/8 and 12/8 as 12/8 bars (two 6/8 bars each), with the tempo in "
                        "dotted beats - pick a 12/8 style there.";

    return result;
}

juce::String chordMarkerFileName (const juce::String& sketchName)
{
    return fileStem (sketchName) + "-ChordMarkers.mid";
}

juce::String songMidiFileName (const juce::String& sketchName)
{
    return fileStem (sketchName) + ".mid";
}

juce::File withMidiExtension (const juce::File& chosen)
{
    return chosen.withFileExtension (".mid");
}

juce::MemoryBlock formatZeroMidi (const juce::MemoryBlock& typeOneMidi)
{
    juce::MidiFile band;

    if (!readMidiBytes (typeOneMidi, band))
        return {};

    juce::MidiMessageSequence merged;

    // Added track by track; the sort keeps the order of events at one time, so the tempo track's come first. Each
    // track's own end mark would end the one track early: the writer closes it after the last event.
    for (int t = 0; t < band.getNumTracks(); ++t)
        for (const auto* event : *band.getTrack (t))
            if (!event->message.isEndOfTrackMetaEvent())
                merged.addEvent (event->message);

    if (merged.getNumEvents() == 0)
        return {};

    merged.sort();
    // Note-on events carry links to their note-offs, which have to be rebuilt for the merged list.
    merged.updateMatchedPairs();

    juce::MidiFile single;
    const auto ticks = band.getTimeFormat();
    // A MIDI time format below zero means SMPTE frames, which can't serve as ticks per quarter
    // note.
    single.setTicksPerQuarterNote (ticks > 0 ? ticks : 960);
    single.addTrack (merged);

    juce::MemoryOutputStream out;

    if (!single.writeTo (out, 0))
        return {};

    return out.getMemoryBlock();
}
} // namespace riffmill
