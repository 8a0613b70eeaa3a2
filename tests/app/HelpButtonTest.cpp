/*
 * Checks the round help button by its properties and by its pixels. The painting test draws it
 * into a blank image for each mouse state, then compares single pixels with the palette and
 * measures the ink of the question mark.
 */
#include "UiTestSupport.h"

#include "app/HelpButton.h"
#include "app/Palette.h"

namespace
{
namespace palette = zell::palette;

// Sets the state directly, with no mouse involved. The image takes the button's size, so the
// button must have been given one first.
juce::Image paintButtonIn (HelpButton& button, juce::Button::ButtonState state)
{
    button.setState (state);
    auto image = uitest::blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    button.paintEntireComponent (g, false);
    return image;
}

TEST (HelpButton, IsARoundQuestionMarkThatTakesNoFocus)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HelpButton button ("patterns");

    EXPECT_EQ (button.getName(), "?");
    EXPECT_EQ (button.getTooltip(), "Help on this window - opens the User Guide at this part");
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_FALSE (button.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (button.anchor, "patterns");

    button.anchor = "pat-drums";
    EXPECT_EQ (button.anchor, "pat-drums");
}

TEST (HelpButton, PaintsACircleOfTheSmallerSideWithACentredMark)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HelpButton button ("perform");
    // Wider than high, so a circle that followed the width would show.
    button.setSize (24, 20);

    // Inner size 22 x 18: a circle 18 across, from (3, 1) to (21, 19).
    const auto normal = paintButtonIn (button, juce::Button::buttonNormal);

    // Columns 1 and 22 lie outside the circle at its middle height, so they stay transparent.
    EXPECT_EQ (normal.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_EQ (normal.getPixelAt (22, 10).getAlpha(), 0);
    EXPECT_EQ (normal.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (normal.getPixelAt (3, 10).getAlpha(), 150);
    EXPECT_GT (normal.getPixelAt (21, 10).getAlpha(), 100);
    EXPECT_LE (uitest::rgbDistance (normal.getPixelAt (3, 10), palette::accent), 40);
    // Inside the ring but left of the mark, so this pixel shows the plain fill.
    EXPECT_LE (uitest::rgbDistance (normal.getPixelAt (6, 10), palette::controlFill), 2);

    // The mark is the text colour, about 11 pixels of font: its ink is a few pixels wide and under 11 high.
    int top = 100, bottom = -1, left = 100, right = -1;
    for (int y = 0; y < normal.getHeight(); ++y)
        for (int x = 0; x < normal.getWidth(); ++x)
            if (uitest::rgbDistance (normal.getPixelAt (x, y), palette::text) <= 40)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    // Bottom is still -1 when no pixel came near the text colour, and the measurements below would
    // mean nothing.
    ASSERT_GE (bottom, 0) << "no question mark drawn";
    EXPECT_GE (bottom - top + 1, 6);
    EXPECT_LE (bottom - top + 1, 11);
    // The button's middle is (12, 10); ink from column 10 to 14, for example, gives 12.
    EXPECT_NEAR ((left + right) / 2.0, 12.0, 1.5);
    EXPECT_NEAR ((top + bottom) / 2.0, 10.0, 1.5);

    // Under the mouse the fill brightens, pressed more so.
    const auto over = paintButtonIn (button, juce::Button::buttonOver);
    const auto down = paintButtonIn (button, juce::Button::buttonDown);
    EXPECT_LE (uitest::rgbDistance (over.getPixelAt (6, 10), palette::controlFill.brighter (0.12f)), 2);
    EXPECT_LE (uitest::rgbDistance (down.getPixelAt (6, 10), palette::controlFill.brighter (0.25f)), 2);
}
} // namespace
