#include "mixer/PluginPresets.h"

#include "app/DataFolder.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
namespace
{
const juce::Identifier idProperty ("id");

/** A name as a file name that neither vanishes nor hides: what createLegalFileName keeps, without leading dots. */
juce::String presetFileStem (const juce::String& presetName)
{
    return juce::File::createLegalFileName (presetName).trimCharactersAtStart (". ").trimEnd();
}

/** A built-in plugin's values from a saved state: each parameter and plain property takes the saved value, and one
    the state lacks goes back to its default. "id", "type" and child trees (automation) stay as they are. */
void restoreValues (engine::Plugin& plugin, const juce::ValueTree& saved)
{
    auto names = plugin.getPropertyNames();

    for (auto* parameter : plugin.getAutomatableParameters())
        names.addIfNotAlreadyThere (parameter->getBackingProperty());

    for (const auto& name : names)
    {
        if (saved.hasProperty (name))
            plugin.state.setProperty (name, saved[name], plugin.getUndoManager());
        else
            plugin.state.removeProperty (name, plugin.getUndoManager());
    }
}
} // namespace

juce::File pluginPresetFolder (engine::Plugin& plugin)
{
    const auto name = dynamic_cast<engine::ExternalPlugin*> (&plugin) != nullptr ? "VST - " + plugin.getName()
                                                                                 : plugin.getPluginType();
    return dataFolder().getChildFile ("Presets").getChildFile (juce::File::createLegalFileName (name));
}

juce::File pluginPresetFile (engine::Plugin& plugin, const juce::String& presetName)
{
    return pluginPresetFolder (plugin).getChildFile (presetFileStem (presetName) + ".xml");
}

juce::Array<juce::File> findUserPresets (engine::Plugin& plugin)
{
    auto files = pluginPresetFolder (plugin).findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0; });
    return files;
}

int delayLengthMs (double beats, double bpm)
{
    return juce::jlimit (1, 2000, juce::roundToInt (beats * 60000.0 / std::max (20.0, bpm)));
}

void applyFactoryPreset (engine::Plugin& plugin, const FactoryPreset& preset)
{
    auto& edit = plugin.edit;
    auto* undo = &edit.getUndoManager();
    undo->beginNewTransaction ("Preset: " + preset.name);

    for (const auto& value : preset.values)
    {
        if (value.name == "lengthBeats")
        {
            const auto* first = edit.tempoSequence.getTempo (0);
            const auto bpm = first != nullptr ? first->getBpm() : 120.0;
            plugin.state.setProperty ("length", delayLengthMs (value.value, bpm), undo);
        }
        else if (value.text.has_value())
        {
            plugin.state.setProperty (value.name, *value.text, undo);
        }
        else if (auto* parameter = plugin.getAutomatableParameterByID (value.name))
        {
            parameter->setParameter ((float)value.value, juce::sendNotification);
        }
        else
        {
            plugin.state.setProperty (engine::Plugin::propertyNameForParameter (value.name), value.value, undo);
        }
    }

    plugin.changed();
}

bool applyUserPreset (engine::Plugin& plugin, const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
        return false;

    // A saved state always names its plugin type. Anything else (a cut-off file the reader still makes an element
    // of, another plugin's state) would set every value it lacks back to its default.
    auto tree = juce::ValueTree::fromXml (*xml);

    if (!tree.isValid() || tree.getType() != plugin.state.getType() ||
        tree["type"].toString() != plugin.getPluginType())
        return false;

    tree.removeProperty (idProperty, nullptr);

    // An outside plugin's state lives in its instance; a built-in one's in its tree.
    if (dynamic_cast<engine::ExternalPlugin*> (&plugin) != nullptr)
        plugin.restorePluginStateFromValueTree (tree);
    else
        restoreValues (plugin, tree);

    plugin.changed();
    return true;
}

PresetSave saveUserPreset (engine::Plugin& plugin, const juce::String& typedName)
{
    const auto name = typedName.trim();

    if (name.isEmpty())
        return {};

    if (presetFileStem (name).isEmpty())
        return {std::nullopt, "\"" + name + "\" cannot be a file name: use letters or digits for the preset's name."};

    plugin.flushPluginStateToValueTree();
    auto copy = plugin.state.createCopy();
    copy.removeProperty (idProperty, nullptr);
    const auto xml = copy.createXml();
    const auto file = pluginPresetFile (plugin, name);

    if (xml != nullptr && file.getParentDirectory().createDirectory().wasOk())
    {
        const auto text = xml->toString().toStdString();

        if (platform::writeWholeFile (file, text.data(), text.size()))
            return {file, {}};
    }

    return {std::nullopt, "The preset could not be saved in " + file.getParentDirectory().getFullPathName() +
                              ": check that the folder can be written."};
}
} // namespace zell
