/*
 * Exercises the export and import of pattern and style files against real folders on disk. Exports
 * read a data folder's libraries and write one JSON file; imports merge such a file into the
 * fixture's libraries and report through a message. Python reads results back, so names and key
 * order are checked on the files themselves. In the long first test each import changes the
 * libraries that the next one meets, so its steps can't be reordered. The tests of unwritable
 * folders make the call in a child process and learn the outcome from its exit code.
 */
#include "riffmill/patterns/ExchangeFiles.h"

#include "LibraryTestFolder.h"
#include "app/ChildProcessSupport.h"

#include <sys/stat.h>

using librarytest::LibraryTest;

// Patterns and styles carried from data folder A to data folder B (the fixture's) through exchange files.

namespace
{
/** What python3's json finds: per file argument, the "name" (or "genre / variation" and the lane keys named
    after "=") of every element, joined by "|", the files joined by " # ". */
const char* const namesScript = R"(
import sys, json
out = []
for path in sys.argv[1:]:
    v = json.load(open(path, encoding='utf-8'))
    if isinstance(v, dict):
        out.append(v['format'] + ':' + ','.join(v['patterns'].keys()) + ':' +
                   '|'.join(p['name'] for lane in v['patterns'].values() for p in lane))
    else:
        out.append('|'.join(e['name'] if 'name' in e else e['genre'] + ' / ' + e['variation'] + '=' +
                            e.get('bass', '') + ',' + e.get('drums', '') for e in v))
print(' # '.join(out), end='')
)";

// Runs namesScript over the files in the order given, so the expected text lists them in that
// order. A bare array is a library file, an object an exchange file; a style with neither bass nor
// drums ends in "=,".
juce::String pythonNames (const juce::Array<juce::File>& files)
{
    juce::StringArray command{"/usr/bin/python3", "-c", namesScript};

    for (const auto& f : files)
        command.add (f.getFullPathName());

    return programtest::run (command);
}

// Adds two folders to the library fixture: other is the sender's data folder, share is where the
// exchange files lie. The receiving side is the base fixture's own folder.
class ExchangeTest : public LibraryTest
{
protected:
    ExchangeTest()
    {
        other.createDirectory();
        share.createDirectory();
    }

    ~ExchangeTest() override
    {
        other.deleteRecursively();
        share.deleteRecursively();
    }

    // ASSERT leaves only put() itself, so a failed write fails the test without stopping it.
    static void put (const juce::File& f, const juce::String& json) { ASSERT_TRUE (f.replaceWithText (json)); }

    /** An exchange file of that text in the share folder. */
    juce::File shared (const juce::String& name, const juce::String& text) const
    {
        const auto f = share.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }

    // Set before the constructor's body, which creates the folder. The name is one that isn't
    // taken yet, so the recursive delete at the end doesn't hit a folder that was there before.
    juce::File other = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("zellbox-exchange-a", {}, false);
    juce::File share = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("zellbox-exchange-share", {}, false);
};

constexpr auto closing = "\n\nThey're in each lane's pattern menu, and in the pattern editors under Start from > Your "
                         "patterns.";
} // namespace

TEST_F (ExchangeTest, CarriesPatternsAndAStyleFromOneDataFolderToAnother)
{
    // A: drums Boom and Same, a bass Groove, a style naming both.
    put (other.getChildFile ("drum_patterns.json"),
         R"([{"name": "Boom", "kick": [0, 8]}, {"name": "Same", "kick": [4]}, {"name": "Fresh", "snare": [4]}])");
    put (other.getChildFile ("bass_patterns.json"), R"([{"name": "Groove", "steps": [0, 4], "degs": [0, 4]}])");
    put (other.getChildFile ("styles.json"),
         R"([{"genre": "50s", "variation": "Mine", "bass": "Groove", "drums": "Boom", "bpm": 100},
             {"genre": "50s", "variation": "Gone", "bass": "Nowhere"}])");
    // B: a different Boom and Groove, a Groove 2, the same Same.
    put (file ("drum_patterns.json"), R"([{"name": "Boom", "kick": [2]}, {"name": "Same", "kick": [4]}])");
    put (file ("bass_patterns.json"),
         R"([{"name": "Groove", "steps": [1], "degs": [0]}, {"name": "Groove 2", "steps": [2], "degs": [0]}])");

    juce::String reason;
    const auto patternFile = share.getChildFile ("mine.rmpatterns"), styleFile = share.getChildFile ("mine.rmstyle");
    // Bass is asked for first and Same before Boom, yet the file comes out in library order. The
    // result is the number of patterns written.
    EXPECT_EQ (riffmill::exportPatternFile (
                   other, {{"bass", "Bass", "Groove"}, {"drums", "Drums", "Same"}, {"drums", "Drums", "Boom"}},
                   patternFile, reason),
               3)
        << reason;
    // The result counts the patterns bundled with the style, here Groove and Boom, not the style
    // itself.
    EXPECT_EQ (riffmill::exportStyleFile (other, "50s", "Mine", styleFile, reason), 2) << reason;
    // Lanes in library order, patterns in library order; a style keeps its keys as the file held them.
    EXPECT_EQ (pythonNames ({patternFile, styleFile}), "Zellbox Riffmill patterns:drums,bass:Boom|Same|Groove # "
                                                       "Zellbox Riffmill style:drums,bass:Boom|Groove");
    EXPECT_EQ (librarytest::keysWithPython (styleFile, "[]"), "crlf format,version,style,patterns");
    EXPECT_EQ (librarytest::keysWithPython (styleFile, R"(["style"])"), "crlf genre,variation,bass,drums,bpm");

    // The style first: its patterns take free names and its references follow them.
    juce::String message;
    // Boom differs from the Boom stored here and becomes Boom 2; Groove finds Groove 2 taken as
    // well and becomes Groove 3. The stored style must name these, or it would refer to the
    // receiver's own different patterns.
    EXPECT_TRUE (riffmill::importStyleFile (folder, styleFile, message));
    EXPECT_EQ (message, "Imported the style 50s / Mine - pick it from the Genre and Variation menus.  2 of its "
                        "patterns were added to your libraries (2 renamed, as you had a different one with the same "
                        "name).");
    EXPECT_EQ (pythonNames ({file ("styles.json"), file ("bass_patterns.json")}),
               "50s / Mine=Groove 3,Boom 2 # Groove|Groove 2|Groove 3");

    // Two more styles of that name, each different: " (imported)", then " (imported 2)"; one the same as a stored
    // style is already there.
    const auto styleText = [] (const juce::String& style)
    { return R"({"format": "Zellbox Riffmill style", "version": 1, "style": )" + style + R"(, "patterns": {}})"; };

    // Both styles differ from the stored one and from each other; an equal one would be reported
    // as already there and not stored.
    for (const auto* bpm : {"90", "80"})
    {
        EXPECT_TRUE (riffmill::importStyleFile (
            folder,
            shared ("again.rmstyle",
                    styleText (R"({"genre": "50s", "variation": "Mine", "bpm": )" + juce::String (bpm) + "}")),
            message));
    }

    EXPECT_EQ (message, "Imported the style 50s / Mine (imported 2) - pick it from the Genre and Variation menus.");
    // Equal to the stored style only because it uses the renamed references Groove 3 and Boom 2.
    // The import still returns true, though nothing is added.
    EXPECT_TRUE (riffmill::importStyleFile (
        folder, shared ("same.rmstyle", styleText (R"({"genre": "50s", "variation": "Mine", "bass": "Groove 3",
                                              "drums": "Boom 2", "bpm": 100})")),
        message));
    EXPECT_EQ (message, "You already have the style 50s / Mine.");
    EXPECT_EQ (pythonNames ({file ("styles.json")}),
               "50s / Mine=Groove 3,Boom 2|50s / Mine (imported)=,|50s / Mine (imported 2)=,");

    // The pattern file: renames in the order of their keys (bass before drums), then the skipped line.
    EXPECT_TRUE (riffmill::importPatternFile (folder, patternFile, message));
    // An incoming pattern is compared with the stored one of the same name only. Boom 2 already
    // holds these very kicks, yet the incoming Boom differs from the library's Boom and goes in
    // again as Boom 3; Groove becomes Groove 4 in the same way.
    EXPECT_EQ (message, juce::String ("2 patterns were added to your libraries - 2 renamed, as you had a different "
                                      "one with the same name:\n   Bass: Groove  ->  Groove 4\n   Drums: Boom  ->  "
                                      "Boom 3\n1 was already in your library, exactly the same.") +
                            closing);
    EXPECT_EQ (pythonNames ({file ("drum_patterns.json")}), "Boom|Same|Boom 2|Boom 3");

    // Patterns that went in under their own names are skipped, every one, the second time.
    ASSERT_EQ (riffmill::exportPatternFile (other, {{"drums", "Drums", "Fresh"}, {"drums", "Drums", "Same"}},
                                            patternFile, reason),
               2);
    EXPECT_TRUE (riffmill::importPatternFile (folder, patternFile, message));
    // Fresh is new and Same is already there, so the first import adds one and skips one.
    EXPECT_TRUE (message.startsWith ("1 pattern was added to your libraries.\n1 was already in")) << message;
    EXPECT_TRUE (riffmill::importPatternFile (folder, patternFile, message));
    EXPECT_EQ (message, juce::String ("0 patterns were added to your libraries.\n2 were already in your library, "
                                      "exactly the same.") +
                            closing);
}

TEST_F (ExchangeTest, ImportsWhatAnExchangeFileAllowsAndRefusesTheRest)
{
    // The fragments are pieces of one object: style ends in a comma and the version text passed to
    // styleFile brings its own, so an empty one leaves the key out.
    const juce::String style = R"("style": {"genre": "Rock", "variation": "Loud", "drums": "Kit"}, )";
    const juce::String kit = R"("patterns": {"drums": [{"name": "Kit", "kick": [0], "snare": [4]}]})";
    const auto styleFile = [&] (const juce::String& version)
    { return "{\"format\": \"Zellbox Riffmill style\", " + version + style + kit + "}"; };
    juce::String deep;

    // Two hundred arrays opened and never closed; the import has to come back with a refusal.
    for (int i = 0; i < 200; ++i)
        deep << "[";

    struct Case
    {
        const char* what;
        juce::String text;
        bool asStyle, accepted;
        juce::String message;
    };

    // A fraction is cut, so 1.9 passes as 1, and a missing version passes too. 1e30 doesn't fit an
    // int and must count as newer instead of turning into some acceptable number. Some messages go
    // on after the text given here, so only their start is compared.
    const Case cases[] = {
        {"version 1.9 reads as 1", styleFile (R"("version": 1.9, )"), true, true, "Imported the style Rock / Loud"},
        {"version 2", styleFile (R"("version": 2, )"), true, false,
         "That style was made by a newer Zellbox - update Zellbox to import it."},
        {"no version", styleFile (""), true, true, "Imported the style Rock / Loud"},
        {"version beyond int", styleFile (R"("version": 1e30, )"), true, false, "That style was made by a newer"},
        {"no genre",
         R"({"format": "Zellbox Riffmill style", "version": 1, "style": {"variation": "Loud"}, )" + kit + "}", true,
         false, "in.rmx isn't a Riffmill style file."},
        {"a pattern file as a style", R"({"format": "Zellbox Riffmill patterns", "version": 1, )" + kit + "}", true,
         false, "in.rmx isn't a Riffmill style file."},
        {"too deep", R"({"format": "Zellbox Riffmill patterns", "version": 1, "patterns": )" + deep, false, false,
         "in.rmx isn't a Riffmill pattern or style file."},
        {"unparsable", "{\"format\": \"Zellbox Riffmill patterns\", ", false, false,
         "in.rmx isn't a Riffmill pattern or style file."},
        {"newer pattern file", R"({"format": "Zellbox Riffmill patterns", "version": 3, )" + kit + "}", false, false,
         "That file was made by a newer Zellbox - update Zellbox to import it."},
        {"no patterns", R"({"format": "Zellbox Riffmill patterns", "version": 1, "patterns": {"drums": []}})", false,
         true, "There were no patterns in in.rmx."},
        {"a style file through the pattern import", styleFile (R"("version": 1, )"), false, true,
         "1 pattern was added to your libraries."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Left in place, the Kit and the style of an earlier case would be met as already present:
        // the last case would then report 0 patterns added instead of 1.
        file ("styles.json").deleteFile();
        file ("drum_patterns.json").deleteFile();
        const auto in = shared ("in.rmx", c.text);
        juce::String message;
        EXPECT_EQ (c.asStyle ? riffmill::importStyleFile (folder, in, message)
                             : riffmill::importPatternFile (folder, in, message),
                   c.accepted);
        EXPECT_TRUE (message.startsWith (c.message)) << message;
        // Only an accepted style file touches "styles.json"; a refused one touches no library.
        EXPECT_EQ (file ("styles.json").existsAsFile(), c.asStyle && c.accepted);
        // The accepted file without patterns must not create a drum library; the other accepted
        // cases all carry Kit.
        EXPECT_EQ (file ("drum_patterns.json").existsAsFile(), c.accepted && c.text.contains ("\"Kit\""));
    }

    // Over 4 MiB, well-formed or not, is refused unread.
    const auto big = share.getChildFile ("big.rmpatterns");
    // Well-formed, of version 1 and with empty patterns, so it is the 5 MiB of padding that gets
    // it refused.
    ASSERT_TRUE (
        big.replaceWithText (R"({"format": "Zellbox Riffmill patterns", "version": 1, "patterns": {}, "pad": ")" +
                             juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}"));
    juce::String message;
    EXPECT_FALSE (riffmill::importPatternFile (folder, big, message));
    EXPECT_EQ (message, "big.rmpatterns isn't a Riffmill pattern or style file.");
}

TEST_F (ExchangeTest, MergeComparesOneLineJsonAndNamesClashesAfresh)
{
    put (file ("drum_patterns.json"), R"([{"name": "Groove", "kick": [0], "snare": [4]}])");
    // The first Groove has the stored content with its keys in another order; as the comparison is
    // of JSON text, it counts as different. The second Other clashes with the first, which has
    // just been added. The nameless entry and the 7 are passed over.
    const auto patterns = juce::JSON::parse (R"({"drums": [
        {"snare": [4], "name": "Groove", "kick": [0]},
        {"name": "Other", "kick": [1]}, {"name": "Other", "kick": [2]},
        {"name": "", "kick": [3]}, 7]})");

    const auto result = riffmill::mergeImportedPatterns (folder, patterns);
    // The renamed are among the added: Groove 2, Other and Other 2 make 3, two of them renamed.
    // Entries passed over don't show in skipped.
    EXPECT_EQ (result.added, 3);
    EXPECT_EQ (result.renamed, 2);
    EXPECT_EQ (result.skipped, 0);
    // The comparison sits in its own parentheses, as the commas in a braced list would otherwise
    // split the macro's arguments.
    EXPECT_EQ ((result.renames ==
                std::map<juce::String, juce::String>{{"drums|Groove", "Groove 2"}, {"drums|Other", "Other 2"}}),
               true);
    // Keys stay in their order, "name" replaced where it stood.
    EXPECT_EQ (librarytest::keysWithPython (file ("drum_patterns.json"), "[1]"), "crlf snare,name,kick");
    EXPECT_EQ (pythonNames ({file ("drum_patterns.json")}), "Groove|Groove 2|Other|Other 2");
}

TEST_F (ExchangeTest, AnUnreadableLibraryIsKeptAsideAndTold)
{
    const juce::String broken = "[{\"name\": \"Mine\", \"kick\": [0";
    put (file ("bass_patterns.json"), broken);
    const auto in = shared ("in.rmpatterns", R"({"format": "Zellbox Riffmill patterns", "version": 1,
        "patterns": {"bass": [{"name": "Walk", "steps": [0], "degs": [0]}]}})");

    juce::String message;
    EXPECT_TRUE (riffmill::importPatternFile (folder, in, message));
    // The name of the file kept aside depends on the time, so the expected one is worked out from
    // the folder's own clock.
    const auto aside = riffmill::LibraryFolder::asideFileFor (file ("bass_patterns.json"), folder.clock());
    EXPECT_EQ (aside.loadFileAsString(), broken);
    EXPECT_TRUE (message.startsWith ("1 pattern was added to your libraries.")) << message;
    EXPECT_TRUE (message.endsWith ("\n\n\"bass_patterns.json\" could not be read, so it was kept as \"" +
                                   aside.getFileName() + "\" before being saved anew."))
        << message;
    // The new library holds the imported pattern alone; nothing is salvaged from the broken text,
    // which lives on in the file kept aside.
    EXPECT_EQ (pythonNames ({file ("bass_patterns.json")}), "Walk");
}

TEST_F (ExchangeTest, ALibraryThatCannotBeWrittenIsNamedAndNothingCountsAsAdded)
{
    put (file ("drum_patterns.json"), R"([{"name": "Kept", "kick": [0]}])");
    // This Kept has other kicks than the stored one, so the import has a pattern to add and must
    // write the drum library; an equal one would just be skipped.
    const auto in = shared ("in.rmstyle", R"({"format": "Zellbox Riffmill style", "version": 1,
        "style": {"genre": "Rock", "variation": "Loud", "drums": "Kept"},
        "patterns": {"drums": [{"name": "Kept", "kick": [4]}]}})");
    const auto before = file ("drum_patterns.json").loadFileAsString();

    // Only a child can lose its write access for good (as root it becomes nobody).
    const auto child = childtest::forkChild (
        [&]
        {
            // Checks made in the child can't reach the parent's test run, so each outcome has an
            // exit code: 2 when write access wasn't lost, 3 for a wrong pattern message, 4 for a
            // wrong style message. _exit also skips the fixture's destructor, which would delete
            // folders the parent still uses.
            if (!childtest::loseWriteAccessTo (data))
                _exit (2);

            juce::String patternsMessage, styleMessage;
            riffmill::LibraryFolder fresh (data);
            riffmill::importPatternFile (fresh, in, patternsMessage);
            riffmill::importStyleFile (fresh, in, styleMessage);
            const auto cannot = juce::String ("Couldn't save \"drum_patterns.json\" - it could not be written");
            const auto stylesCannot = juce::String ("Couldn't save \"styles.json\" - it could not be written");

            if (!patternsMessage.startsWith (cannot) || patternsMessage.contains ("added"))
                _exit (3);

            // The style names both files; its pattern count is gone, and no notice repeats them.
            if (!styleMessage.startsWith (stylesCannot) || !styleMessage.contains ("  " + cannot) ||
                styleMessage.contains ("added") || styleMessage.contains ("\n\n"))
                _exit (4);

            _exit (0);
        });
    // The child must be done before the folder is made writable again, and that comes before the
    // ASSERT, which could otherwise leave the test with a folder the fixture can't clear.
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (data.getFullPathName().toRawUTF8(), 0755);
    ASSERT_TRUE (ending.ended && !ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0);
    // A failed save must leave the old library as it was and must not create a style library.
    EXPECT_EQ (file ("drum_patterns.json").loadFileAsString(), before);
    EXPECT_FALSE (file ("styles.json").exists());
}

TEST_F (ExchangeTest, ExportFailuresAndFileNames)
{
    put (file ("drum_patterns.json"), R"([{"name": "Beat", "kick": [0]}])");
    put (file ("styles.json"), R"([{"genre": "Rock", "variation": "Bare", "drums": "Deleted"}])");
    const std::vector<riffmill::PatternPickItem> beat{{"drums", "Drums", "Beat"}};
    juce::String reason;

    // The export doesn't create missing folders; it returns 0 and names the parent it looked for.
    EXPECT_EQ (riffmill::exportPatternFile (data, beat, share.getChildFile ("no/such/x.rmpatterns"), reason), 0);
    EXPECT_EQ (reason, "the folder " + share.getChildFile ("no/such").getFullPathName() + " doesn't exist.");

    const auto gone = share.getChildFile ("gone.rmpatterns");
    EXPECT_EQ (riffmill::exportPatternFile (data, {{"drums", "Drums", "Deleted"}}, gone, reason), 0);
    EXPECT_EQ (reason, "none of the patterns you ticked were found in your libraries.");
    EXPECT_FALSE (gone.exists());

    // A style that isn't found gives -1, since 0 is a valid result: the number of patterns that
    // went along, which is none for Bare below.
    EXPECT_EQ (riffmill::exportStyleFile (data, "Rock", "Missing", gone, reason), -1);
    EXPECT_EQ (reason,
               "it wasn't found in your style library (" + file ("styles.json").getFullPathName() + ", 1 styles).");

    // A style whose patterns were all deleted: an empty "patterns" and 0.
    const auto bare = share.getChildFile ("bare.rmstyle");
    EXPECT_EQ (riffmill::exportStyleFile (data, "Rock", "Bare", bare, reason), 0);
    EXPECT_EQ (librarytest::keysWithPython (bare, R"(["patterns"])"), "crlf ");

    const auto child = childtest::forkChild (
        [&]
        {
            juce::String why;

            if (!childtest::loseWriteAccessTo (share))
                _exit (2);

            // Exit code 0 means that both the result and the reason were right, 1 that either was
            // wrong.
            _exit (riffmill::exportPatternFile (data, beat, share.getChildFile ("ro.rmpatterns"), why) == 0 &&
                           why == "Zellbox couldn't write the file there (is the disk full, or the folder "
                                  "read-only?)."
                       ? 0
                       : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (share.getFullPathName().toRawUTF8(), 0755);
    EXPECT_TRUE (ending.ended && ending.exitCode == 0);

    EXPECT_EQ (riffmill::withExchangeExtension (juce::File ("/x/beats.txt"), riffmill::patternFileExtension),
               juce::File ("/x/beats.rmpatterns"));
    EXPECT_EQ (riffmill::withExchangeExtension (juce::File ("/x/s.rmstyle"), riffmill::styleFileExtension),
               juce::File ("/x/s.rmstyle"));
    EXPECT_EQ (riffmill::patternFileNameFor (beat), "Beat.rmpatterns");
    // A single pattern lends the file its name; with two, a general name is used.
    EXPECT_EQ (riffmill::patternFileNameFor ({beat[0], {"bass", "Bass", "Walk"}}), "My Riffmill patterns.rmpatterns");
    // A slash would split the name into a folder and a file, so it is dropped.
    EXPECT_EQ (riffmill::styleFileNameFor ("50s", "A/B"), "50s - AB.rmstyle");
}
