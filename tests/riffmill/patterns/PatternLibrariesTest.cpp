/*
 * These tests drive the pattern libraries through real files in a temporary data folder: text goes
 * in by hand or through a save call, comes back through a load call, and is compared with the list
 * expected. Most cases also check the engine's own copy, which both saving and loading replace, so
 * a case that wants to prove a load filled it empties that copy first. The folder object gathers
 * notices for the user, and taking them clears them, so the moment of taking decides which step a
 * notice is blamed on. Python serves as a second reader, which keeps a mistake shared by writer
 * and reader from going unseen.
 */
#include "riffmill/patterns/BandRigFile.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/patterns/StyleLibrary.h"

#include "LibraryTestFolder.h"

#include "app/ChildProcessSupport.h"
#include "platform/WholeFileReader.h"

#include "TestWatchdog.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using librarytest::LibraryTest;

namespace
{
// The steps are fixed, so two patterns built with the same arguments compare equal. Ride, open hat
// and side stick stay empty on purpose: the layout test relies on this to show that an empty lane
// is still written as a key, while an empty perc map is left out.
riffmill::UserDrumPattern drumPattern (const juce::String& name, std::map<int, riffmill::StepList> perc = {})
{
    riffmill::UserDrumPattern pattern;
    pattern.name = name;
    pattern.kick = {0, 8};
    pattern.snare = {4, 12};
    pattern.hat = {0, 2, 4, 6};
    pattern.rideBell = {15};
    pattern.perc = std::move (perc);
    return pattern;
}
} // namespace

// What a reader makes of what a person or an older program left in a library file.
TEST_F (LibraryTest, ReadersTakeEachLibraryLeniently)
{
    // Six entries go in and three come out. The empty name, the entry without a name and the bare
    // 7 are dropped, the name 5 becomes the text "5", and the second "Groove" is kept beside the
    // first.
    ASSERT_TRUE (
        file ("drum_patterns.json").replaceWithText (R"([{"name": "Groove", "kick": [0, 2.9, "3", true, null, {}],
                                          "perc": {"63": [0, 8], "x": [1], "64": 5}, "other": 1},
                                         {"name": ""}, {"kick": [1]}, 7, {"name": 5}, {"name": "Groove", "snare": 4}])"));
    // Voices are made to match the steps in number. Three steps with the one voice 1 are filled up
    // with 6 to give 1, 6, 6, and one step with three voices is cut to the first.
    ASSERT_TRUE (
        file ("guitar_patterns.json").replaceWithText (R"([{"name": "Short", "steps": [0, 4, 8], "voices": [1]},
                                          {"name": "Long", "steps": [0], "voices": [1, 2, 3]}])"));
    // Bars are held to 1 to 8, so 12 reads as 8 and 0 as 1, and 4 is used when the key is absent.
    // Steps a beat come out as 2 or 4: 3 falls to 2, an "spb" of 16 gives 4, and where both keys
    // are present "spBeat" wins.
    ASSERT_TRUE (file ("riffmill_melodies.json")
                     .replaceWithText (R"([{"name": "a", "bars": 12, "spBeat": 3}, {"name": "b", "bars": 0, "spb": 16},
                                          {"name": "c"}, {"name": "d", "spBeat": 4, "spb": 8}])"));
    ASSERT_TRUE (file ("piano_patterns.json").replaceWithText (R"([{"name": "p"}])"));

    // The list starts with an entry of its own, which must be gone afterwards: loading replaces
    // the caller's list and does not add to it.
    juce::Array<riffmill::UserDrumPattern> drums{drumPattern ("Old")};
    riffmill::loadUserDrumPatterns (folder, drums);
    ASSERT_EQ (drums.size(), 3);
    EXPECT_EQ (drums[0].name, "Groove");
    // Each element keeps its place even when it is no number: 2.9 is cut to 2, "3" is parsed, true
    // counts as 1, and null and the object become 0. Dropping the odd ones would shift later steps
    // against any list that runs parallel to this one.
    EXPECT_EQ (drums[0].kick, (riffmill::StepList{0, 2, 3, 1, 0, 0}));
    // The key "x" has no digits and so reads as 0, which keeps its steps. Key 64 disappears
    // because its value is a number and not a list.
    EXPECT_EQ (drums[0].perc, (std::map<int, riffmill::StepList>{{63, {0, 8}}, {0, {1}}}));
    EXPECT_EQ (drums[1].name, "5");
    EXPECT_EQ (drums[2].name, "Groove") << "a repeated name stays";
    EXPECT_TRUE (drums[2].snare.isEmpty()) << "a number where a list belongs";
    EXPECT_EQ (riffmill::userDrumPatterns(), drums);

    juce::Array<riffmill::UserGuitarPattern> guitars;
    riffmill::loadUserGuitarPatterns (folder, guitars);
    ASSERT_EQ (guitars.size(), 2);
    EXPECT_EQ (guitars[0].voices, (juce::Array<int>{1, 6, 6}));
    EXPECT_EQ (guitars[1].voices, (juce::Array<int>{1}));

    juce::Array<riffmill::UserMelodyPattern> melodies;
    riffmill::loadUserMelodies (folder, melodies);
    ASSERT_EQ (melodies.size(), 4);
    const std::pair<int, int> barsAndSpBeat[] = {{8, 2}, {1, 4}, {4, 2}, {4, 4}};

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (melodies[i].name);
        EXPECT_EQ (melodies[i].bars, barsAndSpBeat[i].first);
        EXPECT_EQ (melodies[i].spBeat, barsAndSpBeat[i].second);
    }

    juce::Array<riffmill::UserPianoPattern> pianos;
    riffmill::loadUserPianoPatterns (folder, pianos);
    ASSERT_EQ (pianos.size(), 1);
    // An entry with nothing but a name still loads, with close voicing and no roll as the values
    // for absent keys.
    EXPECT_EQ (pianos[0].voicing, "close");
    EXPECT_FALSE (pianos[0].rollLh);

    // Missing, a folder in the file's place, and an object where the array belongs: all empty, no file made.
    ASSERT_TRUE (file ("bass_patterns.json").createDirectory());
    ASSERT_TRUE (file ("fill_patterns.json").replaceWithText (R"({"name": "x"})"));
    juce::Array<riffmill::UserBassPattern> basses;
    juce::Array<riffmill::UserFillPattern> fills;
    riffmill::setUserGuitarPatterns (guitars);
    riffmill::loadUserBassPatterns (folder, basses);
    riffmill::loadUserFillPatterns (folder, fills);
    EXPECT_TRUE (basses.isEmpty());
    EXPECT_TRUE (fills.isEmpty());
    EXPECT_TRUE (riffmill::userFillPatterns().isEmpty());
    EXPECT_TRUE (folder.takeNotices().isEmpty()) << "reading says nothing";
}

// Every library written and read back gives the same list; the bytes are CR LF JSON without a byte-order mark
// that python reads with the keys in the written order, and the engine holds a copy after each step.
TEST_F (LibraryTest, WritersRoundTripEveryLibraryInTheWrittenLayout)
{
    // The perc lanes are given as 63 then 27, but the map sorts them by number, which is why the
    // key check further down expects "27,63".
    const juce::Array<riffmill::UserDrumPattern> drums{drumPattern ("Perc", {{63, {0, 8}}, {27, {3}}}),
                                                       drumPattern ("Plain")};
    // The lanes are filled by position, and those in use hold different steps, so a lane written
    // under another lane's key would show when the list is compared.
    const juce::Array<riffmill::UserFillPattern> fills{
        riffmill::UserFillPattern{"Roll", {0, 1}, {8}, {10}, {12}, {15}, {}, {14}}};
    const juce::Array<riffmill::UserGuitarPattern> guitars{riffmill::UserGuitarPattern{"Strum", {0, 4}, {6, 7}}};
    const juce::Array<riffmill::UserBassPattern> basses{riffmill::UserBassPattern{"Walk", {0, 4, 8}, {0, 4, 7}}};
    // Two piano patterns are needed because the last two keys are optional: "steps" and "rollLh"
    // appear for the rolled one, which sets both, and are left out for the plain one, where they
    // are empty and false.
    const riffmill::UserPianoPattern rolled{"Rolled", "open", {0}, {3}, {2, 6}, {1, 5}, true, {4}};
    const juce::Array<riffmill::UserPianoPattern> pianos{
        riffmill::UserPianoPattern{"Plain", "shell", {0}, {1}, {}, {}, false, {}}, rolled};
    const juce::Array<riffmill::UserMelodyPattern> melodies{
        riffmill::UserMelodyPattern{"Hook", 2, 4, {0, 4}, {1, 3}, {0, -1}, {2, 2}}};

    // The braced list is built in full before the loop starts, so all six files are written even
    // if an early result turns out to be a failure.
    for (const auto& result :
         {riffmill::saveUserDrumPatterns (folder, drums), riffmill::saveUserFillPatterns (folder, fills),
          riffmill::saveUserGuitarPatterns (folder, guitars), riffmill::saveUserBassPatterns (folder, basses),
          riffmill::saveUserPianoPatterns (folder, pianos), riffmill::saveUserMelodies (folder, melodies)})
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (riffmill::userPianoPatterns(), pianos);

    struct Case
    {
        const char* file;
        const char* path;
        const char* keys;
    };
    // The path is itself JSON and is followed step by step, so [0, "perc"] means the first pattern
    // and then its perc object. The keys are compared as one joined text, which makes their order
    // part of the check.
    const Case cases[] = {
        {"drum_patterns.json", "[0]", "name,kick,snare,hat,ride,openHat,sideStick,rideBell,perc"},
        {"drum_patterns.json", "[0, \"perc\"]", "27,63"},
        {"drum_patterns.json", "[1]", "name,kick,snare,hat,ride,openHat,sideStick,rideBell"},
        {"fill_patterns.json", "[0]", "name,snare,tomHi,tomMid,tomLo,crash,sideStick,crashBell"},
        {"guitar_patterns.json", "[0]", "name,steps,voices"},
        {"bass_patterns.json", "[0]", "name,steps,degs"},
        {"piano_patterns.json", "[0]", "name,voicing,lhSteps,lhVoices,rhSteps,rhTones"},
        {"piano_patterns.json", "[1]", "name,voicing,lhSteps,lhVoices,rhSteps,rhTones,steps,rollLh"},
        {"riffmill_melodies.json", "[0]", "name,bars,spBeat,steps,degs,octs,lens"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + " " + c.path);
        // The prefix must be exactly "crlf ": a single lone line feed would give "lf ", and a
        // byte-order mark would put "bom " after it, so this one comparison covers line ends, mark
        // and keys.
        EXPECT_EQ (librarytest::keysWithPython (file (c.file), c.path), juce::String ("crlf ") + c.keys);
    }

    // This pins the indentation, which python's parser ignores: two spaces before a pattern, four
    // before its keys.
    EXPECT_TRUE (file ("guitar_patterns.json").loadFileAsString().contains ("\r\n  {\r\n    \"name\": \"Strum\","));

    // Saving has already given the engine this list, so it is emptied here. Otherwise the last
    // comparison below would hold even if loading never reached the engine.
    riffmill::setUserDrumPatterns ({});
    const auto read = riffmill::loadUserLibraries (folder);
    EXPECT_EQ (read.drums, drums);
    EXPECT_EQ (read.fills, fills);
    EXPECT_EQ (read.guitars, guitars);
    EXPECT_EQ (read.basses, basses);
    EXPECT_EQ (read.pianos, pianos);
    EXPECT_EQ (read.melodies, melodies);
    EXPECT_EQ (riffmill::userDrumPatterns(), drums);

    // An empty library is written as a bare pair of brackets with no line break, and the engine's
    // list is emptied along with it.
    EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, {}).wasOk());
    EXPECT_EQ (file ("drum_patterns.json").loadFileAsString(), "[]");
    EXPECT_TRUE (riffmill::userDrumPatterns().isEmpty());
}

// A fill is stored under its name: the first of that name takes the new steps, a new name is added.
TEST_F (LibraryTest, StoringAFillReplacesItsStepsOrAddsIt)
{
    using Fill = riffmill::UserFillPattern;
    // "A" is there twice so that the replacement can be seen to stop at the first match: the entry
    // at index 2 must still hold step 3 afterwards. "C" matches nothing and goes to the end,
    // making four.
    juce::Array<Fill> fills{Fill{"A", {1}}, Fill{"B", {2}}, Fill{"A", {3}}};
    EXPECT_TRUE (riffmill::storeUserFillPattern (folder, fills, Fill{"A", {9}, {10}}).wasOk());
    EXPECT_TRUE (riffmill::storeUserFillPattern (folder, fills, Fill{"C", {4}}).wasOk());

    ASSERT_EQ (fills.size(), 4);
    EXPECT_EQ (fills[0].snare, (riffmill::StepList{9}));
    EXPECT_EQ (fills[0].tomHi, (riffmill::StepList{10}));
    EXPECT_EQ (fills[2].snare, (riffmill::StepList{3}));
    EXPECT_EQ (fills[3].name, "C");
    EXPECT_TRUE (riffmill::hasUserFillPattern (fills, "C"));
    // Names are compared with case, so storing "c" here would add a fifth fill instead of
    // replacing "C".
    EXPECT_FALSE (riffmill::hasUserFillPattern (fills, "c"));
    EXPECT_EQ (riffmill::userFillPatterns(), fills);

    juce::Array<riffmill::UserFillPattern> read;
    riffmill::loadUserFillPatterns (folder, read);
    EXPECT_EQ (read, fills);
}

// A file that is there but holds no usable library is copied aside, unchanged, under a dated name before its
// first rewrite, and the user is told once; a missing file is no fault.
TEST_F (LibraryTest, AnUnreadableFileIsKeptAsideOnceBeforeItIsRewritten)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
    // The first text is cut off in the middle of the array and cannot be parsed. The second parses
    // well but is an object, so it shows that valid JSON of the wrong shape is treated the same
    // way.
    const Case cases[] = {{"not JSON", "[{\"name\": \"Groove\", \"kick\": [0, 8]"}, {"an object", "{\"name\": 1}"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = file ("drum_patterns.json");
        ASSERT_TRUE (target.replaceWithText (c.text));
        juce::Array<riffmill::UserDrumPattern> drums;
        riffmill::loadUserDrumPatterns (folder, drums);
        EXPECT_TRUE (drums.isEmpty());
        EXPECT_EQ (target.loadFileAsString(), c.text) << "reading changes nothing";

        drums.add (drumPattern ("New"));
        EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, drums).wasOk());
        // The date comes from the fixture's fixed clock. JUCE counts months from 0, so month 2 is
        // March and the name carries 20260309, then 070503 for 7:05:03.
        const auto aside = file ("drum_patterns.json.unreadable-20260309-070503");
        EXPECT_EQ (aside.loadFileAsString(), c.text);
        const auto notices = folder.takeNotices();
        ASSERT_EQ (notices.size(), 1);
        EXPECT_TRUE (notices[0].contains ("drum_patterns.json.unreadable-20260309-070503")) << notices[0];

        // By now the file holds a usable array, so a second save finds nothing to keep. The folder
        // must still hold two files, the library and the one copy.
        EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, drums).wasOk());
        EXPECT_TRUE (folder.takeNotices().isEmpty()) << "told once";
        EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 2) << "one copy kept aside";
        // The clock stands still, so the next round would make the same dated name. Removing the
        // copy keeps that name free and the file count at two for both rounds.
        aside.deleteFile();
    }

    // Missing, then written: no copy and nothing said.
    file ("fill_patterns.json").deleteFile();
    juce::Array<riffmill::UserFillPattern> fills;
    riffmill::loadUserFillPatterns (folder, fills);
    EXPECT_FALSE (file ("fill_patterns.json").exists());
    EXPECT_TRUE (riffmill::saveUserFillPatterns (folder, fills).wasOk());
    EXPECT_TRUE (folder.takeNotices().isEmpty());
    // The two files are the drum library left by the loop and the fill library just written as an
    // empty list; any copy set aside would make three.
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 2);

    // A pipe in a library's place is moved aside whole: copying from it would wait for ever.
    const auto target = file ("drum_patterns.json");
    // The old library has to go first, because mkfifo fails when something already exists at the
    // path.
    ASSERT_TRUE (target.deleteFile());
    ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // Opening a pipe for reading blocks until a writer appears, and none does here. The
        // watchdog covers both the load and the save, since either could open the path.
        const TestWatchdog watchdog ("saving over a pipe", std::chrono::seconds (10));
        juce::Array<riffmill::UserDrumPattern> drums;
        riffmill::loadUserDrumPatterns (folder, drums);
        drums.add (drumPattern ("New"));
        EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, drums).wasOk());
    }
    const auto aside = file ("drum_patterns.json.unreadable-20260309-070503");
    // Only the kind of the moved entry is checked, because reading its contents would block this
    // test in the same way.
    EXPECT_TRUE (aside.exists() && !zell::platform::isRegularFile (aside));
    EXPECT_TRUE (target.loadFileAsString().contains ("\"New\""));
}

// A write into a folder the program may not write to fails for every library, the styles and the rig, says which
// file and what failed, and leaves each old file byte for byte; the engine still plays the lists the user made.
TEST_F (LibraryTest, AFailedWriteLeavesTheOldFileAndNamesIt)
{
    // The name is a parameter so that the same eight writes can run twice with different contents:
    // "Kept" while writing works, "Changed" when it must not. The results come back in the order
    // of the calls, which the check of the notices below depends on.
    const auto writeAll = [this] (const juce::String& name)
    {
        riffmill::StylePreset style;
        style.genre = "pop";
        style.variation = name;
        BandRig rig;
        rig.name = name;
        return juce::Array<juce::Result>{
            riffmill::saveUserDrumPatterns (folder, {drumPattern (name)}),
            riffmill::saveUserFillPatterns (folder, {riffmill::UserFillPattern{name, {1}}}),
            riffmill::saveUserGuitarPatterns (folder, {riffmill::UserGuitarPattern{name, {0}, {6}}}),
            riffmill::saveUserBassPatterns (folder, {riffmill::UserBassPattern{name, {0}, {0}}}),
            riffmill::saveUserPianoPatterns (folder, {riffmill::UserPianoPattern{name, "close"}}),
            riffmill::saveUserMelodies (folder, {riffmill::UserMelodyPattern{name}}),
            riffmill::saveUserStyles (folder, {style}),
            riffmill::saveBandRig (folder, rig)};
    };

    for (const auto& result : writeAll ("Kept"))
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Indexing the map by file name creates the empty block that the file is then read into. The
    // snapshot must hold eight entries, six pattern libraries plus the styles and the rig, or the
    // later comparison would cover too little.
    std::map<juce::String, juce::MemoryBlock> old;

    for (const auto& f : data.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (f.loadFileAsData (old[f.getFileName()]));

    ASSERT_EQ (old.size(), 8u);

    // Write access is given up in a child process so that the parent keeps its own and can compare
    // and clean up afterwards. The child reports by exit code: 0 for as expected, 1 for a wrong
    // outcome, 2 when access could not be dropped. It leaves with _exit, which runs no
    // destructors, so the fixture does not delete the folder the parent still needs.
    const auto child = childtest::forkChild (
        [&]
        {
            if (!childtest::loseWriteAccessTo (data))
                _exit (2);

            const auto results = writeAll ("Changed");
            const auto notices = folder.takeNotices();
            // The count goes into "told" before any notice is indexed. Once it is false the &&
            // chains below stop early, so notices[n++] is not reached when there are fewer than
            // eight.
            bool told = notices.size() == 8;
            int n = 0;

            for (const auto& [fileName, bytes] : old)
                told = told && notices.joinIntoString ("\n").contains ("Couldn't save \"" + fileName + "\" - ");

            // Results and notices are matched by position: the first notice must end with the
            // first result's message and a full stop, and so on. The message itself has to say
            // that the old file is unchanged.
            for (const auto& result : results)
                told = told && result.failed() && result.getErrorMessage().contains ("unchanged") &&
                       notices[n++].endsWith (result.getErrorMessage() + ".");

            // The engine takes the new list even though the write failed, so what is played and
            // what is on disk differ from here on.
            const bool played = riffmill::userDrumPatterns()[0].name == "Changed" &&
                                riffmill::userStylePresets()[0].variation == "Changed";
            _exit (told && played ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (data.getFullPathName().toRawUTF8(), 0755);
    // The folder's mode has been put back before this point because a failing ASSERT returns at
    // once, and the fixture must still be able to delete the files.
    ASSERT_TRUE (ending.ended && !ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0) << "the failure was not told as it should be";

    std::map<juce::String, juce::MemoryBlock> now;

    for (const auto& f : data.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (f.loadFileAsData (now[f.getFileName()]));

    // Comparing whole maps checks names as well as bytes, so a leftover temporary file fails the
    // test just as a changed library does.
    EXPECT_TRUE (now == old) << "a file changed, or a stray one was left";
}

// No fixture is needed, as the rows are worked out from the folder's path alone and nothing is
// created or read. The order matters, and the fills row stands out by having two style keys,
// "fill" and "fillIn".
TEST (LibraryFileTable, ListsTheSixLibrariesInOrder)
{
    const juce::File folder ("/tmp/somewhere");
    const auto rows = riffmill::riffmillLibraryFiles (folder);
    ASSERT_EQ (rows.size(), 6);
    juce::StringArray summary;

    for (const auto& row : rows)
        summary.add (row.key + "=" + row.file.getFileName() + ":" + row.styleKeys.joinIntoString ("+") + ":" +
                     riffmill::laneDisplayName (row.key) + ":" + row.file.getParentDirectory().getFileName());

    EXPECT_EQ (summary.joinIntoString (" "),
               "drums=drum_patterns.json:drums:Drums:somewhere bass=bass_patterns.json:bass:Bass:somewhere "
               "guitar=guitar_patterns.json:guitar:Guitar:somewhere piano=piano_patterns.json:piano:Piano:somewhere "
               "melody=riffmill_melodies.json:melody:Melody:somewhere "
               "fills=fill_patterns.json:fill+fillIn:Drum fills:somewhere");
    // A key that is in none of the rows gets the same display name as the fills row, so this text
    // does not prove that a key is known.
    EXPECT_EQ (riffmill::laneDisplayName ("pad"), "Drum fills");
}

TEST_F (LibraryTest, ReadJsonArrayFileGivesOnlyAWholeArray)
{
    // The two elements are of different kinds, a number and an object, so the size of 2 shows that
    // elements are not filtered. In c.json an array sits inside an object, and it must not be
    // picked out in place of the whole.
    ASSERT_TRUE (file ("a.json").replaceWithText ("[1, {\"x\": 2}]"));
    ASSERT_TRUE (file ("b.json").replaceWithText ("[1, 2"));
    ASSERT_TRUE (file ("c.json").replaceWithText ("{\"x\": [1]}"));
    ASSERT_TRUE (file ("d.json").createDirectory());

    EXPECT_EQ (riffmill::readJsonArrayFile (file ("a.json")).size(), 2);

    for (const auto* name : {"b.json", "c.json", "d.json", "missing.json"})
        EXPECT_TRUE (riffmill::readJsonArrayFile (file (name)).isEmpty()) << name;
}

// Numbers far outside the 32-bit range, however written, read as the nearest end of it; nothing wraps.
TEST_F (LibraryTest, HostileNumbersReadWithinTheIntRange)
{
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    struct Case
    {
        const char* json;
        int expected;
    };
    // The limits are tried from just outside, 2147483648 and -2147483649, and from far outside;
    // 1e400 is too large even for a double. Text is read as blanks, a sign and then digits up to
    // the first other character, so " +42 bars" gives 42 and "x7" gives 0. Fractions are cut
    // toward zero, so -2.9 gives -2 and not -3.
    const Case steps[] = {
        {"1e30", most},
        {"-1e30", least},
        {"1e400", most},
        {"2147483648", most},
        {"-2147483649", least},
        {"9007199254740993", most},
        {"-2.9", -2},
        {"\"99999999999999999999\"", most},
        {"\"-99999999999999999999\"", least},
        {"\" +42 bars\"", 42},
        {"\"x7\"", 0},
        {"false", 0},
        {"[1]", 0},
        {"{}", 0},
        {"null", 0},
        {"2147483647", most},
    };
    juce::StringArray values;

    for (const auto& c : steps)
        values.add (c.json);

    // The cases are joined into one kick list, so element i of the result answers case i; the size
    // is checked first to make that pairing hold. Perc keys follow the same rules as text, and the
    // three end up as separate keys: the largest int, the smallest and -7.
    ASSERT_TRUE (file ("drum_patterns.json")
                     .replaceWithText ("[{\"name\": \"Hostile\", \"kick\": [" + values.joinIntoString (", ") +
                                       "], \"perc\": {\"99999999999999999999\": [1], \"-99999999999999999999\": [2],"
                                       " \" -7 shaker\": [3]}}]"));
    // Here a second limit follows the first: 1e30 becomes the largest int and then 8 bars, and
    // -1e30 the smallest and then 1 bar. The "spb" of 16 is given as text and must still count as
    // 4 steps a beat.
    ASSERT_TRUE (file ("riffmill_melodies.json").replaceWithText (R"([{"name": "Huge", "bars": 1e30, "spBeat": 4.5},
                                          {"name": "Tiny", "bars": -1e30, "spb": "16"}])"));

    juce::Array<riffmill::UserDrumPattern> drums;
    riffmill::loadUserDrumPatterns (folder, drums);
    ASSERT_EQ (drums.size(), 1);
    ASSERT_EQ (drums[0].kick.size(), (int)std::size (steps));

    for (int i = 0; i < (int)std::size (steps); ++i)
    {
        SCOPED_TRACE (steps[i].json);
        EXPECT_EQ (drums[0].kick[i], steps[i].expected);
    }

    EXPECT_EQ (drums[0].perc, (std::map<int, riffmill::StepList>{{most, {1}}, {least, {2}}, {-7, {3}}}));

    juce::Array<riffmill::UserMelodyPattern> melodies;
    riffmill::loadUserMelodies (folder, melodies);
    ASSERT_EQ (melodies.size(), 2);
    EXPECT_EQ (melodies[0].bars, 8);
    EXPECT_EQ (melodies[0].spBeat, 4) << "4.5 cut toward zero is the integer 4";
    EXPECT_EQ (melodies[1].bars, 1);
    EXPECT_EQ (melodies[1].spBeat, 4);
}

// Random libraries of every kind, with names that need escaping and steps across the whole range, come back from
// their files as they went in, python reads every file, and the engine holds the list after each step.
TEST_F (LibraryTest, RandomLibrariesRoundTripExactly)
{
    // The seed is fixed, so a failing round fails again with the same data.
    juce::Random random (20260309);
    // A name starts with "n" and so is not empty, because the reader drops patterns without a name
    // and the lists would no longer match. One to seven pieces follow, among them a quote, a
    // backslash, a tab and characters outside ASCII.
    const auto name = [&random]
    {
        const juce::String pieces[] = {"Groove",
                                       " ",
                                       "\"",
                                       "\\",
                                       "/",
                                       juce::String::fromUTF8 ("\xc3\xa9"),
                                       juce::String::fromUTF8 ("\xe4\xb8\xad"),
                                       "\t",
                                       "7",
                                       "{}"};
        juce::String text ("n");

        for (int i = random.nextInt ({1, 8}); --i >= 0;)
            text << pieces[random.nextInt ((int)std::size (pieces))];

        return text;
    };
    // Without a count the list has 0 to 5 steps. About three in eight draws give an extreme or an
    // arbitrary int, and the rest lie between -2 and 24, around the steps a bar can hold.
    const auto steps = [&random] (int count = -1)
    {
        riffmill::StepList list;

        for (int i = count < 0 ? random.nextInt (6) : count; --i >= 0;)
        {
            const int kind = random.nextInt (8);
            list.add (kind == 0   ? std::numeric_limits<int>::max()
                      : kind == 1 ? std::numeric_limits<int>::min()
                      : kind == 2 ? random.nextInt()
                                  : random.nextInt ({-2, 25}));
        }

        return list;
    };

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        riffmill::UserLibraries made;
        // The names are references to the members of "made", bound by position, so adding to
        // "drums" fills the structure itself. They have to follow the order in which the members
        // are declared.
        auto& [styles, drums, fills, guitars, basses, pianos, melodies] = made;

        for (int i = random.nextInt (5); --i >= 0;)
        {
            riffmill::UserDrumPattern drum{name(), steps(), steps(), steps(), steps(), steps(), steps(), steps()};

            for (int p = random.nextInt (3); --p >= 0;)
                drum.perc[random.nextInt ({-5, 130})] = steps();

            drums.add (drum);
            fills.add ({name(), steps(), steps(), steps(), steps(), steps(), steps(), steps()});
            // The steps are kept in a variable so that the voices can be made equally many; with
            // unequal counts the reader would pad or cut them and the round trip would not be
            // exact.
            auto guitarSteps = steps();
            guitars.add ({name(), guitarSteps, steps (guitarSteps.size())});
            basses.add ({name(), steps(), steps()});
            pianos.add ({name(), random.nextBool() ? "close" : name(), steps(), steps(), steps(), steps(),
                         random.nextBool(), steps()});
            // Bars from 1 to 8 and 2 or 4 steps a beat are the values a reader leaves as they are.
            // Anything else would come back changed.
            melodies.add (
                {name(), random.nextInt ({1, 9}), random.nextBool() ? 2 : 4, steps(), steps(), steps(), steps()});
        }

        ASSERT_TRUE (riffmill::saveUserDrumPatterns (folder, drums).wasOk());
        ASSERT_TRUE (riffmill::saveUserFillPatterns (folder, fills).wasOk());
        ASSERT_TRUE (riffmill::saveUserGuitarPatterns (folder, guitars).wasOk());
        ASSERT_TRUE (riffmill::saveUserBassPatterns (folder, basses).wasOk());
        ASSERT_TRUE (riffmill::saveUserPianoPatterns (folder, pianos).wasOk());
        ASSERT_TRUE (riffmill::saveUserMelodies (folder, melodies).wasOk());

        // Another reader finds every pattern and every name as written.
        const auto script = "import json, sys\n"
                            "print(' | '.join(p['name'] for p in json.load(open(sys.argv[1], encoding='utf-8'))), "
                            "end='')";
        const auto namesWithPython = [&] (const char* library) {
            return programtest::run ({"/usr/bin/python3", "-c", script, file (library).getFullPathName()});
        };
        const auto namesOf = [] (const auto& list)
        {
            juce::StringArray names;

            for (const auto& pattern : list)
                names.add (pattern.name);

            return names.joinIntoString (" | ");
        };

        EXPECT_EQ (namesWithPython ("drum_patterns.json"), namesOf (drums));
        EXPECT_EQ (namesWithPython ("riffmill_melodies.json"), namesOf (melodies));

        // The saves above filled the engine's lists, so they are emptied here to make the six
        // comparisons at the end of the round depend on the load.
        librarytest::clearEngineLibraries();
        const auto read = riffmill::loadUserLibraries (folder);
        EXPECT_TRUE (read.drums == drums && read.fills == fills && read.guitars == guitars && read.basses == basses &&
                     read.pianos == pianos && read.melodies == melodies);
        EXPECT_EQ (riffmill::userDrumPatterns(), drums);
        EXPECT_EQ (riffmill::userFillPatterns(), fills);
        EXPECT_EQ (riffmill::userGuitarPatterns(), guitars);
        EXPECT_EQ (riffmill::userBassPatterns(), basses);
        EXPECT_EQ (riffmill::userPianoPatterns(), pianos);
        EXPECT_EQ (riffmill::userMelodyPatterns(), melodies);
    }
}

// Beats are counted in quarter notes, so 6/8 is passed as 3 and 2/2 as 4, and steps are four times
// that, held between 4 and 24. Thus 3 gives 12, 7 gives 28 and is cut to 24, and 0 and -3 are
// raised to 4. For the largest int the product itself would overflow, so 24 is reached only if the
// limit is applied without wrapping. The group is 6 steps for compound meters and 4 otherwise.
TEST (PatternSteps, OneBarHoldsFourStepsABeatWithinFourToTwentyFour)
{
    struct Case
    {
        const char* meter;
        int beatsPerBar;
        bool compound;
        int steps, group;
    };
    const Case cases[] = {{"4/4", 4, false, 16, 4},    {"3/4", 3, false, 12, 4},
                          {"2/4", 2, false, 8, 4},     {"6/8", 3, true, 12, 6},
                          {"12/8", 6, true, 24, 6},    {"2/2", 4, false, 16, 4},
                          {"0 beats", 0, false, 4, 4}, {"-3 beats", -3, false, 4, 4},
                          {"7/4", 7, false, 24, 4},    {"huge", std::numeric_limits<int>::max(), false, 24, 4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meter);
        EXPECT_EQ (riffmill::patternStepsPerBar (c.beatsPerBar), c.steps);
        EXPECT_EQ (riffmill::beatGroupSteps (c.compound), c.group);
    }
}
