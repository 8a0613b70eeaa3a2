/*
 * Runs the recorder with its warning and notice hooks emptied, so that real alert windows open on
 * the X display, and checks their names, buttons and drawn pixels. A test triggers an alert
 * through the recorder, pumps the message loop until the alert is on the JUCE desktop, then
 * captures its window into a PNG in the temp folder. The quiet recording test also clicks a button
 * and reads the stored setting back. Alerts left open are deleted in TearDown, before the
 * fixture's recorder and engine go.
 */
#include "app/UiTestSupport.h"
#include "tracks/RecorderTestSupport.h"

#include <set>

namespace recordertest
{
namespace
{
/** The framework's windowing up before the engine and down after it. */
struct WithGui
{
    // WithGui is the first base of the test, so this is constructed before RecorderFixture and
    // destroyed after it.
    juce::ScopedJuceInitialiser_GUI gui;
};

/** The recorder with its real alert windows, on the test's X display. */
struct RecorderAlertsTest : public WithGui, public RecorderFixture
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        startRecorder();
        // startRecorder() has just installed hooks that keep the messages in lists, so they can be
        // emptied only after that call.
        recorder->showWarning = nullptr;
        recorder->showQuietNotice = nullptr;
    }

    void TearDown() override
    {
        // Deleting an alert takes it off the desktop, so the next search finds another one or ends
        // the loop.
        while (auto* alert = findAlert())
            delete alert;
    }

    static juce::AlertWindow* findAlert()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                return alert;

        return nullptr;
    }

    /** Takes the alert's window from the X server with ImageMagick once it is drawn, kept for a look after the
        run. */
    static juce::Image screenshot (juce::AlertWindow& alert, const juce::String& name)
    {
        const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".png");
        juce::Image image;

        pumpUntil (
            [&]
            {
                auto* peer = alert.getPeer();

                if (peer == nullptr)
                    return false;

                // Each poll captures again into the same file, because a window can exist before
                // its content is painted. A flat or unreadable picture makes the loop try once
                // more, for up to 5 seconds.
                engine::test::runTool ({"import", "-window",
                                        juce::String ((juce::pointer_sized_int)peer->getNativeHandle()),
                                        shot.getFullPathName()});
                image = juce::ImageFileFormat::loadFrom (shot);
                return image.isValid() && coloursIn (image) > 8;
            },
            5000);

        return image;
    }

    /** Distinct colours in the image: a drawn alert has its icon, text and buttons, not one flat fill. */
    static size_t coloursIn (const juce::Image& image)
    {
        std::set<juce::uint32> colours;

        // Every second pixel in both directions is enough and reads a quarter of them: 400 x 200
        // takes 200 * 100 = 20000 reads.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return colours.size();
    }
};

TEST_F (RecorderAlertsTest, RecordWithNothingArmedShowsTheArmATrackAlert)
{
    addTrack ("Vox");
    recorder->startRecording();
    ASSERT_TRUE (pumpUntil ([] { return findAlert() != nullptr; }, 3000));

    auto* alert = findAlert();
    EXPECT_EQ (alert->getName(), "Arm a track to record");
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_FALSE (edit->getTransport().isRecording());

    const auto image = screenshot (*alert, "zellbox-arm-a-track");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), alert->getWidth());
    EXPECT_GT (coloursIn (image), 8u);
}

TEST_F (RecorderAlertsTest, ASilentTakeShowsTheQuietRecordingAlertWhoseSecondButtonSilencesItForGood)
{
    auto& vox = addTrack ("Vox");
    recorder->setTrackArmed (vox, true);
    // An input held at zero makes the take silent, which is what the notice is about.
    feedConstant (0.0f);
    recorder->startRecording();
    ASSERT_TRUE (edit->getTransport().isRecording());
    runBlocks (blocksFor (0.3));
    recorder->stopRecording (false);
    ASSERT_TRUE (pumpUntil ([] { return findAlert() != nullptr; }, 5000));

    auto* alert = findAlert();
    EXPECT_EQ (alert->getName(), "Quiet recording");
    EXPECT_EQ (alert->getNumButtons(), 2);

    const auto image = screenshot (*alert, "zellbox-quiet-recording");
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (coloursIn (image), 8u);

    // The fixture deleted the settings file, so this reads the default passed in. The same call
    // after the click can return false only if false was stored.
    EXPECT_TRUE (zell::settings::getBool ("quietTakeNotice", true));
    alert->triggerButtonClick ("Don't show this again");
    EXPECT_TRUE (pumpUntil ([] { return findAlert() == nullptr; }, 2000));
    EXPECT_FALSE (zell::settings::getBool ("quietTakeNotice", true));
}
} // namespace
} // namespace recordertest
