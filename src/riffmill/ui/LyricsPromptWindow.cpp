/*
 * Wraps the lyrics prompt panel in a native window that is shown at once and leaves closing to its
 * owner.
 */
#include "riffmill/ui/LyricsPromptWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

LyricsPromptWindow::LyricsPromptWindow (const juce::String& title, const juce::String& theme, const juce::String& mood)
    : juce::DocumentWindow ("Lyrics Prompt", zell::palette::window, juce::DocumentWindow::allButtons, true)
    , panel (title, theme, mood)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, true);
    centreWithSize (660, 600);
    setVisible (true);
}

LyricsPromptWindow::~LyricsPromptWindow()
{
    // The window does not own the panel, so it drops its pointer before the panel member is
    // destroyed.
    clearContentComponent();
}

void LyricsPromptWindow::closeButtonPressed()
{
    // Without an owner to close it, the window only hides.
    if (!onClose)
    {
        setVisible (false);
        return;
    }

    zell::callSlot (onClose);
}
