#include "../app/UiTestSupport.h"
#include "../engine/EngineTestSupport.h"

#include "engine/playback/TransportControl.h"
#include "project/MainWindow.h"
#include "tracks/TempoMapPanel.h"

#include "../platform/X11TestDisplay.h"

namespace
{
struct MainWindowTransportSlots : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        window = std::make_unique<MainWindow> ("Zellbox 1.0.11", engine);
        settle();
        ASSERT_NE (window->getProjectManager().getEdit(), nullptr);
    }

    void TearDown() override
    {
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    static std::vector<juce::DocumentWindow*> windowsNamed (const juce::String& name)
    {
        std::vector<juce::DocumentWindow*> found;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (w->getName() == name)
                    found.push_back (w);

        return found;
    }

    engine::Edit& edit() { return *window->getProjectManager().getEdit(); }
    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }

    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    std::unique_ptr<MainWindow> window;
};
} // namespace

TEST_F (MainWindowTransportSlots, TheTempoWindowOpensOnceWithTheSongsTempo)
{
    edit().tempoSequence.getTempo (0)->setBpm (97.5);
    edit().getUndoManager().clearUndoHistory();
    bar().onTempoAndTimeSignature();
    settle();
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "opening the window changed the song";
    EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), 97.5);

    auto shown = windowsNamed ("Tempo & Time Signature");
    ASSERT_EQ (shown.size(), 1u);
    auto* panel = dynamic_cast<TempoMapPanel*> (shown[0]->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 470);
    EXPECT_EQ (panel->getHeight(), 400);
    EXPECT_DOUBLE_EQ (panel->bpmSlider.getValue(), 97.5);

    // Closing only hides it; asking again brings the same window back.
    shown[0]->closeButtonPressed();
    bar().onTempoAndTimeSignature();
    settle();
    EXPECT_EQ (windowsNamed ("Tempo & Time Signature"), shown);
    EXPECT_TRUE (shown[0]->isVisible());

    // It goes with the project.
    window->getProjectManager().newProject();
    settle();
    EXPECT_TRUE (windowsNamed ("Tempo & Time Signature").empty());
}

TEST_F (MainWindowTransportSlots, LoopNeedsARegionAndPunchIsTheEditsSwitch)
{
    auto& transport = edit().getTransport();

    bar().onLoopChanged (true);
    EXPECT_FALSE (transport.isLooping()) << "no loop region yet";

    transport.setLoopRange ({1.0, 3.0});
    bar().onLoopChanged (true);
    EXPECT_TRUE (transport.isLooping());
    bar().onLoopChanged (false);
    EXPECT_FALSE (transport.isLooping());

    bar().onPunchChanged (true);
    EXPECT_TRUE (transport.isPunchEnabled());
    bar().onPunchChanged (false);
    EXPECT_FALSE (transport.isPunchEnabled());
}
