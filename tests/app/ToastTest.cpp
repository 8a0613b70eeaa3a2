#include "UiTestSupport.h"

#include "app/Palette.h"
#include "app/Toast.h"

namespace
{
using zell::Toast;

/** A host of the given size with the message machinery up; deletes what is left on screen when it ends. */
class ToastTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Toast::deleteAllLiveToasts();
        Toast::host() = nullptr;
    }

    Toast* showOn (juce::Component& host, const juce::String& text, int holdMs)
    {
        const int before = Toast::liveToasts().size();
        Toast::show (host, text, holdMs);
        return Toast::liveToasts().size() > before ? Toast::liveToasts().getLast() : nullptr;
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (ToastTest, BoundsFollowTheTextAndTheHost)
{
    struct Case
    {
        const char* name;
        int textWidth, hostWidth, hostHeight;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        // Short texts get the minimum width, centred, 1/6 of the host height above the bottom.
        { "short text", 110, 1000, 700, { 400, 540, 200, 44 } },
        { "margin never below 90", 110, 1000, 480, { 400, 346, 200, 44 } },
        { "margin a sixth of a tall host", 110, 1000, 1200, { 400, 956, 200, 44 } },
        { "text plus padding exactly 200", 148, 1000, 700, { 400, 540, 200, 44 } },
        { "wider text grows the toast", 300, 1000, 700, { 324, 540, 352, 44 } },
        // Wider than the host allows: as wide as the host less 40, and two lines high.
        { "text wraps", 2000, 1000, 700, { 20, 518, 960, 66 } },
        { "text exactly at the limit stays on one line", 908, 1000, 700, { 20, 540, 960, 44 } },
        { "narrow host keeps the minimum width", 2000, 150, 300, { -25, 144, 200, 66 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Toast::boundsFor (c.textWidth, c.hostWidth, c.hostHeight), c.expected);
    }
}

TEST_F (ToastTest, ShowPlacesAToastOnTheHostThatIgnoresTheMouse)
{
    juce::Component host;
    host.setSize (1000, 700);
    host.setVisible (true);

    auto* toast = showOn (host, "Saved song 1", 2200);
    ASSERT_NE (toast, nullptr);

    EXPECT_EQ (toast->getParentComponent(), &host);
    EXPECT_TRUE (toast->isVisible());
    EXPECT_TRUE (toast->isAlwaysOnTop());
    EXPECT_EQ (toast->getBounds(), juce::Rectangle<int> (400, 540, 200, 44));
    EXPECT_EQ (toast->getText(), "Saved song 1");
    EXPECT_EQ (toast->getAlpha(), 0.0f);

    bool clicksSelf = true, clicksChildren = true;
    toast->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    EXPECT_EQ (host.getComponentAt (500, 560), &host);

    // A message far wider than the host wraps onto a second line at the widest the host allows.
    auto* wide = showOn (host, juce::String::repeatedString ("Playback moved to another output. ", 8), 2200);
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (wide->getBounds(), juce::Rectangle<int> (20, 518, 960, 66));
}

TEST_F (ToastTest, HostsTooSmallOrMissingShowNothing)
{
    struct Case
    {
        int width, height;
        bool shows;
    };

    for (const auto& c : { Case { 79, 700, false }, Case { 1000, 59, false }, Case { 80, 60, true } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Component host;
        host.setSize (c.width, c.height);
        Toast::show (host, "Hello", 2200);
        EXPECT_EQ (host.getNumChildComponents(), c.shows ? 1 : 0);
        Toast::deleteAllLiveToasts();
    }

    Toast::host() = nullptr;
    Toast::showOnHost ("Nobody hears this", 2200);
    EXPECT_TRUE (Toast::liveToasts().isEmpty());
}

TEST_F (ToastTest, FadesInHoldsFadesOutAndDeletesItself)
{
    juce::Component host;
    host.setSize (1000, 700);

    struct Step
    {
        int elapsedMs;
        float alpha; // negative: the toast is gone after this step
    };

    struct Case
    {
        int holdMs;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        { 2200,
          { { 0, 0.0f }, { 75, 0.5f }, { 149, 149.0f / 150.0f }, { 150, 1.0f }, { 2349, 1.0f }, { 2350, 1.0f },
            { 2600, 0.5f }, { 2849, 1.0f / 500.0f }, { 2850, -1.0f } } },
        // No hold: straight from fading in to fading out.
        { 0, { { 100, 100.0f / 150.0f }, { 150, 1.0f }, { 400, 0.5f }, { 650, -1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("hold " + juce::String (c.holdMs));
        auto* toast = showOn (host, "Key changed to D", c.holdMs);
        ASSERT_NE (toast, nullptr);
        const auto start = toast->getStartMs();

        for (const auto& s : c.steps)
        {
            SCOPED_TRACE ("elapsed " + juce::String (s.elapsedMs));
            toast->step (start + (juce::uint32) s.elapsedMs);

            if (s.alpha < 0.0f)
            {
                EXPECT_TRUE (Toast::liveToasts().isEmpty());
                EXPECT_EQ (host.getNumChildComponents(), 0);
                break;
            }

            EXPECT_NEAR (toast->getAlpha(), s.alpha, 1.0e-5f);
        }
    }
}

TEST_F (ToastTest, PaintsADarkBoxWithATealEdgeAndWhiteText)
{
    juce::Component host;
    host.setSize (1000, 700);
    auto* toast = showOn (host, "Moved", 2200);
    ASSERT_NE (toast, nullptr);

    auto paintAt = [&] (int elapsedMs)
    {
        toast->step (toast->getStartMs() + (juce::uint32) elapsedMs);
        auto image = uitest::blankImage (toast->getWidth(), toast->getHeight());
        juce::Graphics g (image);
        toast->paint (g);
        return image;
    };

    const auto full = paintAt (1000);

    // Inside, away from the text: black at 82 % opacity.
    const auto inside = full.getPixelAt (8, 22);
    EXPECT_NEAR (inside.getAlpha(), 209, 2);
    EXPECT_LE (uitest::rgbDistance (inside, zell::palette::black), 2);

    // The left edge, halfway down, is the accent.
    EXPECT_LE (uitest::rgbDistance (full.getPixelAt (0, 22), zell::palette::accent), 3);
    EXPECT_GE (full.getPixelAt (0, 22).getAlpha(), 250);

    // The text is white and centred: white pixels in the middle, none near the sides.
    EXPECT_GT (uitest::countPixelsNear (full, { 70, 10, 60, 24 }, zell::palette::white, 10), 20);
    EXPECT_EQ (uitest::countPixelsNear (full, { 2, 2, 40, 40 }, zell::palette::white, 60), 0);

    // Half-way through fading in, everything is drawn at half the opacity.
    const auto half = paintAt (75);
    EXPECT_NEAR (half.getPixelAt (8, 22).getAlpha(), 105, 3);
    // The edge: the accent at half opacity over the box at 41 %.
    EXPECT_NEAR (half.getPixelAt (0, 22).getAlpha(), 180, 4);
}

TEST_F (ToastTest, ANewerToastCoversTheOlderUntilItHasFaded)
{
    juce::Component host;
    host.setSize (1000, 700);

    auto* older = showOn (host, "First notice", 2200);
    ASSERT_NE (older, nullptr);
    const auto olderStart = older->getStartMs();
    auto* newer = showOn (host, "Second notice", 2200);
    ASSERT_NE (newer, nullptr);

    // Same place, the newer one above, both on screen in creation order.
    EXPECT_EQ (older->getBounds(), newer->getBounds());
    EXPECT_GT (host.getIndexOfChildComponent (newer), host.getIndexOfChildComponent (older));
    ASSERT_EQ (Toast::liveToasts().size(), 2);
    EXPECT_EQ (Toast::liveToasts()[0], older);
    EXPECT_EQ (Toast::liveToasts()[1], newer);

    // A sibling brought to the front later does not get above the toasts.
    juce::Component sibling;
    host.addAndMakeVisible (sibling);
    sibling.toFront (false);
    EXPECT_GT (host.getIndexOfChildComponent (newer), host.getIndexOfChildComponent (&sibling));

    // What the host shows at the toast's place is the newer toast over the older one.
    older->step (olderStart + 1000);
    newer->step (newer->getStartMs() + 1000);
    const auto snapshot = host.createComponentSnapshot (newer->getBounds(), false);
    auto expected = uitest::blankImage (newer->getWidth(), newer->getHeight());
    {
        juce::Graphics g (expected);
        older->paint (g);
        newer->paint (g);
    }
    int differing = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (uitest::rgbDistance (snapshot.getPixelAt (x, y), expected.getPixelAt (x, y)) > 8)
                ++differing;
    EXPECT_LT (differing, 10);

    // The older toast ends first and takes only itself away.
    older->step (olderStart + 2850);
    ASSERT_EQ (Toast::liveToasts().size(), 1);
    EXPECT_EQ (Toast::liveToasts()[0], newer);
    EXPECT_EQ (host.getIndexOfChildComponent (newer), host.getNumChildComponents() - 1);
}

TEST_F (ToastTest, TheHostGoingAwayLeavesNothingDangling)
{
    auto host = std::make_unique<juce::Component>();
    host->setSize (1000, 700);
    Toast::host() = host.get();

    Toast::showOnHost ("One", 2200);
    Toast::showOnHost ("Two", 2200);
    ASSERT_EQ (Toast::liveToasts().size(), 2);
    auto* orphan = Toast::liveToasts().getFirst();

    host.reset();
    EXPECT_EQ (Toast::host().getComponent(), nullptr);
    EXPECT_EQ (orphan->getParentComponent(), nullptr);

    Toast::showOnHost ("Three", 2200);
    EXPECT_EQ (Toast::liveToasts().size(), 2);

    // A toast whose host went still fades out and removes itself.
    orphan->step (orphan->getStartMs() + 2850);
    EXPECT_EQ (Toast::liveToasts().size(), 1);

    // The owner's clean-up empties the list from the newest toast back.
    Toast::deleteAllLiveToasts();
    EXPECT_TRUE (Toast::liveToasts().isEmpty());
}

TEST_F (ToastTest, TheTimerDrivesTheFadeToTheEnd)
{
    juce::Component host;
    host.setSize (400, 300);
    auto* toast = showOn (host, "Tick", 0);
    ASSERT_NE (toast, nullptr);

    // With no hold the toast lives 650 ms, to the next 33 ms tick.
    const auto start = toast->getStartMs();
    while (! Toast::liveToasts().isEmpty() && juce::Time::getMillisecondCounter() - start < 5000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (Toast::liveToasts().isEmpty());
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 640u);
}
} // namespace
