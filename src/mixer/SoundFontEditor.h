#pragma once

#include "plugins/SoundFontPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The SoundFont instrument's editor: the .sf2 file (chosen, or the default), a melodic instrument that overrides
    the part's own (listed under the sixteen General MIDI families) and the drum kit for channel-10 parts. Every
    choice goes straight into the plugin and so saves with the project. The plugin window keeps the plugin alive.
    Message thread only. */
class SoundFontEditor : public juce::Component
{
public:
    explicit SoundFontEditor (zell::SoundFontPlugin&);
    ~SoundFontEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the font's name and fills both lists from the font the plugin plays. */
    void refresh();

    /** Asks for an .sf2 file; a picked one becomes the plugin's font. */
    void chooseFont();

    /** Where the file chooser starts without a chosen font: a "SoundFonts" folder in home when there is one, else
        the system's shared SoundFont folder when there is one, else home. */
    static juce::File defaultFontFolder (const juce::File& home, const juce::File& sharedFolder);

    juce::Label& getFileLabel() noexcept { return fileLabel; }
    juce::ComboBox& getInstrumentBox() noexcept { return instrumentBox; }
    juce::ComboBox& getDrumKitBox() noexcept { return drumKitBox; }
    juce::TextButton& getDefaultButton() noexcept { return defaultButton; }

private:
    zell::SoundFontPlugin& plugin;
    juce::Label title, fileLabel, instrumentLabel, drumKitLabel, help;
    juce::TextButton chooseButton{"Choose .sf2..."}, defaultButton{"Default"};
    juce::ComboBox instrumentBox, drumKitBox;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontEditor)
};
