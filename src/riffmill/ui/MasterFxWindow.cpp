#include "riffmill/ui/MasterFxWindow.h"

MasterFxWindow::MasterFxWindow (SongPreviewPlayer& player, int usableHeight)
    : juce::DocumentWindow ("Master FX", juce::Colour (0xff15171cu), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    auto component = std::make_unique<MasterFxComponent> (player);
    editor = component.get();
    riffmill::showToolWindow (
        *this, new ScrollView (std::move (component), juce::Colour (0xff15171cu), usableHeight, minimumHeight),
        minimumHeight);
    setAlwaysOnTop (true);
}

MasterFxWindow::~MasterFxWindow()
{
    clearContentComponent();
}

void MasterFxWindow::closeButtonPressed()
{
    setVisible (false);
}
