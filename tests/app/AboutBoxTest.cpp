/*
 * Checks the About text and the forum address filter as plain functions, then drives a real box on
 * a display. The fixture replaces the browser with a recorder, so a test can tell which addresses
 * would have been opened. Each box is shown, given time on the message loop, answered by key or
 * click, and then expected to have deleted itself.
 */
#include "UiTestSupport.h"

#include "app/AboutBox.h"

// The About box: its text whole, its two buttons and their keys, and the forum it may open.
namespace
{
struct AboutBoxTest : public ::testing::Test
{
    void SetUp() override { UITEST_REQUIRE_DISPLAY(); }

    // Clicks and the closing of a modal box are finished by the message loop, so the tests run it
    // for 30 ms before looking at the outcome.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    static zell::AboutBox* openBox()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* box = dynamic_cast<zell::AboutBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return box;

        return nullptr;
    }

    // Declared first so that JUCE is up before the other members are built and goes down after
    // them.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray opened;
    // Captures this, so a box must not call it after the fixture has gone.
    zell::AboutBox::AddressOpener opener = [this] (const juce::String& address)
    {
        opened.add (address);
        return true;
    };
};
} // namespace

TEST (AboutText, NamesTheVersionJuceTheForumAndTheGuidesCreditsSection)
{
    // The address is shown without its scheme, though it is passed in with it.
    EXPECT_EQ (zell::aboutText ("1.0.11", "https://zellbox.org/forum"),
               "Zellbox 1.0.11\n\nMade with JUCE\n\nQuestions and tips: the Zellbox forum, zellbox.org/forum\n"
               "Credits and the other software Zellbox uses: the User guide, section 19.");
}

TEST (AboutText, OnlyAnHttpsForumIsOpened)
{
    const struct
    {
        const char* address;
        const char* opens;
    } cases[] = {
        {"https://zellbox.org/forum", "https://zellbox.org/forum"},
        {"HTTPS://zellbox.org/forum", "HTTPS://zellbox.org/forum"},
        {"http://zellbox.org/forum", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (zell::forumAddressToOpen (c.address), c.opens);
    }
}

TEST_F (AboutBoxTest, ReturnAndEscapeCloseItWithoutTheBrowserAndTheForumButtonOpensTheForum)
{
    juce::Component owner;
    owner.setSize (400, 300);
    owner.addToDesktop (0);

    const struct
    {
        const char* what;
        // Keys go straight to keyPressed through the Component base, so the outcome doesn't depend
        // on keyboard focus.
        std::function<void (zell::AboutBox&)> answer;
        bool opensForum;
    } cases[] = {
        {"Return",
         [] (zell::AboutBox& box)
         { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
         false},
        {"Escape",
         [] (zell::AboutBox& box)
         { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
         false},
        {"OK", [] (zell::AboutBox& box) { box.getButtonFor (0)->triggerClick(); }, false},
        {"Visit the forum", [] (zell::AboutBox& box) { box.getButtonFor (1)->triggerClick(); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        opened.clear();
        // A SafePointer turns null when its component is deleted, which is how the checks below
        // see that the box has closed.
        juce::Component::SafePointer<zell::AboutBox> box (
            zell::AboutBox::show ("1.0.11", "https://zellbox.org/forum", &owner, opener));
        settle();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box, openBox());
        EXPECT_EQ (box->getName(), "About Zellbox");
        EXPECT_EQ (box->getText(), zell::aboutText ("1.0.11", "https://zellbox.org/forum"));
        EXPECT_TRUE (box->isCurrentlyModal());
        ASSERT_NE (box->getButtonFor (0), nullptr);
        ASSERT_NE (box->getButtonFor (1), nullptr);

        c.answer (*box);
        settle();
        EXPECT_EQ (box, nullptr) << "the box stays";
        // Comparing the whole list also catches a forum opened twice, or opened by Return, Escape
        // or OK.
        EXPECT_EQ (opened, c.opensForum ? juce::StringArray ("https://zellbox.org/forum") : juce::StringArray());
    }

    // A forum that is not https gets no button to open it.
    opened.clear();
    juce::Component::SafePointer<zell::AboutBox> plain (
        zell::AboutBox::show ("1.0.11", "http://zellbox.org/forum", &owner, opener));
    ASSERT_NE (plain, nullptr);
    // Button 1 is the forum button in the cases above, so its absence here leaves no way to open
    // the address.
    EXPECT_EQ (plain->getButtonFor (1), nullptr);
    // Escape still has to close a box that has only the one button, again without opening
    // anything.
    static_cast<juce::Component*> (plain.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (plain, nullptr);
    EXPECT_TRUE (opened.isEmpty());
}
