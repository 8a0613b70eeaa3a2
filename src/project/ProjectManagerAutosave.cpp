#include "project/ProjectManager.h"

#include "app/DataFolder.h"
#include "engine/Identifiers.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/EditPlaybackContext.h"
#include "platform/CallSlot.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "project/ProjectFolders.h"
#include "project/ProjectIdentifiers.h"
#include "project/ProjectManagerDialogs.h"
#include "project/UnusedRecordings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The track of that id, at any depth below the tree, or an invalid tree. */
juce::ValueTree findTrackState (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
    {
        if (child.hasType (engine::IDs::TRACK) && child[engine::IDs::id].toString() == id)
            return child;

        if (auto found = findTrackState (child, id); found.isValid())
            return found;
    }

    return {};
}

/** Seconds of audio a file holds, 0 when it cannot be read. */
double readableSeconds (const juce::File& file)
{
    if (!zell::platform::isRegularFile (file))
        return 0.0;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && reader->sampleRate > 0 ? (double)reader->lengthInSamples / reader->sampleRate : 0.0;
}

void finishRecordingsIn (juce::ValueTree tree)
{
    if (tree.hasType (engine::IDs::AUDIOCLIP) && tree.hasProperty (zell::IDs::zellRecordingInProgress))
    {
        // The file went on growing after the autosave wrote the clip; what it holds now is the take. A loop
        // recording's clip spans the loop whatever its passes hold.
        if (!tree.getChildWithName (engine::IDs::TAKES).isValid())
            if (const auto seconds = readableSeconds (juce::File (tree[engine::IDs::source].toString())); seconds > 0)
                tree.setProperty (engine::IDs::length, seconds, nullptr);

        tree.removeProperty (zell::IDs::zellRecordingInProgress, nullptr);
    }

    for (auto child : tree)
        finishRecordingsIn (child);
}
} // namespace

juce::File ProjectManager::recoveryFile()
{
    return zell::dataFolder().getChildFile ("recovery.zellbox");
}

void ProjectManager::checkForRecoveryThenStartAutosave (juce::Component* parent)
{
    juce::ValueTree state;
    juce::String error;
    const auto file = recoveryFile();

    if (file.existsAsFile())
        state = engine::EditFileOperations::loadEditState (file, error);

    startTimer (autosaveIntervalMs);

    if (!state.isValid())
    {
        // What the crash left and cannot be read is still somebody's work: it goes aside, not under the autosave.
        if (file.existsAsFile() && file.getSize() > 0)
            setAsideUnopenedRecoveryFile (error, parent);

        // Nothing to offer: whatever lies there now is the autosave's to replace and a clean end's to delete.
        recoveryFileIsOurs = true;
        return;
    }

    // Takes recorded after the last autosave are on disk but in no project; the user hears of them, whatever the
    // answer. They were written after the file, give or take the writer's last flush.
    const auto unused =
        zell::findUnusedRecordings (state, juce::File (state[zell::IDs::zellRecordingsFolder].toString()),
                                    file.getLastModificationTime() - juce::RelativeTime::seconds (2.0));

    juce::WeakReference<ProjectManager> self (this);
    juce::Component::SafePointer<juce::Component> safeParent (parent);

    dialogs->askToRecoverUnsavedWork (parent, ProjectManagerDialogs::recoverMessageFor (unused),
                                      [self, state, safeParent] (bool recover)
                                      {
                                          auto* manager = self.get();

                                          if (manager == nullptr)
                                              return;

                                          if (recover)
                                              manager->recoverUnsavedWork (state, safeParent.getComponent());

                                          manager->recoveryFileIsOurs = true;
                                      });
}

juce::ValueTree ProjectManager::withRecordingsFinished (const juce::ValueTree& recovered)
{
    auto state = recovered.createCopy();
    state.removeProperty (zell::IDs::zellRecordingsFolder, nullptr);
    finishRecordingsIn (state);
    return state;
}

void ProjectManager::recoverUnsavedWork (const juce::ValueTree& state, juce::Component* parent)
{
    // The recovered project has no file of its own: it is untitled and waits to be saved.
    projectFile = juce::File();
    unsaved = true;

    if (const auto built = buildEdit (withRecordingsFinished (state)); built.failed())
    {
        // The file is still the crash's own: no autosave has replaced it yet.
        setAsideUnopenedRecoveryFile (built.getErrorMessage(), parent);
        newProject();
        return;
    }

    zell::callSlot (onEditLoaded, edit.get());
}

void ProjectManager::setAsideUnopenedRecoveryFile (const juce::String& why, juce::Component* parent)
{
    const auto file = recoveryFile();
    const auto aside =
        file.getSiblingFile (juce::String (setAsideName) + zell::projectFileExtension).getNonexistentSibling (true);
    const auto kept = file.moveFileTo (aside);

    dialogs->showProblem (
        parent, "The unsaved work could not be recovered",
        "Zellbox could not make a project of the work it kept for you when it last ended (" +
            why.trimCharactersAtEnd (".") + ").\n\n" +
            (kept ? "That file is kept as\n" + aside.getFullPathName() +
                        "\nand an empty project is open. Nothing in it is deleted; keep it for a later version "
                        "or for help with getting the work back."
                  : "That file could not be moved aside and stays as\n" + file.getFullPathName() +
                        "\nuntil the next autosave replaces it: copy it somewhere else now to keep it."));
}

void ProjectManager::timerCallback()
{
    writeRecoveryFile();
}

bool ProjectManager::writeRecoveryFile()
{
    // While the question is open the file is the work it asks about, and a second crash must still find it.
    if (edit == nullptr || !recoveryFileIsOurs)
        return false;

    const auto file = recoveryFile();
    file.getParentDirectory().createDirectory();

    const auto text = createRecoveryText();
    return text.isNotEmpty() && zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void ProjectManager::markUnsaved()
{
    if (edit == nullptr || unsaved)
        return;

    unsaved = true;

    zell::callSlot (onUnsavedChanged);
}

juce::String ProjectManager::createRecoveryText()
{
    edit->flushState();

    // A file that would not parse again would take the place of one that does.
    if (findNameThatIsNoXmlName (edit->state).isNotEmpty())
        return {};

    auto state = edit->state.createCopy();
    addRecordingsInProgress (state);

    // A recovered project is untitled and resolves from the default recordings folder, so sources relative to a
    // song folder would find nothing there: every source whose file exists is written as its full path.
    std::map<juce::String, juce::String> resolved;
    rewriteSources (state,
                    [this, &resolved] (const juce::String& source)
                    {
                        auto found = resolved.find (source);

                        if (found == resolved.end())
                        {
                            const auto file = edit->resolveSource (source);
                            found =
                                resolved.emplace (source, file.existsAsFile() ? file.getFullPathName() : source).first;
                        }

                        return std::optional<juce::String> (found->second);
                    });
    state.setProperty (zell::IDs::zellRecordingsFolder, edit->getRecordingsFolder().getFullPathName(), nullptr);

    const auto xml = state.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

void ProjectManager::addRecordingsInProgress (juce::ValueTree& editState) const
{
    auto* context = edit->getCurrentPlaybackContext();

    if (context == nullptr)
        return;

    for (const auto& recorded : context->getClipsRecordedSoFar())
    {
        auto track = findTrackState (editState, recorded.trackID.toString());

        if (!track.isValid())
            continue;

        auto clip = engine::WaveAudioClip::createState (*edit, recorded.file.getFileNameWithoutExtension(),
                                                        recorded.file.getFullPathName(), recorded.time);
        clip.setProperty (zell::IDs::zellRecordingInProgress, true, nullptr);

        if (!recorded.takeFiles.isEmpty())
        {
            juce::StringArray sources;

            for (const auto& take : recorded.takeFiles)
                sources.add (take.getFullPathName());

            clip.appendChild (engine::WaveAudioClip::createTakesState (*edit, sources), nullptr);
        }

        track.appendChild (clip, nullptr);
    }

    for (const auto& [trackID, clip] : context->getMidiClipsRecordedSoFar())
        if (auto track = findTrackState (editState, trackID.toString()); track.isValid())
            track.appendChild (clip.createCopy(), nullptr);
}
