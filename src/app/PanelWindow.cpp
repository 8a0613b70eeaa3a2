#include "app/PanelWindow.h"

#include "app/Palette.h"

PanelWindow::PanelWindow (const juce::String& title, juce::Component* content, int width, int height)
    : juce::DocumentWindow (title, zell::palette::window, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentOwned (content, false);
    centreWithSize (width, height);
    setVisible (true);
}

void PanelWindow::closeButtonPressed()
{
    setVisible (false);
}
