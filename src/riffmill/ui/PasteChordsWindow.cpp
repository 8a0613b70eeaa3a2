#include "riffmill/ui/PasteChordsWindow.h"

#include "app/Palette.h"

PasteChordsWindow::PasteChordsWindow()
    : juce::DocumentWindow ("Paste Chords", zell::palette::window, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, true);
    centreWithSize (500, 414);
    setVisible (true);
}

PasteChordsWindow::~PasteChordsWindow()
{
    clearContentComponent();
}

void PasteChordsWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
    else
        setVisible (false);
}
