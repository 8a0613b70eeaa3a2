#include <gtest/gtest.h>

#include "app/SplashWindow.h"
#include "app/ZellLookAndFeel.h"

TEST (SplashWindow, PaintsTheGradientAndTheTexts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SplashWindow splash ("1.0.11");
    ASSERT_EQ (splash.getBounds(), juce::Rectangle<int> (0, 0, 440, 240));
    EXPECT_TRUE (splash.isOpaque());
    EXPECT_EQ (SplashWindow::loadingText ("1.0.11"), "Loading...   v1.0.11");

    const auto image = splash.createComponentSnapshot (splash.getLocalBounds(), true, 1.0f);

    // The corners carry the gradient's ends; nothing is drawn there.
    const auto top = image.getPixelAt (2, 0);
    const auto bottom = image.getPixelAt (2, 239);
    EXPECT_NEAR (top.getRed(), 0x20, 3);
    EXPECT_NEAR (top.getGreen(), 0xc9, 3);
    EXPECT_NEAR (top.getBlue(), 0xa6, 3);
    EXPECT_NEAR (bottom.getRed(), 0x0c, 3);
    EXPECT_NEAR (bottom.getGreen(), 0x7a, 3);
    EXPECT_NEAR (bottom.getBlue(), 0x61, 3);

    // The name is white and sits just above y = 155; the rows above it hold no text.
    // The gradient's red never passes 0x20, so any bright red channel is text.
    auto textPixelsInRows = [&] (int fromY, int toY, int minRed)
    {
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getRed() > minRed)
                    ++count;
        return count;
    };
    EXPECT_GT (textPixelsInRows (105, 155, 240), 200);
    EXPECT_EQ (textPixelsInRows (0, 90, 100), 0);
    EXPECT_GT (textPixelsInRows (160, 210, 150), 50);  // "Loading...   v1.0.11"
    EXPECT_GT (textPixelsInRows (210, 240, 150), 20);  // the credit line
}

// The splash's glyphs are laid out on the font search's thread before its first paint; it looks the same either way,
// and every size of a style draws with the one face made there.
TEST (SplashWindow, DrawsTheSameWithItsGlyphsLaidOutBeforehand)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ZellLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    SplashWindow splash ("1.0.11");
    const auto before = splash.createComponentSnapshot (splash.getLocalBounds(), true, 1.0f);

    ZellLookAndFeel::searchFontsInBackground (SplashWindow::plainTexts ("1.0.11"), SplashWindow::title).join();
    juce::Typeface::clearTypefaceCache(); // the next paint asks the look and feel for its faces again
    const auto after = splash.createComponentSnapshot (splash.getLocalBounds(), true, 1.0f);

    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    const auto bold = lookAndFeel.getTypefaceForFont (juce::Font (42.0f, juce::Font::bold));
    const auto plain = lookAndFeel.getTypefaceForFont (juce::Font (15.0f));
    EXPECT_EQ (bold, lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)));
    EXPECT_EQ (plain, lookAndFeel.getTypefaceForFont (juce::Font (12.5f)));
    EXPECT_NE (plain, bold);
    EXPECT_EQ (bold->getName() + " " + bold->getStyle(), "DejaVu Sans Bold");
    EXPECT_EQ (plain->getName() + " " + plain->getStyle(), "DejaVu Sans Regular");

    // Other styles are the framework's own choice.
    const juce::Font italic (15.0f, juce::Font::italic);
    EXPECT_NE (lookAndFeel.getTypefaceForFont (italic), plain);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (italic)->getStyle(), "Italic");

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
