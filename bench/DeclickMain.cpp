// zellbox-declick PROJECT OUT: gives a project's audio clips the short fades at cut edges that the program's
// "Short fades at cut edges" option lays on (and takes away those no longer needed), on every audio track, saves the
// result as OUT and prints "<n> fades placed, <m> removed". OUT may be PROJECT itself. Clip sources resolve as in
// the program; saved elsewhere, OUT names the same recordings (relative to its own song folder where they lie in
// it, else by their full paths). A source that cannot be read is named on stderr: its length is unknown, so its
// clips count as ending inside it. An unreadable project, or an OUT that cannot be written, exits 1 with a message
// and leaves any older OUT as it was.

#include "ToolMain.h"
#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"
#include "platform/WholeFileReader.h"
#include "project/ProjectFolders.h"
#include "tracks/ClipDeclicker.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>

namespace
{
constexpr const char* programName = "zellbox-declick";

/** An offline tool opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

int complain (const juce::String& message)
{
    return benchsupport::complain (programName, message);
}

/** Names each wave clip source that cannot be read, once. */
void warnAboutUnreadableSources (const engine::Edit& edit)
{
    juce::StringArray named;

    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
            if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
            {
                const auto file = wave->getOriginalFile();

                if (zell::platform::isRegularFile (file))
                    continue;

                const auto name = file != juce::File() ? file.getFullPathName() : wave->getSource();

                if (named.contains (name))
                    continue;

                named.add (name);
                std::fprintf (stderr,
                              "%s: warning: \"%s\" cannot be read (%s), so the clips playing it are taken to end "
                              "inside it.\n",
                              programName, name.toRawUTF8(), benchsupport::describeUnreadable (file).toRawUTF8());
            }
}

int declick (const juce::File& projectFile, const juce::File& outFile)
{
    if (outFile.isDirectory())
        return complain ("\"" + outFile.getFullPathName() +
                         "\" is a folder; give the name of the project file to write.");

    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (projectFile, error);

    if (!state.isValid())
        return complain ("cannot read \"" + projectFile.getFullPathName() + "\": " + error);

    // Where relative sources resolve from: the project's place while it is worked on, OUT's once it is saved there.
    auto editFile = zell::editFileForProject (projectFile);
    engine::Edit::Options options{engine, state, {}};
    options.role = engine::Edit::Role::forEditing;
    options.editFileRetriever = [&editFile] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return complain ("cannot load \"" + projectFile.getFullPathName() + "\": " + error);

    benchsupport::printWarnings (programName, edit->getLoadMessages());
    warnAboutUnreadableSources (*edit);

    const auto tally = zell::ClipDeclicker::declickEdit (*edit, true);

    // Saved in another song folder, OUT names the recordings the project played: each relative source is resolved
    // from the project's place, then written as OUT's place would write it.
    if (const auto outEditFile = zell::editFileForProject (outFile);
        outEditFile.getParentDirectory() != editFile.getParentDirectory())
    {
        std::map<juce::String, juce::File> resolved;
        const auto noChange = juce::File();
        benchsupport::rewriteSources (*edit, edit->state,
                                      [&] (const juce::String& source)
                                      {
                                          if (!juce::File::isAbsolutePath (source))
                                              resolved[source] = edit->resolveSource (source);

                                          return noChange;
                                      });
        editFile = outEditFile;
        benchsupport::rewriteSources (*edit, edit->state,
                                      [&] (const juce::String& source)
                                      {
                                          const auto found = resolved.find (source);
                                          return found != resolved.end() ? found->second : noChange;
                                      });
    }

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, outFile); saved.failed())
        return complain ("cannot write \"" + outFile.getFullPathName() + "\": " + saved.getErrorMessage());

    std::printf ("%d fades placed, %d removed\n", tally.placed, tally.removed);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zellbox-declick PROJECT OUT\n"
                              "Gives the audio clips of PROJECT short fades where they are cut inside their\n"
                              "recordings, takes away those no longer needed, and saves the result as OUT.\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&]
        {
            return declick (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])),
                            cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])));
        });
}
