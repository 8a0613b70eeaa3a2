#pragma once

#include "riffmill/ui/ChartEditPanel.h"

#include <functional>

/** The "Song Chart" window (620 x 640): owns a ChartEditPanel and runs its close action when the close button is
    pressed (the Riffmill panel saves the sketch and deletes the window). Shown when made. Message thread only. */
class ChartEditWindow : public juce::DocumentWindow
{
public:
    ChartEditWindow();
    ~ChartEditWindow() override;

    ChartEditPanel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    ChartEditPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartEditWindow)
};

/** Asks the "Lyrics without chords" question over a component (the Song Chart window) without blocking: "Add to my
    sections" answers 1 (Return), "Replace the song" 2, "Cancel" 0 (Escape). The window deletes itself when
    answered; onAnswer is called on the message thread. */
void showLyricsWithoutChordsQuestion (juce::Component* over, std::function<void (int)> onAnswer);
