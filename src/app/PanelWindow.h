#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tool window that hosts one panel. Closing it only hides it: window and panel live on with their state until
    the owner, who shows the window again on the next use, deletes it (and the panel with it). Message thread only.
*/
class PanelWindow : public juce::DocumentWindow
{
public:
    /** Makes the window with a native title bar and only a close button, takes ownership of content, centres it
        at width x height and shows it. */
    PanelWindow (const juce::String& title, juce::Component* content, int width, int height);
    ~PanelWindow() override = default;

    /** Hides the window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelWindow)
};
