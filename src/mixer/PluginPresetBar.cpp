/*
 * Connects a preset menu and two buttons to the preset functions for one plugin. The menu's item
 * ids carry the meaning: they tell factory from user presets and index the factory table or the
 * listed files, so listPresets must rebuild files, names and items together. Saving runs through
 * an asynchronous dialog that can outlive the bar; saving and deleting both end by listing the
 * folder again.
 */
#include "mixer/PluginPresetBar.h"

#include "app/FocusDialogField.h"
#include "app/Palette.h"
#include "app/Toast.h"
#include "mixer/PluginPresets.h"

PluginPresetBar::PluginPresetBar (engine::Plugin& pluginToServe)
    : plugin (pluginToServe)
{
    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.setColour (juce::ComboBox::backgroundColourId, zell::palette::controlFill);
    presetBox.setColour (juce::ComboBox::textColourId, zell::palette::text);
    presetBox.setColour (juce::ComboBox::outlineColourId, zell::palette::outline);

    for (auto* button : {&saveButton, &deleteButton})
    {
        button->setColour (juce::TextButton::buttonColourId, zell::palette::controlFill);
        button->setColour (juce::TextButton::textColourOffId, zell::palette::text);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (presetBox);
    presetBox.onChange = [this] { applySelectedPreset(); };
    saveButton.onClick = [this] { promptSave(); };
    deleteButton.onClick = [this] { deleteSelectedPreset(); };
    saveButton.setTooltip ("Save these settings as a preset");
    deleteButton.setTooltip ("Delete the selected preset");
    listPresets();
}

PluginPresetBar::~PluginPresetBar()
{
    // A name dialog still open answers to nobody.
    if (saveDialog != nullptr)
        saveDialog->exitModalState (0);
}

void PluginPresetBar::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
    g.setColour (zell::palette::outline);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void PluginPresetBar::resized()
{
    auto area = getLocalBounds().reduced (4, 3);
    deleteButton.setBounds (area.removeFromRight (64));
    area.removeFromRight (4);
    saveButton.setBounds (area.removeFromRight (64));
    area.removeFromRight (6);
    presetBox.setBounds (area);
}

void PluginPresetBar::listPresets()
{
    userPresetFiles = zell::findUserPresets (plugin);
    userPresetNames.clear();

    // Names are added in file order, so one index serves both lists and the menu ids built from
    // them.
    for (const auto& file : userPresetFiles)
        userPresetNames.add (file.getFileNameWithoutExtension());

    // Clearing must stay silent, since a change notification would run applySelectedPreset in the
    // middle of the rebuild.
    presetBox.clear (juce::dontSendNotification);
    const auto& factory = zell::factoryPresetsFor (plugin.getPluginType());

    if (!factory.empty())
    {
        presetBox.addSectionHeading ("Zellbox presets");

        for (size_t i = 0; i < factory.size(); ++i)
            presetBox.addItem (factory[i].name, factoryIdBase + (int)i);

        if (!userPresetNames.isEmpty())
            presetBox.addSectionHeading ("Your presets");
    }

    // Ids start at 1 because a combo box uses 0 for no selection.
    for (int j = 0; j < userPresetNames.size(); ++j)
        presetBox.addItem (userPresetNames[j], j + 1);

    deleteButton.setEnabled (false);
}

juce::File PluginPresetBar::selectedUserPreset() const
{
    const auto id = presetBox.getSelectedId();
    // Id 1 gives the first listed file. Id 0 and factory ids give an empty File, which callers
    // take as no user preset.
    return id >= 1 && id < factoryIdBase ? userPresetFiles[id - 1] : juce::File();
}

void PluginPresetBar::applySelectedPreset()
{
    const auto id = presetBox.getSelectedId();
    const auto& factory = zell::factoryPresetsFor (plugin.getPluginType());

    // The id is turned back into a table index and checked against the size: 1002 picks entry 2 if
    // the table has at least three.
    if (id >= factoryIdBase && id - factoryIdBase < (int)factory.size())
        zell::applyFactoryPreset (plugin, factory[(size_t)(id - factoryIdBase)]);
    else if (const auto file = selectedUserPreset(); file != juce::File())
        zell::applyUserPreset (plugin, file);

    deleteButton.setEnabled (id >= 1 && id < factoryIdBase);
}

void PluginPresetBar::promptSave()
{
    auto* window = new juce::AlertWindow ("Save preset", "Name:", juce::MessageBoxIconType::NoIcon, this);
    // Offers the selected preset's name, so confirming it unchanged saves over that preset; the
    // placeholder text is not offered as a name.
    window->addTextEditor ("name", presetBox.getText() == presetBox.getTextWhenNothingSelected() ? juce::String()
                                                                                                 : presetBox.getText());
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "name");
    // The safe pointer lets the destructor dismiss a dialog that is still open, and turns null
    // once the dialog is deleted.
    saveDialog = window;
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, bar = juce::Component::SafePointer<PluginPresetBar> (this)] (int result)
                                 {
                                     // The callback owns the window, because enterModalState is
                                     // told not to delete it on dismissal. The typed text must be
                                     // read before the reset, and the bar is checked because it
                                     // may have been destroyed while the dialog was open.
                                     std::unique_ptr<juce::AlertWindow> owned (window);
                                     const auto typed = window->getTextEditorContents ("name");
                                     owned.reset();

                                     if (bar != nullptr)
                                         bar->savePresetAs (result, typed);
                                 }),
                             false);
}

void PluginPresetBar::savePresetAs (int result, const juce::String& typedName)
{
    if (result != 1)
        return;

    const auto saved = zell::saveUserPreset (plugin, typedName);

    if (!saved.file.has_value())
    {
        // A blank name comes back with no file and no problem text, so it ends quietly; other
        // failures show their reason.
        if (saved.problem.isNotEmpty())
            zell::Toast::showOnHost (saved.problem, 2200);

        return;
    }

    listPresets();
    // Listing cleared the selection, so the saved file is looked up at its new sorted position.
    // Selecting it silently avoids applying the state that was just saved.
    const auto index = userPresetFiles.indexOf (*saved.file);

    if (index >= 0)
        presetBox.setSelectedId (index + 1, juce::dontSendNotification);
}

void PluginPresetBar::deleteSelectedPreset()
{
    if (const auto file = selectedUserPreset(); file != juce::File())
    {
        if (file.existsAsFile())
            file.deleteFile();

        // The list is rebuilt even if the file had already gone, which drops its stale entry; a
        // file that could not be deleted shows up again.
        listPresets();
    }
}
