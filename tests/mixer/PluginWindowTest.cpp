#include "EffectEditorTestSupport.h"
#include "PluginLogTestSupport.h"

#include "../app/UiTestSupport.h"
#include "mixer/BrowserPanel.h"
#include "mixer/CompressorEditor.h"
#include "mixer/DelayEditor.h"
#include "mixer/EQEditor.h"
#include "mixer/GateEditor.h"
#include "mixer/GenericPluginEditor.h"
#include "mixer/LimiterEditor.h"
#include "mixer/LowPassEditor.h"
#include "mixer/ModulationEditor.h"
#include "mixer/PluginLog.h"
#include "mixer/PresetHostComponent.h"
#include "mixer/SoundFontEditor.h"
#include "engine/playback/TransportControl.h"

// The plugin windows the browser keeps: one per plugin, with the editor its class asks for.
namespace
{
struct PluginWindows : public editortest::EditorFixture
{
    /** A browser panel in a main window on the screen, as the program holds it. */
    struct BrowserOnScreen
    {
        explicit BrowserOnScreen (engine::Engine& engine)
            : browser (engine)
        {
            main.setContentNonOwned (&browser, false);
            main.setBounds (0, 0, 600, 400);
            main.setVisible (true);
        }

        ~BrowserOnScreen()
        {
            browser.closeAllPluginWindows();
            main.clearContentComponent();
        }

        juce::DocumentWindow main{"main", juce::Colours::black, 0};
        BrowserPanel browser;
    };

    /** The plugin log's lines. */
    static juce::StringArray logLines()
    {
        return juce::StringArray::fromLines (zell::pluginLogFile().loadFileAsString().trimEnd());
    }
};

TEST_F (PluginWindows, EachBuiltInPluginGetsItsOwnEditor)
{
    struct Case
    {
        const char* type;
        std::function<bool (juce::Component*)> isRightEditor;
        juce::Rectangle<int> size;
    };

    const auto is = [] (auto* wanted)
    { return [] (juce::Component* c) { return dynamic_cast<decltype (wanted)> (c) != nullptr; }; };
    const Case cases[] = {
        {"soundFont", is ((SoundFontEditor*)nullptr), {460, 270}},
        {"4bandEq", is ((EQEditor*)nullptr), {540, 320}},
        {"compressor", is ((CompressorEditor*)nullptr), {520, 440}},
        {"zellLimiter", is ((LimiterEditor*)nullptr), {480, 230}},
        {"zellGate", is ((GateEditor*)nullptr), {480, 262}},
        {"delay", is ((DelayEditor*)nullptr), {520, 300}},
        {"lowpass", is ((LowPassEditor*)nullptr), {520, 280}},
        {"chorus", is ((ModulationEditor*)nullptr), {520, 310}},
        {"phaser", is ((ModulationEditor*)nullptr), {520, 280}},
        {"reverb", is ((GenericPluginEditor*)nullptr), {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto plugin = make<engine::Plugin> (c.type);
        ASSERT_NE (plugin, nullptr);
        auto editor = PluginWindow::createEditorFor (*plugin);
        EXPECT_TRUE (c.isRightEditor (editor.get()));

        if (!c.size.isEmpty())
            EXPECT_EQ (editor->getBounds(), c.size.withPosition (0, 0));
    }
}

TEST_F (PluginWindows, OpeningAPluginTwiceGivesOneWindowBroughtToTheFront)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    BrowserOnScreen shown (engine);
    auto& browser = shown.browser;

    auto compressor = make<engine::Plugin> ("compressor");
    auto gate = make<engine::Plugin> ("zellGate");
    browser.openPluginWindow (*compressor);
    ASSERT_EQ (browser.pluginWindows.size(), 1);
    auto* first = browser.pluginWindows[0];
    EXPECT_EQ (first->getName(), "Compressor");
    EXPECT_NE (dynamic_cast<CompressorEditor*> (first->getEditor()), nullptr);
    EXPECT_EQ (first->getContentComponent()->getBounds().getWidth(), 520);
    EXPECT_TRUE (first->isVisible());

    browser.openPluginWindow (*gate);
    ASSERT_EQ (browser.pluginWindows.size(), 2);
    browser.pluginWindows[1]->toFront (false);
    const auto order = [&]
    {
        juce::Array<juce::Component*> shown;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            shown.add (juce::Desktop::getInstance().getComponent (i));

        return shown;
    };

    // Asked again, the compressor's window comes to the front and no second one is made.
    browser.openPluginWindow (*compressor);
    EXPECT_EQ (browser.pluginWindows.size(), 2);
    EXPECT_EQ (browser.pluginWindows[0], first);
    EXPECT_GT (order().indexOf (first), order().indexOf (browser.pluginWindows[1]));

    // The close button removes the window, deleted once its handler has returned; closing them all runs no
    // callbacks.
    juce::Component::SafePointer<PluginWindow> closing (first);
    first->closeButtonPressed();
    ASSERT_EQ (browser.pluginWindows.size(), 1);
    ASSERT_NE (closing, nullptr) << "deleted inside its own close handler";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (closing, nullptr);
    EXPECT_EQ (&browser.pluginWindows[0]->getPlugin(), gate.get());
    browser.closeAllPluginWindows();
    EXPECT_TRUE (browser.pluginWindows.isEmpty());
}

// An outside plugin opens with its own editor under the preset bar, once, and is logged once; a built-in one writes
// nothing to the log; a plugin without an editor gets the generic one, and the log says so.
TEST_F (PluginWindows, OutsidePluginsOpenWithTheirEditorsAndEachOpeningIsLoggedOnce)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    BrowserOnScreen shown (engine);
    auto& browser = shown.browser;
    zell::pluginLogFile().deleteFile();

    auto gain = makeExternal ("ZellTestGain");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->getAudioPluginInstance(), nullptr) << gain->getLoadError();
    EXPECT_TRUE (gain->getAudioPluginInstance()->hasEditor());
    browser.openPluginWindow (*gain);
    ASSERT_EQ (browser.pluginWindows.size(), 1);
    auto* window = browser.pluginWindows[0];
    EXPECT_EQ (window->getName(), "ZellTestGain");
    auto* own = dynamic_cast<juce::AudioProcessorEditor*> (window->getEditor());
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (own), nullptr);

    // The 300 x 120 editor sits under the 30-pixel bar in a host at least 360 wide.
    auto* host = dynamic_cast<PresetHostComponent*> (window->getContent());
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getLocalBounds(), juce::Rectangle<int> (0, 0, 360, 150));
    EXPECT_EQ (own->getBounds(), juce::Rectangle<int> (0, 30, 300, 120));
    EXPECT_EQ (host->getPresetBar().getBounds(), juce::Rectangle<int> (0, 0, 360, 30));

    // Asked again: the same window, and no second line.
    browser.openPluginWindow (*gain);
    EXPECT_EQ (browser.pluginWindows.size(), 1);
    auto compressor = make<engine::Plugin> ("compressor");
    browser.openPluginWindow (*compressor);
    ASSERT_EQ (browser.pluginWindows.size(), 2);
    ASSERT_EQ (logLines().size(), 1) << logLines().joinIntoString ("\n");

    EXPECT_EQ (plugintest::singleOpenedLine (zell::pluginLogFile()), "match");
    EXPECT_TRUE (logLines()[0].contains ("] opened ZellTestGain ")) << logLines()[0];
    EXPECT_TRUE (logLines()[0].contains (" by Zellbox Tests (VST3, effect, 2 in / 2 out) ")) << logLines()[0];
    EXPECT_TRUE (logLines()[0].contains ("  editor 300x120  display scale ")) << logLines()[0];

    // The sine has no editor of its own: its parameters' generic editor.
    auto sine = makeExternal ("ZellTestSine");
    ASSERT_NE (sine, nullptr);
    browser.openPluginWindow (*sine);
    ASSERT_EQ (browser.pluginWindows.size(), 3);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (browser.pluginWindows[2]->getEditor()), nullptr);
    ASSERT_EQ (logLines().size(), 2);
    EXPECT_TRUE (logLines()[1].contains ("] opened ZellTestSine ")) << logLines()[1];
    EXPECT_TRUE (logLines()[1].contains (", instrument, ")) << logLines()[1];
    EXPECT_TRUE (logLines()[1].contains ("  (no editor of its own - showing its controls)  display scale "))
        << logLines()[1];
}

// An outside plugin that is not ready is tried on every tick: the failure is logged and shown once, after 50 failed
// attempts and never while the engine still makes the plugin, and an editor that comes later still shows.
TEST_F (PluginWindows, AnOutsidePluginIsWaitedForThenExplainedAndStillShownWhenItComesLate)
{
    struct Case
    {
        const char* name;
        int notReady;  // failed attempts before it is ready; -1 never
        bool creating; // the engine says it is still making the plugin
        const char* openedLine;
    };

    const Case cases[] = {
        {"never ready", -1, false, nullptr},
        {"ready after 73 attempts", 73, false, "] opened LATE (7 s) ZellTestGain "},
        {"still being made for 30 s", 300, true, "] opened ZellTestGain "},
    };

    auto gain = makeExternal ("ZellTestGain");
    ASSERT_NE (gain, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zell::pluginLogFile().deleteFile();
        PluginWindow window (*gain);
        int asked = 0;
        window.readiness = [&]
        {
            const auto ready = c.notReady >= 0 && asked >= c.notReady;
            ++asked;
            return PluginWindow::Readiness{ready, c.creating && !ready};
        };

        EXPECT_FALSE (window.tryShowEditor());
        EXPECT_EQ (window.getContent(), nullptr);

        // The timer driven by hand: 50 more attempts in all without a word, the 51st says why.
        for (int tick = 1; tick < 50; ++tick)
            window.timerCallback();

        EXPECT_EQ (window.getAttempts(), 50);
        EXPECT_FALSE (window.isFailureShown());
        EXPECT_FALSE (zell::pluginLogFile().exists());

        for (int tick = 0; tick < 400 && window.getEditor() == nullptr; ++tick)
        {
            window.timerCallback();

            if (!c.creating && c.notReady < 0 && tick == 0)
            {
                EXPECT_TRUE (window.isFailureShown());
                ASSERT_EQ (logLines().size(), 1);
                EXPECT_TRUE (logLines()[0].contains ("] FAILED to open ZellTestGain ")) << logLines()[0];
                EXPECT_EQ (window.getName(), "ZellTestGain - could not be opened");
                auto* text = dynamic_cast<juce::Label*> (window.getContent());
                ASSERT_NE (text, nullptr);
                EXPECT_EQ (text->getBounds().getWidth(), 560);
                EXPECT_TRUE (
                    text->getText().startsWith ("ZellTestGain could not be opened.\n\nWhat the plugin said:\n"));
                EXPECT_TRUE (text->getText().endsWith ("\n    " + zell::pluginLogFile().getFullPathName()));
            }
        }

        if (c.openedLine == nullptr)
        {
            // However long it waits, one failure line.
            EXPECT_EQ (window.getEditor(), nullptr);
            ASSERT_EQ (logLines().size(), 1);
            EXPECT_TRUE (logLines()[0].contains ("  -  "));
            continue;
        }

        ASSERT_NE (window.getEditor(), nullptr);
        EXPECT_EQ (window.getAttempts(), c.notReady);
        EXPECT_EQ (window.isFailureShown(), !c.creating);
        EXPECT_EQ (window.getName(), "ZellTestGain");
        const auto lines = logLines();
        ASSERT_EQ (lines.size(), c.creating ? 1 : 2) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[lines.size() - 1].contains (c.openedLine)) << lines[lines.size() - 1];
    }
}

// The host's size from its editor's: at least 360 x 120, within the display, and 30 more for the bar.
TEST_F (PluginWindows, TheHostTakesTheEditorsSizeWithinLimitsPlusTheBar)
{
    struct Case
    {
        const char* name;
        std::optional<juce::Point<int>> editor;
        std::optional<juce::Rectangle<int>> userArea;
        juce::Point<int> host;
    };

    const juce::Rectangle<int> screen (0, 0, 1280, 1000);
    const Case cases[] = {
        {"small editor", juce::Point<int> (200, 80), screen, {360, 150}},
        {"no editor", std::nullopt, screen, {420, 290}},
        {"tall editor", juce::Point<int> (500, 4000), screen, {500, 930 + 30}},
        {"wide editor", juce::Point<int> (3000, 200), screen, {1280, 230}},
        {"no display", juce::Point<int> (3000, 4000), std::nullopt, {3000, 4030}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PresetHostComponent::sizeFor (c.editor, c.userArea), c.host);
    }

    // A real host follows its editor when the editor resizes itself.
    auto reverb = make<engine::Plugin> ("reverb");
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (200, 80);
    auto* shown = editor.get();
    PresetHostComponent host (*reverb, std::move (editor));
    EXPECT_EQ (host.getWidth(), 360);
    EXPECT_EQ (host.getHeight(), 150);
    EXPECT_EQ (shown->getPosition(), juce::Point<int> (0, 30));
    shown->setSize (400, 300);
    EXPECT_EQ (host.getWidth(), 400);
    EXPECT_EQ (host.getHeight(), 330);
    EXPECT_EQ (host.getPresetBar().getBounds(), juce::Rectangle<int> (0, 0, 400, 30));
}

// Space alone plays and stops the plugin's edit; with Ctrl (or Shift or Alt) it is left to others.
TEST_F (PluginWindows, SpaceAloneTogglesTheTransport)
{
    auto delay = make<engine::Plugin> ("delay");
    PluginWindow window (*delay);
    auto& transport = edit.getTransport();
    ASSERT_FALSE (transport.isPlaying());

    for (const auto mods :
         {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::altModifier})
    {
        EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys (mods), 0)))
            << mods;
        EXPECT_FALSE (transport.isPlaying());
    }

    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (transport.isPlaying());
}
} // namespace
