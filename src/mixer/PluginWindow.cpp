#include "mixer/PluginWindow.h"

#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ChorusPlugin.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/PhaserPlugin.h"
#include "mixer/CompressorEditor.h"
#include "mixer/DelayEditor.h"
#include "mixer/EQEditor.h"
#include "mixer/GateEditor.h"
#include "mixer/GenericPluginEditor.h"
#include "mixer/LimiterEditor.h"
#include "mixer/LowPassEditor.h"
#include "mixer/ModulationEditor.h"
#include "mixer/SoundFontEditor.h"
#include "plugins/SoundFontPlugin.h"

namespace
{
ModulationEditor::Config chorusConfig (engine::ChorusPlugin& chorus)
{
    ModulationEditor::Config config;
    config.title = "Chorus";
    config.getRate = [&chorus] { return (double)chorus.getSpeedHz(); };
    config.setRate = [&chorus] (double v) { chorus.setSpeedHz ((float)v); };
    config.rateMin = 0.05;
    config.rateMax = 10.0;
    config.getDepth = [&chorus] { return (double)chorus.getDepthMs(); };
    config.setDepth = [&chorus] (double v) { chorus.setDepthMs ((float)v); };
    config.depthMin = 0.1;
    config.depthMax = 10.0;
    config.depthUnit = " ms";
    config.extraRows.push_back ({"Width",
                                 [&chorus] { return chorus.getWidth(); },
                                 [&chorus] (float v) { chorus.setWidth (v); },
                                 0.0,
                                 1.0,
                                 0.01,
                                 {}});
    config.extraRows.push_back ({"Mix",
                                 [&chorus] { return chorus.getMixProportion(); },
                                 [&chorus] (float v) { chorus.setMixProportion (v); },
                                 0.0,
                                 1.0,
                                 0.01,
                                 {}});
    return config;
}

ModulationEditor::Config phaserConfig (engine::PhaserPlugin& phaser)
{
    ModulationEditor::Config config;
    config.title = "Phaser";
    config.getRate = [&phaser] { return (double)phaser.getRate(); };
    config.setRate = [&phaser] (double v) { phaser.setRate ((float)v); };
    config.rateMin = 0.05;
    config.rateMax = 5.0;
    config.getDepth = [&phaser] { return (double)phaser.getDepth(); };
    config.setDepth = [&phaser] (double v) { phaser.setDepth ((float)v); };
    config.depthMin = 1.0;
    config.depthMax = 10.0;
    config.extraRows.push_back ({"Feedback",
                                 [&phaser] { return phaser.getFeedback(); },
                                 [&phaser] (float v) { phaser.setFeedback (v); },
                                 0.0,
                                 0.95,
                                 0.01,
                                 {}});
    return config;
}

/** An outside plugin's own editor comes with the plugin windows of outside plugins; until then it says so. */
std::unique_ptr<juce::Component> notYetEditor (engine::Plugin& plugin)
{
    auto label = std::make_unique<juce::Label>();
    label->setText (plugin.getName() + ": its own editor is " + juce::String (zell::notAvailableYet).toLowerCase() +
                        ".",
                    juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, zell::palette::text);
    label->setColour (juce::Label::backgroundColourId, zell::palette::window);
    label->setSize (420, 120);
    return label;
}
} // namespace

PluginWindow::PluginWindow (engine::Plugin& pluginToShow)
    : juce::DocumentWindow (pluginToShow.getName(), juce::Colour (0xff000000), juce::DocumentWindow::closeButton, false)
    , plugin (&pluginToShow)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    centreWithSize (420, 300);
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
    content.reset();
}

std::unique_ptr<juce::Component> PluginWindow::createEditorFor (engine::Plugin& plugin)
{
    if (auto* p = dynamic_cast<zell::SoundFontPlugin*> (&plugin))
        return std::make_unique<SoundFontEditor> (*p);

    if (auto* p = dynamic_cast<engine::EqualiserPlugin*> (&plugin))
        return std::make_unique<EQEditor> (*p);

    if (auto* p = dynamic_cast<engine::CompressorPlugin*> (&plugin))
        return std::make_unique<CompressorEditor> (*p);

    if (auto* p = dynamic_cast<zell::LimiterPlugin*> (&plugin))
        return std::make_unique<LimiterEditor> (*p);

    if (auto* p = dynamic_cast<zell::GatePlugin*> (&plugin))
        return std::make_unique<GateEditor> (*p);

    if (auto* p = dynamic_cast<engine::DelayPlugin*> (&plugin))
        return std::make_unique<DelayEditor> (*p);

    if (auto* p = dynamic_cast<engine::LowPassPlugin*> (&plugin))
        return std::make_unique<LowPassEditor> (*p);

    if (auto* p = dynamic_cast<engine::ChorusPlugin*> (&plugin))
        return std::make_unique<ModulationEditor> (chorusConfig (*p));

    if (auto* p = dynamic_cast<engine::PhaserPlugin*> (&plugin))
        return std::make_unique<ModulationEditor> (phaserConfig (*p));

    if (dynamic_cast<engine::ExternalPlugin*> (&plugin) != nullptr)
        return notYetEditor (plugin);

    return std::make_unique<GenericPluginEditor> (plugin);
}

bool PluginWindow::tryShowEditor()
{
    const auto centre = getBounds().getCentre();
    showEditor (createEditorFor (*plugin));
    setCentrePosition (centre);
    return true;
}

void PluginWindow::showEditor (std::unique_ptr<juce::Component> editor)
{
    clearContentComponent();
    content = std::move (editor);
    setName (plugin->getName());
    setContentNonOwned (content.get(), true);
}

bool PluginWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::spaceKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        auto& transport = plugin->edit.getTransport();

        if (transport.isPlaying())
            transport.stop (false, false);
        else
            transport.play();

        return true;
    }

    return juce::DocumentWindow::keyPressed (key);
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose (*this);
}
