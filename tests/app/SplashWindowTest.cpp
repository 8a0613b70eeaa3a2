#include <gtest/gtest.h>

#include "app/SplashWindow.h"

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
