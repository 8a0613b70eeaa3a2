/*
 * Shows the chord panel in a resizable window with the system's title bar, and passes the close
 * button on to the owner.
 */
#include "riffmill/ui/PasteChordsWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

PasteChordsWindow::PasteChordsWindow()
    : juce::DocumentWindow ("Paste Chords", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, true);
    centreWithSize (500, 414);
    setVisible (true);
}

PasteChordsWindow::~PasteChordsWindow()
{
    // The panel is a member, destroyed before the base window, so it is detached while both still
    // exist.
    clearContentComponent();
}

void PasteChordsWindow::closeButtonPressed()
{
    // Without an owner to close it, the window only hides.
    if (!onClose)
    {
        setVisible (false);
        return;
    }

    zell::callSlot (onClose);
}
