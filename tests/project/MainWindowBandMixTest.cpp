#include "MainWindowRiffmillFixture.h"

#include "platform/WindowOwnership.h"

namespace
{
const juce::Colour accent{0xff1abc9cu};

/** The main window with its Riffmill window open, over a settings file of the test's own. */
struct MainWindowBandMixTest : public projecttest::MainWindowRiffmillFixture
{
    /** The Riffmill window opened and its FX button's hook run: the band mix window, or null. */
    BandMixWindow* openBandMix()
    {
        auto* riffmill = openRiffmill();

        if (riffmill == nullptr)
            return nullptr;

        riffmill->getPanel().onOpenBandMix();
        return binder().getBandMixWindow();
    }

    static void* handleOf (juce::Component& c)
    {
        return c.getPeer() != nullptr ? c.getPeer()->getNativeHandle() : nullptr;
    }

    /** A picture of a window as the X server shows it, taken again until the check passes (a loaded machine paints
        late), written under the temporary folder with the name given and copied into $ZELLBOX_KEEP_SCREENSHOTS
        when that is set. */
    static juce::Image shoot (juce::Component& shown, const juce::String& name,
                              const std::function<bool (const juce::Image&)>& painted)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".png");
        const auto id = "0x" + juce::String::toHexString ((juce::pointer_sized_int)handleOf (shown));
        juce::Image image;

        for (int look = 0; look < 40; ++look)
        {
            settle (100);
            juce::ChildProcess import;

            if (import.start (juce::StringArray{"import", "-window", id, file.getFullPathName()}))
                import.waitForProcessToFinish (10000);

            image = juce::ImageFileFormat::loadFrom (file);

            if (image.isValid() && painted (image))
                break;
        }

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

        return image;
    }

    static int accentIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        return uitest::countPixelsNear (image, area, accent, 24);
    }
};
} // namespace

TEST_F (MainWindowBandMixTest, TheFxButtonShowsOneBandMixOwnedByTheRiffmillWindow)
{
    EXPECT_EQ (binder().getBandMixWindow(), nullptr);
    binder().openBandMix();
    EXPECT_EQ (binder().getBandMixWindow(), nullptr) << "nothing opens without the Riffmill window";

    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    auto& panel = riffmill->getPanel();
    ASSERT_TRUE (panel.onOpenBandMix);
    panel.onOpenBandMix();
    settle();

    auto* bandMix = binder().getBandMixWindow();
    ASSERT_NE (bandMix, nullptr);
    EXPECT_TRUE (bandMix->isVisible());
    EXPECT_EQ (bandMix->getName(), "Band mix");
    EXPECT_EQ (zell::platform::WindowOwnership::getOwner (handleOf (*bandMix)), handleOf (*riffmill));

    bandMix->closeButtonPressed();
    EXPECT_FALSE (bandMix->isVisible());
    panel.onOpenBandMix();
    EXPECT_EQ (binder().getBandMixWindow(), bandMix) << "the same window shows again";
    EXPECT_TRUE (bandMix->isVisible());

    // Its lane changes reach the band player through the panel's hook.
    bandMix->getEditor().getCleanStartButton().triggerClick();
    settle();
    EXPECT_TRUE (panel.getState().song.bandMix.duckBass);

    // A closed Riffmill window takes its band mix along; the next one gets its own.
    riffmill->closeButtonPressed();
    settle();
    EXPECT_EQ (binder().getBandMixWindow(), nullptr);
    auto* again = openRiffmill();
    ASSERT_NE (again, nullptr);
    again->getPanel().onOpenBandMix();
    ASSERT_NE (binder().getBandMixWindow(), nullptr);
    EXPECT_EQ (zell::platform::WindowOwnership::getOwner (handleOf (*binder().getBandMixWindow())), handleOf (*again));
}

TEST_F (MainWindowBandMixTest, MasterSettingsTwiceLeavesOneMasterFxWindowTheNewer)
{
    auto* bandMix = openBandMix();
    ASSERT_NE (bandMix, nullptr);

    const auto masterFxWindows = []
    {
        int count = 0;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            count += dynamic_cast<MasterFxWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr;

        return count;
    };

    bandMix->getEditor().getMasterSettingsButton().triggerClick();
    settle();
    auto* first = binder().getMasterFxWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getName(), "Master FX");
    juce::Component::SafePointer<juce::Component> older (first);

    bandMix->getEditor().getMasterSettingsButton().triggerClick();
    settle();
    EXPECT_EQ (older, nullptr) << "the older window is gone";
    ASSERT_NE (binder().getMasterFxWindow(), nullptr);
    EXPECT_EQ (masterFxWindows(), 1);
}

// Pictures of both windows with a mix that is not flat and the master delay on, and of the band mix on a small
// display.
TEST_F (MainWindowBandMixTest, BothWindowsShowAMixAndTheMasterDelay)
{
    auto* bandMix = openBandMix();
    ASSERT_NE (bandMix, nullptr);
    auto* riffmill = dynamic_cast<RiffmillWindow*> (window->getRiffmillWindow());
    ASSERT_NE (riffmill, nullptr);
    auto& editor = bandMix->getEditor();
    editor.getCleanStartButton().triggerClick();
    editor.getMasterSettingsButton().triggerClick();
    settle();
    auto* masterFx = binder().getMasterFxWindow();
    ASSERT_NE (masterFx, nullptr);
    masterFx->getEditor().getOnToggle (2).triggerClick();
    settle (BandMixComponent::refreshIntervalMs + 100);
    EXPECT_TRUE (editor.getMasterToggle (2).getToggleState());
    EXPECT_EQ (zell::settings::getDouble ("arrangerDelayOn", -1), 1.0);

    // Side by side, so that neither covers the other.
    bandMix->setTopLeftPosition (0, 40);
    masterFx->setTopLeftPosition (1200, 40);

    // The Pad row: its low cut at 150 of 300 shows half a lit track, its comp at 0 none.
    const auto padLowCut = editor.getRow (0).sliders[0].getBounds();
    const auto padComp = editor.getRow (0).sliders[4].getBounds();
    const auto shot = shoot (*bandMix, "zellbox-band-mix",
                             [&] (const juce::Image& image) { return accentIn (image, padLowCut) > 100; });
    ASSERT_TRUE (shot.isValid());
    EXPECT_EQ (shot.getWidth(), 1014);
    EXPECT_GT (accentIn (shot, padLowCut), 100);
    EXPECT_LT (accentIn (shot, padComp), 10);

    const auto delayTime = masterFx->getEditor().getSlider (6).getBounds();
    const auto fxShot = shoot (*masterFx, "zellbox-master-fx",
                               [&] (const juce::Image& image) { return accentIn (image, delayTime) > 20; });
    ASSERT_TRUE (fxShot.isValid());
    EXPECT_EQ (fxShot.getWidth(), 374);
    EXPECT_GT (accentIn (fxShot, delayTime), 20);

    // On a display 330 high the band mix starts 300 high and scrolls.
    ASSERT_NE (binder().getBandPlayer(), nullptr);
    BandMixWindow small (riffmill->getPanel(), *binder().getBandPlayer(), {}, 330);
    const auto smallShot = shoot (small, "zellbox-band-mix-small",
                                  [&] (const juce::Image& image) { return accentIn (image, padLowCut) > 100; });
    ASSERT_TRUE (smallShot.isValid());
    EXPECT_EQ (smallShot.getHeight(), 300);
    EXPECT_TRUE (dynamic_cast<BandMixWindow::ScrollView*> (small.getContentComponent())->isVerticalScrollBarShown());
}
