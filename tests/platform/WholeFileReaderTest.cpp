/*
 * Feeds pipes, devices, folders, missing, huge and malformed files to readWholeFile, to the
 * readers for projects, sketches, settings, plugin lists and MIDI, and, where their paths are
 * defined, to two render programs. The fixture makes the awkward files afresh for each test. Every
 * reader must fail with words that tell what is wrong, and do so quickly, so a watchdog with a
 * time limit accompanies the reads.
 */
#include "app/EngineStartup.h"
#include "app/PluginScanner.h"
#include "engine/Engine.h"
#include "engine/Project.h"
#include "engine/PropertiesFileStore.h"
#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileReader.h"
#include "project/RecentProjects.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/patterns/DrumBarReader.h"
#include "riffmill/ui/ChordButtonRules.h"

#include "CollectingLogger.h"
#include "TestWatchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct OutsideFiles : ::testing::Test
{
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-outside", {}, false);
        ASSERT_TRUE (folder.createDirectory());
        fifo = folder.getChildFile ("pipe.zellbox");
        // Nothing ever writes to this pipe, so an ordinary open for reading would block for good.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        zeroLink = folder.getChildFile ("zero.json");
        // The link has a harmless name and no end of data behind it, so neither the file name nor
        // reading to the end can be relied on.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));
    }

    // deleteRecursively does not follow links by default, so the link goes and its target stays.
    void TearDown() override { folder.deleteRecursively(); }

    /** What each kind of outside file is, and the words its message must hold. */
    struct Case
    {
        const char* name;
        juce::File file;
        const char* expected;
    };

    std::vector<Case> cases() const
    {
        // Built from the paths that SetUp fills in. The link is expected to be described by what
        // it points to, a device.
        return {{"FIFO", fifo, "it is a pipe, not a regular file"},
                {"/dev/zero", juce::File ("/dev/zero"), "it is a device, not a regular file"},
                {"link to /dev/zero", zeroLink, "it is a device, not a regular file"},
                {"folder", folder, "it is a folder, not a regular file"},
                {"missing", folder.getChildFile ("missing.json"), "there is no such file"}};
    }

    juce::File folder, fifo, zeroLink;
};
} // namespace

TEST_F (OutsideFiles, OnlyARegularFileWithinItsCapIsRead)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const TestWatchdog watchdog (c.name, std::chrono::seconds (10));
        juce::MemoryBlock bytes;
        const auto result = zell::platform::readWholeFile (c.file, 1 << 20, bytes);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
        // A refused file leaves no partial content behind.
        EXPECT_EQ (bytes.getSize(), 0u);
    }

    // A regular file, through a link too, up to the cap and not a byte over.
    const auto file = folder.getChildFile ("song.json");
    const auto link = folder.getChildFile ("song-link.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    juce::MemoryBlock bytes;
    // The cap itself is allowed: ten bytes with a cap of 10 are read, and the same ten with a cap
    // of 9 are refused below.
    EXPECT_TRUE (zell::platform::readWholeFile (link, 10, bytes).wasOk());
    EXPECT_EQ (bytes.toString(), "0123456789");

    const auto tooLarge = zell::platform::readWholeFile (file, 9, bytes);
    EXPECT_TRUE (tooLarge.failed());
    EXPECT_EQ (tooLarge.getErrorMessage(), "it is 10 bytes, more than the 9 bytes read from such a file");
}

TEST_F (OutsideFiles, APipeOrDeviceAsProjectOrSketchGivesAMessageAtOnce)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const TestWatchdog watchdog (c.name, std::chrono::seconds (10));

        juce::String error;
        EXPECT_FALSE (engine::EditFileOperations::loadEditState (c.file, error).isValid());
        EXPECT_TRUE (error.contains (c.expected)) << error;

        // Cleared so that the message of the project reader above cannot pass for one from the
        // sketch reader.
        error = {};
        EXPECT_FALSE (riffmill::readSketchFile (c.file, &error).has_value());
        EXPECT_TRUE (error.contains (c.expected)) << error;
        // This call has no way to report an error; a file it cannot read simply has no sections.
        EXPECT_FALSE (riffmill::sketchFileHasSections (c.file));
    }
}

#if defined(ZELLBOX_RENDER_SONG_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)
TEST_F (OutsideFiles, BothRenderProgramsRefuseAPipeOrDeviceAtOnce)
{
    for (const auto& c : cases())
    {
        for (const auto* program : {ZELLBOX_RENDER_SONG_PATH, ZELLBOX_RENDER_EDIT_PATH})
        {
            SCOPED_TRACE (juce::String (c.name) + " " + program);
            const TestWatchdog watchdog (program, std::chrono::seconds (20));
            juce::ChildProcess process;
            // Both streams are collected, so the message is found whichever one the program writes
            // to.
            ASSERT_TRUE (process.start (
                juce::StringArray{program, c.file.getFullPathName(), folder.getChildFile ("out").getFullPathName()},
                juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
            // Reads until the program closes its output, so a long message cannot fill the pipe
            // and keep the program from ending.
            const auto output = process.readAllProcessOutput();
            ASSERT_TRUE (process.waitForProcessToFinish (10000)) << "the program did not end";
            EXPECT_EQ (process.getExitCode(), 1u);
            EXPECT_TRUE (output.contains (c.expected)) << output;
            // A refused input must not leave an output file or folder behind.
            EXPECT_FALSE (folder.getChildFile ("out").exists());
        }
    }
}
#endif

// Each reader of a file that a user or another program can put in place meets each kind of file that used to hang,
// exhaust or crash it: a pipe nothing writes to, a link to /dev/zero, a sparse 100 MB file and, where it reads XML,
// 300,000 nested elements and an instruction the parser would loop on. Each gives a message naming its file at once.
TEST_F (OutsideFiles, EveryReaderOfAnOutsideFileGivesItsMessageAtOnce)
{
    const auto huge = folder.getChildFile ("huge.xml");
    ASSERT_TRUE (huge.create().wasOk());
    // Growing the empty file sets its length to 104857600 bytes without writing any data, so the
    // test stays quick.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
    const auto deep = folder.getChildFile ("deep.xml");
    // 900,000 bytes of opening tags that are never closed: small in size, but a parser that calls
    // itself for each level would use up its stack.
    ASSERT_TRUE (deep.replaceWithText (juce::String::repeatedString ("<a>", 300000)));
    const auto looping = folder.getChildFile ("looping.xml");
    // Well-formed XML, so it gets past the checks on size and depth and each reader has to refuse
    // it as another kind of document.
    ASSERT_TRUE (looping.replaceWithText ("<a><?p?>9.9</a>"));

    struct Hostile
    {
        const char* name;
        juce::File file;
        const char* expected; // nullptr: the reader's own words for well-formed XML of another kind
        bool onlyXml;
    };
    // The 100 MB text stops before the cap because the readers need not share one.
    const Hostile hostiles[] = {{"FIFO", fifo, "it is a pipe, not a regular file", false},
                                {"link to /dev/zero", zeroLink, "it is a device, not a regular file", false},
                                {"100 MB", huge, "it is 100 MB, more than the", false},
                                {"300,000 deep", deep, "its elements are nested more than 256 deep", true},
                                {"instruction before text", looping, nullptr, true}};

    engine::Engine engine (nullptr, nullptr, nullptr);
    const auto recentList = zell::recentProjectsFile();
    // The recent projects reader below puts a link in this folder, which may not exist yet.
    ASSERT_TRUE (recentList.getParentDirectory().createDirectory());

    /** A reader: what it says about the file, and the file it names in saying it. */
    struct Reader
    {
        const char* name;
        bool readsXml;
        // Null for readers that take no XML. They skip the one hostile file that would need these
        // words, so the null is never used.
        const char* otherKind;
        std::function<juce::String (const juce::File&, juce::File& named)> read;
    };
    const Reader readers[] = {
        {"known plugin list", true, "it is not a plugin list",
         [&] (const juce::File& f, juce::File& named)
         {
             named = f;
             return zell::loadKnownPluginList (engine, f).getErrorMessage();
         }},
        {"engine project file", true, "it is not a project file",
         [] (const juce::File& f, juce::File& named)
         {
             named = f;
             // There is no separate load call: constructing the project on the file has to leave
             // the error to ask for.
             const engine::Project::Ptr project = new engine::Project (f);
             return project->getLoadError();
         }},
        {"plugin scan result", true, "it is not a scan result",
         [] (const juce::File& f, juce::File& named)
         {
             named = f;
             juce::OwnedArray<juce::PluginDescription> found;
             return zell::readPluginScanResult (f, found).getErrorMessage();
         }},
        {"settings file", true, "is not a settings file",
         [] (const juce::File& f, juce::File& named)
         {
             named = f;
             juce::PropertySet values;
             juce::String error;
             engine::PropertiesFileStore::load (f, values, error);
             return error;
         }},
        {"recent projects", false, nullptr,
         [&] (const juce::File& f, juce::File& named)
         {
             // recentProjects() takes no file, so the hostile one is linked into the place of its
             // list, replacing the link of the round before. The message is taken from the log and
             // must name the list, not the target of the link.
             named = recentList;
             recentList.deleteFile();
             EXPECT_TRUE (f.createSymbolicLink (recentList, true));
             const CollectingLogger log;
             EXPECT_TRUE (zell::recentProjects().isEmpty());
             return log.lines.joinIntoString ("\n");
         }},
        {"dropped drum groove", false, nullptr,
         [] (const juce::File& f, juce::File& named)
         {
             named = f;
             riffmill::DrumBar bar;
             juce::String why;
             EXPECT_FALSE (riffmill::readDrumBarFromMidi (f, bar, &why));
             return why;
         }},
        {"dropped chord fill", false, nullptr,
         [] (const juce::File& f, juce::File& named)
         {
             named = f;
             juce::String why;
             EXPECT_FALSE (riffmill::readFillFromMidi (f, &why).has_value());
             return why;
         }},
    };

    for (const auto& reader : readers)
        for (const auto& hostile : hostiles)
        {
            // Deep nesting and the instruction mean nothing to a reader that does not parse XML.
            if (hostile.onlyXml && !reader.readsXml)
                continue;

            SCOPED_TRACE (juce::String (reader.name) + ", " + hostile.name);
            juce::File named;
            juce::String message;
            {
                // The inner block ends the watch right after the read, so the two seconds cover
                // the reader alone.
                const TestWatchdog watchdog (reader.name, std::chrono::seconds (2));
                message = reader.read (hostile.file, named);
            }
            EXPECT_TRUE (message.contains (hostile.expected != nullptr ? hostile.expected : reader.otherKind))
                << message;
            // The message has to name the file as well, so that a user with several files can tell
            // which one was refused.
            EXPECT_TRUE (message.contains (named.getFileName())) << message;
        }
}
