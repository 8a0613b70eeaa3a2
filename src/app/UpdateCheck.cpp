/*
 * Looks up a feed document in the background and tells the user the outcome. startupCheck
 * schedules run when checks are enabled and due; run reads the feed address on the calling thread,
 * fetches and parses on a launched one, and posts the result to the message thread, where
 * showResult lets decide pick a toast, a notice or silence. Failures travel as an Info with a
 * problem text. The version slot can be read from other threads, while settings, toasts and the
 * notice belong to the message thread.
 */
#include "app/UpdateCheck.h"

#include "app/Settings.h"
#include "app/Toast.h"
#include "platform/WholeFileReader.h"

#include <atomic>
#include <memory>

// The endpoint that serves the feed document; a build may name another, or "" for none.
#ifndef ZELLBOX_UPDATE_ENDPOINT
#define ZELLBOX_UPDATE_ENDPOINT "https://zellbox.org"
#endif

// The forum the About box points to; a build may name another, or "" for none.
#ifndef ZELLBOX_FORUM_ADDRESS
#define ZELLBOX_FORUM_ADDRESS "https://zellbox.org/forum"
#endif

namespace zell::updates
{
const char* const feedAddressKey = "updateFeedUrl";

namespace
{
std::atomic<std::shared_ptr<const juce::String>>& versionSlot()
{
    // Starts with an empty string rather than a null pointer, so currentVersion can dereference it
    // before the first run.
    static std::atomic<std::shared_ptr<const juce::String>> slot{std::make_shared<const juce::String>()};
    return slot;
}

Info failure (const juce::String& problem)
{
    Info info;
    info.problem = problem;
    return info;
}

// Reads to the end in small steps, so that the size and time limits are looked at often even on a trickle.
Info readDocument (juce::InputStream& stream, const FetchOptions& options)
{
    const auto started = juce::Time::getMillisecondCounter();
    // The whole read may take three times the timeout: 5000 ms allows 15000. The floor of 1 keeps
    // a zero or negative timeout from becoming a zero or huge unsigned limit.
    const auto timeLimit = (juce::uint32)juce::jmax (1, options.timeoutMs) * 3;
    juce::MemoryOutputStream bytes;
    char buffer[512];

    for (;;)
    {
        if (juce::Time::getMillisecondCounter() - started > timeLimit)
            return failure ("reading the feed took too long");

        const auto got = stream.read (buffer, (int)sizeof (buffer));

        // Both the end of the data and a read error land here; a web stream is asked below which
        // it was.
        if (got <= 0)
            break;

        bytes.write (buffer, (size_t)got);

        if (bytes.getDataSize() > (size_t)maxDocumentBytes)
            return failure ("the feed document is too large");
    }

    if (auto* web = dynamic_cast<juce::WebInputStream*> (&stream); web != nullptr && web->isError())
        return failure ("the connection broke off or timed out");

    auto* data = static_cast<const char*> (bytes.getData());
    auto size = (int)bytes.getDataSize();

    // A leading UTF-8 byte order mark is skipped so that the parser starts at the document's own
    // first character.
    if (size >= 3 && (juce::uint8)data[0] == 0xef && (juce::uint8)data[1] == 0xbb && (juce::uint8)data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    if (!juce::CharPointer_UTF8::isValidString (data, size))
        return failure ("the feed is not UTF-8 text");

    return parseInfo (juce::String::fromUTF8 (data, size));
}
} // namespace

juce::String forumAddress()
{
    return ZELLBOX_FORUM_ADDRESS;
}

juce::String builtInFeedAddress()
{
    const juce::String endpoint (ZELLBOX_UPDATE_ENDPOINT);
    // Trailing slashes go first, so the path is joined with just one; an empty endpoint stays
    // empty, which run takes as no feed.
    return endpoint.isEmpty() ? juce::String() : endpoint.trimCharactersAtEnd ("/") + "/latest.json";
}

bool isEnabled()
{
    return settings::getBool ("updateCheck", true);
}

void setEnabled (bool shouldBeEnabled)
{
    settings::setBool ("updateCheck", shouldBeEnabled);
}

juce::String currentVersion()
{
    return *versionSlot().load();
}

juce::Component::SafePointer<Notice>& currentNotice()
{
    static juce::Component::SafePointer<Notice> notice;
    return notice;
}

juce::String feedAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("ZELLBOX_UPDATE_FEED", {}).trim();

    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    // The environment variable wins over the stored setting; the built-in address serves only when
    // the key is missing, so a key stored as blank leaves no feed.
    return settings::getString (feedAddressKey, builtInFeedAddress()).trim();
}

bool startupCheck (const juce::String& version, int delayMs)
{
    if (!isEnabled())
        return false;

    if (!isCheckDue (juce::Time::currentTimeMillis(), settings::getString ("updateLastCheck", {})))
        return false;

    // True means scheduled, not done: run fires later on the message thread with its own copy of
    // the version.
    juce::Timer::callAfterDelay (delayMs, [version] { run (version, false); });
    return true;
}

void run (const juce::String& version, bool manual, const FetchOptions& options)
{
    // Stored before the address test, so currentVersion is right even when no feed is set up.
    versionSlot().exchange (std::make_shared<const juce::String> (version));

    // Read here because settings belong to the message thread; the launched thread gets a copy.
    const auto address = feedAddress();

    if (address.isEmpty())
    {
        if (manual)
            Toast::showOnHost (notSetUpText, toastHoldMs);

        return;
    }

    const auto started = juce::Thread::launch (
        [address, version, manual, options]
        {
            auto info = fetchInfo (address, options);

            if (!info.ok)
            {
                DBG ("Update check: " << info.problem);
            }

            // The posted message owns its copies; what it shows it reaches through safe pointers.
            juce::MessageManager::callAsync ([info = std::move (info), version, manual]
                                             { showResult (info, version, manual); });
        });

    // Without a thread no result will be posted, so a manual check must report the failure here;
    // an automatic one stays silent.
    if (!started && manual)
        Toast::showOnHost (failedText, toastHoldMs);
}

Info fetchInfo (const juce::String& address, const FetchOptions& options)
{
    if (address.isEmpty())
        return failure ("no feed address");

    const juce::URL url (address);

    if (url.isLocalFile())
    {
        // Only a regular file: a pipe named as the feed would hold the check for ever.
        const auto file = url.getLocalFile();
        juce::MemoryBlock bytes;

        if (const auto read = platform::readWholeFile (file, maxDocumentBytes, bytes); read.failed())
            return failure ("can't read " + file.getFullPathName() + ": " + read.getErrorMessage());

        // The stream reads the block in place without copying, so bytes must outlive it.
        juce::MemoryInputStream stream (bytes, false);
        return readDocument (stream, options);
    }

    int statusCode = 0;
    const auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                   .withConnectionTimeoutMs (juce::jmax (1, options.timeoutMs))
                                                   .withNumRedirectsToFollow (options.redirectsToFollow)
                                                   .withStatusCode (&statusCode));

    // curl reports a refused connection, a time-out and too many redirects alike: no stream.
    if (stream == nullptr)
        return failure ("no connection, a time-out or too many redirects");

    if (statusCode < 200 || statusCode > 299)
        return failure ("the server answered " + juce::String (statusCode));

    return readDocument (*stream, options);
}

void showResult (const Info& info, const juce::String& version, bool manual)
{
    const auto outcome = decide (info, version, manual, settings::getString ("updateSkip", {}));

    // The time is stored as decimal milliseconds, the text startupCheck later hands to isCheckDue.
    if (outcome.recordCheck)
        settings::setString ("updateLastCheck", juce::String (juce::Time::currentTimeMillis()));

    switch (outcome.kind)
    {
    case Outcome::Kind::toast:
        Toast::showOnHost (outcome.toastText, toastHoldMs);
        break;
    case Outcome::Kind::notice:
        showNotice (info);
        break;
    case Outcome::Kind::nothing:
        break;
    }
}

void showNotice (const Info& info)
{
    auto* host = Toast::host().getComponent();

    if (host == nullptr)
        return;

    dismissNotice();

    auto notice = std::make_unique<Notice> (info);
    const int hostWidth = host->getWidth(), hostHeight = host->getHeight();
    notice->setBounds (hostWidth - noticeWidth - noticeRightMargin,
                       hostHeight - juce::jmax (90, hostHeight / 6) - noticeHeight, noticeWidth, noticeHeight);
    host->addAndMakeVisible (*notice);
    // Ownership leaves the unique_ptr here, since neither the host nor the SafePointer deletes the
    // notice; dismissNotice does.
    currentNotice() = notice.release();
}

void dismissNotice()
{
    // Deleting a component clears the SafePointers to it, so currentNotice needs no reset.
    if (auto* notice = currentNotice().getComponent())
        delete notice;
}
} // namespace zell::updates
