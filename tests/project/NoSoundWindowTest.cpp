/*
 * Drives the window that explains missing sound from the main window's side: through the Help
 * menu, through the transport bar's slots and through the button in the audio settings. The window
 * is made on first use and then kept, so closing only hides it and a later use shows the same
 * panel with fresh findings. The tests read those findings from the panel's rows. Since clicks and
 * menu choices may take effect later, settle() stands between an action and its check.
 */
#include "MainWindowTestSupport.h"

#include "app/NoSoundPanel.h"
#include "app/NotAvailable.h"
#include "engine/devices/DeviceManager.h"
#include "mixer/AudioDeviceSettingsPanel.h"
#include "platform/CallSlot.h"
#include "engine/model/WaveAudioClip.h"

namespace
{
using zell::nosound::Panel;

struct NoSoundWindowTest : public mainwindowtest::MainWindowFixture
{
    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }

    // Null until the window has been made by a first use. The panel stays reachable while the
    // window is hidden.
    Panel* panel()
    {
        auto* noSound = window->getNoSoundWindow();
        return noSound != nullptr ? dynamic_cast<Panel*> (noSound->getContentComponent()) : nullptr;
    }

    // Titles in the order of the rows, so an index found here can be used on getRows(). The window
    // must have been opened before, as panel() is not tested for null.
    juce::StringArray rowTitles()
    {
        juce::StringArray titles;

        for (auto* row : panel()->getRows())
            titles.add (row->getFinding().title);

        return titles;
    }
};
} // namespace

TEST_F (NoSoundWindowTest, HelpOpensOneWindowWhoseChecksRunAgainOnEveryUse)
{
    EXPECT_EQ (window->getNoSoundWindow(), nullptr) << "made on first use";
    ASSERT_TRUE (bar().onShowNoSoundCheck != nullptr);
    window->getMenuBarModel().menuItemSelected (5, ZellMenuBarModel::helpMenu);
    settle();

    auto* noSound = window->getNoSoundWindow();
    ASSERT_NE (noSound, nullptr);
    auto* first = panel();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (noSound->getName(), "Why is there no sound?");
    EXPECT_EQ (first->getWidth(), 560);
    EXPECT_EQ (first->getHeight(), 520);
    EXPECT_TRUE (noSound->isVisible());
    EXPECT_TRUE (rowTitles().contains ("This project has no clips yet")) << rowTitles().joinIntoString (" | ");

    // A muted track with a clip, made while the window is closed, shows up on the next use in the same panel.
    {
        auto track = edit().insertNewAudioTrack ({}); // let go before the edit is replaced below
        track->insertWaveClip ("Take", "take.wav", {{0.0, 2.0}, 0.0});
        track->setMute (true);
    }

    // The rows still hold the findings of the last run, so the missing "Muted tracks" shows that
    // closing started no new check.
    noSound->closeButtonPressed();
    EXPECT_FALSE (noSound->isVisible());
    EXPECT_FALSE (rowTitles().contains ("Muted tracks")) << "nothing runs while it is hidden";

    zell::callSlot (bar().onShowNoSoundCheck);
    settle();
    EXPECT_EQ (window->getNoSoundWindow(), noSound);
    EXPECT_EQ (panel(), first);
    EXPECT_TRUE (noSound->isVisible());
    EXPECT_TRUE (rowTitles().contains ("Muted tracks")) << rowTitles().joinIntoString (" | ");

    // The edit is asked for anew: after New the panel looks at the new project, and a fix it still shows of the
    // old one changes nothing there.
    auto* muted = panel()->getRows()[rowTitles().indexOf ("Muted tracks")];
    // Held as a copy of its own, so that it can be called after the project it was made for has
    // been replaced.
    const auto fix = muted->getFinding().action;
    manager().newProject();
    settle();
    ASSERT_TRUE (fix != nullptr);
    // Taken after newProject and before the old fix runs, so any change the fix made to the new
    // project would show in the comparison.
    const auto fresh = engine::test::EngineFixture::toXml (edit().state);
    fix();
    EXPECT_EQ (engine::test::EngineFixture::toXml (edit().state), fresh);
    window->showNoSoundCheck();
    EXPECT_FALSE (rowTitles().contains ("Muted tracks"));
    EXPECT_TRUE (rowTitles().contains ("This project has no clips yet"));
}

// Goes through three states of the same slot: empty, replaced by a counter, and the program's own.
// showNoSoundCheck is called after each change, because the buttons take up the slot's state when
// the check runs.
TEST_F (NoSoundWindowTest, TheSettingsButtonsCallTheAudioSettingsSlotOrSayNotAvailable)
{
    // The device is closed, so the first row offers the settings too.
    engine.getDeviceManager().deviceManager.closeAudioDevice();
    const auto saved = bar().onShowAudioSettings;
    bar().onShowAudioSettings = nullptr;
    window->showNoSoundCheck();
    ASSERT_NE (panel(), nullptr);
    auto* noDevice = panel()->getRows()[0];
    ASSERT_EQ (noDevice->getFinding().title, "No audio device is open");

    // The row's own button and the panel's fixed one lead to the same slot, so they must be
    // enabled and disabled together.
    for (auto* button : {&noDevice->getButton(), &panel()->getAudioSettingsButton()})
    {
        EXPECT_FALSE (button->isEnabled());
        EXPECT_EQ (button->getTooltip(), zell::notAvailableYet);
    }

    int opened = 0;
    bar().onShowAudioSettings = [&] { ++opened; };
    window->showNoSoundCheck();
    // Fetched again, as the check has run since and the earlier pointer may belong to a row that
    // is gone.
    noDevice = panel()->getRows()[0];

    for (auto* button : {&noDevice->getButton(), &panel()->getAudioSettingsButton()})
    {
        EXPECT_TRUE (button->isEnabled());
        button->triggerClick();
    }

    // triggerClick only posts the click, so the counter can't be read before the messages have
    // been handled. One click on each of two buttons makes 2.
    settle();
    EXPECT_EQ (opened, 2);

    // The program's own slot opens the Audio & Input Settings window.
    bar().onShowAudioSettings = saved;
    window->showNoSoundCheck();
    panel()->getAudioSettingsButton().triggerClick();
    settle();
    ASSERT_NE (window->getAudioSettingsWindow(), nullptr);
    EXPECT_TRUE (window->getAudioSettingsWindow()->isVisible());
}

// The second click comes while the window is already open and must find the same panel instead of
// making another.
TEST_F (NoSoundWindowTest, TheAudioSettingsWindowsButtonOpensTheSameCheck)
{
    window->showAudioSettings();
    auto* settings = dynamic_cast<AudioDeviceSettingsPanel*> (window->getAudioSettingsWindow()->getContentComponent());
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (settings->getWhyButton().isEnabled());
    settings->getWhyButton().triggerClick();
    settle();
    ASSERT_NE (window->getNoSoundWindow(), nullptr);
    EXPECT_TRUE (window->getNoSoundWindow()->isVisible());
    auto* first = panel();

    settings->getWhyButton().triggerClick();
    settle();
    EXPECT_EQ (panel(), first) << "one window, one panel";
}
