// zellbox-riffmill timing SKETCH.json [PART]: what the Riffmill panel's Play hands the band for a sketch file (the
// whole song, or the first section named PART alone): the render's summary line, the bar times in seconds, one line
// "START END ROW CHORD" per chord as the playhead lights them, and with PART the bars before it as "offset: N".
//
// zellbox-riffmill intro SKETCH.json STYLE LEVEL OUT.mid: the intro drums the panel plays before a performed song of
// that sketch, in STYLE ("count", "swell", "tomRoll", "fill" or "none"; anything else plays stick clicks) at LEVEL
// (0..100), written as OUT (a temporary file renamed over it); prints the number of notes.
//
// zellbox-riffmill bandmix SKETCH.json OUT.zellbox: the sketch's band mix as a send puts it on project tracks: a new
// project with a track per lane named after it, each lane's row applied with the mix's reverb type and size, saved
// as OUT; one line per track, the lane's name and its plugin types in order.
//
// zellbox-riffmill feature-audio IN DATA_FOLDER: puts the recording IN into DATA_FOLDER's "Feature Audio" as a
// feature-track import does (a WAV copied unless an earlier copy is there, any other format turned into a 24-bit
// WAV) and prints the name of the file there; a recording that cannot be read or kept is told of, exit status 1.
//
// zellbox-riffmill export SKETCH.json biab|markers|format0 OUT: the panel's exports of the sketch (its title is the
// file's name without extension): the Band-in-a-Box song text, the chord-marker file or the band as a Format 0 MIDI
// file, written as OUT (a temporary file renamed over it); prints the panel's confirmation or status line.

#include "SketchArgument.h"
#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileReader.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/ui/BandSendToProject.h"
#include "riffmill/ui/ChordExportRules.h"
#include "riffmill/ui/FeatureAudioFiles.h"
#include "riffmill/ui/PanelBands.h"
#include "riffmill/ui/PreviewTiming.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: zellbox-riffmill timing SKETCH.json [PART]\n       zellbox-riffmill bandmix SKETCH.json OUT.zellbox\n"
    "       zellbox-riffmill intro SKETCH.json STYLE LEVEL OUT.mid\n"
    "       zellbox-riffmill feature-audio IN DATA_FOLDER\n"
    "       zellbox-riffmill export SKETCH.json biab|markers|format0 OUT";

int fail (const juce::String& message)
{
    std::cerr << "zellbox-riffmill: " << message << std::endl;
    return 1;
}

juce::String seconds (double value)
{
    return juce::String (value, 6);
}

int printTiming (const juce::File& sketch, const juce::String& part, bool partGiven)
{
    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    const auto preview = riffmill::songForPreview (song, part);

    if (partGiven && preview.wholeSong)
        return fail ("the sketch has no section named \"" + part + "\"; give a section name exactly as shown.");

    const auto bed = riffmill::renderSong (preview.song);

    if (bed.trackCount == 0)
        return fail ("the song renders no band (no unmuted section with chords, or every lane is off).");

    const auto timing = riffmill::previewTiming (preview);
    std::cout << bed.summary << "\n";

    juce::String bars ("bars:");

    for (const auto time : timing.barTimes)
        bars << " " << seconds (time);

    std::cout << bars << "\n";

    for (const auto& entry : timing.chords)
        std::cout << seconds (entry.start) << " " << seconds (entry.end) << " " << entry.row << " " << entry.chord
                  << "\n";

    if (partGiven)
        std::cout << "offset: " << preview.song.barOffset << "\n";

    std::cout << std::flush;
    return 0;
}
int writeBandMix (const juce::File& sketch, const juce::File& target)
{
    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    if (target.isDirectory())
        return fail (target.getFullPathName() + " is a folder; give the name of the project file to write.");

    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto edit = engine::Edit::createEdit ({*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

    if (edit == nullptr)
        return fail ("cannot make a project: " + error);

    static constexpr const char* laneNames[] = {"Pad", "Bass", "Piano", "Guitar", "Melody", "Drums"};
    const auto& mix = song.bandMix;
    juce::StringArray lines;
    engine::Track* previous = nullptr;

    for (int lane = 0; lane < riffmill::BandMix::numLanes; ++lane)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, previous});

        if (track == nullptr)
            return fail ("cannot add a track for " + juce::String (laneNames[lane]) + ".");

        previous = track.get();
        track->setName (laneNames[lane]);
        applyBandMixToTrack (*edit, *track, mix.lanes[lane], mix.reverbType, mix.reverbSize);

        juce::String line (laneNames[lane]);

        for (auto* plugin : track->pluginList.getPlugins())
            line << " " << plugin->getPluginType();

        lines.add (line);
    }

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, target); saved.failed())
        return fail ("cannot write " + target.getFullPathName() + ": " + saved.getErrorMessage() +
                     " Any old file there is unchanged.");

    std::cout << lines.joinIntoString ("\n") << std::endl;
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return 0;
}
int writeIntro (const juce::File& sketch, const juce::String& style, const juce::String& levelText,
                const juce::File& target)
{
    const auto trimmed = levelText.trim();

    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789.+-") ||
        !std::isfinite (trimmed.getDoubleValue()))
        return fail ("LEVEL \"" + levelText + "\" is not a number; give the count-in level from 0 to 100.");

    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    // "fill" plays the song's first chord as a fill bar, as the panel does with the chord it is about to play.
    juce::String firstChord;

    for (const auto& section : song.sections)
        if (!section.muted && !section.chords.isEmpty())
        {
            const auto& chord = section.chords.getFirst();
            firstChord = riffmill::chordSymbol (chord.note, chord.quality);
            break;
        }

    const auto bed = riffmill::renderIntro (song, nullptr, style, juce::roundToInt (trimmed.getDoubleValue()),
                                            firstChord);
    int notes = 0;

    if (bed.trackCount > 0)
    {
        juce::MemoryInputStream in (bed.midiData, false);
        juce::MidiFile file;

        if (file.readFrom (in))
            for (int t = 0; t < file.getNumTracks(); ++t)
                for (const auto* event : *file.getTrack (t))
                    notes += event->message.isNoteOn() ? 1 : 0;
    }

    if (!zell::platform::writeWholeFile (target, bed.midiData.getData(), bed.midiData.getSize()))
        return fail ("cannot write " + target.getFullPathName() +
                     "; choose a folder you can write to. Any old file there is unchanged.");

    std::cout << notes << std::endl;
    return 0;
}

int keepFeatureAudio (const juce::File& recording, const juce::File& dataFolder)
{
    if (riffmill::featureAudioSeconds (recording) <= 0.0)
        return fail ("Couldn't read that audio file.");

    const auto kept =
        riffmill::copyIntoFeatureAudio (recording, dataFolder.getChildFile (riffmill::featureAudioFolderName));

    if (kept.isEmpty())
        return fail ("Couldn't copy that recording into the Feature Audio folder.");

    std::cout << juce::File (kept).getFileName() << std::endl;
    return 0;
}

int writeExport (const juce::File& sketch, const juce::String& kind, const juce::File& target)
{
    if (kind != "biab" && kind != "markers" && kind != "format0")
        return fail ("unknown export \"" + kind + "\"; give biab, markers or format0.");

    riffmill::Song song;

    if (const auto read = benchsupport::readSketchSong (sketch, song); read.failed())
        return fail (read.getErrorMessage());

    const auto bed = riffmill::renderSong (song);
    juce::MemoryBlock bytes;
    juce::String line;

    if (kind == "biab")
    {
        const auto text = riffmill::biabSongText (song, sketch.getFileNameWithoutExtension(), bed);

        if (text.text.isEmpty())
            return fail (text.confirmation);

        bytes.append (text.text.toRawUTF8(), text.text.getNumBytesAsUTF8());
        line = text.confirmation;
    }
    else if (kind == "markers")
    {
        auto markers = riffmill::chordMarkerBytes (song, bed);

        if (markers.bytes.isEmpty())
            return fail (markers.status);

        bytes = std::move (markers.bytes);
        line = markers.status.isNotEmpty() ? markers.status : "Chord markers written to " + target.getFullPathName();
    }
    else
    {
        bytes = riffmill::formatZeroMidi (bed.midiData);

        if (bytes.isEmpty())
            return fail ("the song renders no band MIDI (no unmuted section with chords, or every lane is off).");

        line = "Format 0 MIDI file written to " + target.getFullPathName();
    }

    if (!zell::platform::writeWholeFile (target, bytes.getData(), bytes.getSize()))
        return fail ("cannot write " + target.getFullPathName() +
                     "; choose a folder you can write to. Any old file there is unchanged.");

    std::cout << line << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 2 && juce::String::fromUTF8 (argv[1]) == "feature-audio")
    {
        if (argc != 4)
            return fail (usage);

        const auto here = juce::File::getCurrentWorkingDirectory();
        return keepFeatureAudio (here.getChildFile (juce::String::fromUTF8 (argv[2])),
                                 here.getChildFile (juce::String::fromUTF8 (argv[3])));
    }

    if (argc >= 2 && juce::String::fromUTF8 (argv[1]) == "export")
    {
        if (argc != 5)
            return fail (usage);

        const auto here = juce::File::getCurrentWorkingDirectory();
        return writeExport (here.getChildFile (juce::String::fromUTF8 (argv[2])), juce::String::fromUTF8 (argv[3]),
                            here.getChildFile (juce::String::fromUTF8 (argv[4])));
    }

    if (argc >= 2 && juce::String::fromUTF8 (argv[1]) == "intro")
    {
        if (argc != 6)
            return fail (usage);

        const auto here = juce::File::getCurrentWorkingDirectory();
        return writeIntro (here.getChildFile (juce::String::fromUTF8 (argv[2])), juce::String::fromUTF8 (argv[3]),
                           juce::String::fromUTF8 (argv[4]), here.getChildFile (juce::String::fromUTF8 (argv[5])));
    }

    if (argc >= 2 && juce::String::fromUTF8 (argv[1]) == "bandmix")
    {
        if (argc != 4)
            return fail (usage);

        const auto here = juce::File::getCurrentWorkingDirectory();
        juce::MessageManager::getInstance();
        const auto result = writeBandMix (here.getChildFile (juce::String::fromUTF8 (argv[2])),
                                          here.getChildFile (juce::String::fromUTF8 (argv[3])));
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
        return result;
    }

    if (argc < 2 || juce::String::fromUTF8 (argv[1]) != "timing")
        return fail (usage);

    if (argc < 3 || argc > 4)
        return fail (usage);

    const auto part = argc == 4 ? juce::String::fromUTF8 (argv[3]) : juce::String();

    if (argc == 4 && part.isEmpty())
        return fail ("PART is empty; give a section name, or leave it out for the whole song.");

    return printTiming (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])), part,
                        argc == 4);
}
