// zellbox-render-song [--library DIR] SKETCH.json OUT.mid: renders a sketch file's song as the band would play it,
// writes the band's MIDI file, and prints the render's summary line and how long the render took. With --library
// the user's styles and six pattern libraries are read from DIR first, as the Riffmill panel reads them from the
// data folder, so the song plays the user's own patterns.

#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/patterns/StyleLibrary.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "zellbox-render-song: " << message << std::endl;
    return 1;
}

juce::File fileFromArgument (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

/** Reads the user's libraries from the folder in the panel's order and hands them to the engine; returns the line
    that counts them. */
juce::String readUserLibraries (const juce::File& folder)
{
    riffmill::LibraryFolder libraryFolder (folder);
    const auto read = riffmill::loadUserLibraries (libraryFolder);

    return "user patterns: drums " + juce::String (read.drums.size()) + ", fills " + juce::String (read.fills.size()) +
           ", guitar " + juce::String (read.guitars.size()) + ", bass " + juce::String (read.basses.size()) +
           ", piano " + juce::String (read.pianos.size()) + ", melodies " + juce::String (read.melodies.size()) +
           ", styles " + juce::String (read.styles.size());
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::File libraryFolder;

    if (arguments[0] == "--library" && arguments.size() > 1)
    {
        libraryFolder = fileFromArgument (arguments[1]);
        arguments.removeRange (0, 2);

        if (!libraryFolder.isDirectory())
            return fail ("the library folder " + libraryFolder.getFullPathName() +
                         " is not a folder; give the folder that holds the pattern libraries.");
    }

    if (arguments.size() != 2)
        return fail ("usage: zellbox-render-song [--library DIR] SKETCH.json OUT.mid");

    const auto sketch = fileFromArgument (arguments[0]);
    const auto target = fileFromArgument (arguments[1]);

    juce::String text;

    if (const auto read = zell::platform::readWholeTextFile (sketch, riffmill::maxSketchFileBytes, text); read.failed())
        return fail ("cannot read the sketch file " + sketch.getFullPathName() + ": " + read.getErrorMessage() + ".");

    if (target.isDirectory())
        return fail (target.getFullPathName() + " is a folder; give the name of the MIDI file to write.");

    if (zell::platform::isSameFile (sketch, target))
        return fail (target.getFullPathName() + " is the sketch itself; give another name for the MIDI file.");

    riffmill::Song song;

    if (!riffmill::songFromVar (riffmill::parseSongJsonText (text), song))
        return fail (sketch.getFullPathName() + " is not a song sketch (it holds no JSON object); "
                                                "give a sketch saved by Zellbox.");

    if (libraryFolder != juce::File())
        std::cout << readUserLibraries (libraryFolder) << std::endl;

    const auto started = std::chrono::steady_clock::now();
    const auto bed = riffmill::renderSong (song);
    const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started);

    if (bed.midiData.isEmpty())
        return fail ("the song renders no band (no unmuted section with chords, or every lane is off); "
                     "nothing was written.");

    if (!zell::platform::writeWholeFile (target, bed.midiData.getData(), bed.midiData.getSize()))
        return fail ("cannot write " + target.getFullPathName() +
                     "; check that its folder exists, is writable and has space. Any old file there is unchanged.");

    std::cout << bed.summary << std::endl;
    std::cout << "Rendered in " << juce::String (took.count(), 2) << " ms." << std::endl;
    return 0;
}
