/*
 * Calls the callbacks of the transport bar, mixer, timeline and master panel directly, then checks
 * which windows the main window holds, who owns them natively and how long they live. The fixture
 * builds a fresh main window for each test, and settle() runs the message loop so that deferred
 * work gets done. Closing has two stages in several tests: the main window drops its pointer at
 * once, and the object is deleted when the loop next runs. Pointers to such windows are therefore
 * SafePointers, which turn null on deletion.
 */
#include "MainWindowTestSupport.h"

#include "app/AboutBox.h"
#include "app/LoopbackHttpServer.h"
#include "app/MidiMonitor.h"
#include "app/Toast.h"
#include "app/UpdateCheck.h"
#include "mixer/ChannelStripWindow.h"
#include "mixer/MasterPanelRules.h"
#include "mixer/MixerRackRules.h"
#include "mixer/MonoCheckProcessor.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/StripParts.h"
#include "platform/WindowOwnership.h"
#include "tracks/KeyboardPanel.h"
#include "tracks/TempoMapPanel.h"

// The main window's tool windows and the strip windows it keeps: made once or made anew as each one's use asks,
// each owned by the main window.
using namespace mainwindowtest;

namespace
{
struct ToolWindows : public MainWindowFixture
{
    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }

    /** Whether the window's native window is owned by the main window's. */
    bool ownedByMainWindow (juce::Component& tool) const
    {
        // A component has a peer only while it is on the desktop, so a tool that was not opened
        // gives false here instead of a null dereference.
        auto* peer = tool.getPeer();
        auto* mainPeer = window->getPeer();
        return peer != nullptr && mainPeer != nullptr &&
               zell::platform::WindowOwnership::getOwner (peer->getNativeHandle()) == mainPeer->getNativeHandle();
    }

    /** An audio track of the edit named name, with a channel strip unless asked otherwise. */
    engine::AudioTrack& trackWithStrip (const juce::String& name, bool withStrip = true)
    {
        // The caller gets a plain reference that relies on the edit to keep the track, so it must
        // not be used after the project is replaced.
        auto track = edit().insertNewAudioTrack ({});
        track->setName (name);

        if (withStrip)
            zell::addChannelStrip (track->pluginList, zell::mixer::faderIndex (*track));

        return *track;
    }

    // This is the main window's live list, not a copy: sizes and indexes read through it change as
    // strip windows open and close.
    const juce::OwnedArray<juce::DocumentWindow>& strips() const { return window->getFloatingWindows(); }
};
} // namespace

TEST_F (ToolWindows, TheSettingsAndTempoWindowsAreMadeOnceOwnedAndShownAgain)
{
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::function<PanelWindow*()> shown;
        int width, height;
    };
    // The lambdas ask the window afresh on each call, so the same shown() gives null before the
    // first use and the window afterwards.
    const Case cases[] = {
        {"Audio & Input Settings", [this] { bar().onShowAudioSettings(); },
         [this] { return window->getAudioSettingsWindow(); }, 430, 500},
        {"Tempo & Time Signature", [this] { bar().onTempoAndTimeSignature(); },
         [this] { return window->getTempoMapWindow(); }, 470, 400},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Nothing is built ahead of the first use. Without this check, a window made at start-up
        // would pass the rest of the case.
        EXPECT_EQ (c.shown(), nullptr);
        c.open();
        settle();
        auto* first = c.shown();
        ASSERT_NE (first, nullptr);
        auto* panel = first->getContentComponent();
        EXPECT_EQ (first->getName(), c.name);
        EXPECT_EQ (panel->getWidth(), c.width);
        EXPECT_EQ (panel->getHeight(), c.height);
        EXPECT_TRUE (ownedByMainWindow (*first));

        // The close button only hides it; the next use shows the same window and panel.
        first->closeButtonPressed();
        EXPECT_FALSE (first->isVisible());
        c.open();
        settle();
        EXPECT_EQ (c.shown(), first);
        // Comparing the content pointer as well shows that the panel was kept, not just the frame
        // around it.
        EXPECT_EQ (first->getContentComponent(), panel);
        EXPECT_TRUE (first->isVisible());
    }
}

TEST_F (ToolWindows, TheTempoWindowShowsTheTempoOfTheEditOpenNow)
{
    // 97.5 differs from the 120 of a new edit, so the slider can only show it by reading this
    // edit.
    edit().tempoSequence.getTempo (0)->setBpm (97.5);
    bar().onTempoAndTimeSignature();
    auto* panel = dynamic_cast<TempoMapPanel*> (window->getTempoMapWindow()->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_DOUBLE_EQ (panel->bpmSlider.getValue(), 97.5);

    // New: the window goes with the old edit, and the next use builds it for the new one.
    questions->answer = 2;
    // If New asks about the changed tempo, the answer 2 goes straight to its callback and no box
    // waits. The checks below need New to go ahead.
    bar().onNewProject();
    settle();
    EXPECT_EQ (window->getTempoMapWindow(), nullptr);
    bar().onTempoAndTimeSignature();
    // The old panel died with its window, so the pointer has to be fetched again before the slider
    // is read.
    panel = dynamic_cast<TempoMapPanel*> (window->getTempoMapWindow()->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_DOUBLE_EQ (panel->bpmSlider.getValue(), 120.0);
}

TEST_F (ToolWindows, TheMidiMonitorIsANewWindowAfterEachClose)
{
    bar().onShowMidiMonitor();
    // The monitor is deleted after its close handler, so a raw pointer could not tell "still
    // alive" from "gone".
    juce::Component::SafePointer<zell::MidiMonitorWindow> first (window->getMidiMonitorWindow());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "MIDI monitor");
    EXPECT_EQ (first->getWidth(), 600);
    EXPECT_EQ (first->getHeight(), 400);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (ownedByMainWindow (*first));

    // Asked again while open, it stays the one window.
    bar().onShowMidiMonitor();
    EXPECT_EQ (window->getMidiMonitorWindow(), first.getComponent());

    // Its close button lets go of it at once and deletes it after the handler, with the inputs its panel opened.
    first->closeButtonPressed();
    EXPECT_EQ (window->getMidiMonitorWindow(), nullptr);
    ASSERT_NE (first, nullptr) << "deleted inside its own close handler";
    EXPECT_FALSE (first->isVisible());
    // A second press while the deletion is pending must be harmless: the window is already out of
    // the main window's hands and must still be deleted just once.
    first->closeButtonPressed();
    settle();
    EXPECT_EQ (first, nullptr);

    bar().onShowMidiMonitor();
    ASSERT_NE (window->getMidiMonitorWindow(), nullptr);
    EXPECT_TRUE (window->getMidiMonitorWindow()->isVisible());
    EXPECT_TRUE (ownedByMainWindow (*window->getMidiMonitorWindow()));
}

TEST_F (ToolWindows, TheWeeklyUpdateCheckChosenTwiceStaysAsItWas)
{
    // The fixture's TearDown resets clickOn and countInBars but not this switch, so the test puts
    // the user's value back itself.
    const auto before = zell::updates::isEnabled();

    for (const auto start : {true, false})
    {
        SCOPED_TRACE (start ? "on" : "off");
        zell::settings::setBool ("updateCheck", start);
        bar().onToggleUpdateCheck();
        EXPECT_EQ (bar().isUpdateCheckOn(), !start);
        // The value is read from the settings file by a separate process, which proves it reached
        // the disk. Starting from true, the first toggle stores 0 and the second stores 1 again.
        EXPECT_EQ (storedSettings ({"updateCheck"})[0], juce::String ("updateCheck=") + (start ? "0" : "1"));
        bar().onToggleUpdateCheck();
        EXPECT_EQ (bar().isUpdateCheckOn(), start);
        EXPECT_EQ (storedSettings ({"updateCheck"})[0], juce::String ("updateCheck=") + (start ? "1" : "0"));
    }

    zell::settings::setBool ("updateCheck", before);
}

TEST_F (ToolWindows, CheckForUpdatesNowShowsTheFeedsAnswer)
{
    // Kept so that the time of a check made here does not stay in the settings after the test.
    const auto lastCheck = zell::settings::getString ("updateLastCheck", {});
    zell::testing::LoopbackHttpServer server (
        [] (const juce::String&)
        {
            // The raw new does not leak: juce::var takes a counted reference to the object and
            // frees it once the reply text is made.
            auto* feed = new juce::DynamicObject();
            feed->setProperty ("version", zell::applicationVersion());
            feed->setProperty ("download", "https://zellbox.org/download");
            feed->setProperty ("notes", "");
            feed->setProperty ("summary", "");
            return zell::testing::LoopbackHttpServer::Reply{200, juce::JSON::toString (juce::var (feed))};
        });
    ASSERT_TRUE (server.isListening());
    // Keeps a proxy set in the environment from taking the request to the loopback server.
    setenv ("no_proxy", "127.0.0.1", 1);
    setenv ("ZELLBOX_UPDATE_FEED", server.address ("/latest.json").toRawUTF8(), 1);
    // A toast left from earlier with the same text would satisfy shows() before the feed had
    // answered.
    zell::Toast::deleteAllLiveToasts();

    bar().onCheckForUpdates();
    const auto wanted = "You have the latest version (" + zell::applicationVersion() + ").";
    const auto shows = [&]
    {
        for (auto* toast : zell::Toast::liveToasts())
            if (toast->getText() == wanted)
                return true;

        return false;
    };

    // The answer comes over HTTP and then through the message loop, so this waits up to 300 turns
    // of 30 ms, about 9 seconds, and stops as soon as the toast is there.
    for (int i = 0; i < 300 && !shows(); ++i)
        settle();

    EXPECT_TRUE (shows()) << wanted;
    EXPECT_EQ (server.requestCount(), 1);
    unsetenv ("ZELLBOX_UPDATE_FEED");
    zell::Toast::deleteAllLiveToasts();
    zell::settings::setString ("updateLastCheck", lastCheck);
}

TEST_F (ToolWindows, TheMasterMeterKeepsItsSmallestSizeAndShowsAMonoCheckAlreadyOn)
{
    // Switched on before the meter exists, so its button can be right only by reading the engine's
    // state when it is built.
    zell::MonoCheckProcessor::setOn (engine, true);
    bar().onShowMasterMeter (true);
    auto* meter = window->getMasterMeterWindow();
    ASSERT_NE (meter, nullptr);
    EXPECT_TRUE (ownedByMainWindow (*meter));
    EXPECT_TRUE (meter->getMeterComponent().getMonoButton().getToggleState());
    ASSERT_NE (meter->getConstrainer(), nullptr);
    EXPECT_EQ (meter->getConstrainer()->getMinimumWidth(), 170);
    EXPECT_EQ (meter->getConstrainer()->getMinimumHeight(), 300);

    // Closing it turns the check off; the setting says it is closed.
    bar().onShowMasterMeter (false);
    EXPECT_EQ (window->getMasterMeterWindow(), nullptr);
    EXPECT_FALSE (zell::MonoCheckProcessor::isOn (engine));
    // The default passed is true, so a key that was not written would fail here; only a stored
    // false passes.
    EXPECT_FALSE (zell::settings::getBool ("masterMeterOpen", true));
}

TEST_F (ToolWindows, OneStripWindowPerTrackAndOneForTheMasterWhoeverAsks)
{
    auto& mixer = window->getDockingRoot().getMixerPanel();
    auto& timeline = window->getDockingRoot().getTimeline();
    auto& master = window->getDockingRoot().getMasterPanel();
    auto& bass = trackWithStrip ("Bass");
    auto& keys = trackWithStrip ("Keys");

    // The same track twice, from the mixer and from the timeline: one window.
    mixer.onOpenChannelStrip (bass);
    ASSERT_EQ (strips().size(), 1);
    auto* bassWindow = strips()[0];
    EXPECT_EQ (bassWindow->getName(), "Channel Strip  -  Bass");
    EXPECT_TRUE (ownedByMainWindow (*bassWindow));
    mixer.onOpenChannelStrip (bass);
    timeline.onOpenChannelStrip (bass, nullptr);
    EXPECT_EQ (strips().size(), 1);

    // The master's strip and a track's open together; a second master request raises the open one.
    ASSERT_EQ (zell::mixer::addMasterStrip (edit().getMasterPluginList()), zell::mixer::MasterAddResult::added);
    // The strip was added to the master's plugin list just before, so this request has something
    // to show. Its window is appended after the one for Bass, at index 1.
    master.onOpenMasterStrip();
    ASSERT_EQ (strips().size(), 2);
    auto* masterWindow = strips()[1];
    EXPECT_EQ (masterWindow->getName(), "Master Strip");
    master.onOpenMasterStrip();
    EXPECT_EQ (strips().size(), 2);

    // A strip without its compressor opens nothing, silently.
    auto parts = zell::findStripParts (keys.pluginList);
    ASSERT_NE (parts.comp, nullptr);
    // Takes away one part and leaves the rest, so the request below meets a half strip rather than
    // a track without one.
    parts.comp->deleteFromParent();
    mixer.onOpenChannelStrip (keys);
    EXPECT_EQ (strips().size(), 2);

    // The close button: out of the list at once, deleted after its handler.
    juce::Component::SafePointer<juce::DocumentWindow> closing (bassWindow);
    bassWindow->closeButtonPressed();
    // Two windows were open, so one is left, the master's. Opening Bass again below brings the
    // count back to two.
    EXPECT_EQ (strips().size(), 1);
    EXPECT_NE (closing, nullptr);
    settle();
    EXPECT_EQ (closing, nullptr);
    mixer.onOpenChannelStrip (bass);
    EXPECT_EQ (strips().size(), 2);
}

TEST_F (ToolWindows, NoCurrentTrackClearsTheKeyboardAndTheMixerFollowsTheTimeline)
{
    // This root is the docking root and hides the fixture's folder of the same name.
    auto& root = window->getDockingRoot();
    auto& timeline = root.getTimeline();
    auto& bass = trackWithStrip ("Bass", false);
    auto& keys = trackWithStrip ("Keys", false);
    settle();

    timeline.selectTrack (&bass, {});
    // Ctrl adds Keys to the selection instead of replacing Bass; the keyboard then targets the
    // track picked last.
    timeline.selectTrack (&keys, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (root.getKeyboardPanel().getTargetTrack(), &keys);

    // Only the callback is run; the timeline's own selection still holds both tracks. The mixer's
    // two marks must therefore come from that selection, not from the null argument.
    timeline.onSelectedTrackChanged (nullptr);
    EXPECT_EQ (root.getKeyboardPanel().getTargetTrack(), nullptr);
    const auto marked = root.getMixerPanel().getSelectedTracks();
    EXPECT_EQ (marked.size(), 2);
    EXPECT_TRUE (marked.contains (&bass) && marked.contains (&keys));
}

TEST_F (ToolWindows, APluginThatLeavesTheEditTakesItsWindow)
{
    auto& browser = window->getDockingRoot().getBrowserPanel();
    auto& track = trackWithStrip ("Bass");
    auto* eq = zell::findStripParts (track.pluginList).eq;
    ASSERT_NE (eq, nullptr);
    browser.openPluginWindow (*eq);
    ASSERT_EQ (browser.pluginWindows.size(), 1);

    auto* other = zell::findStripParts (track.pluginList).comp;
    // The compressor has no open window, so this must leave the equaliser's alone: windows are
    // matched by plugin, not by track.
    window->getDockingRoot().getTimeline().onClosePluginWindow (*other);
    EXPECT_EQ (browser.pluginWindows.size(), 1) << "another plugin's window closed";
    window->getDockingRoot().getTimeline().onClosePluginWindow (*eq);
    EXPECT_TRUE (browser.pluginWindows.isEmpty());
}
