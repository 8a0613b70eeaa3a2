// The song model built alone: none of the program's shell, windows or engine is compiled in, and only the
// framework's non-GUI modules are linked. It builds only while the model reaches for nothing else, and running it
// shows the model working through a host of its own.

#include "riffmill/model/ChordText.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SketchFiles.h"

#include <cstdio>

namespace
{
int fail (const char* what)
{
    std::fprintf (stderr, "The song model alone: %s\n", what);
    return 1;
}
} // namespace

int main()
{
    // A name of its own, as the test runner starts several programs at once.
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("zellbox-model-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    if (folder.exists() || !folder.createDirectory())
        return fail ("cannot make a temporary folder");

    riffmill::MemoryModelHost host (folder);
    riffmill::setModelHost (&host);

    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";
    verse.chords = riffmill::parseChordText ("C | Am | F G7");
    song.sections.add (verse);

    const auto file = riffmill::sketchFileFor ("Alone");
    const bool written = riffmill::sketchesFolder().createDirectory() &&
                         riffmill::writeSketchFile (file, riffmill::sketchJsonText (song, "Title", {}, {}));
    const auto back = riffmill::readSketchFile (file);
    const bool same = back.has_value() && back->song.sections == song.sections && back->lyricTitle == "Title";

    riffmill::setModelHost (nullptr);
    folder.deleteRecursively();

    if (verse.chords.isEmpty())
        return fail ("chord text was not read");

    if (!written || file.getParentDirectory().getParentDirectory() != folder)
        return fail ("the sketch was not written into the host's data folder");

    if (!same)
        return fail ("the sketch did not read back as written");

    std::puts ("The song model builds, links and runs without the program's shell.");
    return 0;
}
