// zellbox-estimate-key FILE.mid: the key the notes of a MIDI file point to (channel 10 left out), as the key tools
// estimate it. Prints "best NAME SCORE", "relative NAME SCORE", "alternatives NAME NAME NAME" and
// "rough 0|1 unsettled 0|1"; a file that cannot be read, or holds no notes, exits 1 with a message.

#include "ToolMain.h"

#include "timeline/KeyEstimate.h"
#include "timeline/KeyNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>

namespace
{
juce::String nameOf (const zell::KeyCandidate& key)
{
    return zell::keyLabel (key.root, key.minor, zell::keyUsesSharps (key.root, key.minor));
}
} // namespace

int main (int argc, char* argv[])
{
    constexpr const char* programName = "zellbox-estimate-key";
    const auto args = benchsupport::argumentsFrom (argc, argv);

    if (args.size() != 1)
        return benchsupport::complain (programName, "usage: zellbox-estimate-key FILE.mid");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (!in.openedOk() || !midi.readFrom (in))
        return benchsupport::complain (programName, "cannot read \"" + file.getFullPathName() + "\" as a MIDI file.");

    const auto estimate = zell::estimateKey (zell::keyNotesOfMidiFile (midi));

    if (!estimate.valid)
        return benchsupport::complain (programName, "\"" + file.getFullPathName() +
                                                        "\" holds no notes to read a key "
                                                        "from (channel 10 is left out).");

    std::printf ("best %s %.4f\n", nameOf (estimate.best).toRawUTF8(), estimate.best.score);
    std::printf ("relative %s %.4f\n", nameOf (estimate.relative).toRawUTF8(), estimate.relative.score);
    juce::StringArray alternatives;

    for (const auto& key : estimate.alternatives)
        alternatives.add (nameOf (key));

    std::printf ("alternatives %s\n", alternatives.joinIntoString (" ").toRawUTF8());
    std::printf ("rough %d unsettled %d\n", estimate.rough ? 1 : 0, estimate.unsettled ? 1 : 0);
    return 0;
}
