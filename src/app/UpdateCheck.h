#pragma once

#include "app/UpdateNotice.h"
#include "app/UpdateRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The update check: a small JSON document on a web endpoint tells of the latest release. It is read once a week,
    15 s after start-up, while the user has not switched the check off, and whenever the user asks. A newer release
    is announced by a Notice on the toast host; a check the user asked for also reports the latest version and
    failures as toasts. The feed is only read; nothing is downloaded or run.

    The fetch runs on a short-lived worker thread that touches no settings and no component; everything else runs
    on the message thread.
*/
namespace zell::updates
{
/** Settings key of the feed's address; when it is not stored the built-in address is used. */
extern const char* const feedAddressKey;

/** The built-in feed address: the endpoint of the build followed by "/latest.json"; empty when the build has none. */
juce::String builtInFeedAddress();

/** The web address of the product's forum, a setting of the build (ZELLBOX_FORUM_ADDRESS); empty when it has none. */
juce::String forumAddress();

/** How a fetch talks to the network. */
struct FetchOptions
{
    /** Connection time-out; the transfer also gives up after stalling this long, and reading the whole document
        may take at most three times this. */
    int timeoutMs = connectionTimeoutMs;
    int redirectsToFollow = maxRedirects;
};

/** Whether the weekly check is on ("updateCheck", default true). Message thread. */
bool isEnabled();
/** Switches the weekly check on or off. Message thread. */
void setEnabled (bool shouldBeEnabled);

/** Called once by the main window with the running version: schedules the weekly check delayMs later when it is on
    and a week has passed since the last check that read a document. Returns whether it was scheduled. Message
    thread. */
bool startupCheck (const juce::String& version, int delayMs = startupDelayMs);

/** Starts one check; manual when the user asked for it. Message thread. */
void run (const juce::String& version, bool manual, const FetchOptions& options = {});

/** ZELLBOX_UPDATE_FEED when it is set and not empty, otherwise the stored or built-in address. An address with
    the scheme "file" names a local file. Message thread (it reads the settings). */
juce::String feedAddress();

/** Reads the feed at the address: a local file for a "file" address, otherwise over the network. ok is false, and
    problem says why, when nothing opened, the server refused, the time ran out, the document was too large or
    was not a feed document. Worker thread; touches no settings. */
Info fetchInfo (const juce::String& address, const FetchOptions& options = {});

/** Acts on a finished check: records it when a version was read, then shows the notice or a toast as the check
    requires. Message thread. */
void showResult (const Info& info, const juce::String& version, bool manual);

/** Shows the notice for info at the lower right of the toast host, replacing one already there; does nothing
    without a host. Message thread. */
void showNotice (const Info& info);

/** Deletes the notice on screen at once, if there is one. Message thread. */
void dismissNotice();

/** The running version as last passed to run(). Any thread. */
juce::String currentVersion();

/** The notice on screen, or none. Message thread. */
juce::Component::SafePointer<Notice>& currentNotice();
} // namespace zell::updates
