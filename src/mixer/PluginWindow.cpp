/*
 * Shows one plugin in a window and swaps what the window holds. tryShowEditor gives a built-in
 * plugin its editor at once, while an outside plugin goes through tryShowExternalEditor, which
 * asks readiness, counts failed attempts and at some point puts up the failure text. timerCallback
 * repeats this until an editor shows. The component on show is owned by content and only lent to
 * the base window, so each swap detaches the old one before destroying it.
 */
#include "mixer/PluginWindow.h"

#include "app/Palette.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ChorusPlugin.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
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
#include "mixer/PluginLog.h"
#include "mixer/PresetHostComponent.h"
#include "mixer/SoundFontEditor.h"
#include "plugins/SoundFontPlugin.h"

namespace
{
// The functions capture the plugin by reference, so an editor built from this config must be
// destroyed before the plugin is. The casts bridge the editor's doubles and the plugin's floats.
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

// Holds the plugin by reference just as chorusConfig does. depthUnit is left unset here, so the
// depth keeps the Config's default unit.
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

/** The fullest description there is of an outside plugin: its instance's, else the known list's, else the one
    stored in the project. */
juce::PluginDescription descriptionOf (engine::ExternalPlugin& plugin)
{
    // A plugin that failed to load may have no instance, and the log line about that failure still
    // has to name it.
    if (auto* instance = plugin.getAudioPluginInstance())
        return instance->getPluginDescription();

    return plugin.findKnownDescription().value_or (plugin.getPluginDescription());
}
} // namespace

PluginWindow::PluginWindow (engine::Plugin& pluginToShow)
    : juce::DocumentWindow (pluginToShow.getName(), juce::Colour (0xff000000), juce::DocumentWindow::closeButton, false)
    , plugin (&pluginToShow)
{
    // Looks the plugin up afresh on each call, so every attempt sees the engine's present state. A
    // built-in plugin fails the cast and yields false for both fields. An outside one is ready
    // only when it is initialised and also has an instance, because initialisation can end without
    // one.
    readiness = [this]
    {
        auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin.get());
        return Readiness{external != nullptr && external->isFullyInitialised() &&
                             external->getAudioPluginInstance() != nullptr,
                         external != nullptr && external->isInitialisingAsync()};
    };

    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // A provisional size: the window is resized to its content as soon as showEditor or
    // showOpenFailure supplies some.
    centreWithSize (420, 300);
}

PluginWindow::~PluginWindow()
{
    // No tick may arrive during the teardown. The content is then detached from the base window,
    // which does not own it, and destroyed while the plugin its editor refers to is still held.
    stopTimer();
    clearContentComponent();
    content.reset();
}

// The casts are tried from top to bottom and the first match wins, so a class derived from another
// one listed here has to be tested before its base.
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

    // The editor of an outside plugin comes from its processor, which may not exist yet;
    // tryShowExternalEditor deals with that.
    if (dynamic_cast<engine::ExternalPlugin*> (&plugin) != nullptr)
        return {};

    return std::make_unique<GenericPluginEditor> (plugin);
}

juce::Component* PluginWindow::getEditor() const noexcept
{
    // The content is either a preset host or the failure label, and the cast tells them apart.
    // With no content it yields null as well.
    auto* host = dynamic_cast<PresetHostComponent*> (content.get());
    return host != nullptr ? host->getEditor() : nullptr;
}

bool PluginWindow::tryShowEditor()
{
    // Taken before the content changes, because the window then resizes from its top left corner
    // and its centre would wander.
    const auto centre = getBounds().getCentre();

    if (auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin.get()))
    {
        if (!tryShowExternalEditor (*external))
            return false;
    }
    else
    {
        showEditor (createEditorFor (*plugin));
    }

    setCentrePosition (centre);
    return true;
}

bool PluginWindow::tryShowExternalEditor (engine::ExternalPlugin& external)
{
    const auto state = readiness();
    // Fetched apart from the readiness answer, which can be replaced and may say ready when there
    // is no processor; both are checked.
    auto* processor = external.getAudioPluginInstance();

    if (!state.ready || processor == nullptr)
    {
        // Counts on while the engine is still making the plugin. Normally attempt 51 is the first
        // to pass the limit of 50, after about five seconds of retries. If the engine gives up
        // only after 80 attempts, the next one reports the failure at once.
        ++attempts;

        // A plugin the engine is still making is waited for however long it takes.
        if (attempts > attemptsBeforeFailure && !failureShown && !state.beingCreated)
        {
            auto error = external.getLoadError();

            if (error.isEmpty())
                error = "The plugin did not finish loading.";

            zell::pluginLog ("FAILED to open " + zell::describePlugin (descriptionOf (external)) + "  -  " + error);
            showOpenFailure (error);
            // Keeps the log line and the text to a single showing although the timer goes on
            // trying, and marks a later success as late.
            failureShown = true;
        }

        return false;
    }

    std::unique_ptr<juce::Component> editor;

    // JUCE hands the new editor over to the caller, hence the unique_ptr. The call can still
    // return null after hasEditor() said yes, so the code below tests the pointer and not that
    // answer.
    if (processor->hasEditor())
        editor.reset (processor->createEditorIfNeeded());

    // Noted before the fallback fills the pointer, since afterwards the two cases look the same in
    // the log line.
    const auto ownEditor = editor != nullptr;

    if (!ownEditor)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);

    // With no display found the scale is logged as 1.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const auto scale = display != nullptr ? display->scale : 1.0;

    // Ten attempts make a second at the 100 ms retry interval, and the division drops the
    // remainder: 73 attempts are logged as 7 s.
    auto line = failureShown ? "opened LATE (" + juce::String (attempts / 10) + " s) " : juce::String ("opened ");
    line << zell::describePlugin (descriptionOf (external));

    if (ownEditor)
        line << "  editor " << editor->getWidth() << "x" << editor->getHeight();
    else
        line << "  (no editor of its own - showing its controls)";

    line << "  display scale " << juce::String (scale, 2);
    zell::pluginLog (line);
    // Comes after the log line is built, because that reads the editor's size and the pointer is
    // empty once moved.
    showEditor (std::move (editor));
    return true;
}

void PluginWindow::timerCallback()
{
    if (tryShowEditor())
        stopTimer();
}

void PluginWindow::showEditor (std::unique_ptr<juce::Component> editor)
{
    // The assignment below destroys the old content, so the window has to let go of it first.
    clearContentComponent();
    content = std::make_unique<PresetHostComponent> (*plugin, std::move (editor));
    setName (plugin->getName());
    // True makes the window take the host's size now and follow it whenever the host resizes with
    // its editor.
    setContentNonOwned (content.get(), true);
}

void PluginWindow::showOpenFailure (const juce::String& loadError)
{
    setName (plugin->getName() + " - could not be opened");

    auto label = std::make_unique<juce::Label>();
    label->setJustificationType (juce::Justification::topLeft);
    label->setFont (juce::Font (15.0f));
    label->setColour (juce::Label::textColourId, zell::palette::text);
    label->setColour (juce::Label::backgroundColourId, zell::palette::window);
    label->setText (plugin->getName() + " could not be opened.\n\nWhat the plugin said:\n    " + loadError +
                        "\n\nIf it works in another program: check it is authorised / activated in its own app, then "
                        "remove it from the track and add it again. If it still won't open, send us this file - it "
                        "records what happened:\n    " +
                        zell::pluginLogFile().getFullPathName(),
                    juce::dontSendNotification);

    // Kept here as well, since tryShowEditor returns without restoring the centre when the attempt
    // failed.
    const auto centre = getBounds().getCentre();
    clearContentComponent();
    content = std::move (label);
    // The label has no size of its own, and the window takes its size from the content it is given
    // on the next line.
    content->setSize (560, 250);
    setContentNonOwned (content.get(), true);
    setCentrePosition (centre);
}

bool PluginWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // JUCE offers a key to the focused component first and then to its parents, so this sees a
    // Space that the editor did not use. With Shift, Ctrl or Alt held it goes to the base class.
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
    // The window neither hides nor deletes itself; that is up to the owner's callback, and without
    // one the button does nothing. The call comes last, so nothing here uses the window after it.
    if (onClose)
        onClose (*this);
}
