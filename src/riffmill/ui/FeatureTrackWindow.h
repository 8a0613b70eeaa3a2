/*
 * Binds the shared tool-window template to the feature-track panel, adding just the title and a
 * starting size of 520 by 470.
 */
#pragma once

#include "riffmill/ui/FeatureTrackPanel.h"
#include "riffmill/ui/RiffmillToolWindow.h"

/** The "Feature Tracks" window around its FeatureTrackPanel. */
class FeatureTrackWindow : public RiffmillToolWindow<FeatureTrackPanel>
{
public:
    FeatureTrackWindow()
        : RiffmillToolWindow ("Feature Tracks")
    {
    }

    static constexpr int initialWidth = 520, initialHeight = 470;
};
