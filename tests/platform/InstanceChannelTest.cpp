#include <gtest/gtest.h>

#include "platform/InstanceChannel.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

using zell::platform::InstanceChannel;

namespace
{
struct InstanceChannelTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile fakeExecutable;

    void SetUp() override { ASSERT_TRUE (fakeExecutable.getFile().create().wasOk()); }

    /** Runs the message loop until a text arrived or the time is up. */
    static std::optional<juce::String> waitForMessage (std::vector<juce::String>& received, size_t count = 1)
    {
        for (int i = 0; i < 100 && received.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (received.size() < count)
            return std::nullopt;
        return received.back();
    }
};
} // namespace

TEST_F (InstanceChannelTest, SocketFolderIsPrivateToTheUser)
{
    const auto folder = InstanceChannel::socketFolder();
    ASSERT_TRUE (folder.isDirectory());

    struct stat info {};
    ASSERT_EQ (lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, getuid());
}

TEST_F (InstanceChannelTest, SocketNameFollowsTheExecutablesRealPath)
{
    const auto link = fakeExecutable.getFile().getSiblingFile (fakeExecutable.getFile().getFileName() + "-link");
    ASSERT_TRUE (fakeExecutable.getFile().createSymbolicLink (link, true));

    EXPECT_EQ (InstanceChannel::socketFileFor (fakeExecutable.getFile()), InstanceChannel::socketFileFor (link));
    EXPECT_NE (InstanceChannel::socketFileFor (fakeExecutable.getFile()),
               InstanceChannel::socketFileFor (juce::File ("/usr/bin/true")));
    link.deleteFile();
}

TEST_F (InstanceChannelTest, TextReachesTheListenerOnTheMessageThread)
{
    EXPECT_EQ (InstanceChannel::connectToRunningInstance (fakeExecutable.getFile()), nullptr);

    std::vector<juce::String> received;
    bool onMessageThread = false;
    InstanceChannel::Listener listener (fakeExecutable.getFile(), [&] (const juce::String& text)
                                        {
                                            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                            received.push_back (text);
                                        });
    ASSERT_TRUE (listener.isListening());

    const juce::String text = juce::CharPointer_UTF8 ("ZellboxOpenFiles\n/x/y\n/home/\xc3\xa9t\xc3\xa9/song.zellbox");
    auto connection = InstanceChannel::connectToRunningInstance (fakeExecutable.getFile());
    ASSERT_NE (connection, nullptr);
    EXPECT_TRUE (connection->sendAndClose (text));

    EXPECT_EQ (waitForMessage (received), text);
    EXPECT_TRUE (onMessageThread);

    // A connection that says nothing is a plain request to come forward.
    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendAndClose ({});
    EXPECT_EQ (waitForMessage (received, 2), juce::String());
}

TEST_F (InstanceChannelTest, StaleSocketIsReplacedButALiveOneIsNotTaken)
{
    const auto socketFile = InstanceChannel::socketFileFor (fakeExecutable.getFile());

    // A socket file left behind by a process that died: nobody listens on it.
    {
        InstanceChannel::Listener first (fakeExecutable.getFile(), [] (const juce::String&) {});
        ASSERT_TRUE (first.isListening());
        ASSERT_TRUE (socketFile.exists());
        ASSERT_EQ (link (socketFile.getFullPathName().toRawUTF8(), (socketFile.getFullPathName() + ".keep").toRawUTF8()), 0);
    }
    ASSERT_EQ (rename ((socketFile.getFullPathName() + ".keep").toRawUTF8(), socketFile.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (socketFile.exists());

    std::vector<juce::String> received;
    InstanceChannel::Listener second (fakeExecutable.getFile(), [&] (const juce::String& text) { received.push_back (text); });
    EXPECT_TRUE (second.isListening());

    InstanceChannel::Listener third (fakeExecutable.getFile(), [] (const juce::String&) { FAIL(); });
    EXPECT_FALSE (third.isListening());

    InstanceChannel::connectToRunningInstance (fakeExecutable.getFile())->sendAndClose ("hello");
    EXPECT_EQ (waitForMessage (received), "hello");
}
