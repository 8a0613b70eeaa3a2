// zellbox-patterns: the drum pattern and fill editors' file work from the command line.
//   read-drum-bar FILE.mid   the first bar as the editor imports it: one line per row that has hits ("kick 0 8",
//                            "perc 63 0 8" for a percussion note), then "hits H outside O"; a file that gives no bar
//                            prints the editor's failure text and exits 1.
//   preview drums PATTERN.json OUT.mid [--tempo BPM] [--meter N/D]
//                            writes the two-bar loop the editor's Play sounds for a pattern (one element of
//                            drum_patterns.json), at 120 BPM in 4/4 unless told, and prints "<ticks> ticks, <notes>
//                            notes".
//   read-fill-bar FILE.mid   the bar of fill as the fill editor imports it: one line per row that has hits
//                            ("snare 12 13"), then "bar B of N", then the editor's status text; a file that gives no
//                            fill prints the editor's failure text and exits 1.
//   preview fills PATTERN.json OUT.mid [--tempo BPM]
//                            writes the one-bar loop the fill editor's Play sounds for a fill (one element of
//                            fill_patterns.json), at 120 BPM unless told, and prints "<ticks> ticks, <notes> notes".
//   preview guitar PATTERN.json OUT.mid [--tempo BPM] [--meter N/D]
//   preview bass PATTERN.json OUT.mid [--tempo BPM] [--meter N/D]
//   preview piano PATTERN.json OUT.mid [--tempo BPM] [--meter N/D]
//                            the drums' two-bar loop for an element of guitar_patterns.json, bass_patterns.json or
//                            piano_patterns.json.
//   preview melody PATTERN.json OUT.mid [--tempo BPM] [--meter N/D]
//                            the melody editor's Play for an element of riffmill_melodies.json: the short song in C
//                            the arrangement engine renders around the phrase (it keeps the default meter).
//   suggest SKETCH.json BARS STEPS_PER_BEAT
//                            the phrase Suggest seeds from the sketch's chords, as one line of JSON in its library
//                            form; a sketch without chords prints the editor's text and exits 1.
//   import-patterns DATA_DIR FILE
//   import-style DATA_DIR FILE
//                            merges an exchange file (.rmpatterns or .rmstyle) into the data folder's libraries as
//                            Patterns > Import patterns... / Import a Style... do, and prints their message; exits 1
//                            when the file is refused.
//   export-style DATA_DIR GENRE VARIATION OUT.rmstyle
//   export-patterns DATA_DIR OUT.rmpatterns LANE:NAME...
//                            writes the exchange file of a user style, or of the named patterns (LANE a library key:
//                            drums, bass, guitar, piano, melody, fills), and prints the number of patterns written, or
//                            the reason it failed and exits 1.

#include "ToolMain.h"

#include "riffmill/patterns/DrumBarReader.h"
#include "riffmill/patterns/DrumPatternMidi.h"
#include "riffmill/patterns/ExchangeFiles.h"
#include "riffmill/patterns/FillBarReader.h"
#include "riffmill/patterns/MelodyPhraseTools.h"
#include "riffmill/model/SketchFiles.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/patterns/PitchedPatternMidi.h"
#include "riffmill/ui/DrumPatternEditorRules.h"
#include "riffmill/ui/FillPatternEditorRules.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-patterns";

using riffmill::stepsOf;

void printRow (const char* name, const std::vector<int>& steps)
{
    if (steps.empty())
        return;

    juce::String line (name);

    for (const auto s : steps)
        line << " " << s;

    std::printf ("%s\n", line.toRawUTF8());
}

int readDrumBar (const juce::File& file)
{
    std::vector<int> kick, snare, hat, openHat, ride, sideStick, rideBell;
    std::map<int, std::vector<int>> percussion;
    int hits = 0, outside = 0;

    if (!riffmill::readDrumBarFromMidi (file, kick, snare, hat, openHat, ride, sideStick, rideBell, hits, outside,
                                        &percussion))
    {
        std::printf ("%s\n", riffmill::unreadableDrumBarText);
        return 1;
    }

    printRow ("kick", kick);
    printRow ("snare", snare);
    printRow ("hat", hat);
    printRow ("openHat", openHat);
    printRow ("ride", ride);
    printRow ("sideStick", sideStick);
    printRow ("rideBell", rideBell);

    for (const auto& [note, steps] : percussion)
        printRow (("perc " + juce::String (note)).toRawUTF8(), steps);

    std::printf ("hits %d outside %d\n", hits, outside);
    return 0;
}

/** Writes a preview loop and prints its length and notes. */
int writePreview (const juce::MemoryBlock& midi, const juce::File& target)
{
    if (!zell::platform::writeWholeFile (target, midi.getData(), midi.getSize()))
        return benchsupport::complain (programName, "cannot write \"" + target.getFullPathName() + "\".");

    juce::MemoryInputStream in (midi, false);
    juce::MidiFile file;
    file.readFrom (in);
    int notes = 0;
    double ticks = 0.0;

    for (const auto* holder : *file.getTrack (0))
    {
        notes += holder->message.isNoteOn() ? 1 : 0;
        ticks = juce::jmax (ticks, holder->message.getTimeStamp());
    }

    std::printf ("%d ticks, %d notes\n", (int)ticks, notes);
    return 0;
}

int previewTwoBars (const juce::StringArray& args)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto source = here.getChildFile (args[2]), target = here.getChildFile (args[3]);
    double bpm = 120.0;
    int beatsPerBar = 4;
    bool compound = false;

    for (int i = 4; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--tempo")
            bpm = args[i + 1].getDoubleValue();
        else if (args[i] == "--meter")
        {
            const auto numerator = args[i + 1].upToFirstOccurrenceOf ("/", false, false).getIntValue();
            const auto denominator = args[i + 1].fromFirstOccurrenceOf ("/", false, false).getIntValue();
            beatsPerBar = juce::jmax (1, (int)std::lround (riffmill::sixteenthsPerBar (numerator, denominator) / 4.0));
            // 6/8 and 12/8 count in dotted beats.
            compound = denominator == 8 && numerator >= 6 && numerator % 3 == 0;
        }
        else
            return benchsupport::complain (programName, "unknown option " + args[i]);
    }

    const auto parsed = juce::JSON::parse (source.loadFileAsString());

    if (!parsed.isObject())
        return benchsupport::complain (programName, "\"" + source.getFullPathName() + "\" holds no pattern.");

    if (args[1] == "guitar")
    {
        const auto pattern = riffmill::guitarPatternFromVar (parsed);
        return writePreview (
            riffmill::guitarPatternToMidi (pattern.steps, pattern.voices, bpm, beatsPerBar, compound), target);
    }

    if (args[1] == "melody")
    {
        riffmill::Song song;
        song.bpm = (int)std::lround (bpm);
        song.beatsPerBar = beatsPerBar;
        song.compound = compound;
        return writePreview (riffmill::renderMelodyPreview (song, {}, riffmill::melodyPatternFromVar (parsed)), target);
    }

    if (args[1] == "piano")
        return writePreview (riffmill::pianoPatternToMidi (riffmill::pianoPatternFromVar (parsed), bpm, beatsPerBar),
                             target);

    if (args[1] == "bass")
    {
        const auto pattern = riffmill::bassPatternFromVar (parsed);
        return writePreview (riffmill::bassPatternToMidi (pattern.steps, pattern.degs, bpm, beatsPerBar), target);
    }

    const auto pattern = riffmill::drumPatternFromVar (parsed);
    std::map<int, std::vector<int>> percussion;

    for (const auto& [note, steps] : pattern.perc)
        percussion[note] = stepsOf (steps);

    const auto midi = riffmill::drumPatternToMidi (
        stepsOf (pattern.kick), stepsOf (pattern.snare), stepsOf (pattern.hat), stepsOf (pattern.openHat),
        stepsOf (pattern.ride), stepsOf (pattern.sideStick), stepsOf (pattern.rideBell), percussion, bpm, beatsPerBar);

    return writePreview (midi, target);
}

int previewFills (const juce::StringArray& args)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto source = here.getChildFile (args[2]), target = here.getChildFile (args[3]);
    double bpm = 120.0;

    for (int i = 4; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--tempo")
            bpm = args[i + 1].getDoubleValue();
        else
            return benchsupport::complain (programName, "unknown option " + args[i]);
    }

    const auto parsed = juce::JSON::parse (source.loadFileAsString());

    if (!parsed.isObject())
        return benchsupport::complain (programName, "\"" + source.getFullPathName() + "\" holds no fill.");

    const auto fill = riffmill::fillPatternFromVar (parsed);
    return writePreview (riffmill::fillPatternToMidi ({fill.snare, fill.tomHi, fill.tomMid, fill.tomLo, fill.crash}, bpm),
                         target);
}

int suggest (const juce::StringArray& args)
{
    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    juce::String error;
    const auto sketch = riffmill::readSketchFile (source, &error);

    if (!sketch.has_value())
        return benchsupport::complain (programName, "cannot read \"" + source.getFullPathName() + "\": " + error);

    riffmill::UserMelodyPattern phrase;

    if (!riffmill::suggestMelodyPhrase (sketch->song, args[2].getIntValue(), args[3].getIntValue(), phrase))
    {
        std::printf ("%s\n", riffmill::noChordsToSuggestText);
        return 1;
    }

    std::printf ("%s\n", juce::JSON::toString (riffmill::patternToVar (phrase), true).toRawUTF8());
    return 0;
}

int readFillBar (const juce::File& file)
{
    const auto fill = riffmill::readFillBarFromMidi (file);

    if (!fill.has_value())
    {
        std::printf ("%s\n", riffmill::noFillHitsText);
        return 1;
    }

    const char* names[] = {"snare", "tomHi", "tomMid", "tomLo", "crash"};

    for (size_t row = 0; row < fill->rows.size(); ++row)
        printRow (names[row], stepsOf (fill->rows[row]));

    std::printf ("bar %d of %d\n%s\n", fill->bar + 1, fill->bars,
                 riffmill::fillImportStatus (*fill, file.getFileName()).toRawUTF8());
    return 0;
}
/** Prints what an import says; its exit status. */
int importExchange (const juce::StringArray& args)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    riffmill::LibraryFolder folder (here.getChildFile (args[1]));
    const auto file = here.getChildFile (args[2]);
    juce::String message;
    const auto accepted = args[0] == "import-style" ? riffmill::importStyleFile (folder, file, message)
                                                    : riffmill::importPatternFile (folder, file, message);
    std::printf ("%s\n", message.toRawUTF8());
    return accepted ? 0 : 1;
}

/** Prints an export's count or its reason; its exit status. */
int exportExchange (const juce::StringArray& args)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto data = here.getChildFile (args[1]);
    juce::String reason;
    int count = -1;

    if (args[0] == "export-style")
        count = riffmill::exportStyleFile (
            data, args[2], args[3],
            riffmill::withExchangeExtension (here.getChildFile (args[4]), riffmill::styleFileExtension), reason);
    else
    {
        std::vector<riffmill::PatternPickItem> ticked;

        for (int i = 3; i < args.size(); ++i)
        {
            const auto lane = args[i].upToFirstOccurrenceOf (":", false, false);
            ticked.push_back ({lane, riffmill::laneDisplayName (lane), args[i].fromFirstOccurrenceOf (":", false, false)});
        }

        count = riffmill::exportPatternFile (
            data, ticked,
            riffmill::withExchangeExtension (here.getChildFile (args[2]), riffmill::patternFileExtension), reason);

        if (count == 0)
            count = -1;
    }

    if (count < 0)
    {
        std::printf ("%s\n", reason.toRawUTF8());
        return 1;
    }

    std::printf ("%d\n", count);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto args = benchsupport::argumentsFrom (argc, argv);

    if (args.size() == 2 && args[0] == "read-drum-bar")
        return readDrumBar (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (args.size() == 2 && args[0] == "read-fill-bar")
        return readFillBar (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (args.size() >= 4 && args[0] == "preview" && (args[1] == "drums" || args[1] == "guitar" || args[1] == "bass"
                                                   || args[1] == "piano"
                                                   || args[1] == "melody"))
        return previewTwoBars (args);

    if (args.size() == 4 && args[0] == "suggest")
        return suggest (args);

    if (args.size() >= 4 && args[0] == "preview" && args[1] == "fills")
        return previewFills (args);

    if (args.size() == 3 && (args[0] == "import-patterns" || args[0] == "import-style"))
        return importExchange (args);

    if ((args.size() == 5 && args[0] == "export-style") || (args.size() >= 4 && args[0] == "export-patterns"))
        return exportExchange (args);

    return benchsupport::complain (programName, "usage: zellbox-patterns read-drum-bar FILE.mid | read-fill-bar "
                                                "FILE.mid | preview drums|guitar|bass|piano|melody PATTERN.json OUT.mid [--tempo BPM] "
                                                "[--meter N/D] | preview fills PATTERN.json OUT.mid [--tempo BPM] | "
                                                "suggest SKETCH.json BARS STEPS_PER_BEAT | "
                                                "import-patterns|import-style DATA_DIR FILE | export-style DATA_DIR "
                                                "GENRE VARIATION OUT.rmstyle | export-patterns DATA_DIR "
                                                "OUT.rmpatterns LANE:NAME...");
}
