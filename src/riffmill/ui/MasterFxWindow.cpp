/*
 * Hands the base class a newly made effects editor to own, then floats above other windows.
 */
#include "riffmill/ui/MasterFxWindow.h"

MasterFxWindow::MasterFxWindow (SongPreviewPlayer& player, int usableHeight)
    : riffmill::ScrollingToolWindow ("Master FX", juce::Colour (0xff15171cu),
                                     std::make_unique<MasterFxComponent> (player), usableHeight, minimumHeight)
{
    setAlwaysOnTop (true);
}
