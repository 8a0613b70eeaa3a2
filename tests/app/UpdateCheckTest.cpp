/*
 * Tests the update check on three levels: reading and comparing version texts, the rules that
 * judge a feed document and its links, and whole checks run on a message loop. The table tests
 * call the rule functions directly with fixed input. The flow tests put the address of a loopback
 * server or a temporary file into the environment, start a check, and pump the loop until a
 * notice, a toast or a stored setting shows that it has ended. Settings, toast host, link opener
 * and environment are shared by the whole process, so the fixture sets them before each test and
 * detaches its own objects afterwards.
 */
#include "app/LoopbackHttpServer.h"

#include "app/Settings.h"
#include "app/Toast.h"
#include "app/UpdateCheck.h"

#include "TestWatchdog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cstdlib>

using namespace zell::updates;
using zell::testing::LoopbackHttpServer;

namespace
{
// The 64-bit type matters where the constant is multiplied: 30 days are 2,592,000,000 ms, more
// than a 32-bit int can hold.
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;

// Builds the document through the JSON writer, so quotes or markup in an argument come out
// properly escaped. Empty arguments still produce their fields, as empty texts.
juce::String feedJson (const juce::String& version, const juce::String& download, const juce::String& notes,
                       const juce::String& summary)
{
    // The juce::var made in the return statement takes a counted reference to this object and
    // deletes it, so there is no delete here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", version);
    object->setProperty ("download", download);
    object->setProperty ("notes", notes);
    object->setProperty ("summary", summary);
    return juce::JSON::toString (juce::var (object));
}
} // namespace

//==============================================================================
TEST (UpdateVersions, PartsOfAVersionText)
{
    struct Case
    {
        const char* text;
        juce::Array<int> parts;
    };

    // At least three parts come back, with zeros for missing or empty ones: "v2.1" gives 2, 1, 0
    // and "1..2" gives 1, 0, 2. A fourth part is kept, and a number too large for an int stops at
    // INT_MAX instead of wrapping round to a wrong value.
    const Case cases[] = {
        {"1.0.11", {1, 0, 11}},
        {"v2.1", {2, 1, 0}},
        {"", {0, 0, 0}},
        {"1..2", {1, 0, 2}},
        {"1.2.3.4", {1, 2, 3, 4}},
        {" 3 ", {3, 0, 0}},
        {"99999999999", {INT_MAX, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (versionParts (c.text), c.parts);
    }
}

TEST (UpdateVersions, ComparisonTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool newer;
    };

    const Case cases[] = {
        {"1.0.12", "1.0.11", true},    {"1.1", "1.0.11", true},      {"1.0.9", "1.0.11", false},
        {"1.0.11", "1.0.11", false},   {"1.0.11.1", "1.0.11", true}, {"1.0.11.0", "1.0.11", false},
        {"1.0.11", "1.0.11.1", false}, {"v2.0", "1.9.9", true},      {"2", "10", false},
        {"10", "9.99.99", true},       {"1.0", "1.0.0", false},      {"", "0.0.1", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (isNewer (c.a, c.b), c.newer);
    }
}

//==============================================================================
TEST (UpdateRules, WeeklyRule)
{
    // The rule gets the time as an argument, so a fixed moment keeps the rows independent of the
    // real clock.
    const juce::int64 now = 1800000000000;

    struct Case
    {
        juce::String lastCheck;
        bool due;
    };

    // The limit is inclusive, and the rows stand close to both sides of it. Six days and 23 hours
    // are 601,200,000 ms, one hour short of the interval, so no check is due; one millisecond
    // short is not due either. A check recorded at this very moment is not due.
    const Case cases[] = {
        {"", true},             // never checked
        {"not a number", true}, // unreadable reads 0
        {"12abc", true},        // so does a number with trailing text
        {juce::String (now - 6 * dayMs - 23 * 60 * 60 * 1000), false},
        {juce::String (now - checkIntervalMs + 1), false},
        {juce::String (now - checkIntervalMs), true}, // seven days exactly
        {juce::String (now - 30 * dayMs), true},
        {juce::String (now), false},
    };

    // Seven times 86,400,000. Most rows are expressed through the constant itself and would pass
    // with another interval, so its value is pinned here.
    EXPECT_EQ (checkIntervalMs, 604800000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lastCheck);
        EXPECT_EQ (isCheckDue (now, c.lastCheck), c.due);
    }
}

// Feeds parseInfo good, odd and broken documents. Only a version that is a JSON text and not blank
// makes a document usable; everything else in it is optional.
TEST (UpdateRules, ReadsFeedDocuments)
{
    struct Case
    {
        juce::String document;
        bool ok;
        const char* version;
        const char* download;
        const char* summary;
    };

    // Texts are trimmed, unknown fields are ignored, and a download or summary of the wrong type
    // reads as empty without failing the document. A version given as the number 1.1 does fail it,
    // as do a top-level array, an HTML page and an object without its closing brace.
    const Case cases[] = {
        {R"({"version":" 1.0.12 ","download":" https://zellbox.org/get ","notes":"x","summary":" Faster. ",
             "file":"zellbox.tar","extra":[1,2,{"a":null}]})",
         true, "1.0.12", "https://zellbox.org/get", "Faster."},
        {R"({"version":"1.0.12"})", true, "1.0.12", "", ""},
        {R"({"version":"1.0.12","download":7,"summary":["x"]})", true, "1.0.12", "", ""},
        {R"({"version":1.1,"summary":"a number is not a version text"})", false, "", "",
         "a number is not a version text"},
        {R"({"version":"   "})", false, "", "", ""},
        {R"({"summary":"no version"})", false, "", "", "no version"},
        {"{}", false, "", "", ""},
        {R"(["1.0.12"])", false, "", "", ""},
        {"<html><body>Not found</body></html>", false, "", "", ""},
        {R"({"version":"1.0.12")", false, "", "", ""},
        {"", false, "", "", ""},
        {juce::String::repeatedString ("[", 200000), false, "", "", ""}, // nesting that only a parser would climb
    };

    for (const auto& c : cases)
    {
        // Cut to 80 characters, because one row is 200,000 characters long and would flood the
        // failure message.
        SCOPED_TRACE (c.document.substring (0, 80));
        const auto info = parseInfo (c.document);
        EXPECT_EQ (info.ok, c.ok);
        EXPECT_EQ (info.version, c.version);
        EXPECT_EQ (info.download, c.download);

        // The summary column is compared only for usable documents. A refused one has to carry a
        // problem text instead.
        if (c.ok)
            EXPECT_EQ (info.summary, c.summary);
        else
            EXPECT_TRUE (info.problem.isNotEmpty());
    }
}

TEST (UpdateRules, OnlyHttpsLinksAreOffered)
{
    struct Case
    {
        juce::String link;
        bool offered;
    };

    const Case cases[] = {
        {"https://zellbox.org/download", true},
        {"HTTPS://Zellbox.org/notes?v=1.0.12#top", true},
        {"https://zellbox.org:8443/x", true},
        {"https://[::1]/x", true},
        {"https://zellbox.org/a(b)!$&'*+,;=%20~", true}, // every character an address may hold
        {"http://zellbox.org/download", false},
        {"ftp://zellbox.org/zellbox.tar", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"zellbox.org/download", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/x", false},
        {"https://user@/x", false},
        {"https://zellbox.org/a b", false},
        {"https://zellbox.org/\"; rm -rf ~; \"", false},
        {"https://zellbox.org/`id`", false},
        {"https://zellbox.org/x\nhttps://other.org", false},
        {"https://zellbox.org/x\\y", false},
        {juce::String::fromUTF8 ("https://zellb\xc3\xb6x.org/"), false},
        {"https://zellbox.org/" + juce::String::repeatedString ("a", 3000), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link.substring (0, 80));
        EXPECT_EQ (isOfferableLink (c.link), c.offered);
    }
}

// Runs the decision alone, without a window or settings: from the feed info, the running version,
// who asked and the skipped version follows what to show and whether the check counts.
TEST (UpdateRules, DecidesWhatACheckShows)
{
    using Kind = Outcome::Kind;

    // Makes an Info as a successful read would leave it. The rows that use a plain Info() stand
    // for a failed check, since its ok flag is not set.
    const auto read = [] (const char* version)
    {
        Info info;
        info.ok = true;
        info.version = version;
        return info;
    };

    struct Case
    {
        const char* name;
        Info info;
        bool manual;
        const char* skip;
        Kind kind;
        const char* toast;
        bool recordCheck;
    };

    // A manual check always answers with a toast or a notice, a weekly one speaks only for a newer
    // release. The skipped version silences just the weekly check and just that version, so 1.0.13
    // is announced after 1.0.12 was skipped. A failure is not recorded, which leaves the old check
    // time in place; every successful read is recorded, even when nothing is shown.
    const Case cases[] = {
        {"failed manual", Info(), true, "", Kind::toast, failedText, false},
        {"failed weekly", Info(), false, "", Kind::nothing, "", false},
        {"equal manual", read ("1.0.11"), true, "", Kind::toast, "You have the latest version (1.0.11).", true},
        {"equal weekly", read ("1.0.11"), false, "", Kind::nothing, "", true},
        {"older manual", read ("1.0.9"), true, "", Kind::toast, "You have the latest version (1.0.11).", true},
        {"patch newer", read ("1.0.12"), false, "", Kind::notice, "", true},
        {"minor newer", read ("1.1"), true, "", Kind::notice, "", true},
        {"skipped weekly", read ("1.0.12"), false, "1.0.12", Kind::nothing, "", true},
        {"skipped manual", read ("1.0.12"), true, "1.0.12", Kind::notice, "", true},
        {"later than skipped", read ("1.0.13"), false, "1.0.12", Kind::notice, "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = decide (c.info, "1.0.11", c.manual, c.skip);
        EXPECT_EQ (outcome.kind, c.kind);
        EXPECT_EQ (outcome.toastText, c.toast);
        EXPECT_EQ (outcome.recordCheck, c.recordCheck);
    }
}

TEST (UpdateRules, NoticeTextsAndRefusedLinks)
{
    Info info;
    info.ok = true;
    info.version = "1.0.12";
    info.download = "https://zellbox.org/download";
    info.notes = "https://zellbox.org/notes";

    // With both links offered and no summary, the detail line falls back to naming the running
    // version.
    auto content = noticeContent (info, "1.0.11");
    EXPECT_EQ (content.title, "Zellbox 1.0.12 is available.");
    EXPECT_EQ (content.detail, "You're on 1.0.11.");
    EXPECT_EQ (content.notesLink, info.notes);
    EXPECT_EQ (content.downloadLink, info.download);
    EXPECT_TRUE (content.detailTooltip.isEmpty());

    // A refused link claims the detail line, so the summary that would have stood there moves into
    // the tooltip.
    info.summary = "Faster start-up.";
    info.notes = "http://zellbox.org/notes";
    content = noticeContent (info, "1.0.11");
    EXPECT_TRUE (content.notesRefused);
    EXPECT_FALSE (content.downloadRefused);
    EXPECT_TRUE (content.notesLink.isEmpty());
    EXPECT_EQ (content.detail, "The release notes link isn't https, so it isn't offered.");
    EXPECT_EQ (content.detailTooltip, "Faster start-up.");

    // With both links refused the text changes to the plural and names neither of them.
    info.download = "javascript:alert(1)";
    content = noticeContent (info, "1.0.11");
    EXPECT_TRUE (content.downloadLink.isEmpty());
    EXPECT_EQ (content.detail, "The feed's links aren't https, so they aren't offered.");

    // An empty link is absent, not refused: the message goes back to the singular and speaks of
    // the download link alone.
    info.notes = {};
    content = noticeContent (info, "1.0.11");
    EXPECT_FALSE (content.notesRefused);
    EXPECT_EQ (content.detail, "The download link isn't https, so it isn't offered.");
}

//==============================================================================
/** The whole check on a message loop: a toast host, the settings of this test process, a feed address in
    ZELLBOX_UPDATE_FEED, and a link opener that only records. */
class UpdateCheckFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps a proxy set in the environment from catching the requests meant for the loopback
        // server.
        setenv ("no_proxy", "127.0.0.1", 1);
        host.setSize (1000, 700);
        zell::Toast::host() = &host;
        // Must be read before the next statement replaces the opener, or TearDown would put the
        // recording one back.
        savedOpener = linkOpener();
        // The lambda holds a pointer to this fixture, so it may not stay installed after the test;
        // TearDown takes it out.
        linkOpener() = [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
        };

        // Settings outlive a single test in this process, so each test begins switched on, never
        // checked and with nothing skipped. Storing empty texts rather than leaving the keys alone
        // lets a test wait for updateLastCheck to become non-empty.
        zell::settings::setBool ("updateCheck", true);
        zell::settings::setString ("updateLastCheck", "");
        zell::settings::setString ("updateSkip", "");
    }

    void TearDown() override
    {
        // The notice and the toasts go first, while their host component still exists. The global
        // host pointer is then cleared, because the host is a member of this fixture and is
        // destroyed right after this method.
        dismissNotice();
        zell::Toast::deleteAllLiveToasts();
        zell::Toast::host() = nullptr;
        linkOpener() = savedOpener;
        unsetenv ("ZELLBOX_UPDATE_FEED");
    }

    // The final 1 overwrites an earlier value, which the failure test needs as it changes the
    // address for each path.
    static void useFeed (const juce::String& address) { setenv ("ZELLBOX_UPDATE_FEED", address.toRawUTF8(), 1); }

    /** Runs the message loop until the condition holds or the time is up; answers the condition. */
    static bool runUntil (const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        // Unsigned subtraction stays right when the 32-bit millisecond counter wraps: from
        // 4294967290 to 10 it yields 16.
        const auto started = juce::Time::getMillisecondCounter();

        // The condition is tested before the loop runs, so one that already holds returns at once,
        // without dispatching any messages.
        while (!condition())
        {
            if ((int)(juce::Time::getMillisecondCounter() - started) > timeoutMs)
                return false;

            // Timers and posted messages are delivered during these 10 ms slices, on the thread of
            // the test. The time limit is looked at only between slices, so a callback that never
            // returns is not cut short by it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    juce::StringArray toastTexts() const
    {
        juce::StringArray texts;

        for (auto* toast : zell::Toast::liveToasts())
            texts.add (toast->getText());

        return texts;
    }

    bool hasToast (const juce::String& text) const { return toastTexts().contains (text); }

    // Finds the first direct child whose button text or label text equals the given one. It
    // doesn't look into grandchildren and pays no heed to visibility, so a hidden button is found
    // too and tests ask isVisible themselves. A child with the right text but another type than
    // requested gives null.
    template <typename ComponentType>
    static ComponentType* child (juce::Component& parent, const juce::String& text)
    {
        for (auto* c : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (c); button != nullptr && button->getButtonText() == text)
                return dynamic_cast<ComponentType*> (c);

            if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getText() == text)
                return dynamic_cast<ComponentType*> (c);
        }

        return nullptr;
    }

    // The default text tells a key that was never stored from one stored empty, which comes back
    // as an empty text.
    static juce::String stored (const char* key) { return zell::settings::getString (key, "<missing>"); }

    // Declared before the host so that JUCE is started before the component is built and shut down
    // only after it is destroyed; members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    juce::StringArray opened;
    std::function<bool (const juce::String&)> savedOpener;
};

TEST_F (UpdateCheckFlow, WeeklyCheckAnnouncesANewerRelease)
{
    LoopbackHttpServer server (
        [] (const juce::String&)
        {
            return LoopbackHttpServer::Reply{200, feedJson ("1.0.12", "https://zellbox.org/download",
                                                            "https://zellbox.org/notes", "Faster start-up.")};
        });
    ASSERT_TRUE (server.isListening());
    useFeed (server.address ("/latest.json"));

    // The two times enclose the whole check, so the recorded time has to lie between them,
    // whatever the machine's speed.
    const auto before = juce::Time::currentTimeMillis();
    // True says only that a check was scheduled. Its result arrives later, while the loop runs.
    ASSERT_TRUE (startupCheck ("1.0.11", 10));
    ASSERT_TRUE (runUntil ([] { return currentNotice() != nullptr; }));
    const auto after = juce::Time::currentTimeMillis();

    const auto lastCheck = readLastCheck (stored ("updateLastCheck"));
    EXPECT_GE (lastCheck, before);
    EXPECT_LE (lastCheck, after);
    EXPECT_FALSE (startupCheck ("1.0.11", 10)) << "the check just ran, so the next is a week away";

    // The reference, like the button pointers below, is good only until the notice closes, which
    // the Download click brings about.
    auto& notice = *currentNotice().getComponent();
    EXPECT_EQ (notice.getParentComponent(), &host);
    // In a host of 1000 by 700 this is x 554 and y 472: 16 pixels from the right edge, with the
    // lower edge 116 pixels above the bottom.
    EXPECT_EQ (notice.getBounds(), juce::Rectangle<int> (1000 - 430 - 16, 700 - 116 - 112, 430, 112));
    EXPECT_TRUE (notice.isAlwaysOnTop());
    EXPECT_NE (child<juce::Label> (notice, "Zellbox 1.0.12 is available."), nullptr);
    EXPECT_NE (child<juce::Label> (notice, "Faster start-up."), nullptr);

    auto* download = child<juce::TextButton> (notice, "Download...");
    auto* whatsNew = child<juce::TextButton> (notice, "What's new");
    auto* skip = child<juce::TextButton> (notice, "Skip this version");
    auto* close = child<juce::TextButton> (notice, "x");
    ASSERT_TRUE (download && whatsNew && skip && close);
    // The buttons stand in a row with gaps of 8: 14 + 110 + 8 = 132, and 132 + 110 + 8 = 250.
    EXPECT_EQ (download->getBounds(), juce::Rectangle<int> (14, 64, 110, 28));
    EXPECT_EQ (whatsNew->getBounds(), juce::Rectangle<int> (132, 64, 110, 28));
    EXPECT_EQ (skip->getBounds(), juce::Rectangle<int> (250, 64, 140, 28));
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (430 - 14 - 24, 10, 24, 22));
    EXPECT_EQ (close->getTooltip(), "Close - it reminds you again next week");

    // triggerClick only posts the click, so the loop has to run before its effect can be seen.
    whatsNew->triggerClick();
    runUntil ([this] { return opened.size() == 1; }, 2000);
    EXPECT_EQ (opened, juce::StringArray ("https://zellbox.org/notes"));
    EXPECT_NE (currentNotice(), nullptr) << "reading the notes keeps the notice";

    download->triggerClick();
    EXPECT_TRUE (runUntil ([] { return currentNotice() == nullptr; }, 2000));
    EXPECT_EQ (opened, juce::StringArray ({"https://zellbox.org/notes", "https://zellbox.org/download"}));
    // Going to the download closes the notice but doesn't mark the version as skipped.
    EXPECT_EQ (stored ("updateSkip"), "");
}

TEST_F (UpdateCheckFlow, ManualCheckOfTheSameVersionSaysLatest)
{
    LoopbackHttpServer server (
        [] (const juce::String&) {
            return LoopbackHttpServer::Reply{200, feedJson ("1.0.11", "", "", "")};
        });
    useFeed (server.address ("/latest.json"));

    run ("1.0.11", true);
    ASSERT_TRUE (runUntil ([this] { return toastTexts().size() > 0; }));
    EXPECT_EQ (toastTexts(), juce::StringArray ("You have the latest version (1.0.11)."));
    EXPECT_EQ (currentNotice(), nullptr);
    EXPECT_GT (readLastCheck (stored ("updateLastCheck")), 0) << "a document with a version counts as a check";
    EXPECT_EQ (currentVersion(), "1.0.11");
}

TEST_F (UpdateCheckFlow, SkippedReleaseIsSilentWeeklyButShownOnRequest)
{
    LoopbackHttpServer server (
        [] (const juce::String&) {
            return LoopbackHttpServer::Reply{200, feedJson ("1.0.12", "https://zellbox.org/download", "", "")};
        });
    useFeed (server.address ("/latest.json"));
    zell::settings::setString ("updateSkip", "1.0.12");

    run ("1.0.11", false);
    // A silent check leaves nothing on screen to wait for, so the recorded check time serves as
    // the sign that it has finished. SetUp stored it empty.
    ASSERT_TRUE (runUntil ([] { return stored ("updateLastCheck").isNotEmpty(); }));
    // Gives a notice or toast posted late the time to appear before its absence is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (currentNotice(), nullptr);
    EXPECT_TRUE (toastTexts().isEmpty());

    run ("1.0.11", true);
    ASSERT_TRUE (runUntil ([] { return currentNotice() != nullptr; }));
    EXPECT_TRUE (toastTexts().isEmpty());
}

TEST_F (UpdateCheckFlow, SkipStoresTheAnnouncedVersion)
{
    Info info;
    info.ok = true;
    info.version = "1.0.13";
    // Shown directly from an Info, without a feed or a check in front of it.
    showNotice (info);
    ASSERT_NE (currentNotice(), nullptr);

    auto& notice = *currentNotice().getComponent();
    ASSERT_NE (child<juce::TextButton> (notice, "What's new"), nullptr);
    EXPECT_FALSE (child<juce::TextButton> (notice, "What's new")->isVisible()) << "no notes, no button";
    // The hidden button leaves no gap: Skip moves from 250 to 132, next to Download. Download
    // keeps its room although this Info has no download link; a refused link frees that room as
    // well.
    EXPECT_EQ (child<juce::TextButton> (notice, "Skip this version")->getX(), 132);

    child<juce::TextButton> (notice, "Skip this version")->triggerClick();
    EXPECT_TRUE (runUntil ([] { return currentNotice() == nullptr; }, 2000));
    EXPECT_EQ (stored ("updateSkip"), "1.0.13");
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (UpdateCheckFlow, FailuresSayCouldNotCheckAndChangeNothing)
{
    // Well-formed and with a newer version, so its size of more than 100,000 characters is the
    // only thing that can refuse it.
    const auto bigDocument =
        "{\"version\":\"1.0.12\",\"summary\":\"" + juce::String::repeatedString ("x", 100000) + "\"}";
    // Also sent with the 404 and the late answer. Were either accepted, a notice for 1.0.12 would
    // show instead of the failure toast.
    const auto goodDocument = feedJson ("1.0.12", "https://zellbox.org/download", "", "");

    // Captures both documents by reference. They are declared before the server, so they outlive
    // it.
    LoopbackHttpServer server (
        [&] (const juce::String& path) -> LoopbackHttpServer::Reply
        {
            if (path == "/malformed")
                return {200, "<html><body>Zellbox</body></html>"};
            if (path == "/noversion")
                return {200, R"({"summary":"a release without a number"})"};
            if (path == "/missing")
                return {404, goodDocument}; // a JSON body does not make an error page a feed
            if (path == "/loop")
                return {302, "", "/loop"};
            if (path == "/slow")
                return {200, goodDocument, {}, 8000}; // answers only long after the time-out
            if (path == "/big")
                return {200, bigDocument};
            return {404, ""};
        });
    ASSERT_TRUE (server.isListening());

    FetchOptions quick;
    // One second is well below the 8,000 ms that /slow waits, and well within the 15 seconds
    // runUntil allows.
    quick.timeoutMs = 1000;

    for (const auto* path : {"/malformed", "/noversion", "/missing", "/loop", "/slow", "/big"})
    {
        SCOPED_TRACE (path);
        // A toast left from the previous path would end the wait below at once, before the new
        // check has an answer.
        zell::Toast::deleteAllLiveToasts();
        // Any known text would do; it must still be there after the failure.
        zell::settings::setString ("updateLastCheck", "12345");
        // The server counts across all paths, so /loop is judged by the difference.
        const auto requestsBefore = server.requestCount();
        useFeed (server.address (path));

        run ("1.0.11", true, quick);
        ASSERT_TRUE (runUntil ([this] { return toastTexts().size() > 0; }));
        EXPECT_EQ (toastTexts(), juce::StringArray (failedText));
        EXPECT_EQ (currentNotice(), nullptr);
        EXPECT_EQ (stored ("updateLastCheck"), "12345");
        EXPECT_EQ (stored ("updateSkip"), "");

        if (juce::String (path) == "/loop")
            EXPECT_EQ (server.requestCount() - requestsBefore, 1 + maxRedirects) << "the first request and 5 redirects";
    }
}

TEST_F (UpdateCheckFlow, RedirectsWithinTheLimitAreFollowed)
{
    LoopbackHttpServer server (
        [] (const juce::String& path) -> LoopbackHttpServer::Reply
        {
            if (path == "/latest.json")
                return {200, feedJson ("1.0.12", "", "", "Moved.")};
            // Counts down to the document: /hop4 leads to /hop3, /hop2, /hop1 and then
            // /latest.json. That makes four redirects, one below the limit, and five requests.
            const auto hop = path.fromFirstOccurrenceOf ("/hop", false, false).getIntValue();
            return {302, "", hop > 1 ? "/hop" + juce::String (hop - 1) : juce::String ("/latest.json")};
        });

    const auto info = fetchInfo (server.address ("/hop4"));
    EXPECT_TRUE (info.ok) << info.problem;
    EXPECT_EQ (info.summary, "Moved.");
    EXPECT_EQ (server.requestCount(), 5);
}

TEST_F (UpdateCheckFlow, WeeklyFailureStaysSilent)
{
    zell::settings::setString ("updateLastCheck", "12345");
    // Hands over a failed result directly, which needs no server. The weekly check must keep it to
    // itself and leave the old check time alone.
    showResult (Info(), "1.0.11", false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (toastTexts().isEmpty());
    EXPECT_EQ (currentNotice(), nullptr);
    EXPECT_EQ (stored ("updateLastCheck"), "12345");
}

TEST_F (UpdateCheckFlow, LinksThatAreNotHttpsAreNeitherOfferedNorOpened)
{
    LoopbackHttpServer server (
        [] (const juce::String&)
        {
            return LoopbackHttpServer::Reply{200, feedJson ("1.0.12", "http://zellbox.org/download",
                                                            "http://zellbox.org/notes", "Faster start-up.")};
        });
    useFeed (server.address ("/latest.json"));

    run ("1.0.11", true);
    ASSERT_TRUE (runUntil ([] { return currentNotice() != nullptr; }));
    auto& notice = *currentNotice().getComponent();

    auto* detail = child<juce::Label> (notice, "The feed's links aren't https, so they aren't offered.");
    ASSERT_NE (detail, nullptr);
    EXPECT_EQ (detail->getTooltip(), "Faster start-up.");

    auto* download = child<juce::TextButton> (notice, "Download...");
    auto* whatsNew = child<juce::TextButton> (notice, "What's new");
    auto* skip = child<juce::TextButton> (notice, "Skip this version");
    ASSERT_TRUE (download && whatsNew && skip);
    EXPECT_FALSE (download->isVisible());
    EXPECT_FALSE (whatsNew->isVisible());
    // With both link buttons hidden, Skip takes the first place in the row.
    EXPECT_EQ (skip->getX(), 14);

    // Even pressed by other means, the buttons open nothing.
    whatsNew->onClick();
    // Called after What's new because, as the weekly test shows, the Download button closes the
    // notice and its buttons go with it.
    download->onClick();
    // The outcome of this wait is not checked; it gives a wrongly opened link time to be recorded.
    runUntil ([] { return currentNotice() == nullptr; }, 2000);
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (UpdateCheckFlow, FileAddressIsReadWithoutNetwork)
{
    juce::TemporaryFile feed (".json");
    ASSERT_TRUE (feed.getFile().replaceWithText (R"({"version":"1.1","download":"https://zellbox.org/download"})"));
    // Turns the path into a file address, the form in which the feed variable expects it.
    useFeed (juce::URL (feed.getFile()).toString (false));

    // Reads the same file once directly before the whole check, so a failure here points at the
    // reading and not at the notice.
    EXPECT_TRUE (fetchInfo (feedAddress()).ok);

    run ("1.0.11", true);
    ASSERT_TRUE (runUntil ([] { return currentNotice() != nullptr; }));
    auto& notice = *currentNotice().getComponent();
    EXPECT_NE (child<juce::Label> (notice, "You're on 1.0.11."), nullptr);
    EXPECT_FALSE (child<juce::TextButton> (notice, "What's new")->isVisible());
    EXPECT_EQ (child<juce::TextButton> (notice, "Skip this version")->getX(), 132);

    useFeed ("file:///nonexistent/zellbox-feed.json");
    EXPECT_FALSE (fetchInfo (feedAddress()).ok);
}

// A feed whose version is markup the framework's parser loops on: the notice shows, "Skip this version" stores the
// version as text, and the next check reads it back and stays silent.
TEST_F (UpdateCheckFlow, AVersionThatLooksLikeMarkupIsSkippedWithoutHanging)
{
    juce::TemporaryFile feed (".json");
    ASSERT_TRUE (
        feed.getFile().replaceWithText (R"({"version":"<a><?p?>9.9</a>","download":"https://zellbox.org/download"})"));
    useFeed (juce::URL (feed.getFile()).toString (false));

    // The time limits of runUntil can't end a parser that never returns, since they are tested
    // between loop slices. The watchdog covers that case.
    const TestWatchdog watchdog ("skipping a markup-like version", std::chrono::seconds (30));
    run ("1.0.11", true);
    ASSERT_TRUE (runUntil ([] { return currentNotice() != nullptr; }));
    auto* skip = child<juce::TextButton> (*currentNotice().getComponent(), "Skip this version");
    ASSERT_NE (skip, nullptr);
    // Calls the handler directly instead of posting a click, so the version is already stored when
    // the next line reads it.
    skip->onClick();

    EXPECT_EQ (zell::settings::getString ("updateSkip", {}), "<a><?p?>9.9</a>");
    runUntil ([] { return currentNotice() == nullptr; }, 2000);

    run ("1.0.11", false);
    // The condition never holds, so this simply runs the loop for 300 ms, time for the weekly
    // check to finish and stay silent.
    runUntil ([] { return false; }, 300);
    EXPECT_EQ (currentNotice(), nullptr);
}

TEST_F (UpdateCheckFlow, FeedAddressAndSwitch)
{
    EXPECT_EQ (builtInFeedAddress(), "https://zellbox.org/latest.json");
    EXPECT_EQ (feedAddress(), builtInFeedAddress());

    // The stored address takes the place of the built-in one, and the environment variable below
    // takes the place of both.
    zell::settings::setString (feedAddressKey, "https://example.org/feed/latest.json");
    EXPECT_EQ (feedAddress(), "https://example.org/feed/latest.json");

    useFeed ("file:///tmp/feed.json");
    EXPECT_EQ (feedAddress(), "file:///tmp/feed.json") << "the environment wins";

    // An address stored empty switches the checks off: a manual check says so, the weekly one does nothing.
    unsetenv ("ZELLBOX_UPDATE_FEED");
    // Has an effect only because the variable was removed first. The toasts are then read without
    // running the loop, since this answer comes within the call to run.
    zell::settings::setString (feedAddressKey, "");
    run ("1.0.11", false);
    EXPECT_TRUE (toastTexts().isEmpty());
    run ("1.0.11", true);
    EXPECT_EQ (toastTexts(), juce::StringArray ("Update checks aren't set up yet."));
    zell::Toast::deleteAllLiveToasts();

    setEnabled (false);
    EXPECT_FALSE (isEnabled());
    EXPECT_FALSE (startupCheck ("1.0.11", 10)) << "switched off, even though no check ever ran";
    setEnabled (true);
    EXPECT_TRUE (isEnabled());
    EXPECT_TRUE (startupCheck ("1.0.11", 600000)); // never fires here: this test must not reach the network
    // SetUp doesn't reset this key, so the test puts a usable address back for those that follow
    // in the same process.
    zell::settings::setString (feedAddressKey, builtInFeedAddress());
}

TEST_F (UpdateCheckFlow, NewerCheckReplacesTheNoticeAndAGoneHostShowsNone)
{
    Info info;
    info.ok = true;
    info.version = "1.0.12";
    showNotice (info);
    // A SafePointer turns null by itself when its component is deleted, so it can be compared
    // after the replacement.
    juce::Component::SafePointer<Notice> first = currentNotice();
    ASSERT_NE (first, nullptr);

    info.version = "1.0.13";
    showNotice (info);
    EXPECT_EQ (first, nullptr) << "the older notice is deleted";
    ASSERT_NE (currentNotice(), nullptr);
    EXPECT_EQ (currentNotice()->getInfo().version, "1.0.13");
    EXPECT_EQ (host.getNumChildComponents(), 1);

    // Clears the notice first, so that the null found at the end proves that the missing host kept
    // a new one from showing.
    dismissNotice();
    zell::Toast::host() = nullptr;
    showNotice (info);
    EXPECT_EQ (currentNotice(), nullptr);
}

TEST_F (UpdateCheckFlow, NoticePaintsItsPanel)
{
    Info info;
    info.ok = true;
    info.version = "1.0.12";
    Notice notice (info);
    ASSERT_EQ (notice.getBounds(), juce::Rectangle<int> (0, 0, 430, 112));

    // Cleared to transparent, so a pixel that paint leaves alone reads back with alpha 0.
    juce::Image image (juce::Image::ARGB, 430, 112, true);
    {
        // The graphics context ends with this block, before any pixel is read.
        juce::Graphics g (image);
        notice.paint (g);
    }

    // Compares each channel with a slack of 2, because semi-transparent colours are stored
    // premultiplied and come back slightly rounded.
    const auto near = [] (juce::Colour actual, juce::Colour expected)
    {
        return std::abs (actual.getAlpha() - expected.getAlpha()) <= 2 &&
               std::abs (actual.getRed() - expected.getRed()) <= 2 &&
               std::abs (actual.getGreen() - expected.getGreen()) <= 2 &&
               std::abs (actual.getBlue() - expected.getBlue()) <= 2;
    };

    // Alpha 0xf7 is 247 of 255. The point lies below the buttons, which end at 64 + 28 = 92.
    EXPECT_TRUE (near (image.getPixelAt (215, 100), juce::Colour (0xf72b2f38))) << "panel fill, slightly transparent";
    EXPECT_TRUE (near (image.getPixelAt (215, 0), juce::Colour (0xff1abc9c))) << "teal outline";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corners are rounded";
}
