/*
 * Builds the band mix editor and passes ownership of it to the scrolling window base, along with
 * the usable height and minimumHeight.
 */
#include "riffmill/ui/BandMixWindow.h"

BandMixWindow::BandMixWindow (RiffmillNativePanel& panel, SongPreviewPlayer& player, std::function<void()> openMasterFx,
                              int usableHeight)
    : riffmill::ScrollingToolWindow ("Band mix", juce::Colour (0xff1e2128u),
                                     std::make_unique<BandMixComponent> (panel, player, std::move (openMasterFx)),
                                     usableHeight, minimumHeight)
{
}
