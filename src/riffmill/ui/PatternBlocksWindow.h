/*
 * Names the tool window around the block editor and gives its 520 x 472 size constants;
 * RiffmillToolWindow supplies the behaviour.
 */
#pragma once

#include "riffmill/ui/PatternBlocksPanel.h"
#include "riffmill/ui/RiffmillToolWindow.h"

/** The "Pattern Blocks" window around its PatternBlocksPanel. */
class PatternBlocksWindow : public RiffmillToolWindow<PatternBlocksPanel>
{
public:
    PatternBlocksWindow()
        : RiffmillToolWindow ("Pattern Blocks")
    {
    }

    static constexpr int initialWidth = 520, initialHeight = 472;
};
