/*
 * Drives the level widgets directly, with no audio device or engine: levels are handed in as
 * decibels, time comes from a replaceable clock, and clicks are built by hand and passed straight
 * to mouseDown. What a widget draws is checked by rendering it into an image and comparing single
 * pixels, so those tests depend on the exact sizes they set. The scale's mark placement and the
 * readouts' texts are checked as plain values.
 */
#include "mixer/DbReadout.h"
#include "mixer/LevelMeter.h"
#include "mixer/PeakReadout.h"

#include <gtest/gtest.h>

namespace
{
// The component needs its size set beforehand, as the image takes its width and height from it.
juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, {2.0f, 2.0f}, now, 1, false);
}

// Compares red, green and blue separately and ignores alpha; a failure prints the actual colour.
void expectColourNear (juce::Colour actual, juce::uint32 expected, int tolerance = 6)
{
    const juce::Colour e (expected);
    EXPECT_NEAR (actual.getRed(), e.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), e.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), e.getBlue(), tolerance) << actual.toDisplayString (true);
}

TEST (LevelMeter, HoldsAPeakFor1200MsThenDropsToTheLevel)
{
    LevelMeter meter;
    double now = 1000.0;
    meter.clock = [&now] { return now; };

    struct Step
    {
        double at;
        float level, expectedPeak;
    };

    // The peak of -10 set at 1000 is still held at 2200, exactly 1200 ms later, and falls at 2300
    // to the level of that moment, -20. The lower level at 1200 does not restart the hold. A
    // higher level replaces the peak at once, as -3 does at 2400, and that one is gone by 3700,
    // after 1300 ms.
    const Step steps[] = {
        {1000.0, -10.0f, -10.0f}, {1200.0, -20.0f, -10.0f}, {2200.0, -20.0f, -10.0f},   {2300.0, -20.0f, -20.0f},
        {2400.0, -3.0f, -3.0f},   {2500.0, -200.0f, -3.0f}, {3700.0, -200.0f, -200.0f},
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.at);
        now = s.at;
        meter.setLevels (s.level, s.level);
        EXPECT_EQ (meter.getLeftPeak(), s.expectedPeak);
        EXPECT_EQ (meter.getRightPeak(), s.expectedPeak);
    }
}

TEST (LevelMeter, ClipLatchesUntilAClickAndSurvivesAReset)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LevelMeter meter;
    // Exactly 0 dB counts as a clip, a hundredth below does not, and each channel latches for
    // itself.
    meter.setLevels (0.0f, -0.01f);
    EXPECT_TRUE (meter.clipLeft);
    EXPECT_FALSE (meter.clipRight);

    // The left flag has to outlast a drop to -30 dB; the reset then returns levels and peaks to
    // -60 but leaves both flags to the click.
    meter.setLevels (-30.0f, 2.0f);
    meter.reset();
    EXPECT_TRUE (meter.clipLeft && meter.clipRight);
    EXPECT_EQ (meter.getLeftLevel(), -60.0f);
    EXPECT_EQ (meter.getRightPeak(), -60.0f);

    meter.mouseDown (clickOn (meter));
    EXPECT_FALSE (meter.clipLeft || meter.clipRight);
}

TEST (LevelMeter, PaintsTheGradientPeakLineAndClipBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LevelMeter meter;
    meter.setSize (20, 664); // bars 7 px wide, 660 px high from y 2: fine enough to read the gradient's stops
    double now = 0.0;
    meter.clock = [&now] { return now; };
    // +6 dB fills the left bar and latches its clip flag; the right peak of -20 is set at time 0,
    // so the second call at 100 ms falls within its hold.
    meter.setLevels (6.0f, -20.0f);
    now = 100.0;
    meter.setLevels (6.0f, -60.0f); // the right bar is empty, its -20 dB peak still held

    const auto image = paintToImage (meter);
    // These repeat the meter's geometry: 2 px margins leave 664 - 4 = 660 rows, and two 7 px bars
    // around a 2 px gap have their middle columns at 5 and 14.
    const int top = 2, h = 660, leftX = 5, rightX = 14;
    auto rowOf = [&] (float db)
    {
        // Rows count downwards, so the level's height is taken off the bottom edge. Segment lines
        // lie on every fourth row from top + 2.
        auto row = top + h - (int)(LevelMeter::norm (db) * (float)h);
        return (row - (top + 2)) % 4 == 0 ? row + 1 : row; // step off a segment line
    };

    struct Case
    {
        float db;
        juce::uint32 colour;
    };

    for (const auto& c : {Case{-9.0f, 0xff2ecc71}, Case{-5.0f, 0xfff1c40f}, Case{0.5f, 0xffe74c3c}})
    {
        SCOPED_TRACE (c.db);
        expectColourNear (image.getPixelAt (leftX, rowOf (c.db)), c.colour, 10);
    }

    // The peak line is two rows thick and starts one row above its level. At -20 dB it is the
    // gradient's green, brightened.
    const auto peakRow = top + h - (int)((float)h * LevelMeter::norm (-20.0f)) - 1;
    const auto peakColour = juce::Colour (0xff2ecc71).brighter (0.3f).getARGB();
    expectColourNear (image.getPixelAt (rightX, peakRow), peakColour, 2);
    expectColourNear (image.getPixelAt (rightX, peakRow + 1), peakColour, 2);
    EXPECT_LT (image.getPixelAt (rightX, peakRow + 3).getBrightness(), 0.1f) << "below the peak the bar is empty";

    // The clip boxes cover the top of the bars: bright red for the latched left, dark red for the
    // right.
    expectColourNear (image.getPixelAt (leftX, top + 1), 0xffff2a2a, 2);
    expectColourNear (image.getPixelAt (rightX, top + 1), 0xff2a0808, 2);
}

TEST (LevelMeter, AnEightPixelMeterHasOnePixelBarsAroundATwoPixelGap)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LevelMeter meter;
    meter.setSize (8, 100);
    meter.setLevels (-1.0f, -1.0f);
    const auto image = paintToImage (meter);
    const auto row = 60; // inside the fill, off the segment lines

    // A one-pixel bar is drawn with soft edges; the gap between the bars stays dark.
    for (const auto x : {2, 5})
        EXPECT_GT (image.getPixelAt (x, row).getGreen(), 60) << x;

    // Columns 1 and 6 are margin, 3 and 4 are the gap; a bar rounded wider would spill into them.
    for (const auto x : {1, 3, 4, 6})
        EXPECT_LT (image.getPixelAt (x, row).getGreen(), 20) << x;
}

TEST (DbScale, SkipsCrowdedLabelsInItsOrderAndShortMeters)
{
    // A meter 50 px high gets no marks and one of 51 gets all six; a label area 13 px wide gets
    // none either.
    const juce::Rectangle<int> area (0, 0, 30, 300);
    EXPECT_TRUE (zell::dbScaleMarks (area, {30, 0, 8, 50}).empty());
    EXPECT_EQ (zell::dbScaleMarks (area, {30, 0, 8, 51}).size(), 6u);
    EXPECT_TRUE (zell::dbScaleMarks ({0, 0, 13, 300}, {30, 0, 8, 200}).empty());

    struct Case
    {
        int span;
        bool sixLabelled;
    };

    for (const auto c : {Case{100, false}, Case{200, true}})
    {
        SCOPED_TRACE (c.span);
        // The 4 px added are the meter's margins, so span is the height the scale really uses.
        // Marks come in order of importance, 0 dB first and -6 fifth: 9 px from 0 dB the -6 loses
        // its label, at 18 px it keeps it.
        const auto marks = zell::dbScaleMarks (area, {30, 0, 8, c.span + 4});
        ASSERT_EQ (marks.size(), 6u);
        EXPECT_EQ (marks[0].db, 0);
        EXPECT_EQ (marks[4].db, -6);
        EXPECT_EQ (marks[4].y - marks[0].y, c.span == 100 ? 9 : 18);
        EXPECT_TRUE (marks[0].labelled);
        EXPECT_EQ (marks[4].labelled, c.sixLabelled);
    }

    juce::Image image (juce::Image::ARGB, 40, 104, true);
    juce::Graphics g (image);
    zell::drawDbScale (g, {0, 0, 30, 104}, {30, 0, 8, 104});
    const auto marks = zell::dbScaleMarks ({0, 0, 30, 104}, {30, 0, 8, 104});
    EXPECT_EQ (image.getPixelAt (28, marks[4].y).getARGB(), 0xff121317u) << "a skipped label keeps its tick";
    EXPECT_EQ (image.getPixelAt (28, marks[0].y).getARGB(), 0xff97a0abu);
}

TEST (DbReadout, ShowsLevelsAndTakesTypedOnes)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Shown
    {
        double db;
        const char* text;
    };

    // Text starts above -59.5 dB, a plus sign marks positive values, and 0.03 rounds to a zero
    // without a sign.
    for (const auto& c : {Shown{-59.5, "-inf"}, Shown{-59.4, "-59.4"}, Shown{0.03, "0.0"}, Shown{6.0, "+6.0"},
                          Shown{3.5, "+3.5"}, Shown{-12.0, "-12.0"}})
    {
        SCOPED_TRACE (c.db);
        zell::DbReadout readout;
        readout.setDb (c.db);
        EXPECT_EQ (readout.getText(), c.text);
    }

    struct Typed
    {
        const char* text;
        std::optional<float> db;
    };

    // Typed values are clamped to -60..+6, so 12 gives 6. A comma is read as the decimal point:
    // "6,5" becomes 6.5 and is then clamped, while "-3,5 dB" gives -3.5. Text that is no level
    // makes no callback.
    const Typed typed[] = {
        {"-6", -6.0f},   {"0", 0.0f},     {"12", 6.0f},  {"-100", -60.0f},   {"-inf", -60.0f},
        {"inf", -60.0f}, {"Off", -60.0f}, {"6,5", 6.0f}, {"-3,5 dB", -3.5f}, {"abc", std::nullopt},
    };

    zell::DbReadout readout;
    std::vector<float> received;
    readout.onValueTyped = [&received] (float db) { received.push_back (db); };

    for (const auto& c : typed)
    {
        SCOPED_TRACE (c.text);
        received.clear();
        readout.setDb (-6.03);
        readout.setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (received, c.db.has_value() ? std::vector<float>{*c.db} : std::vector<float>{});

        readout.setDb (-6.0); // the typed text is replaced even though the level barely moved
        EXPECT_EQ (readout.getText(), "-6.0");
    }

    // Text set without a notification does not count as typed, so the 0.03 dB step to -6.0 is too
    // small to overwrite it, unlike in the loop above.
    readout.setDb (-6.03);
    readout.setText ("x", juce::dontSendNotification);
    readout.setDb (-6.0);
    EXPECT_EQ (readout.getText(), "x") << "a change under 0.049 dB writes nothing";
}

TEST (PeakReadout, ShowsThePeakAndResetsOnAClick)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        float peak;
        const char* text;
        juce::uint32 background;
    };

    const auto normal = juce::Colour (0xff3b414d).darker (0.35f).getARGB();
    // The colour follows the value and not the text: 0.04 reads "0.0" like a true zero but is
    // already red.
    const Case cases[] = {
        {-60.0f, "--", normal},     {-59.9f, "-59.9", normal},  {0.0f, "0.0", normal},
        {0.04f, "0.0", 0xffc0392b}, {1.5f, "+1.5", 0xffc0392b},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        zell::PeakReadout readout;
        readout.setSize (40, 16);
        readout.peakDb = c.peak;
        EXPECT_EQ (zell::PeakReadout::textFor (c.peak), c.text);
        expectColourNear (paintToImage (readout).getPixelAt (4, 3), c.background, 1);
    }

    zell::PeakReadout readout;
    readout.setSize (40, 16);
    readout.peakDb = -3.0f;
    readout.mouseDown (clickOn (readout));
    EXPECT_EQ (readout.peakDb, -100.0f);

    // With onClick set, the readout only passes the modifiers on, and resetting the peak becomes
    // the owner's job.
    juce::ModifierKeys seen;
    readout.peakDb = -3.0f;
    readout.onClick = [&seen] (juce::ModifierKeys mods) { seen = mods; };
    readout.mouseDown (clickOn (readout, juce::ModifierKeys::altModifier));
    EXPECT_TRUE (seen.isAltDown());
    EXPECT_EQ (readout.peakDb, -3.0f) << "the owner took the click over";
}

TEST (FreezeIcon, DrawsItsSnowflakeInItsOwnColour)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    zell::drawFreezeIcon (g, 10.0f, 10.0f, 6.0f);
    expectColourNear (image.getPixelAt (10, 10), 0xffdcefff, 2);
    // The stroke ends at 10 + 6 = 16, where the pixel may be only partly covered, hence the wide
    // tolerance.
    expectColourNear (image.getPixelAt (16, 10), 0xffdcefff, 60); // the horizontal stroke's end
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "nothing outside the radius";

    // No colour is set before this fill, so it shows what the icon left behind; callers must set
    // their own colour after drawing it.
    g.fillRect (0, 0, 2, 2); // the icon leaves its colour set
    expectColourNear (image.getPixelAt (0, 0), 0xffdcefff, 0);
}
} // namespace
