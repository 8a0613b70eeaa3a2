#include "riffmill/ui/BandMixWindow.h"

BandMixWindow::BandMixWindow (RiffmillNativePanel& panel, SongPreviewPlayer& player,
                              std::function<void()> openMasterFx, int usableHeight)
    : juce::DocumentWindow ("Band mix", juce::Colour (0xff1e2128u), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    auto component = std::make_unique<BandMixComponent> (panel, player, std::move (openMasterFx));
    editor = component.get();
    riffmill::showToolWindow (*this,
                              new ScrollView (std::move (component), juce::Colour (0xff1e2128u), usableHeight,
                                              minimumHeight),
                              minimumHeight);
}

BandMixWindow::~BandMixWindow()
{
    clearContentComponent();
}

void BandMixWindow::closeButtonPressed()
{
    setVisible (false);
}
