// zellbox-bounce PROJECT.zellbox TRACKNAME: bounces the track of that name as the track header's "Bounce" does,
// without a window: "Bounce <name>.wav" beside the recordings, a new track "<name> (bounce)" after it holding the
// file, the source muted; then saves the project. Prints the new file's path, its length in seconds and its channel
// count, tab-separated, and exits 0; or prints the alert the program would show and exits 1 with the project as it
// was.

#include "ToolMain.h"
#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"
#include "timeline/TrackBounce.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-bounce";

int refuse (const juce::String& alert)
{
    std::printf ("%s\n", alert.toRawUTF8());
    return 1;
}

int run (const juce::File& project, const juce::String& trackName)
{
    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (project, error);

    if (!state.isValid())
        return benchsupport::complain (programName, "cannot read \"" + project.getFullPathName() + "\": " + error);

    engine::Edit::Options options{*engine, state, {}};
    options.editFileRetriever = [editFile = zell::editFileForProject (project)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return benchsupport::complain (programName, "cannot load \"" + project.getFullPathName() + "\": " + error);

    engine::AudioTrack* track = nullptr;

    for (auto* candidate : edit->getAudioTracks())
        if (track == nullptr && candidate->getName() == trackName)
            track = candidate;

    if (track == nullptr)
        return benchsupport::complain (programName, "the project has no track named \"" + trackName + "\".");

    const auto result = zell::bounceTrack (*edit, *track, zell::renderWithoutWindow());

    if (!result.done)
        return refuse (result.alert);

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, project); saved.failed())
        return benchsupport::complain (programName, "cannot write \"" + project.getFullPathName() +
                                                        "\": " + saved.getErrorMessage());

    const auto info = engine->getAudioFileManager().getInfo (result.file);
    std::printf ("%s\t%.6f\t%d\n", result.file.getFullPathName().toRawUTF8(), info.getLengthSeconds(),
                 info.numChannels);
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr,
                      "usage: %s PROJECT.zellbox TRACKNAME\n"
                      "Bounces the track as the track header's \"Bounce\" does and saves the project.\n",
                      programName);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&] { return run (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])), juce::CharPointer_UTF8 (argv[2])); });
}
