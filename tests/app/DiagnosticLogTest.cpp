/*
 * Checks the text log: line ends are turned into CR LF, text is added to a file that is created
 * when needed, and a file over a size limit is started afresh. The file tests work in a temporary
 * folder of their own and compare what is on disk.
 */
#include "app/DiagnosticLog.h"

#include <gtest/gtest.h>

using zell::DiagnosticLog;

namespace
{
// Decodes the raw bytes as UTF-8 and changes nothing else, so the line ends compared are those in
// the file.
juce::String contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
}

struct DiagnosticLogFolder : ::testing::Test
{
    // Supplies just a unique path; SetUp makes a folder there and TearDown removes it with its
    // contents.
    juce::TemporaryFile folder;
    juce::File log;

    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        log = folder.getFile().getChildFile ("FreezeLog.txt");
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }
};
} // namespace

TEST (DiagnosticLogText, LineFeedsBecomeCrLfAndCrLfStays)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };

    // In the third case a bare LF, a CR LF and another bare LF become three pairs, so an existing
    // pair is not doubled. A CR without an LF is left alone.
    const Case cases[] = {
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"kept\r\nas is\r\n", "kept\r\nas is\r\n"},
        {"\n\r\n\n", "\r\n\r\n\r\n"},
        {"lone\rreturn", "lone\rreturn"},
        {"gr\xc3\xbc\xc3\x9f\ndich", "gr\xc3\xbc\xc3\x9f\r\ndich"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (DiagnosticLog::withCrLf (juce::String::fromUTF8 (c.input)), juce::String::fromUTF8 (c.expected));
    }
}

TEST_F (DiagnosticLogFolder, AppendCreatesTheFileAndAddsToIt)
{
    DiagnosticLog::append (log, "first\n");
    DiagnosticLog::append (log, "second\n");
    EXPECT_EQ (contentOf (log), "first\r\nsecond\r\n");

    // A log that cannot be written is simply not written.
    DiagnosticLog::append (folder.getFile().getChildFile ("missing folder").getChildFile ("x.txt"), "lost\n");
    EXPECT_FALSE (folder.getFile().getChildFile ("missing folder").exists());
}

TEST_F (DiagnosticLogFolder, StartsOverOnlyWhenLargerThanTheLimit)
{
    constexpr juce::int64 limit = 2097152;

    struct Case
    {
        juce::int64 existingBytes; // -1: no file
        bool startsOver;
    };

    // The limit itself is still allowed: 2097152 bytes are added to, 2097153 are replaced.
    const Case cases[] = {{-1, false}, {0, false}, {limit, false}, {limit + 1, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.existingBytes);
        log.deleteFile();
        // The -1 case becomes an empty text here, so "old + report" is the right expectation for a
        // missing file too.
        const juce::String old (
            juce::String::repeatedString ("x", static_cast<int> (juce::jmax<juce::int64> (0, c.existingBytes))));

        // Zero bytes still creates a file, which keeps the empty file apart from the missing one.
        if (c.existingBytes >= 0)
            ASSERT_TRUE (log.replaceWithText (old, false, false, nullptr));

        DiagnosticLog::appendOrStartOver (log, "\nreport\n", limit);

        EXPECT_EQ (contentOf (log), c.startsOver ? juce::String ("\r\nreport\r\n") : old + "\r\nreport\r\n");
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left over
    }
}
