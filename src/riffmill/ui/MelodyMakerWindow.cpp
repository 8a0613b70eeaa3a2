/*
 * Puts the melody maker's panel in a native, resizable window that shows itself on construction
 * and leaves closing to whoever fills onClose.
 */
#include "riffmill/ui/MelodyMakerWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

MelodyMakerWindow::MelodyMakerWindow()
    : juce::DocumentWindow ("Melody Maker", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, true);
    centreWithSize (540, 500);
    setVisible (true);
}

MelodyMakerWindow::~MelodyMakerWindow()
{
    // Members are destroyed before the base class, so the window lets go of the panel while it
    // still exists.
    clearContentComponent();
}

void MelodyMakerWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
