/*
 * Checks what installFallbackFileDropTarget does to an X11 window and what it writes to the
 * drag-drop log. Each test hands it a window in one state (null, announced by JUCE, announcement
 * withdrawn, or unknown to the server), then compares the window's XdndAware version and the log
 * lines. The tests share one log file on disk, so the fixture deletes it before and after each of
 * them.
 */
#include "UiTestSupport.h"

#include "app/FallbackDropTarget.h"
#include "platform/X11Connection.h"
#include "platform/XdndAware.h"

#include <regex>

#include "../platform/X11TestDisplay.h"

using zell::platform::XdndAware;

namespace
{
class FallbackDropTargetTest : public ::testing::Test
{
protected:
    void SetUp() override { zell::dragDropLogFile().deleteFile(); }
    void TearDown() override { zell::dragDropLogFile().deleteFile(); }

    /** The log's entries, each without the line break that opens it. */
    static juce::StringArray entries()
    {
        const auto text = zell::dragDropLogFile().loadFileAsString();
        EXPECT_TRUE (text.isEmpty() || text.startsWith ("\r\n"));
        juce::StringArray lines;
        // addTokens splits at each single CR or LF, not at the pair, so "a\r\nb" gives "a", "" and
        // "b"; the empty token is then removed.
        lines.addTokens (text.fromFirstOccurrenceOf ("\r\n", false, false), "\r\n", "");
        lines.removeEmptyStrings();
        // With every CRLF taken out, an LF that is still there had no CR before it.
        EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "bare LF in the log";
        return lines;
    }

    static bool entryMatches (const juce::String& entry, const std::string& afterTime)
    {
        // The bracketed prefix is accepted whatever it holds. regex_match must cover the whole
        // entry, so extra text at the end fails too.
        return std::regex_match (entry.toStdString(), std::regex (R"(\[[^\]]+\] )" + afterTime));
    }
};

/** A window on the desktop with JUCE's own peer. */
struct DesktopWindow
{
    DesktopWindow()
    {
        component.setSize (200, 100);
        // The peer, and with it the native window, exists only from this call on; handle() gives
        // null without one.
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
    }
    void* handle() { return component.getPeer() != nullptr ? component.getPeer()->getNativeHandle() : nullptr; }
    juce::Component component;
};
} // namespace

TEST_F (FallbackDropTargetTest, NullWindowDoesNothingAndLogsNothing)
{
    bool asked = false;
    zell::installFallbackFileDropTarget (nullptr, [&] (const juce::StringArray&, juce::Point<int>, bool)
                                         {
                                             asked = true;
                                             return true;
                                         });
    EXPECT_FALSE (zell::dragDropLogFile().exists());
    EXPECT_FALSE (asked);
}

TEST_F (FallbackDropTargetTest, WindowWithJucesDropHandlingIsLeftAsItIs)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    DesktopWindow window;
    ASSERT_NE (window.handle(), nullptr);
    ASSERT_EQ (XdndAware::versionOf (window.handle()), XdndAware::juceVersion);

    // Called twice to show that a repeat changes nothing on the window and simply logs a second
    // line.
    zell::installFallbackFileDropTarget (window.handle(), {});
    zell::installFallbackFileDropTarget (window.handle(), {});

    const auto lines = entries();
    ASSERT_EQ (lines.size(), 2);
    for (const auto& line : lines)
        EXPECT_TRUE (entryMatches (line, R"(X11 XdndAware=0x3  => JUCE drop target already present; )"
                                         R"(fallback not needed\.)"))
            << line;
    EXPECT_EQ (XdndAware::versionOf (window.handle()), XdndAware::juceVersion);
}

TEST_F (FallbackDropTargetTest, MissingAnnouncementIsRestored)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    DesktopWindow window;
    // Takes away the announcement JUCE made when the window was created, so the install call finds
    // none.
    ASSERT_TRUE (XdndAware::withdraw (window.handle()));
    ASSERT_EQ (XdndAware::versionOf (window.handle()), XdndAware::notAnnounced);

    zell::installFallbackFileDropTarget (window.handle(), {});

    EXPECT_EQ (XdndAware::versionOf (window.handle()), XdndAware::juceVersion);
    const auto lines = entries();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (entryMatches (lines[0], R"(X11 XdndAware=none  => restored the window's XdndAware )"
                                         R"(\(JUCE's was missing\); drops reach JUCE's drop handling\.)"))
        << lines[0];
}

TEST_F (FallbackDropTargetTest, WindowTheServerDoesNotKnowIsLoggedAsUnavailable)
{
    UITEST_REQUIRE_DISPLAY();
    // Xlib's default error handler ends the process, and asking about a window that doesn't exist
    // raises such an error.
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    // X resource ids keep their top three bits zero, so no real window can have this id.
    void* const bogus = zell::platform::handleFromX11Window (0x7ffffff1ul);
    EXPECT_EQ (XdndAware::versionOf (bogus), XdndAware::unknown);

    zell::installFallbackFileDropTarget (bogus, {});

    const auto lines = entries();
    ASSERT_EQ (lines.size(), 1);
    // "unknown" means the property could not be read at all, unlike "none", where it was read and
    // found absent.
    EXPECT_TRUE (entryMatches (lines[0], R"(X11 XdndAware=unknown  => XdndAware could not be read or set; )"
                                         R"(drag-drop unavailable\.)"))
        << lines[0];
}
