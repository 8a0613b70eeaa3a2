#include "riffmill/ui/PadMappingPanel.h"

#include "app/Palette.h"

#include <gtest/gtest.h>

namespace
{
/** A panel at its window's first size whose callbacks keep the mappings and the learn target as its owner does. */
struct PadMappingPanelFixture : public ::testing::Test
{
    PadMappingPanelFixture()
    {
        panel.getMapping = [this] (int action, int& kind, int& number, int& channel)
        {
            const auto found = padmap::find (mappings, action);

            if (found)
            {
                kind = found->kind;
                number = found->number;
                channel = found->channel;
            }

            return found.has_value();
        };
        panel.onLearn = [this] (int action) { learnTarget = action; };
        panel.onCancelLearn = [this] { learnTarget = -1; };
        panel.onClear = [this] (int action) { padmap::clearAction (mappings, action); };
        panel.onClearAll = [this] { mappings.clear(); };
        panel.setSize (470, 620);
        panel.refreshLabels();
    }

    juce::String textOf (int action) const { return panel.getMappingLabel (action).getText(); }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    /** A button clicked as the user clicks it (the click arrives through the message loop). */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PadMappingPanel panel;
    std::vector<PadMapping> mappings = padmap::fromText ("0:0:36:10;1:0:36;21:1:64:1;");
    int learnTarget = -1;
};
} // namespace

// Every action has a row under its group, 29 rows in five groups: the content is 1110 pixels high, as wide as the
// viewport shows, and each row holds its name, its pad, Learn and Clear from left to right.
TEST_F (PadMappingPanelFixture, RowsSitInTheirGroupsInAContentOf1110Pixels)
{
    EXPECT_EQ (panel.getContent().getHeight(), 1110);
    EXPECT_EQ (panel.getContent().getWidth(), panel.getViewport().getMaximumVisibleWidth());
    EXPECT_EQ (panel.getViewport().getBounds(), juce::Rectangle<int> (14, 88, 442, 518));

    int count = 0;

    for (const auto& group : PadMappingPanel::actionGroups())
        count += (int)group.actions.size();

    EXPECT_EQ (count, (int)padActionCount);
    const auto layout = layoutPadMappingContent (400);
    EXPECT_EQ (layout.headers[0], juce::Rectangle<int> (2, 2, 396, 24));
    EXPECT_EQ (layout.rows[padSongMode].name, juce::Rectangle<int> (2, 26, 120, 30));
    EXPECT_EQ (layout.rows[padIntro].name.getY(), 60);
    EXPECT_EQ (layout.rows[padSongMode].clear, juce::Rectangle<int> (338, 28, 60, 26));
    EXPECT_EQ (layout.rows[padSongMode].learn, juce::Rectangle<int> (270, 28, 64, 26));
    EXPECT_EQ (layout.rows[padSongMode].mapping, juce::Rectangle<int> (122, 26, 140, 30));
    EXPECT_EQ (layout.headers[1].getY(), 2 + 24 + 7 * 34);
    EXPECT_EQ (PadMappingPanel::actionName (padPanic), "Panic (stuck notes)");
    EXPECT_EQ (PadMappingPanel::actionName (29), "?");
}

// Learn shows "press a pad...", lights the row's Learn and starts the 6 s time-out; a second Learn cancels the
// first, whose row shows its pad again; Clear All leaves the waiting row waiting; the time-out cancels; Clear on
// the waiting row ends it.
TEST_F (PadMappingPanelFixture, LearnWaitsOnOneRowAtATime)
{
    EXPECT_EQ (textOf (padFill), "Note C2 (36)  ch10");
    EXPECT_EQ (textOf (padNextPart), "Note C2 (36)  (any ch - re-learn)");
    EXPECT_EQ (textOf (padSongMode), "CC 64  ch1");
    EXPECT_EQ (textOf (padIntro), "-");

    click (panel.getLearnButton (padFill));
    EXPECT_EQ (textOf (padFill), "press a pad...");
    EXPECT_TRUE (panel.getLearnButton (padFill).getToggleState());
    EXPECT_EQ (learnTarget, padFill);
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), PadMappingPanel::learnTimeoutMs);

    click (panel.getLearnButton (padIntro));
    EXPECT_EQ (textOf (padFill), "Note C2 (36)  ch10") << "the first row shows its old pad again";
    EXPECT_FALSE (panel.getLearnButton (padFill).getToggleState());
    EXPECT_EQ (textOf (padIntro), "press a pad...");
    EXPECT_EQ (learnTarget, padIntro);

    click (panel.getClearAllButton());
    EXPECT_TRUE (mappings.empty());
    EXPECT_EQ (textOf (padIntro), "press a pad...");
    EXPECT_EQ (textOf (padFill), "-");

    panel.timerCallback();
    EXPECT_EQ (learnTarget, -1);
    EXPECT_EQ (panel.getLearningAction(), -1);
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_EQ (textOf (padIntro), "-");

    mappings = padmap::fromText ("19:1:20:3;");
    click (panel.getLearnButton (padIntro));
    click (panel.getClearButton (padIntro));
    EXPECT_EQ (learnTarget, -1);
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_EQ (textOf (padIntro), "-");
    EXPECT_TRUE (mappings.empty());
}

// The owner's end of a learn, then a picture of a learned note pad, an any-channel pad and a waiting row; a panel
// destroyed while waiting cancels the learning.
TEST_F (PadMappingPanelFixture, ALearnedPadAnAnyChannelPadAndAWaitingRowInOnePicture)
{
    click (panel.getLearnButton (padFill));
    mappings = padmap::fromText ("1:0:36;0:0:36:10;");
    panel.endLearning();
    panel.refreshLabels();
    EXPECT_EQ (textOf (padFill), "Note C2 (36)  ch10");
    EXPECT_FALSE (panel.isTimerRunning());
    click (panel.getLearnButton (padEnding));

    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds());
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-pad-mapping.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }

    // The waiting row's Learn is lit in the accent colour; the others stay button grey.
    const auto distanceToAccent = [&] (juce::Component& c)
    {
        const auto at = panel.getLocalArea (&c, c.getLocalBounds()).getCentre().translated (-24, 0);
        const auto pixel = shot.getPixelAt (at.x, at.y);
        const auto accent = zell::palette::accent;
        return std::abs (pixel.getRed() - accent.getRed()) + std::abs (pixel.getGreen() - accent.getGreen()) +
               std::abs (pixel.getBlue() - accent.getBlue());
    };
    EXPECT_LT (distanceToAccent (panel.getLearnButton (padEnding)), 110) << file.getFullPathName();
    EXPECT_GT (distanceToAccent (panel.getLearnButton (padFill)), 150) << file.getFullPathName();
    EXPECT_EQ (textOf (padNextPart), "Note C2 (36)  (any ch - re-learn)");
    EXPECT_EQ (textOf (padEnding), "press a pad...");

    {
        PadMappingPanel waiting;
        waiting.onCancelLearn = [this] { learnTarget = -100; };
        click (waiting.getLearnButton (padPanic));
        learnTarget = 7;
    }
    EXPECT_EQ (learnTarget, -100);
}
