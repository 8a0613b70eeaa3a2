#pragma once

#include "riffmill/model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "1 - Prompt" tab of the lyric prompt window: the title, theme and mood fields, and the prompt built from
    them and the song, to be copied into an outside AI tool. Message thread only. */
class RM_PromptTab : public juce::Component
{
public:
    /** Starts the three fields with the stored texts. */
    RM_PromptTab (const juce::String& title, const juce::String& theme, const juce::String& mood);
    ~RM_PromptTab() override;

    /** The song the prompt describes; a default song (no sections) while unset. */
    std::function<riffmill::Song()> getSong;

    /** Told the three fields' texts, untrimmed, on every edit of any of them. */
    std::function<void (const juce::String& title, const juce::String& theme, const juce::String& mood)>
        onFieldsChanged;

    /** Builds the prompt from the song and the fields and shows it (or what is missing) in the output box. */
    void buildPrompt();

    /** Puts the output box's text on the clipboard. */
    void copyPrompt();

    juce::TextEditor& getTitleField() noexcept { return titleField; }
    juce::TextEditor& getThemeField() noexcept { return themeField; }
    juce::TextEditor& getMoodField() noexcept { return moodField; }
    juce::ToggleButton& getIncludeMutedToggle() noexcept { return includeMuted; }
    juce::TextButton& getBuildButton() noexcept { return buildButton; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::TextEditor& getOutputBox() noexcept { return output; }
    juce::Label& getHintLine() noexcept { return hint; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void fieldsChanged();

    juce::Label titleLabel, themeLabel, moodLabel;
    juce::TextEditor titleField, themeField, moodField;
    juce::ToggleButton includeMuted{"Include muted sections (flagged optional)"};
    juce::TextButton buildButton{"Build Prompt"};
    juce::TextButton copyButton{"Copy to Clipboard"};
    juce::TextEditor output;
    juce::Label hint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RM_PromptTab)
};
