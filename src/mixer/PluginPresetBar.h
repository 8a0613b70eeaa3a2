#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip over a plugin window's editor: a menu of the factory presets of the plugin's type and the user's own
    presets of that plugin, "Save..." and "Delete". Factory presets have the ids 1000 + their index, user presets
    their index + 1. Message thread only; the plugin window keeps the plugin alive. */
class PluginPresetBar : public juce::Component
{
public:
    explicit PluginPresetBar (engine::Plugin&);
    ~PluginPresetBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Fills the menu anew from the factory table and the preset folder; nothing is selected afterwards. */
    void listPresets();

    /** Applies the chosen preset: a factory one as one undo step, a user one as the saved state. */
    void applySelectedPreset();

    /** Asks for a name ("Save preset"), then saves through savePresetAs. */
    void promptSave();

    /** Saves the plugin's state under the name when result is 1, then lists the presets and selects it. */
    void savePresetAs (int result, const juce::String& typedName);

    /** Deletes the selected user preset's file. */
    void deleteSelectedPreset();

    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }

    /** The user presets as listed: their names and the files they were listed from. */
    const juce::StringArray& getUserPresetNames() const noexcept { return userPresetNames; }

    static constexpr int factoryIdBase = 1000;

private:
    engine::Plugin& plugin;
    juce::ComboBox presetBox;
    juce::TextButton saveButton{"Save..."}, deleteButton{"Delete"};
    juce::StringArray userPresetNames;
    juce::Array<juce::File> userPresetFiles; // a listed name may not map back to its file, so the file is kept
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;

    /** The listed file of the selected user preset, or none. */
    juce::File selectedUserPreset() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetBar)
};
