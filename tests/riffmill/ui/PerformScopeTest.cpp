/*
 * Feeds a scrolling level display one level a tick and checks the pixels it paints into an
 * off-screen image. The fixture's hooks read two of its members, so feed sets the level before it
 * ticks, and a test can flip the recording flag between paints. The clip hold is read both from
 * its counter and from the mark in the top right corner.
 */
#include "riffmill/ui/PerformScope.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour card{0xff31353fu}, centreLine{0xff121317u}, accent{0xff1abc9cu}, recording{0xffe04848u},
    clipRed{0xffff0000u};

/** A scope 260 wide (one column a level) and 40 high, fed from a level the test sets. */
class PerformScopeTest : public ::testing::Test
{
protected:
    PerformScopeTest()
    {
        scope.setSize (260, 40);
        scope.getLevel = [this] { return level; };
        scope.isRecording = [this] { return recordingNow; };
    }

    void feed (float value, int ticks = 1)
    {
        level = value;

        for (int i = 0; i < ticks; ++i)
            scope.tick();
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true);
        juce::Graphics g (image);
        scope.paint (g);
        return image;
    }

    static bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
    {
        // Compared channel by channel with some slack, because antialiased edges blend the line
        // into the background.
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PerformScope scope;
    float level = 0.0f;
    bool recordingNow = false;
};
} // namespace

TEST_F (PerformScopeTest, WithoutALevelItShowsOnlyItsBackgroundAndCentreLine)
{
    scope.getLevel = nullptr;
    scope.isRecording = nullptr;

    // More ticks than the 260 columns, so whatever was there at the start has scrolled out.
    for (int i = 0; i < 300; ++i)
        scope.tick();

    const auto image = paint();

    for (int x = 5; x < 250; x += 7)
    {
        EXPECT_EQ (image.getPixelAt (x, 10), card) << x;
        EXPECT_EQ (image.getPixelAt (x, 30), card) << x;
        EXPECT_EQ (image.getPixelAt (x, 20), centreLine) << x;
    }

    EXPECT_EQ (scope.getClipHold(), 0);
}

TEST_F (PerformScopeTest, NearFullScaleLightsTheClipMarkFor45Ticks)
{
    feed (0.98f);
    EXPECT_EQ (scope.getClipHold(), 0) << "0.98 is not near enough";
    EXPECT_TRUE (near (paint().getPixelAt (252, 7), card));

    feed (0.99f);
    EXPECT_EQ (scope.getClipHold(), 45);
    EXPECT_TRUE (near (paint().getPixelAt (252, 7), clipRed));

    // 44 of the 45 ticks leave a hold of 1, so the next clip arrives just before the mark would go
    // out.
    feed (0.5f, 44);
    EXPECT_EQ (scope.getClipHold(), 1);
    feed (0.99f);
    EXPECT_EQ (scope.getClipHold(), 45) << "a second clip starts the hold again";
    feed (0.0f, 45);
    EXPECT_EQ (scope.getClipHold(), 0);
    EXPECT_TRUE (near (paint().getPixelAt (252, 7), card));

    // A level above 1 is drawn as 1 and still clips; a negative one draws nothing.
    feed (1.0f);
    const auto full = paint();
    // 259 silent ticks and the next level fill the width, so the earlier full line is gone and the
    // new one stands alone in the last column.
    feed (0.0f, 259);
    feed (3.0f);
    EXPECT_EQ (scope.getClipHold(), 45);
    const auto over = paint();

    for (int y = 0; y < 40; ++y)
        EXPECT_EQ (over.getPixelAt (259, y), full.getPixelAt (259, y)) << y;

    // 0.46 of 40 is 18.4, so a full line runs from the centre at 20 up to about 1.6 and covers row
    // 3. Half a level stops near 10.8, below row 8.
    EXPECT_TRUE (near (over.getPixelAt (259, 3), accent, 60)) << "the line reaches 0.46 of the height";
    feed (0.5f);
    EXPECT_TRUE (near (paint().getPixelAt (259, 8), card)) << "half a level reaches only 0.23 of the height";

    feed (-1.0f, 260);
    scope.isRecording = nullptr;
    const auto none = paint();
    EXPECT_TRUE (near (none.getPixelAt (259, 10), card, 4));
}

TEST_F (PerformScopeTest, TheNewestLevelIsInTheLastColumnAndLinesTurnRedWhileRecording)
{
    feed (0.0f, 260);
    feed (0.8f);
    const auto image = paint();
    EXPECT_TRUE (near (image.getPixelAt (259, 10), accent, 60));
    EXPECT_TRUE (near (image.getPixelAt (257, 10), card));
    EXPECT_TRUE (near (image.getPixelAt (100, 10), card));

    // One tick on, it has moved one column to the left.
    feed (0.0f);
    const auto later = paint();
    EXPECT_TRUE (near (later.getPixelAt (258, 10), accent, 60));
    // The tolerance is wider here because the line next door may bleed into this column.
    EXPECT_TRUE (near (later.getPixelAt (259, 10), card, 40));

    recordingNow = true;
    // No tick lies between the two paints, so only the flag can have changed the colour.
    const auto red = paint();
    EXPECT_TRUE (near (red.getPixelAt (258, 10), recording, 60)) << "the colour is chosen at each paint";
}
