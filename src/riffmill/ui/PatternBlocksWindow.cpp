/*
 * Hosts the pattern block panel in a resizable window; the close button runs onClose, or hides the
 * window when none is set.
 */
#include "riffmill/ui/PatternBlocksWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

PatternBlocksWindow::PatternBlocksWindow()
    : juce::DocumentWindow ("Pattern Blocks", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);
}

PatternBlocksWindow::~PatternBlocksWindow()
{
    // Detaches the panel before it is destroyed as a member, ahead of the base window.
    clearContentComponent();
}

void PatternBlocksWindow::closeButtonPressed()
{
    if (!onClose)
    {
        setVisible (false);
        return;
    }

    zell::callSlot (onClose);
}
