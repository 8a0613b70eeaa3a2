/*
 * Joins the prompt tab and the lyrics tab and relays their requests to the owner's callbacks. Each
 * relay looks up its callback when it runs, so the owner can fill them in after construction. The
 * title passes from the prompt tab through currentTitle to the lyrics tab.
 */
#include "riffmill/ui/LyricsPromptPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PanelLookAndFeel.h"

LyricsPromptPanel::LyricsPromptPanel (const juce::String& title, const juce::String& theme, const juce::String& mood)
    : promptTab (title, theme, mood)
    , currentTitle (title)
{
    setLookAndFeel (&riffmill::panelLookAndFeel());

    promptTab.getSong = [this] { return songOrDefault(); };
    promptTab.onFieldsChanged =
        [this] (const juce::String& newTitle, const juce::String& newTheme, const juce::String& newMood)
    {
        // Stored before the owner is told, so a handler that calls getCurrentTitle sees the new
        // title.
        currentTitle = newTitle;

        zell::callSlot (onLyricFieldsChanged, newTitle, newTheme, newMood);
    };

    exportTab.getSong = [this] { return songOrDefault(); };
    exportTab.getTitle = [this] { return currentTitle; };
    exportTab.applySectionLyrics = [this] (int sectionIndex, const juce::String& lyrics)
    { zell::callSlot (applySectionLyrics, sectionIndex, lyrics); };

    const auto tabColour = zell::palette::panel;
    tabs.setTabBarDepth (30);
    // The false keeps the tabs from deleting the page, which is a member of this panel; the second
    // tab is the same.
    tabs.addTab ("1 - Prompt", tabColour, &promptTab, false);
    tabs.addTab ("2 - Lyrics & ChordPro", tabColour, &exportTab, false);
    tabs.setCurrentTabIndex (0);
    addAndMakeVisible (tabs);

    setSize (660, 600);
}

LyricsPromptPanel::~LyricsPromptPanel()
{
    tabs.clearTabs();
    setLookAndFeel (nullptr);
}

riffmill::Song LyricsPromptPanel::songOrDefault() const
{
    // A default Song is passed as the fallback for an owner that has not set getSong.
    return zell::askSlot (getSong, riffmill::Song());
}

void LyricsPromptPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void LyricsPromptPanel::resized()
{
    tabs.setBounds (getLocalBounds());
}
