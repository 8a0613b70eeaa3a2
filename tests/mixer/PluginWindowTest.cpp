#include "EffectEditorTestSupport.h"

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
#include "mixer/SoundFontEditor.h"

// The plugin windows the browser keeps: one per plugin, with the editor its class asks for.
namespace
{
using PluginWindows = editortest::EditorFixture;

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

    juce::DocumentWindow main ("main", juce::Colours::black, 0);
    BrowserPanel browser (engine);
    main.setContentNonOwned (&browser, false);
    main.setBounds (0, 0, 600, 400);
    main.setVisible (true);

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

    // The close button removes the window; closing them all runs no callbacks.
    first->closeButtonPressed();
    ASSERT_EQ (browser.pluginWindows.size(), 1);
    EXPECT_EQ (&browser.pluginWindows[0]->getPlugin(), gate.get());
    browser.closeAllPluginWindows();
    EXPECT_TRUE (browser.pluginWindows.isEmpty());
    main.clearContentComponent();
}
} // namespace
