#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The user guide page as the program carries it, with the placeholders %%VERSION%%, %%CRASHLOG%%, %%EULA%% and
    %%NOTICES%% still in it. The ids of its sections are the anchors that help buttons and menus open. */
juce::String userGuideTemplate();
} // namespace zell
