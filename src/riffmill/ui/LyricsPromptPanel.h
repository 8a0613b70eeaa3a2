#pragma once

#include "riffmill/ui/RM_ExportTab.h"
#include "riffmill/ui/RM_PromptTab.h"

/** The content of the "Lyrics Prompt" window: the prompt tab and the lyrics and ChordPro tab, wired to the Riffmill
    panel through three callbacks. The title typed on the prompt tab is the song title of the other tab.
    Message thread only. */
class LyricsPromptPanel : public juce::Component
{
public:
    /** Starts the prompt fields (and the current title) with the stored texts. */
    LyricsPromptPanel (const juce::String& title, const juce::String& theme, const juce::String& mood);
    ~LyricsPromptPanel() override;

    /** The song both tabs describe (the shown song with its sections as the rows hold them). */
    std::function<riffmill::Song()> getSong;

    /** Told the three prompt fields on every edit of any of them. */
    std::function<void (const juce::String& title, const juce::String& theme, const juce::String& mood)>
        onLyricFieldsChanged;

    /** Stores a text as the lyrics of the section with the given index. */
    std::function<void (int sectionIndex, const juce::String& lyrics)> applySectionLyrics;

    /** The title the lyrics tab uses: the built-with title until the title field is edited, then that field. */
    const juce::String& getCurrentTitle() const noexcept { return currentTitle; }

    RM_PromptTab& getPromptTab() noexcept { return promptTab; }
    RM_ExportTab& getExportTab() noexcept { return exportTab; }
    juce::TabbedComponent& getTabs() noexcept { return tabs; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    riffmill::Song songOrDefault() const;

    RM_PromptTab promptTab;
    RM_ExportTab exportTab;
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::String currentTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricsPromptPanel)
};
