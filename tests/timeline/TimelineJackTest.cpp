/*
 * Plays an edit through JACK for three seconds while repeatedly painting a TimelinePanel into an
 * image and looking for the red playhead column in it. The transport's position is read just
 * before and just after each paint, and the column must fall between the two. The fixture skips
 * the test when no server answers and otherwise takes the JACK lock before any device is opened.
 */
#include "../engine/devices/SineEditFixture.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "timeline/TimelineDrawing.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// On JACK's dummy server, in real time: the playhead the timeline draws stays with the transport's position.
namespace
{
struct JackTimeline : public cliptest::GuiFirst, public engine::test::SineEditFixture
{
    void SetUp() override
    {
        if (!engine::test::jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<engine::test::ScopedJackTestLock>();
    }

    std::unique_ptr<engine::test::ScopedJackTestLock> jackLock;
};

/** The x of the red playhead column in the panel's rows, or -1. */
int drawnPlayheadX (const juce::Image& image, int top)
{
    // Red must show both near the top and near the bottom of the rows, so a single red pixel
    // elsewhere is not taken for the playhead.
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, top + 50) == juce::Colour (0xffff0000) &&
            image.getPixelAt (x, image.getHeight() - 30) == juce::Colour (0xffff0000))
            return x;

    return -1;
}
} // namespace

TEST_F (JackTimeline, TheDrawnPlayheadFollowsThePositionWithinABlock)
{
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    panel.setSize (1200, 400);
    panel.setEdit (edit.get());
    // At 100 pixels a second and no scroll, one second of playback moves the playhead 100 pixels.
    panel.setView (100.0, 0.0, 100, 0.0);
    constexpr auto header = TimelinePanel::defaultHeaderWidth;

    transport().ensureContextAllocated();
    transport().play();
    int first = -1, last = -1, checks = 0;
    const auto until = juce::Time::getMillisecondCounterHiRes() + 3000.0;

    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        // Runs the message loop for 100 ms so that the panel's and the transport's pending
        // messages are handled between paints.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const auto before = playhead();
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        const auto after = playhead();
        const auto x = drawnPlayheadX (image, panel.getGeometry().getTopAreaHeight());
        SCOPED_TRACE (juce::String (before.audibleTime) + " s");
        ASSERT_GE (x, header);

        // Drawn somewhere between the positions just before and just after the paint, give or take a block.
        const auto lo = zell::playheadX (before.audibleTime - before.blockSeconds, header, 0.0, 100.0);
        const auto hi = zell::playheadX (after.audibleTime + after.blockSeconds, header, 0.0, 100.0);
        EXPECT_GE (x, lo);
        EXPECT_LE (x, hi);
        first = first < 0 ? x : first;
        last = x;
        ++checks;
    }

    transport().stop();
    // Three seconds in slices of 100 ms allow at most about 30 rounds; 20 leaves room for slow
    // paints. The playhead should cover roughly 300 pixels, so 200 shows real movement.
    EXPECT_GE (checks, 20);
    EXPECT_GT (last - first, 200) << "the playhead did not move with playback";
    panel.setEdit (nullptr);
}
