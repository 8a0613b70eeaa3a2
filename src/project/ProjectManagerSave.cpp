/*
 * Writes the open project to its file, or takes it to a new song folder through Save As. A plain
 * save of an untitled project turns into a Save As, and both write through writeProjectFile():
 * outside audio is copied and clip sources are rewritten first, then the edit's tree is checked,
 * turned into text and written whole. Save As switches projectFile before that write and, on
 * failure, switches back and undoes the source changes kept in relocatedSources. Outcomes reach
 * the caller's onDone through finishSave() or failSave().
 */
#include "project/ProjectManager.h"

#include "app/FileWork.h"
#include "engine/Identifiers.h"
#include "platform/CallSlot.h"
#include "platform/WholeFileWriter.h"
#include "engine/audio/AudioFile.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"

#include <map>
#include <set>

namespace
{
const char* const recordingsFolderName = "Recordings";
const char* const copyProgressTitle = "Saving - copying recordings into the song folder";
} // namespace

// Searches depth first: the tree's own type, its property names, then each child. A property
// called "2nd gain" would be returned, since an XML name may neither start with a digit nor hold a
// space. The autosave makes the same check before it replaces the recovery file.
juce::String ProjectManager::findNameThatIsNoXmlName (const juce::ValueTree& tree)
{
    if (const auto type = tree.getType().toString(); !juce::XmlElement::isValidXmlName (type))
        return type;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i).toString(); !juce::XmlElement::isValidXmlName (name))
            return name;

    for (const auto& child : tree)
        if (auto name = findNameThatIsNoXmlName (child); name.isNotEmpty())
            return name;

    return {};
}

void ProjectManager::failSave (const juce::String& reason, const std::function<void (bool)>& onDone)
{
    // Stored before the callback, so onDone can already read getLastSaveError(). An empty reason
    // marks a cancelled save rather than a failed one.
    lastSaveError = reason;

    zell::callSlot (onDone, false);
}

void ProjectManager::saveProject (std::function<void (bool)> onDone)
{
    lastSaveError.clear();

    if (edit == nullptr)
    {
        failSave ("There is no open project to save.", onDone);
        return;
    }

    if (projectFile == juce::File())
    {
        saveProjectAs (std::move (onDone));
        return;
    }

    finishSave (writeProjectFile(), onDone);
}

void ProjectManager::finishSave (const juce::Result& written, const std::function<void (bool)>& onDone)
{
    if (written.wasOk())
    {
        // Cleared before the callback, so a listener that asks isUnsaved() gets the new state.
        unsaved = false;

        zell::callSlot (onUnsavedChanged);

        projectFileUsed (projectFile);
    }

    // The engine project is saved whether or not the project file was written, and before onDone
    // hears of either.
    if (engineProject != nullptr)
        engineProject->save();

    if (written.failed())
        failSave (written.getErrorMessage(), onDone);
    else
        zell::callSlot (onDone, true);
}

juce::Result ProjectManager::writeProjectFile()
{
    // Must come before the text is made, because the text has to carry the sources this step
    // rewrites.
    copyRecordingsIntoSongFolder();

    edit->flushState();

    zell::callSlot (onBeforeSave);

    const auto unchanged = " Nothing was written, so " + projectFile.getFullPathName() + " is as it was.";

    // A file that would not open again must never replace one that does.
    if (const auto badName = findNameThatIsNoXmlName (edit->state); badName.isNotEmpty())
        return juce::Result::fail ("The project holds the name \"" + badName +
                                   "\", which XML does not allow, so its file would not open again." + unchanged);

    const auto text = engine::EditFileOperations::createEditText (*edit);

    if (text.isEmpty())
        return juce::Result::fail ("The project could not be turned into XML." + unchanged);

    const auto songFolder = projectFile.getParentDirectory();

    if (const auto created = songFolder.createDirectory(); created.failed())
        return juce::Result::fail ("The song folder " + songFolder.getFullPathName() +
                                   " could not be created: " + created.getErrorMessage() + unchanged);

    // The length is in bytes, not characters: an "é" counts as 2 in UTF-8.
    if (!zell::platform::writeWholeFile (projectFile, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return juce::Result::fail ("The project could not be written to " + projectFile.getFullPathName() +
                                   ". The file there, if any, is unchanged. Check that the folder can be written "
                                   "to and the disk has room, or save under another name.");

    // Reached only after a complete write, so after a failure the edit still counts as changed.
    edit->resetChangedStatus();
    return juce::Result::ok();
}

void ProjectManager::saveProjectAs (std::function<void (bool)> onDone)
{
    lastSaveError.clear();

    if (edit == nullptr)
    {
        failSave ("There is no open project to save.", onDone);
        return;
    }

    // The chooser may answer after this object is gone; the weak reference is then null and onDone
    // is not called.
    juce::WeakReference<ProjectManager> self (this);

    dialogs->chooseProjectToSave (zell::lastProjectFolder(),
                                  [self, onDone = std::move (onDone)] (const juce::File& chosen)
                                  {
                                      auto* manager = self.get();

                                      if (manager == nullptr)
                                          return;

                                      // An empty File means the chooser was dismissed: onDone gets
                                      // false and the error stays empty, so the caller can tell
                                      // this from a failure.
                                      if (chosen == juce::File())
                                          manager->failSave ({}, onDone);
                                      else
                                          manager->saveAsChosenFile (chosen, onDone);
                                  });
}

void ProjectManager::saveAsChosenFile (const juce::File& chosen, std::function<void (bool)> onDone)
{
    const auto target = zell::projectFileForSaveAsChoice (chosen);

    // Another song's project file is only replaced when the user says so; the current one is saved over as usual.
    if (target.existsAsFile() && target != projectFile)
    {
        juce::WeakReference<ProjectManager> self (this);

        dialogs->askToReplaceProject (target,
                                      [self, target, onDone = std::move (onDone)] (bool replace)
                                      {
                                          auto* manager = self.get();

                                          if (manager == nullptr)
                                              return;

                                          if (replace)
                                              manager->saveAsProjectFile (target, onDone);
                                          else
                                              manager->failSave ({}, onDone);
                                      });
        return;
    }

    saveAsProjectFile (target, std::move (onDone));
}

void ProjectManager::saveAsProjectFile (const juce::File& target, std::function<void (bool)> onDone)
{
    // The edit may have been replaced while a question was open; a Save As without one saves nothing.
    if (edit == nullptr)
    {
        failSave ("There is no open project to save.", onDone);
        return;
    }

    // The folder is made before any member changes, so a failure here has nothing to undo.
    const auto songFolder = target.getParentDirectory();

    if (const auto created = songFolder.createDirectory(); created.failed())
    {
        failSave ("The song folder " + songFolder.getFullPathName() +
                      " could not be created: " + created.getErrorMessage(),
                  onDone);
        return;
    }

    // The project takes the new place only once its file is whole there: until then a failure puts the file, the
    // recordings folder and the sources back, so the title, Ctrl+S and new takes stay where they were.
    const auto previousFile = projectFile;
    projectFile = target;

    // Relative sources still resolve from the old place here; the retriever moves only after this.
    rememberResolvedSources();
    configureRecordingFolder();
    auto written = writeProjectFile();

    if (written.failed())
    {
        // Undone in the order it was done: the file first, then the recording folder, then the
        // clip sources.
        projectFile = previousFile;
        configureRecordingFolder();
        restoreRelocatedSources();
        written = juce::Result::fail (
            written.getErrorMessage() + "\n\nThe project stays " +
            (previousFile == juce::File() ? juce::String ("untitled") : "in " + previousFile.getFullPathName()) +
            ", unsaved.");
    }

    finishSave (written, onDone);
}

//======================================================================================================================
void ProjectManager::rememberResolvedSources()
{
    // Maps each source as the clip writes it to the full path it means now. With the edit in
    // "A/Recordings", "take.wav" is kept as the full path of "A/Recordings/take.wav", so it cannot
    // be mistaken for a "take.wav" in the new folder. Sources without a file are left out.
    rememberedSources.clear();

    for (auto* clip : getWaveClips (*edit))
    {
        const auto source = clip->getSource();
        const auto file = edit->resolveSource (source);

        if (source.isNotEmpty() && file.existsAsFile())
            rememberedSources[source] = file.getFullPathName();
    }
}

// Works in three passes: decide for each wave clip where its file belongs, copy what has to be
// copied, then rewrite the sources in the edit's tree. Nothing in the tree changes until the
// copies are done, because the value written depends on whether a copy succeeded.
void ProjectManager::copyRecordingsIntoSongFolder()
{
    if (edit == nullptr || projectFile == juce::File())
        return;

    const auto songFolder = projectFile.getParentDirectory();
    const auto recordingsFolder = songFolder.getChildFile (recordingsFolderName);
    const auto editFile = edit->getEditFile();
    // Relative sources are written from the folder of the edit's own file. If that is "Night
    // Drive/Recordings", a take inside it becomes "take.wav" and a file beside the project becomes
    // "../intro.wav".
    const auto baseFolder = editFile != juce::File() ? editFile.getParentDirectory() : recordingsFolder;

    struct Record
    {
        juce::String source;
        juce::File file, destination;
        // Index into jobs, or -1 when nothing has to be copied for this clip.
        int job = -1;
    };

    // The decision made for one outside file, shared by all clips that play it.
    struct Placement
    {
        juce::File destination;
        int job = -1;
    };

    sourceRelocations.clear();
    std::vector<zell::FileCopy> jobs;
    std::map<juce::String, Placement> placementForFile; // by the source file's full path, exactly
    std::set<juce::String> takenDestinations;
    std::vector<Record> records;

    for (auto* clip : getWaveClips (*edit))
    {
        const auto source = clip->getSource();

        if (source.isEmpty())
            continue;

        // What the source named before a Save As wins over whatever now stands under that name at the new place.
        juce::File file;

        if (const auto remembered = rememberedSources.find (source); remembered != rememberedSources.end())
            file = juce::File (remembered->second);

        if (!file.existsAsFile())
            file = edit->resolveSource (source);

        // A clip whose file is missing gets no record, so its source stays as written.
        if (!file.existsAsFile())
            continue;

        // The destination starts as the file itself, which is the final answer for audio already
        // in the song folder and for files that are not audio.
        Record record{source, file, file};

        // Only audio is copied: anything else a clip names stays where it is, under its full path.
        if (!file.isAChildOf (songFolder) && engine::AudioFile (engine, file).isValid())
        {
            const auto path = file.getFullPathName();

            // A second clip on the same file, even through a differently written source, reuses
            // the first decision, so the file is copied once.
            if (const auto known = placementForFile.find (path); known != placementForFile.end())
            {
                record.destination = known->second.destination;
                record.job = known->second.job;
            }
            else
            {
                for (int attempt = 1;; ++attempt)
                {
                    const auto candidate = recordingsFolder.getChildFile (zell::copyCandidateName (file, attempt));

                    // A queued copy is not on disk yet, so exists() would miss it. Without this
                    // check, two different files called "kick.wav" from two folders could be given
                    // the same destination.
                    if (takenDestinations.count (candidate.getFullPathName()) != 0)
                        continue;

                    if (candidate.exists())
                    {
                        // Equal size and close times are no proof here: only equal bytes are the same recording.
                        if (candidate.existsAsFile() && candidate.hasIdenticalContentTo (file))
                        {
                            // The job stays -1: the clip simply points at the copy already there,
                            // so saving into the same folder again adds no duplicate.
                            record.destination = candidate;
                            break;
                        }
                        continue;
                    }

                    // Taken before the push, so it equals the new job's position: with two jobs
                    // queued, this one gets 2.
                    record.job = (int)jobs.size();
                    record.destination = candidate;
                    takenDestinations.insert (candidate.getFullPathName());
                    jobs.push_back ({file, candidate});
                    break;
                }

                placementForFile[path] = {record.destination, record.job};
            }
        }

        records.push_back (record);
    }

    if (!jobs.empty())
    {
        recordingsFolder.createDirectory();
        zell::copyFilesWithProgress (jobs, copyProgressTitle);
    }

    for (const auto& record : records)
    {
        // A failed copy does not fail the save. The clip falls back to the original file, which
        // lies outside the song folder and is therefore written as a full path.
        const auto path = record.job >= 0 && !jobs[(size_t)record.job].ok ? record.file : record.destination;
        const auto value =
            path.isAChildOf (songFolder) ? path.getRelativePathFrom (baseFolder) : path.getFullPathName();
        sourceRelocations[record.source] = value;
    }

    // The live clips take the values written, so the open edit and the saved file name the same files. That is
    // part of the save, not a change of its own.
    relocatedSources.clear();
    // While listening, the project would take each rewritten source for an edit by the user and
    // turn unsaved.
    edit->state.removeListener (this);
    // Goes through the whole tree, not just the clips, so a take whose source matches a clip's is
    // rewritten with it. Sources without a relocation get nullopt and stay.
    rewriteSources (
        edit->state,
        [this] (const juce::String& source)
        {
            const auto relocation = sourceRelocations.find (source);
            return relocation != sourceRelocations.end() ? std::optional<juce::String> (relocation->second)
                                                         : std::nullopt;
        },
        &relocatedSources);
    edit->state.addListener (this);

    // The remembered paths serve one save only; later saves resolve sources from the project's
    // present place.
    rememberedSources.clear();
}

void ProjectManager::rewriteSources (juce::ValueTree& tree, const SourceRewrite& newSourceFor,
                                     std::vector<std::pair<juce::ValueTree, juce::var>>* changed)
{
    if (const auto* value = tree.getPropertyPointer (engine::IDs::source))
    {
        const auto source = value->toString();

        if (const auto newSource = newSourceFor (source); newSource.has_value() && *newSource != source)
        {
            // Noted before the write, since value points at the property that is about to change.
            // The stored tree is a handle to the same node, so the old value can be put back
            // through it.
            if (changed != nullptr)
                changed->push_back ({tree, *value});

            // No undo manager is passed, so undo cannot bring back a source from before the save.
            tree.setProperty (engine::IDs::source, *newSource, nullptr);
        }
    }

    for (auto child : tree)
        rewriteSources (child, newSourceFor, changed);
}

void ProjectManager::restoreRelocatedSources()
{
    // The listener is off here for the same reason as during the rewrite: putting sources back is
    // not a change by the user.
    edit->state.removeListener (this);

    for (auto& [tree, source] : relocatedSources)
        tree.setProperty (engine::IDs::source, source, nullptr);

    edit->state.addListener (this);
    relocatedSources.clear();
}
