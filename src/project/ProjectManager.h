#pragma once

#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace juce
{
class Component;
}

/** The owner of the open project: one edit and the project file it came from or goes to.

    A saved project lives in a song folder that moves whole: "Songs/Night Drive/Night Drive.zellbox", with new
    recordings and the copies of outside audio in its "Recordings" folder and every audio path inside the folder
    written relative to "Recordings". The engine is told that the edit's own file is "project.tracktionedit" in that
    folder (a location only, never written), so it records there and resolves relative sources from there; an
    untitled project records into zell::defaultRecordingsFolder().

    The project turns unsaved at the first change of the edit's tree that the engine's dirty rule counts, except
    while an edit is being built: changes made then, and by onEditLoaded, count for nothing and cannot be undone.

    Every 20 seconds, from the recovery check on, the open edit is written to "recovery.zellbox" in the data folder,
    with every source whose file exists as its full path, so the file finds its audio from anywhere. Takes still
    being recorded, audio and MIDI, go in as clips as long as they are so far; taken back, an audio take plays as
    much as its file holds. A
    clean end deletes the file; finding it at the next start means the program did not end cleanly, and the user is
    asked whether to take it back as an untitled, unsaved project, with a word on the recordings of its folder that
    no project plays (they are never deleted). Until that is answered the file is left as it was. A file that cannot
    be read or made an edit of is set aside beside itself, under a name that says so, and the user is told where.

    Choosers and questions go through a Dialogs object (ProjectManagerDialogs for the real windows); their answers
    arrive later, and an answer that arrives after the project manager is gone does nothing. Message thread only.
*/
class ProjectManager : public juce::Timer, private juce::ValueTree::Listener
{
public:
    /** How the project manager asks the user. Each call answers once, possibly later. */
    class Dialogs
    {
    public:
        virtual ~Dialogs() = default;

        /** The "Open Zellbox Project" chooser; onChosen gets the picked file, or {} when it was dismissed. */
        virtual void chooseProjectToOpen (const juce::File& startFolder,
                                          std::function<void (const juce::File&)> onChosen) = 0;

        /** The "Save Zellbox Project" chooser, which warns about nothing itself; onChosen gets the picked file, or {}
            when it was dismissed. */
        virtual void chooseProjectToSave (const juce::File& startFolder,
                                          std::function<void (const juce::File&)> onChosen) = 0;

        /** Yes/No before a Save As replaces another project's file; true for Yes. */
        virtual void askToReplaceProject (const juce::File& existingProjectFile,
                                          std::function<void (bool)> onAnswer) = 0;

        /** The "Recover unsaved work" Yes/No question after an unclean end with its message, attached to parent
            (may be null); true for Yes. */
        virtual void askToRecoverUnsavedWork (juce::Component* parent, const juce::String& message,
                                              std::function<void (bool)> onAnswer) = 0;

        /** Tells what went wrong (title) and what became of the work (message), over parent (may be null). The
            default writes it to the log. */
        virtual void showProblem (juce::Component* parent, const juce::String& title, const juce::String& message);
    };

    /** Finds or creates the engine project; there is no edit until newProject(). Null dialogs get the real windows. */
    explicit ProjectManager (engine::Engine&, std::unique_ptr<Dialogs> dialogs = nullptr);

    /** Stops the autosave, saves the engine project, deletes the recovery file once the recovery check has run and
        its question is answered (an unoffered or unanswered one is still the user's work), and destroys the edit
        without calling any of the callbacks. */
    ~ProjectManager() override;

    /** Called when the project turns unsaved, and after every successful save. */
    std::function<void()> onUnsavedChanged;

    /** Called with the new edit after a new project, an open and an accepted recovery. */
    std::function<void (engine::Edit*)> onEditLoaded;

    /** Called while a new edit is being built, before the previous edit is destroyed: let go of it everywhere. */
    std::function<void()> onEditClosing;

    /** Called during a save, after the edit's pending state is in its tree and before the text is made. */
    std::function<void()> onBeforeSave;

    /** Replaces the project by a new, empty, untitled one. */
    void newProject();

    /** Asks for a project file and opens it; onOpened (may be empty) gets the open's result when a file was picked. */
    void openProjectWithDialog (std::function<void (const juce::Result&)> onOpened = {});

    /** Opens a project file. A file that is missing, unreadable, not a project or one the engine makes no edit of
        leaves the open project as it was and returns why; only when the engine failed after the old edit had gone
        is a new empty project made in its place, so an edit always exists. */
    juce::Result openProject (const juce::File&);

    /** Saves to the project file, or through Save As when the project is untitled. onDone (may be empty, may run
        later) gets whether the file was written; after false, getLastSaveError() says why (empty when the user
        dismissed a chooser or declined to replace a file). A failed save leaves the old file as it was and the
        project unsaved. */
    void saveProject (std::function<void (bool)> onDone);

    /** Asks for a file and saves into a song folder named after it, copying outside audio into its Recordings
        folder; another project's file there is replaced only after a Yes. onDone as for saveProject. */
    void saveProjectAs (std::function<void (bool)> onDone);

    /** Offers the recovery file left by an unclean end, when it holds a project, and starts the 20 s autosave. The
        owner posts this once, after its first newProject(). */
    void checkForRecoveryThenStartAutosave (juce::Component* parent);

    /** The autosave tick: writeRecoveryFile(). */
    void timerCallback() override;

    /** Writes the open edit, takes in progress included, to the recovery file, once the recovery check has run and
        its question is answered; whether it was written. A failed write leaves the previous file whole and is not
        reported. */
    bool writeRecoveryFile();

    /** Makes the project unsaved (work the change rule does not see, such as a take that was just kept). */
    void markUnsaved();

    /** The name a recovery file that could not be opened is kept under, beside the recovery file. */
    static constexpr const char* setAsideName = "recovery (could not be opened)";

    /** "recovery.zellbox" in the data folder. */
    static juce::File recoveryFile();

    /** Why the last save that ended with false failed; empty after a successful or a cancelled one. */
    const juce::String& getLastSaveError() const noexcept { return lastSaveError; }

    /** The open edit; null before the first newProject(). */
    engine::Edit* getEdit() const noexcept { return edit.get(); }

    /** Empty while the project is untitled. */
    const juce::File& getProjectFile() const noexcept { return projectFile; }

    bool isUnsaved() const noexcept { return unsaved; }

    /** The engine project every edit belongs to; null when the engine gave none. */
    engine::Project::Ptr getEngineProject() const { return engineProject; }

    /** True for a change that does not make the project unsaved: the engine's dirty rule (transport, input
        assignments, bookkeeping properties). */
    static bool isIgnoredChange (const juce::ValueTree& tree, const juce::Identifier& property);

    /** Every wave clip on the edit's audio tracks, nested tracks included, in track and clip order. */
    static juce::Array<engine::WaveAudioClip*> getWaveClips (const engine::Edit&);

    /** The tree of a new project: an EDIT with appVersion only. */
    static constexpr const char* newProjectAppVersion = "0.1.0";
    static constexpr int undoLevels = 30;
    static constexpr int autosaveIntervalMs = 20000;

private:
    engine::Engine& engine;
    std::unique_ptr<engine::Edit> edit;
    juce::File projectFile;
    bool unsaved = false;
    bool buildingEdit = true;
    engine::Project::Ptr engineProject;
    int engineProjectID = 0;

    // Linux paths differ by case, so both maps compare their keys exactly; sorted maps keep a save of thousands of
    // clips from searching a list per clip.
    std::map<juce::String, juce::String> rememberedSources; // source string -> the full path it named before a Save As
    std::map<juce::String, juce::String> sourceRelocations; // source string -> the value the save writes in its place
    std::vector<std::pair<juce::ValueTree, juce::var>> relocatedSources; // what the last save changed, and from what

    std::unique_ptr<Dialogs> dialogs;
    juce::String lastSaveError;
    int buildNumber = 0; // a build's deferred step acts only while its build is the latest
    // Until the recovery check has run and its question, if any, is answered, the recovery file is the user's work:
    // no tick replaces it and no end deletes it.
    bool recoveryFileIsOurs = false;

    juce::Result buildEdit (const juce::ValueTree& state);
    void configureRecordingFolder();
    juce::File editFileForRecordings() const;
    void rememberResolvedSources();
    void copyRecordingsIntoSongFolder();
    void restoreRelocatedSources();
    void openEngineProject();

    void saveAsChosenFile (const juce::File& chosen, std::function<void (bool)> onDone);
    void saveAsProjectFile (const juce::File& target, std::function<void (bool)> onDone);
    juce::Result writeProjectFile();
    void finishSave (const juce::Result& written, const std::function<void (bool)>& onDone);
    void failSave (const juce::String& reason, const std::function<void (bool)>& onDone);
    void recoverUnsavedWork (const juce::ValueTree& state, juce::Component* parent);
    void setAsideUnopenedRecoveryFile (const juce::String& why, juce::Component* parent);

    /** The recovered tree as an edit takes it: takes that were being recorded as long as their files are now, and
        the recovery file's own properties gone. */
    static juce::ValueTree withRecordingsFinished (const juce::ValueTree& recovered);

    /** The takes being recorded now, added to a copy of the edit's tree as clips of their tracks. */
    void addRecordingsInProgress (juce::ValueTree& editState) const;

    /** The value a clip or take source is to have instead, or none to leave it. */
    using SourceRewrite = std::function<std::optional<juce::String> (const juce::String& source)>;

    /** Gives every "source" property of the tree, at any depth, the value newSourceFor answers for it; a source it
        answers nothing or the same for stays as it is. The save relocates the edit's own sources through it, the
        autosave writes full paths into its copy. Each change goes into changed, when given: the tree and the value it
        had. */
    static void rewriteSources (juce::ValueTree& tree, const SourceRewrite& newSourceFor,
                                std::vector<std::pair<juce::ValueTree, juce::var>>* changed = nullptr);

    /** The text the autosave writes: the edit's tree as XML, each clip source whose file exists as its full path
        (the edit's own sources stay as they are); empty when no XML can be made. */
    juce::String createRecoveryText();

    /** The first element or property name of the tree that XML does not allow, or an empty text. The framework writes
        such a name as it stands, and the file would no longer open. */
    static juce::String findNameThatIsNoXmlName (const juce::ValueTree&);

    /** After every successful open and save: the project goes to the front of the recent list and its folder is
        remembered for the choosers. */
    void projectFileUsed (const juce::File&);

    void noteChange();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManager)
};
