#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The thin horizontal splitter bar between two stacked panes. It only reports the press and the drag; the owner
    keeps the pane size it had at the press and resizes from that and the distance. Message thread only. */
class VDragBar : public juce::Component
{
public:
    VDragBar();
    ~VDragBar() override;

    /** Called on mouse down. */
    std::function<void()> onPress;

    /** Called on each drag with the vertical distance from the press in whole pixels, positive downwards. */
    std::function<void (int)> onDrag;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDragBar)
};
