#include "../app/UiTestSupport.h"
#include "tracks/ClipComponentTestSupport.h"

#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/ChannelStripWindow.h"
#include "mixer/MasterPanelRules.h"
#include "mixer/MixerRackRules.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"
#include "project/ChannelStripCommand.h"

// The main window's channel-strip command: one window per track and one for the master, kept in the list of the
// edit's windows, closed by its close button (deleted after its handler) and when its track leaves the edit.
namespace
{
using StripCommand = cliptest::ClipFixture;

TEST_F (StripCommand, OneWindowPerTrackAndOneForTheMasterAndARemovedTracksWindowCloses)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    juce::Component owner;
    owner.setSize (200, 200);
    owner.addToDesktop (0);
    juce::OwnedArray<juce::DocumentWindow> windows;
    track->setName ("Bass");

    // No strip, no window.
    EXPECT_EQ (mainwindow::openChannelStrip (windows, track->pluginList, track.get(), owner), nullptr);
    EXPECT_TRUE (windows.isEmpty());

    zell::addChannelStrip (track->pluginList, zell::mixer::faderIndex (*track));
    auto* first = mainwindow::openChannelStrip (windows, track->pluginList, track.get(), owner);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Channel Strip  -  Bass");
    EXPECT_FALSE (first->closed);
    EXPECT_EQ (mainwindow::openChannelStrip (windows, track->pluginList, track.get(), owner), first);

    // An older strip without gate and meter is completed before it shows.
    auto& master = edit.getMasterPluginList();
    ASSERT_EQ (zell::mixer::addMasterStrip (master), zell::mixer::MasterAddResult::added);
    auto parts = zell::findStripParts (master);
    parts.gate->deleteFromParent();
    parts.meter->deleteFromParent();
    auto* masterWindow = mainwindow::openChannelStrip (windows, master, nullptr, owner);
    ASSERT_NE (masterWindow, nullptr);
    EXPECT_EQ (masterWindow->getName(), "Master Strip");
    EXPECT_NE (zell::findStripParts (master).gate, nullptr);
    EXPECT_NE (zell::findStripParts (master).meter, nullptr);
    EXPECT_EQ (mainwindow::openChannelStrip (windows, master, nullptr, owner), masterWindow);
    EXPECT_EQ (windows.size(), 2);

    // The close button takes the window out of the list at once, so the next request makes a new one; it is
    // deleted once its handler has returned.
    juce::Component::SafePointer<ChannelStripWindow> closing (masterWindow);
    masterWindow->closeButtonPressed();
    EXPECT_EQ (windows.size(), 1);
    ASSERT_NE (closing, nullptr) << "deleted inside its own handler";
    EXPECT_FALSE (closing->isVisible());
    closing->closeButtonPressed();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (closing, nullptr);
    EXPECT_EQ (windows.size(), 1);

    // A track that leaves the edit takes its window with it once the tracks are reported changed.
    mainwindow::closeStripWindowsOfRemovedTracks (windows);
    EXPECT_EQ (windows.size(), 1);
    edit.deleteTrack (track.get());
    mainwindow::closeStripWindowsOfRemovedTracks (windows);
    EXPECT_TRUE (windows.isEmpty());
}
} // namespace
