/*
 * Shows a panel it does not own in a resizable native window and passes the close button to a
 * hook, hiding itself when none is set.
 */
#include "riffmill/ui/FeatureTrackWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

FeatureTrackWindow::FeatureTrackWindow()
    : juce::DocumentWindow ("Feature Tracks", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);
}

FeatureTrackWindow::~FeatureTrackWindow()
{
    clearContentComponent();
}

void FeatureTrackWindow::closeButtonPressed()
{
    if (!onClose)
    {
        setVisible (false);
        return;
    }

    zell::callSlot (onClose);
}
