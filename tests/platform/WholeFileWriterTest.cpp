#include "app/DiagnosticLog.h"
#include "engine/PropertiesFileStore.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/model/ChordMidi.h"
#include "riffmill/model/ChordPro.h"
#include "riffmill/model/SketchFiles.h"

#include "app/ChildProcessSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** A folder of its own under the temporary folder, open to others for reading only (so a user who is not its
    owner cannot write into it). */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-writers", {}, false);
        EXPECT_TRUE (folder.createDirectory());
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }

    juce::File folder;
};

/** Runs a write in a forked child under a restriction; the child's exit code is 0 when the write said it failed. */
int writeInChild (const std::function<void()>& restrict, const std::function<bool()>& write)
{
    const auto child = childtest::forkChild (
        [&]
        {
            restrict();
            _exit (write() ? 1 : 0);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    return ending.ended && !ending.bySignal ? ending.exitCode : -1;
}

/** As a user who owns nothing here, when the tests run as root; otherwise the folder is made read-only. */
void asAnotherUser (const juce::File& folder)
{
    if (::geteuid() == 0)
    {
        ::setgroups (0, nullptr);
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            _exit (2);
    }
    else
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    }
}

/** With a limit on the size of the files this process may write, far below what the writers write. */
void withSmallFileSizeLimit()
{
    std::signal (SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
        _exit (2);
}

juce::String longText()
{
    juce::String text;
    for (int i = 0; i < 4000; ++i)
        text << "line " << i << " of a text long enough to pass the limit\n";
    return text;
}
} // namespace

// Every writer of the program, under each way a write can fail part-way or at once, leaves the old file as it was
// and nothing else in the folder.
TEST (WholeFileWriter, EveryWriterLeavesTheOldFileWholeAndNoStrayFile)
{
    const auto text = longText();
    const auto bytes = text.toStdString();

    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";
    verse.lyrics = text;
    verse.chords.add (riffmill::Chord{});
    song.sections.add (verse);
    const auto sheet = riffmill::buildChordProSheet (song, "Long").value_or (text);

    juce::Array<riffmill::TimedChord> chords;
    for (int i = 0; i < 2000; ++i)
        chords.add ({"C", (double)i * 4, 4.0});

    juce::StringPairArray values;
    for (int i = 0; i < 500; ++i)
        values.set ("key" + juce::String (i), "a stored value " + juce::String (i));

    struct Writer
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    };
    const Writer writers[] = {
        {"writeWholeFile",
         [&] (const juce::File& f) { return zell::platform::writeWholeFile (f, bytes.data(), bytes.size()); }},
        {"settings", [&] (const juce::File& f) { return engine::PropertiesFileStore::save (f, values); }},
        {"sketch", [&] (const juce::File& f) { return riffmill::writeSketchFile (f, text); }},
        {"ChordPro", [&] (const juce::File& f) { return riffmill::writeChordProFile (f, sheet); }},
        {"chord markers", [&] (const juce::File& f) { return riffmill::saveChordMarkerMidi (f, {}, chords).wasOk(); }},
        {"log start-over",
         [&] (const juce::File& f)
         {
             zell::DiagnosticLog::appendOrStartOver (f, text, 0);
             return f.loadFileAsString() != "old contents";
         }},
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.name);

        for (const bool sizeLimit : {false, true})
        {
            SCOPED_TRACE (sizeLimit ? "file-size limit" : "read-only folder");
            ScratchFolder scratch;
            const auto target = scratch.folder.getChildFile ("target.file");
            ASSERT_TRUE (target.replaceWithText ("old contents"));

            const auto restrict = [&] { sizeLimit ? withSmallFileSizeLimit() : asAnotherUser (scratch.folder); };
            EXPECT_EQ (writeInChild (restrict, [&] { return writer.write (target); }), 0) << "the write did not fail";

            EXPECT_EQ (target.loadFileAsString(), "old contents");
            EXPECT_EQ (scratch.names(), juce::StringArray ("target.file"));

            // Unrestricted, the same write replaces the file and leaves nothing beside it.
            EXPECT_TRUE (writer.write (target));
            EXPECT_NE (target.loadFileAsString(), "old contents");
            EXPECT_EQ (scratch.names(), juce::StringArray ("target.file"));
        }
    }
}

TEST (WholeFileWriter, ALinkKeepsItsLinkAndAFolderIsNeverReplaced)
{
    ScratchFolder scratch;
    const auto real = scratch.folder.getChildFile ("real.txt");
    const auto link = scratch.folder.getChildFile ("link.txt");
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    ASSERT_TRUE (zell::platform::writeWholeFile (link, "new", 3));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new");

    const auto folder = scratch.folder.getChildFile ("folder.mid");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (zell::platform::writeWholeFile (folder, "x", 1));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (scratch.names(), juce::StringArray ({"folder.mid", "link.txt", "real.txt"}));
}

TEST (WholeFileWriter, StalePartsOfTheSameNameGoButALiveWritersPartStays)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("band.mid");

    struct Part
    {
        const char* name;
        bool locked; // held by a writer that still runs
        bool removed;
    };
    const Part parts[] = {
        {".band.mid.1f2e3d4c.part", false, true},   {".band.mid.00aa.part", true, false},
        {".other.mid.1f2e3d4c.part", false, false}, {".band.mid.notahex.part", false, false},
        {"band.mid.1f2e3d4c.part", false, false},
    };

    std::vector<int> held;
    for (const auto& part : parts)
    {
        const auto file = scratch.folder.getChildFile (part.name);
        ASSERT_TRUE (file.replaceWithText ("a render cut short"));

        if (part.locked)
        {
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ (::flock (fd, LOCK_EX), 0);
            held.push_back (fd);
        }
    }

    ASSERT_TRUE (zell::platform::writeWholeFile (target, "MThd", 4));

    for (const auto& part : parts)
    {
        SCOPED_TRACE (part.name);
        EXPECT_EQ (scratch.folder.getChildFile (part.name).exists(), !part.removed);
    }

    for (const int fd : held)
        ::close (fd);
}
