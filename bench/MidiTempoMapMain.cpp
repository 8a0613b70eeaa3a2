// zellbox-midi-tempo-map FILE.mid: the tempo map Zellbox reads from a MIDI file, as the timeline and the chord reader
// see it: one line "tempo <quarter note> <BPM>" per tempo point, then one line "timesig <quarter note> <N>/<D>" per
// time signature, numbers with six decimals. A file that cannot be read as MIDI exits 1 with a message; a file timed
// in SMPTE frames prints nothing.

#include "ToolMain.h"

#include "riffmill/model/MidiTempoMap.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    constexpr const char* programName = "zellbox-midi-tempo-map";
    const auto args = benchsupport::argumentsFrom (argc, argv);

    if (args.size() != 1)
        return benchsupport::complain (programName, "usage: zellbox-midi-tempo-map FILE.mid");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::FileInputStream stream (file);
    juce::MidiFile midi;

    if (!stream.openedOk())
        return benchsupport::complain (programName, "cannot open \"" + file.getFullPathName() + "\".");

    if (!midi.readFrom (stream, false))
        return benchsupport::complain (programName, "\"" + file.getFullPathName() + "\" is not a MIDI file.");

    const auto map = zell::readMidiTempoMap (midi);

    for (const auto& t : map.tempos)
        std::printf ("tempo %.6f %.6f\n", t.quarterNote, t.bpm);

    for (const auto& s : map.timeSigs)
        std::printf ("timesig %.6f %d/%d\n", s.quarterNote, s.numerator, s.denominator);

    return 0;
}
