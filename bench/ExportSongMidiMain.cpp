// zellbox-export-song-midi PROJECT.zellbox OUT.mid: the song's Format 1 MIDI file as File > Export > "Song as MIDI
// file..." writes it, without a window. Prints "tracks N notes M" (the tracks after the tempo track) and exits 0;
// a song without MIDI prints "No MIDI tracks to export." and exits 1 with OUT untouched, as does a failed write
// (with "Couldn't write the MIDI file.").

#include "ToolMain.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"
#include "timeline/SongMidiExport.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-export-song-midi";

/** An offline tool opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

int run (const juce::File& project, const juce::File& out)
{
    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (project, error);

    if (!state.isValid())
        return benchsupport::complain (programName, "cannot read \"" + project.getFullPathName() + "\": " + error);

    engine::Edit::Options options{engine, state, {}};
    options.role = engine::Edit::Role::forExamining;
    options.editFileRetriever = [editFile = zell::editFileForProject (project)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return benchsupport::complain (programName, "cannot load \"" + project.getFullPathName() + "\": " + error);

    const auto song = zell::buildSongMidi (*edit);

    if (song.refusal.isNotEmpty())
    {
        std::printf ("%s\n", song.refusal.toRawUTF8());
        return 1;
    }

    if (!zell::writeSongMidiFile (song.file, out))
    {
        std::printf ("%s\n", zell::midiFileNotWritten);
        return 1;
    }

    std::printf ("tracks %d notes %d\n", song.numMidiTracks, song.numNotes);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr,
                      "usage: %s PROJECT.zellbox OUT.mid\n"
                      "Writes the song's MIDI as one Format 1 file, as File > Export > \"Song as MIDI file...\""
                      " does.\n",
                      programName);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&]
        {
            return run (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])),
                        cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])));
        });
}
