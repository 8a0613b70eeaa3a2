#include "riffmill/patterns/PatternLibraries.h"

#include "LibraryTestFolder.h"

#include "app/ChildProcessSupport.h"

#include <grp.h>
#include <unistd.h>

using librarytest::LibraryTest;

namespace
{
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
    ASSERT_TRUE (
        file ("drum_patterns.json").replaceWithText (R"([{"name": "Groove", "kick": [0, 2.9, "3", true, null, {}],
                                          "perc": {"63": [0, 8], "x": [1], "64": 5}, "other": 1},
                                         {"name": ""}, {"kick": [1]}, 7, {"name": 5}, {"name": "Groove", "snare": 4}])"));
    ASSERT_TRUE (
        file ("guitar_patterns.json").replaceWithText (R"([{"name": "Short", "steps": [0, 4, 8], "voices": [1]},
                                          {"name": "Long", "steps": [0], "voices": [1, 2, 3]}])"));
    ASSERT_TRUE (file ("riffmill_melodies.json")
                     .replaceWithText (R"([{"name": "a", "bars": 12, "spBeat": 3}, {"name": "b", "bars": 0, "spb": 16},
                                          {"name": "c"}, {"name": "d", "spBeat": 4, "spb": 8}])"));
    ASSERT_TRUE (file ("piano_patterns.json").replaceWithText (R"([{"name": "p"}])"));

    juce::Array<riffmill::UserDrumPattern> drums{drumPattern ("Old")};
    riffmill::loadUserDrumPatterns (folder, drums);
    ASSERT_EQ (drums.size(), 3);
    EXPECT_EQ (drums[0].name, "Groove");
    EXPECT_EQ (drums[0].kick, (riffmill::StepList{0, 2, 3, 1, 0, 0}));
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
    const juce::Array<riffmill::UserDrumPattern> drums{drumPattern ("Perc", {{63, {0, 8}}, {27, {3}}}),
                                                       drumPattern ("Plain")};
    const juce::Array<riffmill::UserFillPattern> fills{
        riffmill::UserFillPattern{"Roll", {0, 1}, {8}, {10}, {12}, {15}, {}, {14}}};
    const juce::Array<riffmill::UserGuitarPattern> guitars{riffmill::UserGuitarPattern{"Strum", {0, 4}, {6, 7}}};
    const juce::Array<riffmill::UserBassPattern> basses{riffmill::UserBassPattern{"Walk", {0, 4, 8}, {0, 4, 7}}};
    const riffmill::UserPianoPattern rolled{"Rolled", "open", {0}, {3}, {2, 6}, {1, 5}, true, {4}};
    const juce::Array<riffmill::UserPianoPattern> pianos{
        riffmill::UserPianoPattern{"Plain", "shell", {0}, {1}, {}, {}, false, {}}, rolled};
    const juce::Array<riffmill::UserMelodyPattern> melodies{
        riffmill::UserMelodyPattern{"Hook", 2, 4, {0, 4}, {1, 3}, {0, -1}, {2, 2}}};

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
        EXPECT_EQ (librarytest::keysWithPython (file (c.file), c.path), juce::String ("crlf ") + c.keys);
    }

    EXPECT_TRUE (file ("guitar_patterns.json").loadFileAsString().contains ("\r\n  {\r\n    \"name\": \"Strum\","));

    riffmill::setUserDrumPatterns ({});
    juce::Array<riffmill::UserDrumPattern> drumsRead;
    juce::Array<riffmill::UserFillPattern> fillsRead;
    juce::Array<riffmill::UserGuitarPattern> guitarsRead;
    juce::Array<riffmill::UserBassPattern> bassesRead;
    juce::Array<riffmill::UserPianoPattern> pianosRead;
    juce::Array<riffmill::UserMelodyPattern> melodiesRead;
    riffmill::loadUserDrumPatterns (folder, drumsRead);
    riffmill::loadUserFillPatterns (folder, fillsRead);
    riffmill::loadUserGuitarPatterns (folder, guitarsRead);
    riffmill::loadUserBassPatterns (folder, bassesRead);
    riffmill::loadUserPianoPatterns (folder, pianosRead);
    riffmill::loadUserMelodies (folder, melodiesRead);
    EXPECT_EQ (drumsRead, drums);
    EXPECT_EQ (fillsRead, fills);
    EXPECT_EQ (guitarsRead, guitars);
    EXPECT_EQ (bassesRead, basses);
    EXPECT_EQ (pianosRead, pianos);
    EXPECT_EQ (melodiesRead, melodies);
    EXPECT_EQ (riffmill::userDrumPatterns(), drums);

    EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, {}).wasOk());
    EXPECT_EQ (file ("drum_patterns.json").loadFileAsString(), "[]");
    EXPECT_TRUE (riffmill::userDrumPatterns().isEmpty());
}

// A fill is stored under its name: the first of that name takes the new steps, a new name is added.
TEST_F (LibraryTest, StoringAFillReplacesItsStepsOrAddsIt)
{
    using Fill = riffmill::UserFillPattern;
    juce::Array<Fill> fills{Fill{"A", {1}}, Fill{"B", {2}}, Fill{"A", {3}}};
    EXPECT_TRUE (riffmill::storeUserFillPattern (folder, fills, Fill{"A", {9}, {10}}).wasOk());
    EXPECT_TRUE (riffmill::storeUserFillPattern (folder, fills, Fill{"C", {4}}).wasOk());

    ASSERT_EQ (fills.size(), 4);
    EXPECT_EQ (fills[0].snare, (riffmill::StepList{9}));
    EXPECT_EQ (fills[0].tomHi, (riffmill::StepList{10}));
    EXPECT_EQ (fills[2].snare, (riffmill::StepList{3}));
    EXPECT_EQ (fills[3].name, "C");
    EXPECT_TRUE (riffmill::hasUserFillPattern (fills, "C"));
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
        const auto aside = file ("drum_patterns.json.unreadable-20260309-070503");
        EXPECT_EQ (aside.loadFileAsString(), c.text);
        const auto notices = folder.takeNotices();
        ASSERT_EQ (notices.size(), 1);
        EXPECT_TRUE (notices[0].contains ("drum_patterns.json.unreadable-20260309-070503")) << notices[0];

        EXPECT_TRUE (riffmill::saveUserDrumPatterns (folder, drums).wasOk());
        EXPECT_TRUE (folder.takeNotices().isEmpty()) << "told once";
        EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 2) << "one copy kept aside";
        aside.deleteFile();
    }

    // Missing, then written: no copy and nothing said.
    file ("fill_patterns.json").deleteFile();
    juce::Array<riffmill::UserFillPattern> fills;
    riffmill::loadUserFillPatterns (folder, fills);
    EXPECT_FALSE (file ("fill_patterns.json").exists());
    EXPECT_TRUE (riffmill::saveUserFillPatterns (folder, fills).wasOk());
    EXPECT_TRUE (folder.takeNotices().isEmpty());
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 2);
}

// A write into a folder the program may not write to fails, says which file, and leaves the old file whole; the
// engine still plays the list the user made.
TEST_F (LibraryTest, AFailedWriteLeavesTheOldFileAndNamesIt)
{
    const juce::Array<riffmill::UserDrumPattern> before{drumPattern ("Kept")};
    ASSERT_TRUE (riffmill::saveUserDrumPatterns (folder, before).wasOk());
    juce::MemoryBlock old;
    ASSERT_TRUE (file ("drum_patterns.json").loadFileAsData (old));

    const auto child = childtest::forkChild (
        [&]
        {
            // As a user who owns nothing here when running as root, else in a folder made read-only.
            if (::geteuid() == 0)
            {
                ::setgroups (0, nullptr);
                if (::setgid (65534) != 0 || ::setuid (65534) != 0)
                    _exit (2);
            }
            else
            {
                ::chmod (data.getFullPathName().toRawUTF8(), 0555);
            }

            const juce::Array<riffmill::UserDrumPattern> changed{drumPattern ("Changed")};
            const auto result = riffmill::saveUserDrumPatterns (folder, changed);
            const auto notices = folder.takeNotices();
            const bool told = result.failed() && notices.size() == 1 &&
                              notices[0].contains ("\"drum_patterns.json\"") && notices[0].contains ("unchanged") &&
                              !notices[0].containsIgnoreCase ("saved ");
            _exit (told && riffmill::userDrumPatterns() == changed ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (data.getFullPathName().toRawUTF8(), 0755);
    ASSERT_TRUE (ending.ended && !ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0) << "the failure was not told as it should be";

    juce::MemoryBlock now;
    ASSERT_TRUE (file ("drum_patterns.json").loadFileAsData (now));
    EXPECT_EQ (now, old);
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFiles), 1) << "no stray file";
}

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
    EXPECT_EQ (riffmill::laneDisplayName ("pad"), "Drum fills");
}

TEST_F (LibraryTest, ReadJsonArrayFileGivesOnlyAWholeArray)
{
    ASSERT_TRUE (file ("a.json").replaceWithText ("[1, {\"x\": 2}]"));
    ASSERT_TRUE (file ("b.json").replaceWithText ("[1, 2"));
    ASSERT_TRUE (file ("c.json").replaceWithText ("{\"x\": [1]}"));
    ASSERT_TRUE (file ("d.json").createDirectory());

    EXPECT_EQ (riffmill::readJsonArrayFile (file ("a.json")).size(), 2);

    for (const auto* name : {"b.json", "c.json", "d.json", "missing.json"})
        EXPECT_TRUE (riffmill::readJsonArrayFile (file (name)).isEmpty()) << name;
}
