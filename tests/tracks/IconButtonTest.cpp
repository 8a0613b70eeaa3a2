#include "../app/UiTestSupport.h"

#include "tracks/IconButton.h"

namespace
{
juce::Image paintButton (IconButton& button, int width, int height)
{
    button.setSize (width, height);
    auto image = uitest::blankImage (width, height);
    juce::Graphics g (image);
    button.paintEntireComponent (g, false);
    return image;
}

juce::MouseEvent pressAt (juce::Component& c, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f},
                             now, 1, false);
}
} // namespace

class IconButtonTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (IconButtonTest, GlyphsAreDrawnInTheirColours)
{
    struct Case
    {
        int icon;
        int x, y; // a pixel well inside the glyph of a 60 x 60 button (centre 30, 30; s = 17.4)
        juce::uint32 colour;
    };

    const Case cases[] = {
        {IconButton::play, 30, 30, 0xffeceef2},       {IconButton::stop, 30, 30, 0xffeceef2},
        {IconButton::record, 30, 30, 0xffe2504a},     {IconButton::toStart, 30, 30, 0xffeceef2},
        {IconButton::toEnd, 30, 30, 0xffeceef2},      {IconButton::pause, 22, 30, 0xffeceef2},
        {IconButton::automation, 28, 17, 0xffeceef2}, {IconButton::metronome, 37, 19, 0xffeceef2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.icon);
        IconButton button (c.icon);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3b414d));
        const auto image = paintButton (button, 60, 60);
        EXPECT_LE (uitest::rgbDistance (image.getPixelAt (c.x, c.y), juce::Colour (c.colour)), 2)
            << image.getPixelAt (c.x, c.y).toString();
    }

    // The pause glyph leaves its middle free; the play glyph fills it.
    IconButton pause (IconButton::pause);
    EXPECT_GT (uitest::rgbDistance (paintButton (pause, 60, 60).getPixelAt (30, 30), juce::Colour (0xffeceef2)), 60);

    // Text and line glyphs show somewhere in the body.
    for (const auto icon : {IconButton::chordTrack, IconButton::grid})
    {
        SCOPED_TRACE (icon);
        IconButton button (icon);
        EXPECT_GT (
            uitest::countPixelsNear (paintButton (button, 60, 60), {2, 2, 56, 56}, juce::Colour (0xffeceef2), 40), 40);
    }
}

TEST_F (IconButtonTest, BodyColoursFollowTheToggleAndTheBrighteningRule)
{
    EXPECT_EQ (IconButton::brightened (juce::Colour (0xff9370db), 0.08f).getARGB(), 0xff9b7add);
    EXPECT_EQ (IconButton::darkened (juce::Colour (0xff3b414d), 0.1f).getARGB(), 0xff353b46);

    IconButton button (IconButton::play);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3b414d));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff9370db));
    button.setToggleState (true, juce::dontSendNotification);
    // Half way down the body, left of the glyph, the gradient is between its two ends.
    const auto mid = paintButton (button, 60, 60).getPixelAt (6, 30);
    EXPECT_LE (uitest::rgbDistance (mid, juce::Colour (0xff9370db)), 12) << mid.toString();
}

TEST_F (IconButtonTest, ATinyButtonKeepsOnlyItsFixedSizeParts)
{
    // W = H = 0: the body is empty and a dot of 3.2 pixels covers the centre.
    IconButton dots (IconButton::automation);
    EXPECT_LE (uitest::rgbDistance (paintButton (dots, 2, 2).getPixelAt (1, 1), juce::Colour (0xffeceef2)), 2);

    IconButton play (IconButton::play);
    EXPECT_EQ (uitest::countPixelsNear (paintButton (play, 2, 2), {0, 0, 2, 2}, juce::Colour (0xffeceef2), 30), 0);
}

TEST_F (IconButtonTest, ARightPressNeverClicksOrToggles)
{
    IconButton button (IconButton::record);
    button.setSize (40, 40);
    button.setVisible (true); // the framework presses only a visible button
    button.setClickingTogglesState (true);
    int clicks = 0, rightClicks = 0;
    button.onClick = [&] { ++clicks; };
    button.onRightClick = [&] { ++rightClicks; };

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    button.mouseDown (pressAt (button, right));
    button.mouseDrag (pressAt (button, right));
    button.mouseUp (pressAt (button, juce::ModifierKeys()));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());

    // A left press after it is the framework's: it clicks and toggles.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    button.mouseDown (pressAt (button, left));
    button.mouseUp (pressAt (button, juce::ModifierKeys()));
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());

    // Without an action a right press is an ordinary press.
    button.onRightClick = nullptr;
    button.mouseDown (pressAt (button, right));
    button.mouseUp (pressAt (button, juce::ModifierKeys()));
    EXPECT_EQ (clicks, 2);
}
