// zellbox-import IN.zellbox FILE SECONDS OUT.zellbox: imports an audio or MIDI file into a project at a time, as the
// timeline's import does (the file's tempo applied at once, audio copied into the song's "ImportedAudio"), without
// a window, and writes the result to OUT. Prints what the timeline would have said in toasts, then one line per new
// track: its name, the type of its first plugin and the MIDI channel of its first MIDI clip ("-" when none). Exits
// 1 with a message when the project cannot be read or written, or when nothing came in.

#include "ToolMain.h"

#include "app/EngineStartup.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "project/ProjectFolders.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-import";

int clipCount (const engine::Edit& edit)
{
    int count = 0;

    for (auto* track : edit.getAudioTracks())
        count += track->getClips().size();

    return count;
}

int run (const juce::File& in, const juce::File& file, double seconds, const juce::File& out)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (in, error);

    if (!state.isValid())
        return benchsupport::complain (programName, "cannot read \"" + in.getFullPathName() + "\": " + error);

    engine::Edit::Options options{*engine, state, {}};
    options.role = engine::Edit::Role::forEditing;
    options.editFileRetriever = [editFile = zell::editFileForProject (out)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return benchsupport::complain (programName, "cannot load \"" + in.getFullPathName() + "\": " + error);

    int result = 0;
    {
        AudioRecorder recorder (*engine);
        TimelinePanel panel (*engine, recorder);
        panel.setSize (1200, 800);
        panel.setEdit (edit.get());
        const auto tracksBefore = edit->getAudioTracks();
        const auto clipsBefore = clipCount (*edit);

        panel.importFileAt (file, seconds);

        for (auto* toast : zell::Toast::liveToasts())
            std::printf ("toast: %s\n", toast->getText().toRawUTF8());

        for (auto* track : edit->getAudioTracks())
        {
            if (tracksBefore.contains (track))
                continue;

            juce::String channel = "-";

            for (auto* clip : track->getClips())
                if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                {
                    channel = juce::String (midi->getSequence().getMidiChannel());
                    break;
                }

            const auto first = track->pluginList.size() > 0 ? track->pluginList[0]->getPluginType() : juce::String ("-");
            std::printf ("%s | %s | %s\n", track->getName().toRawUTF8(), first.toRawUTF8(), channel.toRawUTF8());
        }

        if (clipCount (*edit) == clipsBefore)
            result = benchsupport::complain (programName, "nothing came in from \"" + file.getFullPathName() + "\".");

        zell::Toast::deleteAllLiveToasts();
        panel.setEdit (nullptr);
    }

    if (result == 0)
        if (const auto saved = engine::EditFileOperations::saveEdit (*edit, out); saved.failed())
            result = benchsupport::complain (programName, "cannot write \"" + out.getFullPathName() + "\": " +
                                                               saved.getErrorMessage());

    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto args = benchsupport::argumentsFrom (argc, argv);

    if (args.size() != 4 || !args[2].containsOnly ("0123456789.") || args[2].isEmpty())
        return benchsupport::complain (programName, "usage: zellbox-import IN.zellbox FILE SECONDS OUT.zellbox");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&] { return run (cwd.getChildFile (args[0]), cwd.getChildFile (args[1]), args[2].getDoubleValue(),
                          cwd.getChildFile (args[3])); });
}
