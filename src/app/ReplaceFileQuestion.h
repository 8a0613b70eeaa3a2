#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zell
{
/** The "Replace file" question for a file that already exists (a chooser asked about the name typed, not about the
    one an export made of it): Replace (1) or Cancel (0). */
juce::MessageBoxOptions replaceFileQuestion (const juce::File& target);

/** Shows replaceFileQuestion without blocking and calls replace after Replace; nothing after Cancel. Message
    thread. */
void askToReplaceFile (const juce::File& target, std::function<void()> replace);
} // namespace zell
