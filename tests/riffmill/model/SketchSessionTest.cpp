/*
 * Drives a SketchSession without a window: the panel's hooks become counters and captured texts,
 * and the dialogs become recorded questions. A test sets the panel state, calls a session command,
 * then plays the user by calling the stored answer callback, so a question must have been asked
 * before it is answered. Results are read back from the shared state, the notices, the
 * "rmLastSketch" setting and the sketch files on disk. Songs are told apart by the id of their
 * first section, which shows whose content a file holds.
 */
#include <gtest/gtest.h>

#include "ModelTestHost.h"

#include "riffmill/model/SketchSession.h"
#include "riffmill/model/SongJson.h"

#include <vector>

namespace
{
using namespace riffmill;

/** Questions answered by the test: each one asked is kept with its callback until the test answers it. */
struct ScriptedQuestions : public SketchSession::Questions
{
    // What one question showed. For "name" the text is the dialog's title, for "keep" the whole
    // message, for "overwrite" and "delete" just the sketch's name; initial is filled for "name"
    // alone.
    struct Asked
    {
        std::string kind;
        juce::String text, initial;
    };

    // Returns at once without a name, so the session's work goes on when the test calls
    // nameAnswer, as with a dialog that stays open.
    void askForName (const juce::String& title, const juce::String& initialText,
                     std::function<void (const juce::String&)> onName) override
    {
        asked.push_back ({"name", title, initialText});
        nameAnswer = std::move (onName);
    }

    // The answer is a number: 0 cancels, 1 saves under a name to be asked for, 2 discards.
    void askKeepScratch (const juce::String& message, std::function<void (int)> onAnswer) override
    {
        asked.push_back ({"keep", message, {}});
        keepAnswer = std::move (onAnswer);
    }

    void askOverwrite (const juce::String& name, std::function<void (bool)> onAnswer) override
    {
        asked.push_back ({"overwrite", name, {}});
        yesNoAnswer = std::move (onAnswer);
    }

    // Shares yesNoAnswer with askOverwrite, so the later of the two questions is the one that gets
    // answered. Tests check the kind of the last question before they reply.
    void askDelete (const juce::String& name, std::function<void (bool)> onAnswer) override
    {
        asked.push_back ({"delete", name, {}});
        yesNoAnswer = std::move (onAnswer);
    }

    std::vector<Asked> asked;
    std::function<void (const juce::String&)> nameAnswer;
    std::function<void (int)> keepAnswer;
    std::function<void (bool)> yesNoAnswer;
};

// The section id serves as a marker to look for in files and state. The key is also the root of
// the single chord.
Song songNamed (const char* sectionId, const char* key = "C")
{
    Song song;
    Section section;
    section.id = sectionId;
    Chord chord;
    chord.note = key;
    section.chords.add (chord);
    song.sections.add (section);
    song.key = key;
    return song;
}

/** A panel stand-in over a clean library in a data folder of its own. */
class SketchSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sketchesFolder().deleteRecursively();
        scratchSketchFile().deleteFile();
        legacySketchFile().deleteFile();
        // A value no save would write, so a test can tell a setting left alone from one set to
        // empty.
        modelHost().setSetting ("rmLastSketch", "untouched");

        // The session was built with these hooks still empty; it sees what is assigned here and
        // later in single tests. currentSong stays unset, in which case state.song is what gets
        // saved.
        hooks.setTitleLine = [this] (const juce::String& text) { titleLine = text; };
        hooks.showNotice = [this] (const juce::String& text, int holdMs)
        {
            notices.add (text);
            noticeHoldMs = holdMs;
        };
        hooks.onSketchChanged = [this] { ++sketchChanges; };
        hooks.onBeforeSongReplaced = [this] { ++songReplacements; };
        hooks.rebuildFromSong = [this] { ++rebuilds; };
        hooks.clearUndoHistory = [this] { ++undoClears; };
        session.revealFolder = [this] (const juce::File& folder) { revealed = folder; };
    }

    void TearDown() override
    {
        sketchesFolder().deleteRecursively();
        scratchSketchFile().deleteFile();
        legacySketchFile().deleteFile();
    }

    /** Writes a library sketch whose only section is named sectionId. */
    static void storeSketch (const juce::String& name, const char* sectionId)
    {
        // A failed ASSERT here ends this helper alone, not the test that called it; the test is
        // still marked as failed.
        sketchesFolder().createDirectory();
        ASSERT_TRUE (writeSketchFile (sketchFileFor (name), sketchJsonText (songNamed (sectionId), {}, {}, {})));
    }

    static juce::String storedSectionOf (const juce::File& file)
    {
        const auto content = readSketchFile (file);
        return content.has_value() ? content->song.sections[0].id : juce::String ("<none>");
    }

    // The fallback "<absent>" keeps a missing setting apart from an empty one, which means that
    // the scratch sketch was saved last.
    static juce::String lastSketchSetting() { return modelHost().getSetting ("rmLastSketch", "<absent>"); }

    /** Makes the named sketch's file impossible to write: a folder stands where it would go. */
    static void blockFileOf (const juce::String& name)
    {
        sketchesFolder().createDirectory();
        // A folder blocks the write whatever rights the test's user has, which a read-only file
        // would not do for an administrator.
        sketchFileFor (name).createDirectory();
    }

    // Declared first so that the data folder exists before the session is built and outlives it.
    // The state, hooks and questions also have to come before the session that is built from them.
    test::ModelTestHost host;
    PanelState state;
    PanelHooks hooks;
    ScriptedQuestions questions;
    SketchSession session{state, hooks, questions};

    juce::String titleLine;
    juce::StringArray notices;
    // How often each hook ran, so a test can demand exactly one rebuild or one cleared undo
    // history for a command.
    int noticeHoldMs = 0, sketchChanges = 0, songReplacements = 0, rebuilds = 0, undoClears = 0;
    juce::File revealed;
};

TEST_F (SketchSessionTest, SavingWritesTheNamedOrTheScratchFileAndRemembersIt)
{
    state.song = songNamed ("Verse");
    state.lyricTitle = "Run";

    // With an empty sketch name the song goes to the scratch file, and the setting becomes empty
    // instead of naming a sketch.
    ASSERT_TRUE (session.saveSketch());
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Verse");
    EXPECT_EQ (lastSketchSetting(), "");

    state.sketchName = "Blue";
    ASSERT_TRUE (session.saveSketch());
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Blue")), "Verse");
    EXPECT_EQ (readSketchFile (sketchFileFor ("Blue"))->lyricTitle, "Run");
    EXPECT_EQ (lastSketchSetting(), "Blue");

    // The rows are what is saved: currentSong brings them into the song.
    hooks.currentSong = [] { return songNamed ("From the rows"); };
    ASSERT_TRUE (session.saveSketch());
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Blue")), "From the rows");
}

TEST_F (SketchSessionTest, AnEmptySongNeverOverwritesAStoredSketchWithSections)
{
    storeSketch ("Blue", "Stored");
    state.sketchName = "Blue";
    state.song = Song();
    modelHost().setSetting ("rmLastSketch", "other");

    // True although nothing was written: skipping the write is no failure, so commands that save
    // first can go on. The setting stays "other" because it follows real writes.
    EXPECT_TRUE (session.saveSketch());
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Blue")), "Stored");
    EXPECT_EQ (lastSketchSetting(), "other");

    // The scratch sketch is always written.
    state.sketchName = {};
    EXPECT_TRUE (session.saveSketch());
    EXPECT_TRUE (scratchSketchFile().existsAsFile());
    // The file exists but holds no sections, so the empty song did reach the disk.
    EXPECT_FALSE (sketchFileHasSections (scratchSketchFile()));
    EXPECT_EQ (lastSketchSetting(), "");
}

TEST_F (SketchSessionTest, LoadingTakesSongAndLyricFieldsOrLeavesThePanelAlone)
{
    state.song = songNamed ("Shown");
    state.lyricTitle = "Kept";

    // A missing file and a broken one both return false before the song, the lyric fields or the
    // known-key mark are touched.
    EXPECT_FALSE (session.loadSketchFile (sketchFileFor ("Missing")));
    sketchesFolder().createDirectory();
    sketchFileFor ("Broken").replaceWithText ("{ \"sections\": [ {");
    EXPECT_FALSE (session.loadSketchFile (sketchFileFor ("Broken")));
    EXPECT_EQ (state.song.sections[0].id, "Shown");
    EXPECT_EQ (state.lyricTitle, "Kept");
    EXPECT_FALSE (state.songKeyKnown);

    ASSERT_TRUE (
        writeSketchFile (sketchFileFor ("Good"), sketchJsonText (songNamed ("Loaded", "D"), "Title", "Theme", "Mood")));
    EXPECT_TRUE (session.loadSketchFile (sketchFileFor ("Good")));
    EXPECT_EQ (state.song.sections[0].id, "Loaded");
    EXPECT_EQ (state.song.key, "D");
    EXPECT_EQ (state.lyricTitle, "Title");
    EXPECT_EQ (state.lyricMood, "Mood");
    EXPECT_TRUE (state.songKeyKnown);
    // Loading a file does not name the sketch; the name is left to the caller, as the same call
    // serves named files and the scratch file.
    EXPECT_EQ (state.sketchName, "");
}

TEST_F (SketchSessionTest, TheTitleLineNamesTheSketchAndTheCapo)
{
    struct Case
    {
        const char* name;
        const char* key;
        int capo;
        const char* line;
    };

    // The sounding key is the key's place in the sharp scale plus the capo, wrapped at 12: A is 9,
    // and 9 + 3 = 12 gives C; B is 11, and 11 + 7 = 18 gives 6, F#. Capo 0 leaves the bracket out.
    const Case cases[] = {
        {"Blue", "D", 2, "Riffmill  -  Blue   (Capo 2: band sounds in E)"},
        {"", "A", 3, "Riffmill  -  (unsaved sketch)   (Capo 3: band sounds in C)"},
        {"Blue", "A", 0, "Riffmill  -  Blue"},
        {"X", "Bb", 1, "Riffmill  -  X   (Capo 1: band sounds in C#)"}, // a key that is no sharp name counts as C
        {"X", "B", 7, "Riffmill  -  X   (Capo 7: band sounds in F#)"},
    };

    int hints = 0;
    hooks.updateUnsavedHint = [&hints] { ++hints; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        state.sketchName = c.name;
        state.song.key = c.key;
        state.song.capo = c.capo;
        session.updateWindowTitle();
        EXPECT_EQ (titleLine, c.line);
    }

    // One hint update for each of the five title updates, so the two displays change together.
    EXPECT_EQ (hints, 5);
    state.song.key = "A";
    // The shift is held to 0 to 11 and not wrapped: 14 counts as 11, and 9 + 11 = 20 gives 8, G#.
    // A shift of -3 counts as 0 and leaves A.
    EXPECT_EQ (session.transposedKeyName (14), "G#");
    EXPECT_EQ (session.transposedKeyName (-3), "A");
}

TEST_F (SketchSessionTest, NewSketchSavesTheOldOneAndStartsTheDefaultSong)
{
    state.song = songNamed ("Old work");
    state.sketchName = "Blue";
    state.keyChosen = true;
    state.lyricTheme = "theme";

    // The old song already has a file of its own, so it is saved there without a question before
    // the state is replaced.
    session.cmdNewSketch(); // a named sketch asks nothing
    EXPECT_TRUE (questions.asked.empty());

    EXPECT_EQ (storedSectionOf (sketchFileFor ("Blue")), "Old work");
    EXPECT_EQ (state.sketchName, "");
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_FALSE (state.keyChosen);
    EXPECT_EQ (state.lyricTheme, "");
    EXPECT_EQ (state.song.player, 1);
    ASSERT_EQ (state.song.sections.size(), 1);
    const auto& verse = state.song.sections.getReference (0);
    EXPECT_EQ (verse.id, "Verse");
    ASSERT_EQ (verse.chords.size(), 4);
    EXPECT_EQ (verse.chords[2].note, "A");
    EXPECT_EQ (verse.chords[2].quality, "min");
    // Replacing the song once means one call to each of the three hooks. A second rebuild or undo
    // clear would point to the song being swapped twice.
    EXPECT_EQ (songReplacements, 1);
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (undoClears, 1);
    EXPECT_EQ (titleLine, "Riffmill  -  (unsaved sketch)");
    // The default song is written to the scratch file straight away, so a restart finds it and not
    // the scratch song from before.
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Verse");
    EXPECT_EQ (lastSketchSetting(), "");
}

TEST_F (SketchSessionTest, ScratchWorkIsOfferedForKeepingFirst)
{
    int continued = 0;
    auto next = [&continued] { ++continued; };

    // Nothing is marked as work here, so the continuation runs inside the call and no question
    // appears.
    session.maybeKeepScratchThen (next, "msg");
    EXPECT_EQ (continued, 1);
    EXPECT_TRUE (questions.asked.empty());

    state.scratchHasWork = true;
    state.song = songNamed ("Scratch work");
    session.maybeKeepScratchThen (next, SketchSession::keepSketchMessage);
    ASSERT_EQ (questions.asked.size(), 1u);
    EXPECT_EQ (questions.asked[0].kind, "keep");
    EXPECT_EQ (questions.asked[0].text, "Keep this sketch? Save it to your library before continuing, or discard it.");

    // Cancel drops the continuation and leaves the scratch work in place, which is why the next
    // call can ask again.
    questions.keepAnswer (0); // Cancel
    EXPECT_EQ (continued, 1);

    session.maybeKeepScratchThen (next, "msg");
    // Discard goes on without asking for a name or saving to the library.
    questions.keepAnswer (2); // Discard
    EXPECT_EQ (continued, 2);

    // Save... asks for a name, stores the sketch under it, then goes on.
    session.maybeKeepScratchThen (next, "msg");
    questions.keepAnswer (1);
    ASSERT_EQ (questions.asked.back().kind, "name");
    EXPECT_EQ (questions.asked.back().text, "Save Sketch As");
    // The blanks around the typed name are trimmed. The continuation runs after the file is
    // stored, so whatever replaces the song next cannot lose it.
    questions.nameAnswer ("  Kept Idea ");
    EXPECT_EQ (state.sketchName, "Kept Idea");
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Kept Idea")), "Scratch work");
    EXPECT_EQ (continued, 3);
}

TEST_F (SketchSessionTest, KeepingUnderAnExistingNameThenNoChangesNothing)
{
    storeSketch ("Chorus Idea", "Stored");
    state.scratchHasWork = true;
    state.song = songNamed ("Scratch work");
    // The scratch file differs from the shown song on purpose: if the refused save wrote to it,
    // "Scratch file" would be gone.
    ASSERT_TRUE (writeSketchFile (scratchSketchFile(), "{ \"sections\": [ { \"id\": \"Scratch file\" } ] }"));
    int continued = 0;

    session.maybeKeepScratchThen ([&continued] { ++continued; }, "msg");
    questions.keepAnswer (1);
    questions.nameAnswer ("Chorus Idea");
    ASSERT_EQ (questions.asked.back().kind, "overwrite");
    // No must undo nothing, because nothing may have happened yet: the name, the work mark and
    // both files are checked to be as before the question.
    questions.yesNoAnswer (false);

    EXPECT_EQ (continued, 0);
    EXPECT_EQ (state.sketchName, "");
    EXPECT_TRUE (state.scratchHasWork);
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus Idea")), "Stored");
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Scratch file");

    // An empty name, or Cancel, does nothing either.
    session.maybeKeepScratchThen ([&continued] { ++continued; }, "msg");
    questions.keepAnswer (1);
    // A blank name ends the save. cleanSketchName would turn an empty name into "Untitled", so
    // blank input has to be caught before the cleaning.
    questions.nameAnswer ("   ");
    EXPECT_EQ (continued, 0);
}

TEST_F (SketchSessionTest, SaveAsAsksBeforeOverwritingAnotherSketch)
{
    storeSketch ("Chorus Idea", "Stored");
    state.song = songNamed ("Mine");
    state.sketchName = "Other";

    // The question comes because the name belongs to a stored sketch other than the shown one,
    // "Other".
    session.saveSketchAs ("Chorus Idea");
    ASSERT_EQ (questions.asked.size(), 1u);
    EXPECT_EQ (questions.asked[0].kind, "overwrite");
    EXPECT_EQ (questions.asked[0].text, "Chorus Idea");

    questions.yesNoAnswer (true);
    EXPECT_EQ (state.sketchName, "Chorus Idea");
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus Idea")), "Mine");
    EXPECT_EQ (notices.joinIntoString ("|"),
               "Saved \"Chorus Idea\" to your sketches. To keep it with this project too, "
               "save the project (Ctrl+S).");
    EXPECT_EQ (noticeHoldMs, 5000);
    // The change hook runs once for the whole save, after the answer, not once for the question
    // and once for the write.
    EXPECT_EQ (sketchChanges, 1);
    EXPECT_EQ (titleLine, "Riffmill  -  Chorus Idea");

    // Under the shown name it just saves, with the notice.
    questions.asked.clear();
    state.song = songNamed ("Changed");
    session.saveSketchAs ("Chorus Idea");
    EXPECT_TRUE (questions.asked.empty());
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus Idea")), "Changed");
    EXPECT_EQ (notices.size(), 2);
    EXPECT_EQ (sketchChanges, 2);

    // A new name makes a copy; the previous file stays.
    session.saveSketchAs ("My:Copy?");
    // The cleaned name becomes the sketch's name, so the title, the setting and the file all agree
    // on "MyCopy".
    EXPECT_EQ (state.sketchName, "MyCopy");
    EXPECT_EQ (listSketchNames(), juce::StringArray ("Chorus Idea", "MyCopy"));
    EXPECT_EQ (lastSketchSetting(), "MyCopy");
}

TEST_F (SketchSessionTest, AFailedSaveIsReportedAndKeepsTheSketchAsItWas)
{
    state.song = songNamed ("Work");
    state.scratchHasWork = true;
    // The block is a folder at the file's path, so the write fails while the library folder itself
    // stays usable.
    blockFileOf ("Blocked");
    int continued = 0;

    session.saveSketchAs ("Blocked", [&continued] { ++continued; });
    // The continuation may replace the song, so running it after a failed save would lose the
    // work. The name and the mark stay too, which leaves the sketch unsaved in the panel's eyes.
    EXPECT_EQ (continued, 0);
    EXPECT_EQ (state.sketchName, "");
    EXPECT_TRUE (state.scratchHasWork);
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].startsWith ("Couldn't save \"Blocked\" - check that "));
    EXPECT_FALSE (notices[0].contains ("Saved"));
    EXPECT_EQ (sketchChanges, 0);

    // Save sketch on a named sketch whose file cannot be written.
    state.sketchName = "Blocked";
    session.cmdSaveSketch();
    EXPECT_TRUE (notices[1].startsWith ("Couldn't save"));

    // New Sketch does not throw away a sketch it could not save.
    session.startNewSketch();
    EXPECT_EQ (state.sketchName, "Blocked");
    EXPECT_EQ (state.song.sections[0].id, "Work");
    EXPECT_TRUE (notices[2].startsWith ("Couldn't save"));
}

TEST_F (SketchSessionTest, RenameTakesAFreeNumberAndRemovesTheOldFile)
{
    // "Chorus" and "Chorus 2" are both taken, so a rename to "Chorus" tries the numbers upwards
    // and ends at "Chorus 3".
    storeSketch ("Chorus", "Other sketch");
    storeSketch ("Chorus 2", "Another");
    state.song = songNamed ("Mine");
    state.sketchName = "Draft";
    ASSERT_TRUE (session.saveSketch());

    session.cmdRenameSketch();
    ASSERT_EQ (questions.asked.back().kind, "name");
    EXPECT_EQ (questions.asked.back().text, "Rename Sketch");
    EXPECT_EQ (questions.asked.back().initial, "Draft");
    questions.nameAnswer ("Chorus");

    EXPECT_TRUE (questions.asked.back().kind == "name"); // no question about the taken name
    EXPECT_EQ (state.sketchName, "Chorus 3");
    // "Draft" is gone from the list: a rename writes the new file and then removes the old one,
    // unlike Save as, which leaves a copy.
    EXPECT_EQ (listSketchNames(), juce::StringArray ("Chorus", "Chorus 2", "Chorus 3"));
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus 3")), "Mine");
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus")), "Other sketch");
    EXPECT_EQ (titleLine, "Riffmill  -  Chorus 3");

    // The same name does nothing; renaming the scratch sketch removes nothing from the library.
    session.renameSketch ("Chorus 3");
    EXPECT_EQ (listSketchNames().size(), 3);
    state.sketchName = {};
    state.scratchHasWork = true;
    // An unnamed sketch has no library file to remove. Getting a name also clears the work mark,
    // since the song now has a file of its own.
    session.renameSketch ("Fresh");
    EXPECT_EQ (state.sketchName, "Fresh");
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_EQ (listSketchNames(), juce::StringArray ("Chorus", "Chorus 2", "Chorus 3", "Fresh"));
}

// The new file has to be written before the old one is deleted. In the other order, a failed write
// would leave the song with no file at all.
TEST_F (SketchSessionTest, ARenameThatCannotBeWrittenKeepsTheOldFile)
{
    state.song = songNamed ("Mine");
    state.sketchName = "Draft";
    ASSERT_TRUE (session.saveSketch());
    blockFileOf ("Blocked");

    session.renameSketch ("Blocked");
    EXPECT_EQ (state.sketchName, "Draft");
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Draft")), "Mine");
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].startsWith ("Couldn't save \"Blocked\""));
}

TEST_F (SketchSessionTest, NamesThatDifferInCaseAreOneFileWhereTheFileSystemFoldsCase)
{
    // Switched on by hand, since the test machine's file system keeps "Chorus Idea" and "chorus
    // idea" apart. The session must then match names itself and not rely on whether a file exists.
    session.setNamesFoldCase (true);
    storeSketch ("Chorus Idea", "Stored");
    state.song = songNamed ("Mine");
    state.sketchName = "Other";

    // The overwrite question names the stored sketch, and Yes takes its spelling.
    session.saveSketchAs ("chorus idea");
    ASSERT_EQ (questions.asked.back().kind, "overwrite");
    EXPECT_EQ (questions.asked.back().text, "Chorus Idea");
    questions.yesNoAnswer (true);
    EXPECT_EQ (state.sketchName, "Chorus Idea");
    // Written to the stored spelling. A file under the typed spelling would be a second sketch on
    // this disk.
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Chorus Idea")), "Mine");

    // Saving the shown sketch under another case of its name just saves it.
    questions.asked.clear();
    session.saveSketchAs ("CHORUS IDEA");
    EXPECT_TRUE (questions.asked.empty());
    EXPECT_EQ (state.sketchName, "Chorus Idea");

    // A rename that only changes the case keeps the one file (no "2", nothing deleted).
    session.renameSketch ("chorus idea");
    EXPECT_EQ (state.sketchName, "chorus idea");
    // Both spellings could exist side by side on this disk, so a single entry shows that the old
    // one was moved and not copied.
    EXPECT_EQ (listSketchNames(), juce::StringArray ("chorus idea"));
    EXPECT_EQ (storedSectionOf (sketchFileFor ("chorus idea")), "Mine");
}

TEST_F (SketchSessionTest, OpeningSavesTheShownSketchFirst)
{
    storeSketch ("Target", "Target section");
    state.song = songNamed ("Shown work");
    state.sketchName = "Shown";

    // The order matters: the shown song is written under its own name before the opened one
    // replaces it in the state.
    session.cmdOpenSketch ("Target");
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Shown")), "Shown work");
    EXPECT_EQ (state.sketchName, "Target");
    EXPECT_EQ (state.song.sections[0].id, "Target section");
    EXPECT_EQ (lastSketchSetting(), "Target");
    EXPECT_EQ (songReplacements, 1);
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (undoClears, 1);
    EXPECT_EQ (sketchChanges, 1);

    // A broken sketch leaves the shown one as it was, with a message.
    sketchFileFor ("Broken").replaceWithText ("nonsense");
    // The file is read before the state changes, so a failure leaves name and song alone, and the
    // change count stays at 1.
    session.cmdOpenSketch ("Broken");
    EXPECT_EQ (state.sketchName, "Target");
    EXPECT_EQ (state.song.sections[0].id, "Target section");
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].startsWith ("Couldn't open \"Broken\""));
    EXPECT_EQ (sketchChanges, 1);
}

TEST (SketchSessionTexts, TheOverwriteAndDeleteQuestionsNameTheSketch)
{
    EXPECT_EQ (SketchSession::overwriteMessage ("X"),
               "A song named \"X\" already exists.\n\nOverwrite it with this one?");
    EXPECT_EQ (SketchSession::deleteMessage ("X"), "Delete \"X\"?\n\nThis can't be undone.");
}

TEST_F (SketchSessionTest, DeletingTheShownSketchOpensTheFirstRemainingOne)
{
    storeSketch ("b", "b section");
    storeSketch ("A", "A section");
    storeSketch ("Shown", "Shown section");
    state.song = songNamed ("Shown section");
    state.sketchName = "Shown";

    session.confirmDeleteSketch();
    ASSERT_EQ (questions.asked.back().kind, "delete");
    EXPECT_EQ (questions.asked.back().text, "Shown");
    // No leaves the file where it is, and the next call has to ask afresh.
    questions.yesNoAnswer (false);
    EXPECT_TRUE (sketchFileFor ("Shown").existsAsFile());

    session.confirmDeleteSketch();
    questions.yesNoAnswer (true);
    // Opening another sketch saves the shown one first, so the deleted sketch must not go through
    // that save, or its file would come back.
    EXPECT_FALSE (sketchFileFor ("Shown").exists());
    // "A" comes before "b" because the list ignores case. The opened sketch also becomes the one
    // to restore at the next start.
    EXPECT_EQ (state.sketchName, "A");
    EXPECT_EQ (state.song.sections[0].id, "A section");
    EXPECT_EQ (titleLine, "Riffmill  -  A");
    EXPECT_EQ (lastSketchSetting(), "A");

    // Nothing to delete while unnamed.
    state.sketchName = {};
    questions.asked.clear();
    session.confirmDeleteSketch();
    EXPECT_TRUE (questions.asked.empty());
}

TEST_F (SketchSessionTest, DeletingTheLastSketchLeavesTheDefaultScratchSketch)
{
    storeSketch ("Only", "Only section");
    state.song = songNamed ("Only section");
    state.sketchName = "Only";
    // Set on purpose, so the check below shows that the mark is really cleared and was not just
    // false from the start.
    state.scratchHasWork = true;

    session.confirmDeleteSketch();
    questions.yesNoAnswer (true);

    EXPECT_TRUE (listSketchNames().isEmpty());
    EXPECT_EQ (state.sketchName, "");
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_EQ (state.song.sections[0].id, "Verse");
    // With no sketch left to open, the default song takes over and is written to the scratch file,
    // as after New Sketch.
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Verse");
    EXPECT_EQ (lastSketchSetting(), "");
}

TEST_F (SketchSessionTest, RestoreAdoptsTheOlderFileAndFallsBackInOrder)
{
    // Only the older single-sketch file: it becomes the scratch sketch, which counts as work to keep.
    ASSERT_TRUE (writeSketchFile (legacySketchFile(), sketchJsonText (songNamed ("Legacy"), {}, {}, {})));
    // "Gone" names a sketch that is not in the library, so the restore has to move on to the
    // scratch file, which by then holds the older file's song.
    modelHost().setSetting ("rmLastSketch", "Gone");
    session.restoreLastSketch();

    // The older file is moved, not copied. If it stayed, a later start could adopt it again over
    // newer scratch work.
    EXPECT_FALSE (legacySketchFile().exists());
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Legacy");
    EXPECT_EQ (state.sketchName, "");
    EXPECT_TRUE (state.scratchHasWork);
    EXPECT_TRUE (sketchesFolder().isDirectory());
    EXPECT_EQ (titleLine, "Riffmill  -  (unsaved sketch)");
    EXPECT_EQ (rebuilds, 1);

    // The adopted song matches what is on disk, so it is the work mark that brings up this
    // question.
    session.cmdNewSketch();
    EXPECT_EQ (questions.asked.back().kind, "keep");

    // The sketch saved last wins when it loads.
    storeSketch ("Named", "Named section");
    modelHost().setSetting ("rmLastSketch", "Named");
    session.restoreLastSketch();
    EXPECT_EQ (state.sketchName, "Named");
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_EQ (state.song.sections[0].id, "Named section");

    // Nothing usable: the default song.
    sketchFileFor ("Named").replaceWithText ("{}");
    scratchSketchFile().replaceWithText ("broken");
    session.restoreLastSketch();
    EXPECT_EQ (state.sketchName, "");
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_EQ (state.song.sections[0].id, "Verse");
    // The default song also replaces the unreadable scratch file, so the next start finds a sketch
    // it can load.
    EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Verse");
}

TEST_F (SketchSessionTest, SaveAndOpenFolderCommands)
{
    state.song = songNamed ("Work");

    session.cmdSaveSketch(); // unnamed: the name dialog of Save as
    ASSERT_EQ (questions.asked.back().kind, "name");
    EXPECT_EQ (questions.asked.back().text, "Save Sketch As");
    questions.nameAnswer ("Named");
    EXPECT_EQ (state.sketchName, "Named");

    notices.clear();
    session.cmdSaveSketch();
    EXPECT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].startsWith ("Saved \"Named\""));

    sketchesFolder().deleteRecursively();
    session.cmdOpenSongsFolder();
    EXPECT_EQ (revealed, sketchesFolder());
    // The command brings the library folder back and saves the shown sketch into it before
    // revealing it, so the folder is there and holds the song.
    EXPECT_TRUE (sketchFileFor ("Named").existsAsFile());
}
} // namespace

TEST_F (SketchSessionTest, AnyChangeSinceTheLastWriteMakesTheScratchSketchAsk)
{
    state.song = songNamed ("Scratch");
    ASSERT_TRUE (session.saveSketch());
    const auto written = scratchSketchFile().loadFileAsString();
    // Directly after a save the song equals the one last written, so there is nothing to ask
    // about.
    EXPECT_FALSE (session.scratchTouched());

    // A tempo change alone marks nothing, yet the song is no longer the one on disk.
    state.song.bpm = 140;
    EXPECT_TRUE (session.scratchTouched());
    session.cmdNewSketch();
    ASSERT_EQ (questions.asked.size(), 1u);
    EXPECT_EQ (questions.asked[0].kind, "keep");
    questions.keepAnswer (0); // Cancel
    // Cancel must leave the file as well as the song alone: the text on disk is still the one from
    // before the tempo change.
    EXPECT_EQ (scratchSketchFile().loadFileAsString(), written);
    EXPECT_EQ (state.song.bpm, 140);

    // Changed back, it is the song on disk again; a named sketch never asks.
    state.song.bpm = songNamed ("Scratch").bpm;
    EXPECT_FALSE (session.scratchTouched());
    state.song.bpm = 90;
    state.sketchName = "Named";
    EXPECT_FALSE (session.scratchTouched());
}

TEST_F (SketchSessionTest, ASaveLeftUndoneSaysSoAndNeverSaved)
{
    storeSketch ("Blue", "Stored");
    state.sketchName = "Blue";
    state.song = Song();

    // saveSketch reports true for a skipped write too, so the command has to tell the two outcomes
    // apart to choose the right notice.
    session.cmdSaveSketch();
    ASSERT_EQ (notices.size(), 1);
    EXPECT_FALSE (notices[0].contains ("Saved")) << notices[0];
    EXPECT_EQ (notices[0], SketchSession::saveSkippedText ("Blue"));
    EXPECT_EQ (storedSectionOf (sketchFileFor ("Blue")), "Stored");

    state.song = songNamed ("New");
    session.cmdSaveSketch();
    EXPECT_EQ (notices[1], SketchSession::savedNoticeText ("Blue"));
}

TEST_F (SketchSessionTest, AProjectsSketchOpensNamedOnlyWhenTheLibraryHasIt)
{
    storeSketch ("Library Song", "Stored");
    state.song = songNamed ("Shown");
    // Puts "Shown" into the scratch file, where it must still be after a project's song has been
    // loaded.
    ASSERT_TRUE (session.saveSketch());

    const auto projectJson = [] (const char* sectionId, const juce::String& name)
    { return projectSketchJsonText (songNamed (sectionId, "D"), "Title", "Theme", "Mood", name); };

    // One project text and its outcome. sketchName is the name expected after loading, and is not
    // checked for texts that do not load.
    struct Case
    {
        const char* what;
        juce::String json;
        bool loads;
        const char* sketchName;
    };

    // A name the library lacks is dropped and the song opens unnamed, since a named sketch would
    // claim a library file that is not there. The last text carries a valid name, yet its song has
    // no sections, so it is refused as a whole.
    const Case cases[] = {
        {"a name the library has", projectJson ("Kept", "Library Song"), true, "Library Song"},
        {"a name the library lacks", projectJson ("Kept", "Gone Song"), true, ""},
        {"no name", projectJson ("Kept", {}), true, ""},
        {"bad JSON", "{ \"sections\": [", false, ""},
        {"no object", "[1, 2, 3]", false, ""},
        {"no sections", projectSketchJsonText (Song(), {}, {}, {}, "Library Song"), false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets the state anew for each case, because a case that loads leaves its own song, name
        // and key mark behind.
        state.song = songNamed ("Shown");
        state.sketchName = {};
        state.scratchHasWork = true;
        state.keyChosen = false;
        // The whole song is compared as JSON text, so a change in any field that songToVar writes
        // would show.
        const auto before = juce::JSON::toString (songToVar (state.song));
        const auto stops = songReplacements;

        EXPECT_EQ (session.loadSketchJson (c.json), c.loads);

        // For refused text even the hook that runs before a song is replaced must stay silent: the
        // text has to be checked before anything is stopped.
        if (!c.loads)
        {
            EXPECT_EQ (juce::JSON::toString (songToVar (state.song)), before) << "nothing changes";
            EXPECT_EQ (songReplacements, stops);
            continue;
        }

        EXPECT_EQ (state.song.sections[0].id, "Kept");
        EXPECT_EQ (state.song.key, "D");
        EXPECT_EQ (state.lyricTitle, "Title");
        EXPECT_EQ (state.lyricMood, "Mood");
        EXPECT_EQ (state.sketchName, c.sketchName);
        // The project's key counts as chosen by the user, although the mark was false before the
        // load.
        EXPECT_TRUE (state.keyChosen);
        EXPECT_TRUE (state.scratchHasWork) << "the mark keeps its value";
        EXPECT_EQ (songReplacements, stops + 1) << "the band stops first";
        EXPECT_EQ (storedSectionOf (scratchSketchFile()), "Shown") << "the shown sketch is written first";
    }
}

TEST_F (SketchSessionTest, AProjectWithoutASongAsksOnlyForATouchedScratchSketch)
{
    state.song = songNamed ("Untouched");
    ASSERT_TRUE (session.saveSketch());

    session.startFreshForProject();
    // The scratch file already holds this song, so it can be replaced without a question.
    EXPECT_TRUE (questions.asked.empty());
    EXPECT_EQ (state.song.sections[0].id, "Verse") << "the default song at once";

    // The default song was written to the scratch file a moment ago, so this different song counts
    // as touched without a work mark.
    state.song = songNamed ("Touched");
    session.startFreshForProject();
    ASSERT_EQ (questions.asked.size(), 1u);
    EXPECT_EQ (questions.asked[0].text, SketchSession::freshForProjectMessage);
    questions.keepAnswer (2); // Discard
    // Discard leads to the same default song as the path without a question.
    EXPECT_EQ (state.song.sections[0].id, "Verse");
}
