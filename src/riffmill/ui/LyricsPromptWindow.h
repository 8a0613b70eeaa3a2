#pragma once

#include "riffmill/ui/LyricsPromptPanel.h"

/** The "Lyrics Prompt" window (660 x 600, resizable, native title bar): holds one LyricsPromptPanel and calls its
    close callback when the close button is pressed (the Riffmill panel saves the sketch and deletes the window).
    Visible as soon as it is made. Message thread only. */
class LyricsPromptWindow : public juce::DocumentWindow
{
public:
    LyricsPromptWindow (const juce::String& title, const juce::String& theme, const juce::String& mood);
    ~LyricsPromptWindow() override;

    LyricsPromptPanel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    LyricsPromptPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricsPromptWindow)
};
