/*
 * Owns the open edit, replaces it when a project is made or opened, and tracks whether it has
 * unsaved changes. Opening reads the file into a state tree, builds an edit from that and then
 * tells the program through callbacks. The manager listens to the edit's state, and changes that
 * the engine's dirty rule does not ignore end in noteChange(). The flag buildingEdit is set before
 * the old edit goes and cleared by a queued message, so that changes made by loading do not mark
 * the project as unsaved. The project file must be set before a build, because the recordings path
 * is worked out from it.
 */
#include "project/ProjectManager.h"

#include "app/DataFolder.h"
#include "engine/model/EditFileOperations.h"
#include "platform/CallSlot.h"
#include "project/ProjectFolders.h"
#include "project/ProjectManagerDialogs.h"
#include "project/RecentProjects.h"

namespace
{
const char* const engineProjectFileName = "Zellbox.tracktion";

/** The item part of a new edit's id. */
int randomItemNumber()
{
    // Seeded once, on the first call. nextInt leaves out its limit, so the numbers run from 0 to
    // 67108862.
    static juce::Random random = []
    {
        juce::Random r;
        r.setSeedRandomly();
        return r;
    }();

    return random.nextInt (67108863);
}
} // namespace

void ProjectManager::Dialogs::showProblem (juce::Component*, const juce::String& title, const juce::String& message)
{
    juce::Logger::writeToLog (title + ": " + message);
}

ProjectManager::ProjectManager (engine::Engine& e, std::unique_ptr<Dialogs> d)
    : engine (e)
    , dialogs (d != nullptr ? std::move (d) : std::make_unique<ProjectManagerDialogs>())
{
    // Has to come before the first buildEdit(), which puts this project's ID into the new edit's
    // ID.
    openEngineProject();
}

ProjectManager::~ProjectManager()
{
    stopTimer();

    if (engineProject != nullptr)
        engineProject->save();

    // A clean end leaves nothing to recover.
    if (recoveryFileIsOurs)
        recoveryFile().deleteFile();

    // The listener goes before the edit, so nothing that happens while the edit is torn down
    // reaches this half-destroyed object.
    if (edit != nullptr)
        edit->state.removeListener (this);

    edit.reset();
}

//======================================================================================================================
void ProjectManager::openEngineProject()
{
    const auto folder = zell::dataFolder();
    folder.createDirectory();

    // The engine's project manager keeps one project per file, so this finds the one already open.
    engineProject = engine.getProjectManager().findOrCreateProject (folder.getChildFile (engineProjectFileName));
    engineProjectID = engineProject != nullptr ? engineProject->getProjectID() : 0;
}

juce::File ProjectManager::editFileForRecordings() const
{
    return zell::editFileForProject (projectFile);
}

void ProjectManager::configureRecordingFolder()
{
    if (edit == nullptr)
        return;

    // The lambda holds a copy of the path as it is now. When projectFile changes, this has to be
    // called again or the engine keeps the old folder.
    edit->setEditFileRetriever ([file = editFileForRecordings()] { return file; });
}

// Replaces the current edit with one made from state. The old edit is destroyed before the new one
// is made, so on failure there is no edit at all and the caller has to deal with that.
juce::Result ProjectManager::buildEdit (const juce::ValueTree& state)
{
    if (edit != nullptr)
    {
        // Stops listening first, so changes made by the onEditClosing callback do not count as the
        // user's. The edit is still whole during that callback, so users of it can let go.
        edit->state.removeListener (this);

        zell::callSlot (onEditClosing);
    }

    buildingEdit = true;
    edit.reset();

    // The old edit's plugins go before the new edit makes its own.
    engine.getPluginDeleter().drain();

    // The recordings path is passed in here as well as set afterwards, so it is already available
    // while createEdit() is working.
    engine::Edit::Options options{engine,
                                  state,
                                  {engineProjectID, randomItemNumber()},
                                  engine::Edit::Role::forEditing,
                                  nullptr,
                                  undoLevels,
                                  [file = editFileForRecordings()] { return file; },
                                  {}};

    juce::String error;
    edit = engine::Edit::createEdit (options, &error);

    if (edit != nullptr)
    {
        configureRecordingFolder();
        edit->state.addListener (this);
    }

    // What the callers' onEditLoaded and the messages already queued change still belongs to the load.
    const auto thisBuild = ++buildNumber;
    juce::WeakReference<ProjectManager> self (this);

    // The weak reference covers a manager destroyed before the message arrives, and the number
    // covers a newer build. If build 5 fails and an empty project follows as build 6, the message
    // of 5 finds 6 and leaves the flag set; the message of 6 clears it. Clearing the undo history
    // keeps the user from undoing steps of the load.
    juce::MessageManager::callAsync (
        [self, thisBuild]
        {
            auto* manager = self.get();

            if (manager == nullptr || manager->buildNumber != thisBuild)
                return;

            manager->buildingEdit = false;

            if (manager->edit != nullptr)
                manager->edit->getUndoManager().clearUndoHistory();
        });

    // The message queued above still clears buildingEdit after a failure.
    if (edit == nullptr)
        return juce::Result::fail (error.isNotEmpty() ? error : juce::String ("The engine made no edit of it."));

    return juce::Result::ok();
}

void ProjectManager::newProject()
{
    // Emptied before the build, so the new edit gets the recordings folder of an untitled project
    // and not that of the last song.
    projectFile = juce::File();
    unsaved = false;

    buildEdit (engine::Edit::createEmptyEditState (newProjectAppVersion));

    if (edit != nullptr)
        zell::callSlot (onEditLoaded, edit.get());
}

void ProjectManager::openProjectWithDialog (std::function<void (const juce::Result&)> onOpened)
{
    juce::WeakReference<ProjectManager> self (this);

    dialogs->chooseProjectToOpen (zell::lastProjectFolder(),
                                  [self, onOpened = std::move (onOpened)] (const juce::File& chosen)
                                  {
                                      auto* manager = self.get();

                                      if (manager == nullptr || chosen == juce::File())
                                          return;

                                      const auto result = manager->openProject (chosen);

                                      zell::callSlot (onOpened, result);
                                  });
}

// Reads the whole state before anything is changed, so a folder or an unreadable file leaves the
// open project as it was. Only a failure in buildEdit() costs the old edit.
juce::Result ProjectManager::openProject (const juce::File& file)
{
    const auto couldNotOpen = "Could not open " + file.getFullPathName() + ": ";

    if (file.isDirectory())
        return juce::Result::fail (couldNotOpen + "it is a folder, not a project file.");

    juce::String error;
    const auto state = engine::EditFileOperations::loadEditState (file, error);

    if (!state.isValid())
        return juce::Result::fail (couldNotOpen + error);

    projectFile = file;
    unsaved = false;

    if (const auto built = buildEdit (state); built.failed())
    {
        // The old edit is gone by now, so an empty project takes its place.
        newProject();
        return juce::Result::fail (couldNotOpen + built.getErrorMessage() +
                                   " A new, empty project was made in its place.");
    }

    // Called while buildingEdit is still set, so what the callback changes in the edit does not
    // mark the project as unsaved.
    zell::callSlot (onEditLoaded, edit.get());

    // Comes last, so a file that could not be opened does not enter the recent projects.
    projectFileUsed (file);
    return juce::Result::ok();
}

void ProjectManager::projectFileUsed (const juce::File& file)
{
    zell::addRecentProject (file);
    zell::rememberProjectFolder (file);
}

//======================================================================================================================
bool ProjectManager::isIgnoredChange (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return engine::Edit::isChangeIgnoredByDirtyRule (tree, property);
}

juce::Array<engine::WaveAudioClip*> ProjectManager::getWaveClips (const engine::Edit& edit)
{
    juce::Array<engine::WaveAudioClip*> clips;

    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
            if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
                clips.add (wave);

    return clips;
}

// Reports only the first change after a load; later ones return early until unsaved is false
// again. The flag is set before the callback, so a change made inside it does not call it a second
// time.
void ProjectManager::noteChange()
{
    if (buildingEdit || unsaved)
        return;

    unsaved = true;

    zell::callSlot (onUnsavedChanged);
}

void ProjectManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (!isIgnoredChange (tree, property))
        noteChange();
}

void ProjectManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (!engine::Edit::isStructuralChangeIgnoredByDirtyRule (parent, child))
        noteChange();
}

void ProjectManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (!engine::Edit::isStructuralChangeIgnoredByDirtyRule (parent, child))
        noteChange();
}

void ProjectManager::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // A new order concerns no single property, so an empty identifier goes to the rule.
    if (!isIgnoredChange (parent, {}))
        noteChange();
}
