// zellbox-chords PROJECT.zellbox [--paste "CHORD TEXT"]: the project's chord track as the timeline reads it, without
// a window. With --paste the text first replaces the chord track as the "Paste chords" window does (bars of the
// first time signature's quarter notes, rounded halves to even). Prints one line per chord, "START END NAME" in beats
// with four decimals, a blank line, then one line per section of the chart sent to Riffmill, "NAME: LINE". A project
// that cannot be read, or a text without chords, exits 1 with a message. The project file is not changed.

#include "ToolMain.h"
#include "ToolSupport.h"
#include "engine/Engine.h"
#include "timeline/ChordChart.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineGeometry.h"

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-chords";

/** An offline tool opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

int run (const juce::File& project, const juce::String* pasted)
{
    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
    juce::String error;
    const auto edit = benchsupport::loadEditForRendering (engine, project, error, engine::Edit::Role::forExamining);

    if (edit == nullptr)
        return benchsupport::complain (programName, error);

    if (pasted != nullptr)
    {
        const auto beatsPerBar = zell::chordTextBeatsPerBar (zell::beatsPerBarInQuarters (edit->tempoSequence));
        const auto chords = zell::chordListFromText (pasted->trim(), beatsPerBar);

        if (chords.getArray() == nullptr || chords.getArray()->isEmpty())
            return benchsupport::complain (programName, "No chords recognised in that text.");

        zell::placeChordsOnChordTrack (*edit, chords);
    }

    for (const auto& chord : zell::listChordTrackChords (edit->getChordTrack(), edit->tempoSequence))
        std::printf ("%.4f %.4f %s\n", chord.startBeat, chord.endBeat, chord.name.toRawUTF8());

    std::printf ("\n");
    const auto chart = zell::chordChartOfEdit (*edit);

    for (int i = 0; i < chart.sectionNames.size(); ++i)
        std::printf ("%s: %s\n", chart.sectionNames[i].toRawUTF8(), chart.chordLines[i].toRawUTF8());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto args = benchsupport::argumentsFrom (argc, argv);
    const auto withPaste = args.size() == 3 && args[1] == "--paste";

    if (args.size() != 1 && !withPaste)
    {
        std::fprintf (stderr,
                      "usage: %s PROJECT.zellbox [--paste \"CHORD TEXT\"]\n"
                      "Prints the chord track (START END NAME, in beats) and the chart sent to Riffmill.\n",
                      programName);
        return 2;
    }

    const auto project = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    return benchsupport::runWithMessageManager ([&] { return run (project, withPaste ? &args[2] : nullptr); });
}
