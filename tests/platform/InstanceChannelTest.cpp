/*
 * Talks to itself over a local socket: a listener and its senders live in the same process, and
 * both find the socket through the path of the same temporary file, which plays the program. A
 * sender connects, writes one framed message and closes; the listener hands the decoded fields to
 * a callback on the message thread. The tests run on that thread themselves, so nothing is
 * delivered until waitForMessage runs the loop. Callbacks append to a vector that must outlive the
 * listener, so it is declared first.
 */
#include <gtest/gtest.h>

#include "platform/InstanceChannel.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

#include <cstring>

using zell::platform::InstanceChannel;

namespace
{
struct InstanceChannelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile fakeExecutable;

    // TemporaryFile only picks an unused name, so the file has to be created before a link can
    // resolve to it.
    void SetUp() override { ASSERT_TRUE (fakeExecutable.getFile().create().wasOk()); }

    /** Runs the message loop until a message arrived or the time is up. */
    static std::optional<juce::StringArray> waitForMessage (std::vector<juce::StringArray>& received, size_t count = 1)
    {
        // At most 100 rounds of 20 ms, about two seconds. The count is the total since the vector
        // was made, not the number of new messages.
        for (int i = 0; i < 100 && received.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (received.size() < count)
            return std::nullopt;
        // Only the newest message is returned; a test that waits for several has to look at the
        // earlier ones in the vector.
        return received.back();
    }
};
} // namespace

TEST_F (InstanceChannelTest, SocketFolderIsPrivateToTheUser)
{
    const auto folder = InstanceChannel::socketFolder();
    ASSERT_TRUE (folder.isDirectory());

    struct stat info {};
    // lstat does not follow links, so a symbolic link put in the folder's place would be judged
    // itself and not by its target.
    ASSERT_EQ (lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, getuid());
}

TEST_F (InstanceChannelTest, SocketNameFollowsTheExecutablesRealPath)
{
    const auto link = fakeExecutable.getFile().getSiblingFile (fakeExecutable.getFile().getFileName() + "-link");
    ASSERT_TRUE (fakeExecutable.getFile().createSymbolicLink (link, true));

    // A program started through a link must reach the instance started by its real path, so both
    // give one socket; another executable gets its own.
    EXPECT_EQ (InstanceChannel::socketFileFor (fakeExecutable.getFile()), InstanceChannel::socketFileFor (link));
    EXPECT_NE (InstanceChannel::socketFileFor (fakeExecutable.getFile()),
               InstanceChannel::socketFileFor (juce::File ("/usr/bin/true")));
    // The fixture's TemporaryFile knows nothing of the link, so it is removed here.
    link.deleteFile();
}

TEST_F (InstanceChannelTest, FieldsReachTheListenerWholeOnTheMessageThread)
{
    // This has to run before the listener exists: with nobody listening, the caller gets no
    // connection.
    EXPECT_EQ (InstanceChannel::connectToRunningInstance (fakeExecutable.getFile()), nullptr);

    std::vector<juce::StringArray> received;
    bool onMessageThread = false;
    InstanceChannel::Listener listener (fakeExecutable.getFile(),
                                        [&] (const juce::StringArray& fields)
                                        {
                                            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                            received.push_back (fields);
                                        });
    ASSERT_TRUE (listener.isListening());

    // Paths holding line breaks, empty fields and non-ASCII text all arrive as they were sent.
    const juce::StringArray fields{
        "ZellboxOpenFiles",    "/x/y", juce::CharPointer_UTF8 ("/home/\xc3\xa9t\xc3\xa9/song.zellbox"),
        "/tmp/two\nlines.wav", "",     "/tmp/cr\r\n.mid"};
    auto connection = InstanceChannel::connectToRunningInstance (fakeExecutable.getFile());
    ASSERT_NE (connection, nullptr);
    // The send succeeds before the callback has run, because the callback waits for the message
    // loop that the next step runs.
    EXPECT_TRUE (connection->sendAndClose (fields));

    EXPECT_EQ (waitForMessage (received), fields);
    EXPECT_TRUE (onMessageThread);

    // A message with no fields, and a connection that says nothing, are plain requests to come forward.
    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendAndClose ({});
    // The first message is still in the vector, so a count of 1 would be met at once and compare
    // the old fields.
    EXPECT_EQ (waitForMessage (received, 2), juce::StringArray());
    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendBytesAndClose (nullptr, 0);
    EXPECT_EQ (waitForMessage (received, 3), juce::StringArray());
}

TEST_F (InstanceChannelTest, AMessageCutOffIsNotDeliveredButAWholeOneIs)
{
    std::vector<juce::StringArray> received;
    InstanceChannel::Listener listener (fakeExecutable.getFile(),
                                        [&] (const juce::StringArray& fields) { received.push_back (fields); });
    ASSERT_TRUE (listener.isListening());

    const juce::StringArray fields{"ZellboxOpenFiles", "/opt/Zellbox/Zellbox", "/home/anna/Songs/first.zellbox"};
    // The framed bytes as they go over the socket, so that the test can lengthen them or cut them
    // short.
    const auto whole = InstanceChannel::encodeMessage (fields);

    // A sender that stops mid-path, one that sends more than it framed, and a message larger than the limit.
    juce::MemoryBlock oversized = InstanceChannel::encodeMessage (
        {"ZellboxOpenFiles", "/opt/Zellbox/Zellbox",
         juce::String::repeatedString ("a", InstanceChannel::Listener::maxMessageBytes)});
    juce::MemoryBlock longer (whole);
    longer.append ("x", 1);

    for (const auto* bytes : {&oversized, &longer})
    {
        InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())
            ->sendBytesAndClose (bytes->getData(), bytes->getSize());
    }
    // The frame announces the full length, but the connection closes six bytes before it is
    // reached.
    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())
        ->sendBytesAndClose (whole.getData(), whole.getSize() - 6);
    // Each of the three damaged messages still calls the callback, but with no fields: the request
    // to come forward survives, the file paths do not.
    ASSERT_TRUE (waitForMessage (received, 3));
    for (const auto& message : received)
        EXPECT_EQ (message, juce::StringArray());

    // A whole message after them still opens its files.
    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendAndClose (fields);
    EXPECT_EQ (waitForMessage (received, 4), fields);

    // The accepted frame is a line with name and version, a line with a byte count, then the
    // bytes: 3 followed by "abc" is valid, while "ab" is one byte short. A count without its line
    // break or below zero is refused, as is another name or version.
    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = {{"ZellboxHandOver 1\n3\nabc", true},      {"ZellboxHandOver 1\n3\nab", false},
                 {"ZellboxHandOver 2\n3\nabc", false},     {"ZellboxHandOver 1\n3abc", false},
                 {"ZellboxHandOver 1\n-3\nabc", false},    {"OpenFiles 1\n3\nabc", false},
                 {"ZellboxHandOver 99999999999\n", false}, {"", false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        EXPECT_EQ (InstanceChannel::decodeMessage (c.bytes, std::strlen (c.bytes)).has_value(), c.valid);
    }
}

TEST_F (InstanceChannelTest, TheFirstClaimHoldsTheChannelAndAStaleSocketIsReplaced)
{
    const auto socketFile = InstanceChannel::socketFileFor (fakeExecutable.getFile());

    // A socket file left behind by a process that died: nobody listens on it.
    {
        InstanceChannel::Listener first (fakeExecutable.getFile(), [] (const juce::StringArray&) {});
        ASSERT_TRUE (first.isListening());
        ASSERT_TRUE (socketFile.exists());
        // A second hard link keeps the socket file on disk even when the listener's own name for
        // it goes away at the end of this block.
        ASSERT_EQ (link (socketFile.getFullPathName().toRawUTF8(), (socketFile.getFullPathName() + ".keep").toRawUTF8()), 0);
    }
    // Puts the kept file back under the name that the next listener wants, now with no process
    // behind it.
    ASSERT_EQ (rename ((socketFile.getFullPathName() + ".keep").toRawUTF8(), socketFile.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (socketFile.exists());

    std::vector<juce::StringArray> received;
    InstanceChannel::Listener second (fakeExecutable.getFile(),
                                      [&] (const juce::StringArray& fields) { received.push_back (fields); });
    EXPECT_TRUE (second.isListening());
    EXPECT_FALSE (second.isClaimedElsewhere());

    // Made while the second listener is alive, so the claim must fail; its callback fails the test
    // if the message below lands here.
    InstanceChannel::Listener third (fakeExecutable.getFile(), [] (const juce::StringArray&) { FAIL(); });
    EXPECT_FALSE (third.isListening());
    EXPECT_TRUE (third.isClaimedElsewhere());

    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendAndClose ({"hello"});
    EXPECT_EQ (waitForMessage (received), juce::StringArray ({"hello"}));
}
