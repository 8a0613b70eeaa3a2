/*
 * Moves sketches between the panel's state and their files, and asks the user before work is lost.
 * The panel state, hooks and questions are held by reference, so they must outlive the session.
 * Replacing the shown song follows a fixed pattern: save the old one, fill the state, have the
 * rows rebuilt, and only then read or save the song again, because the current song is taken from
 * those rows. Questions are answered through callbacks that hold a weak reference and do nothing
 * to a session that is gone. The song as last stored is remembered as JSON text, which is how
 * edits to the scratch sketch are noticed.
 */
#include "riffmill/model/SketchSession.h"

#include "platform/CallSlot.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SongJson.h"

namespace riffmill
{
namespace
{
constexpr int savedNoticeMs = 5000;
// The setting holds the name of the sketch to reopen at the next start. An empty value stands for
// the scratch sketch.
const char* const lastSketchKey = "rmLastSketch";

Chord makeChord (const char* note, const char* quality)
{
    Chord chord;
    chord.note = note;
    chord.quality = quality;
    return chord;
}

/** Gives a file a name that differs from its present one only in case, on a file system that takes both names for
    the same file: a direct rename would do nothing there (or, through juce::File::moveFileTo, delete the file
    first), so the file goes through a temporary name. */
bool renameCaseOnly (const juce::File& from, const juce::File& to)
{
    // The temporary file is a sibling, so both moves stay within one folder. Its ending is not
    // ".json", so listSketchNames passes over it if it is left behind.
    const auto middle =
        from.getSiblingFile ("." + from.getFileName() + "." +
                             juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".renaming");

    if (!from.moveFileTo (middle))
        return false;

    if (middle.moveFileTo (to))
        return true;

    // The second move failed, so the file goes back to its first name, where the library can find
    // it again.
    middle.moveFileTo (from);
    return false;
}
} // namespace

SketchSession::SketchSession (PanelState& stateToUse, PanelHooks& hooksToUse, Questions& questionsToUse)
    : state (stateToUse)
    , hooks (hooksToUse)
    , questions (questionsToUse)
{
    revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
}

SketchSession::~SketchSession() = default;

// Probes the file system once and keeps the answer for the life of the session, since each probe
// creates and deletes a file.
bool SketchSession::namesFoldCase()
{
    if (!foldsCase.has_value())
    {
        // The folder has to exist before the probe: folderFoldsCase answers false for a missing
        // folder, and that answer would then be kept.
        const auto folder = sketchesFolder();
        folder.createDirectory();
        foldsCase = folderFoldsCase (folder);
    }

    return *foldsCase;
}

bool SketchSession::sameName (const juce::String& a, const juce::String& b)
{
    // Equal names settle it without touching the disk; the probe runs only for names that differ.
    return a == b || (namesFoldCase() && a.equalsIgnoreCase (b));
}

// Returns the spelling found in the library, which may differ in case from the name asked for.
// Callers that go on with the result then use the name the file really has.
std::optional<juce::String> SketchSession::storedNameLike (const juce::String& name, const juce::String& except)
{
    for (const auto& stored : listSketchNames())
        if (stored != except && sameName (stored, name))
            return stored;

    return std::nullopt;
}

//==============================================================================
bool SketchSession::saveSketch()
{
    // Saves what the section rows show now, not what the state last held. The file is chosen by
    // state.sketchName, so a caller that wants another file must change that name first. The
    // result is true for a skipped save as well; lastSaveSkipped tells the two apart until the
    // next call.
    const auto song = hooks.takeCurrentSong (state);
    const auto& name = state.sketchName;
    lastSaveSkipped = false;

    // Removing every row must not empty a stored sketch that still has sections.
    if (song.sections.isEmpty() && name.isNotEmpty() && sketchFileHasSections (sketchFileFor (name)))
    {
        lastSaveSkipped = true;
        return true;
    }

    const auto text = sketchJsonText (song, state.lyricTitle, state.lyricTheme, state.lyricMood);

    if (name.isNotEmpty())
    {
        sketchesFolder().createDirectory();

        if (!writeSketchFile (sketchFileFor (name), text))
            return false;

        // Updated only after a successful write, so after a failure the scratch sketch is still
        // compared with what was really stored. The text covers the song alone, without the lyric
        // fields.
        storedSongJson = juce::JSON::toString (songToVar (song));
        modelHost().setSetting (lastSketchKey, name);
        return true;
    }

    if (!writeSketchFile (scratchSketchFile(), text))
        return false;

    storedSongJson = juce::JSON::toString (songToVar (song));
    // Clearing the name makes restoreLastSketch take the scratch file next time instead of an
    // earlier named sketch.
    modelHost().setSetting (lastSketchKey, {});
    return true;
}

bool SketchSession::scratchTouched() const
{
    // A named sketch never needs the question, because it is saved to its own file before another
    // one replaces it.
    if (state.sketchName.isNotEmpty())
        return false;

    // Before anything was written or read only the mark counts.
    if (state.scratchHasWork || storedSongJson.isEmpty())
        return state.scratchHasWork;

    // Both sides come from songToVar with the same layout, so equal songs give equal texts. An
    // edit that was undone by hand therefore does not count as a change.
    return juce::JSON::toString (songToVar (hooks.takeCurrentSong (state))) != storedSongJson;
}

bool SketchSession::loadSketchJson (const juce::String& json)
{
    // The text is parsed and checked in full before anything is touched, so a refused text leaves
    // the shown sketch and its file as they were.
    const auto parsed = juce::JSON::parse (json);
    Song song;

    if (!parsed.isObject() || !songFromVar (parsed, song) || song.sections.isEmpty())
        return false;

    zell::callSlot (hooks.onBeforeSongReplaced);
    // The outgoing sketch has to be written while the state still holds it; after the next lines
    // its song and name are gone.
    saveSketch();

    state.song = std::move (song);
    state.keyChosen = true;
    state.lyricTitle = parsed.getProperty ("lyricTitle", {}).toString();
    state.lyricTheme = parsed.getProperty ("lyricTheme", {}).toString();
    state.lyricMood = parsed.getProperty ("lyricMood", {}).toString();

    const auto name = parsed.getProperty ("sketchName", {}).toString();
    // The stored name is kept only if the library has a sketch of exactly that name. Otherwise the
    // song is shown as the scratch sketch.
    state.sketchName = name.isNotEmpty() && listSketchNames().contains (name) ? name : juce::String();

    zell::callSlot (hooks.rebuildFromSong);
    // Taken after the rebuild, since the current song is read from the rows. Taken earlier, it
    // would describe the song just replaced, and scratchTouched would measure edits against the
    // wrong one.
    storedSongJson = juce::JSON::toString (songToVar (hooks.takeCurrentSong (state)));
    zell::callSlot (hooks.clearUndoHistory);
    updateWindowTitle();
    return true;
}

void SketchSession::startFreshForProject()
{
    // The question may be answered after this session has been destroyed, so the callback holds no
    // plain pointer.
    juce::WeakReference<SketchSession> self (this);

    maybeKeepScratchThen (
        [self]
        {
            if (auto* session = self.get())
                session->startNewSketch();
        },
        freshForProjectMessage);
}

// Fills the state from a file, or leaves it untouched and returns false, which lets callers try
// another source. The sketch name, the scratch mark and the rows are left to the caller.
bool SketchSession::loadSketchFile (const juce::File& file)
{
    auto content = readSketchFile (file);

    if (!content.has_value())
        return false;

    state.song = std::move (content->song);
    storedSongJson = juce::JSON::toString (songToVar (state.song));
    state.lyricTitle = content->lyricTitle;
    state.lyricTheme = content->lyricTheme;
    state.lyricMood = content->lyricMood;
    state.songKeyKnown = true;
    return true;
}

void SketchSession::resetToDefaultSong()
{
    // The default song has one section, so the file written from it passes the check in
    // readSketchFile.
    Section verse;
    verse.id = "Verse";
    verse.chords.add (makeChord ("C", "maj"), makeChord ("G", "maj"), makeChord ("A", "min"), makeChord ("F", "maj"));

    state.song = Song();
    state.song.sections.add (verse);
    state.song.player = 1;
    state.keyChosen = false;
    state.songKeyKnown = false;
    state.lyricTitle = {};
    state.lyricTheme = {};
    state.lyricMood = {};
}

juce::String SketchSession::titleLine() const
{
    auto line =
        "Riffmill  -  " + (state.sketchName.isNotEmpty() ? state.sketchName : juce::String ("(unsaved sketch)"));

    // The capo the sketch keeps, the one the band plays with.
    if (const auto capo = juce::jlimit (0, 7, state.song.capo); capo > 0)
        line << "   (Capo " << capo << ": band sounds in " << transposedKeyName (capo) << ")";

    return line;
}

void SketchSession::updateWindowTitle()
{
    zell::callSlot (hooks.setTitleLine, titleLine());

    zell::callSlot (hooks.updateUnsavedHint);
}

juce::String SketchSession::transposedKeyName (int semitones) const
{
    // The remainder wraps past the last note name: index 10 raised by 3 gives 13, and 13 % 12 is
    // 1.
    return noteNames[(noteIndex (state.song.key) + juce::jlimit (0, 11, semitones)) % 12];
}

void SketchSession::showSavedNotice (bool saved, const juce::String& name)
{
    zell::callSlot (hooks.showNotice, saved ? savedNoticeText (name) : saveFailedText (name), savedNoticeMs);
}

juce::String SketchSession::savedNoticeText (const juce::String& name)
{
    return "Saved \"" + name + "\" to your sketches. To keep it with this project too, save the project (Ctrl+S).";
}

juce::String SketchSession::saveFailedText (const juce::String& name)
{
    const auto what = name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("the sketch");
    return "Couldn't save " + what + " - check that " + modelDataFolder().getFullPathName() +
           " can be written to and that the disk has space.";
}

juce::String SketchSession::saveSkippedText (const juce::String& name)
{
    return "Didn't save \"" + name + "\": it has no sections now, and its file keeps the ones it had. Add a section, "
           "then save again.";
}

juce::String SketchSession::overwriteMessage (const juce::String& name)
{
    return "A song named \"" + name + "\" already exists.\n\nOverwrite it with this one?";
}

juce::String SketchSession::deleteMessage (const juce::String& name)
{
    return "Delete \"" + name + "\"?\n\nThis can't be undone.";
}

//==============================================================================
void SketchSession::startNewSketch()
{
    // Runs before the save, while the old song is still in place. The scratch file is overwritten
    // by the save at the end of this method, so callers first go through maybeKeepScratchThen.
    zell::callSlot (hooks.onBeforeSongReplaced);

    // The shown sketch is replaced next; it must be on disk first.
    if (!saveSketch())
    {
        showSavedNotice (false, state.sketchName);
        return;
    }

    resetToDefaultSong();
    state.sketchName = {};
    state.scratchHasWork = false;
    // The rows must show the new song before the last save; otherwise saveSketch would read the
    // old rows and write them into the scratch file.
    zell::callSlot (hooks.rebuildFromSong);
    zell::callSlot (hooks.clearUndoHistory);
    updateWindowTitle();
    saveSketch();
}

void SketchSession::saveSketchAs (const juce::String& typed, std::function<void()> afterStored)
{
    // Three cases follow: the name is the shown sketch's own, so this is a plain save; another
    // stored sketch has it, so the user is asked; or it is free and is taken at once.
    const auto name = cleanSketchName (typed);

    // The shown spelling is kept here. With "Chorus" showing and names folding case, typing
    // "chorus" saves to "Chorus"; a change of case is left to renameSketch.
    if (state.sketchName.isNotEmpty() && sameName (name, state.sketchName))
    {
        state.scratchHasWork = false;
        const bool saved = saveSketch();
        updateWindowTitle();
        zell::callSlot (hooks.onSketchChanged);
        showSavedNotice (saved, state.sketchName);

        if (saved)
            zell::callSlot (afterStored);

        return;
    }

    if (const auto stored = storedNameLike (name, {}))
    {
        juce::WeakReference<SketchSession> self (this);
        // The library's spelling is adopted, not the typed one, so the remembered name still
        // matches exactly when restoreLastSketch looks it up in the list.
        const auto storedName = *stored;

        questions.askOverwrite (storedName,
                                [self, storedName, afterStored] (bool overwrite)
                                {
                                    if (auto* session = self.get(); session != nullptr && overwrite)
                                        session->adoptSketchName (storedName, afterStored);
                                });
        return;
    }

    adoptSketchName (name, std::move (afterStored));
}

void SketchSession::adoptSketchName (const juce::String& name, std::function<void()> afterStored)
{
    // saveSketch picks its file from the state, so the new name is set before the save. The old
    // values are kept to undo that if the write fails.
    const auto previousName = state.sketchName;
    const bool previousWork = state.scratchHasWork;

    state.sketchName = name;
    state.scratchHasWork = false;

    if (!saveSketch())
    {
        // Nothing was stored under the new name, so the sketch stays what it was.
        state.sketchName = previousName;
        state.scratchHasWork = previousWork;
        updateWindowTitle();
        showSavedNotice (false, name);
        return;
    }

    updateWindowTitle();
    zell::callSlot (hooks.onSketchChanged);
    showSavedNotice (true, name);

    // Runs last and only after saveSketch reported success, because it may be the step that
    // replaces this very sketch, as when maybeKeepScratchThen goes on to open another one.
    zell::callSlot (afterStored);
}

void SketchSession::promptForName (const juce::String& title, const juce::String& initialText,
                                   std::function<void (const juce::String&)> onName)
{
    questions.askForName (title, initialText,
                          [onName = std::move (onName)] (const juce::String& typed)
                          {
                              const auto name = typed.trim();

                              // A blank name ends the matter silently. For maybeKeepScratchThen
                              // this means that the waiting action is dropped too.
                              if (name.isNotEmpty())
                                  zell::callSlot (onName, name);
                          });
}

// Runs the continuation at once if the scratch sketch holds nothing to lose, and otherwise after
// the user's answer. It can therefore run after this method has returned, so what it captures must
// still be valid then.
void SketchSession::maybeKeepScratchThen (std::function<void()> continuation, const juce::String& message)
{
    if (!scratchTouched())
    {
        zell::callSlot (continuation);

        return;
    }

    juce::WeakReference<SketchSession> self (this);

    questions.askKeepScratch (message,
                              [self, continuation] (int answer)
                              {
                                  auto* session = self.get();

                                  if (session == nullptr)
                                      return;

                                  // Answer 1 saves under a name first and goes on only if that
                                  // succeeds, possibly after a further overwrite question. Answer
                                  // 2 goes on without saving under a name. Any other answer drops
                                  // the action.
                                  if (answer == 1)
                                  {
                                      session->promptForName ("Save Sketch As", session->state.sketchName,
                                                              [self, continuation] (const juce::String& name)
                                                              {
                                                                  if (auto* s = self.get())
                                                                      s->saveSketchAs (name, continuation);
                                                              });
                                  }
                                  else if (answer == 2)
                                  {
                                      zell::callSlot (continuation);
                                  }
                              });
}

void SketchSession::confirmDeleteSketch()
{
    if (state.sketchName.isEmpty())
        return;

    juce::WeakReference<SketchSession> self (this);
    // Copied, because another sketch may be showing by the time the answer comes. The sketch named
    // in the question is the one deleted.
    const auto name = state.sketchName;

    questions.askDelete (name,
                         [self, name] (bool yes)
                         {
                             if (auto* session = self.get(); session != nullptr && yes)
                                 session->deleteSketch (name);
                         });
}

void SketchSession::deleteSketch (const juce::String& name)
{
    const auto file = sketchFileFor (name);

    if (file.exists())
        file.deleteFile();

    // Deleting a sketch that is not showing changes nothing on the panel.
    if (state.sketchName != name)
        return;

    // Listed after the deletion, so that the first remaining sketch in alphabetical order takes
    // the place of the deleted one.
    const auto names = listSketchNames();

    if (!names.isEmpty() && loadSketchFile (sketchFileFor (names[0])))
    {
        state.sketchName = names[0];
    }
    else
    {
        resetToDefaultSong();
        state.sketchName = {};
    }

    state.scratchHasWork = false;
    // Must come before the save below. The rows still show the deleted sketch until then, and
    // saving would write its sections into the file of the sketch that takes its place.
    zell::callSlot (hooks.rebuildFromSong);
    zell::callSlot (hooks.clearUndoHistory);
    updateWindowTitle();
    saveSketch();
}

void SketchSession::restoreLastSketch()
{
    sketchesFolder().createDirectory();

    // The older file is moved only while there is no scratch file, because moveFileTo replaces an
    // existing target.
    if (legacySketchFile().existsAsFile() && !scratchSketchFile().exists())
        legacySketchFile().moveFileTo (scratchSketchFile());

    const auto names = listSketchNames();
    const auto last = modelHost().getSetting (lastSketchKey, {});

    // Tries the last named sketch, then the scratch file, then the default song. The name must
    // still be in the library, since its file may have been removed since the setting was stored.
    if (last.isNotEmpty() && names.contains (last) && loadSketchFile (sketchFileFor (last)))
    {
        state.sketchName = last;
        state.scratchHasWork = false;
    }
    else if (loadSketchFile (scratchSketchFile()))
    {
        // A restored scratch sketch counts as work to keep.
        state.sketchName = {};
        state.scratchHasWork = true;
    }
    else
    {
        resetToDefaultSong();
        state.sketchName = {};
        state.scratchHasWork = false;
    }

    updateWindowTitle();
    zell::callSlot (hooks.syncControlsFromSong);
    zell::callSlot (hooks.rebuildFromSong);
    zell::callSlot (hooks.refreshPartChooser);
    // Comes after the rebuild so that the restored song is what gets written. It also brings the
    // stored setting into line with the sketch that was really restored.
    saveSketch();
}

//==============================================================================
void SketchSession::cmdNewSketch()
{
    juce::WeakReference<SketchSession> self (this);

    maybeKeepScratchThen (
        [self]
        {
            if (auto* session = self.get())
                session->startNewSketch();
        },
        keepSketchMessage);
}

void SketchSession::cmdOpenSketch (const juce::String& name)
{
    juce::WeakReference<SketchSession> self (this);

    maybeKeepScratchThen (
        [self, name]
        {
            if (auto* session = self.get())
                session->openSketch (name);
        },
        keepSketchMessage);
}

void SketchSession::openSketch (const juce::String& name)
{
    zell::callSlot (hooks.onBeforeSongReplaced);

    // The shown sketch is replaced next; it must be on disk first.
    if (!saveSketch())
    {
        showSavedNotice (false, state.sketchName);
        return;
    }

    // Loading comes after the save, so reopening the shown sketch reads back its latest edits. A
    // failed load leaves the state alone, and the old sketch simply stays.
    if (!loadSketchFile (sketchFileFor (name)))
    {
        zell::callSlot (hooks.showNotice,
                        "Couldn't open \"" + name +
                            "\" - its file is missing, damaged or holds no sections. The sketch showing stays as it "
                            "was.",
                        savedNoticeMs);
        return;
    }

    state.sketchName = name;
    zell::callSlot (hooks.rebuildFromSong);
    zell::callSlot (hooks.clearUndoHistory);
    updateWindowTitle();
    // Set here because the opened sketch is not saved by this method, and saveSketch would
    // otherwise be what records the name.
    modelHost().setSetting (lastSketchKey, name);
    zell::callSlot (hooks.onSketchChanged);
}

void SketchSession::cmdSaveSketch()
{
    if (state.sketchName.isEmpty())
    {
        cmdSaveSketchAs();
        return;
    }

    const auto saved = saveSketch();

    // saveSketch returns true for a skipped save, so the mark has to be checked before a notice
    // claims that the sketch was stored.
    if (saved && lastSaveSkipped)
    {
        zell::callSlot (hooks.showNotice, saveSkippedText (state.sketchName), savedNoticeMs);
        return;
    }

    showSavedNotice (saved, state.sketchName);
}

void SketchSession::cmdSaveSketchAs()
{
    juce::WeakReference<SketchSession> self (this);

    promptForName ("Save Sketch As", state.sketchName,
                   [self] (const juce::String& name)
                   {
                       if (auto* session = self.get())
                           session->saveSketchAs (name);
                   });
}

void SketchSession::cmdRenameSketch()
{
    juce::WeakReference<SketchSession> self (this);

    promptForName ("Rename Sketch", state.sketchName,
                   [self] (const juce::String& name)
                   {
                       if (auto* session = self.get())
                           session->renameSketch (name);
                   });
}

void SketchSession::renameSketch (const juce::String& typed)
{
    auto newName = cleanSketchName (typed);
    const auto oldName = state.sketchName;

    if (newName == oldName)
        return;

    // Where the file system folds case, "Chorus" and "chorus" are one file: the rename only changes its case.
    const bool caseOnly = oldName.isNotEmpty() && namesFoldCase() && newName.equalsIgnoreCase (oldName);

    // Unlike saveSketchAs, a taken name is not asked about but numbered from 2: with "Demo" and
    // "Demo 2" stored, the sketch becomes "Demo 3".
    if (!caseOnly && storedNameLike (newName, {}).has_value())
    {
        const auto base = newName;

        for (int number = 2;; ++number)
        {
            newName = base + " " + juce::String (number);

            if (!storedNameLike (newName, {}).has_value())
                break;
        }
    }

    const auto oldFile = oldName.isNotEmpty() ? sketchFileFor (oldName) : juce::File();

    // Done before the save, because writing to a name that differs only in case would address the
    // same file and is no way to change its spelling.
    if (caseOnly && oldFile.existsAsFile())
        renameCaseOnly (oldFile, sketchFileFor (newName));

    state.sketchName = newName;
    const bool wasScratch = oldName.isEmpty();
    const bool previousWork = state.scratchHasWork;
    state.scratchHasWork = false;

    // The sketch is written under its new name before the old file is deleted, so there is a
    // stored copy at each point in between.
    if (!saveSketch())
    {
        // The old file is all there is of the sketch on disk, so it stays, and so does the old name.
        state.sketchName = oldName;
        state.scratchHasWork = previousWork;
        updateWindowTitle();
        showSavedNotice (false, newName);
        return;
    }

    // After a change of case the old path still leads to the file just written, so deleting it
    // would remove the sketch itself. A former scratch sketch has no old library file to delete.
    if (!wasScratch && !caseOnly && oldFile.existsAsFile())
        oldFile.deleteFile();

    updateWindowTitle();
}

void SketchSession::cmdOpenSongsFolder()
{
    // saveSketch creates the folder only for a named sketch, so it is made here too; with the
    // scratch sketch showing there might be nothing to reveal. Saving first lets the folder show
    // the current state.
    sketchesFolder().createDirectory();
    saveSketch();

    zell::callSlot (revealFolder, sketchesFolder());
}
} // namespace riffmill
