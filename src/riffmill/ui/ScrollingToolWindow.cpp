#include "riffmill/ui/ScrollingToolWindow.h"

namespace riffmill
{
int scrollViewHeight (int contentHeight, int usableHeight, int minimumHeight)
{
    return juce::jmax (minimumHeight, juce::jmin (contentHeight, usableHeight - 70));
}

int mainDisplayUsableHeight()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();

    return 0;
}

ToolScrollView::ToolScrollView (std::unique_ptr<juce::Component> editor, juce::Colour colour, int usableHeight,
                                int minimumHeight)
    : background (colour)
{
    const auto width = editor->getWidth(), height = editor->getHeight();
    setScrollBarsShown (true, false, true, false);
    setScrollBarThickness (scrollBarThickness);
    setViewedComponent (editor.release(), true);
    setSize (width + scrollBarThickness, scrollViewHeight (height, usableHeight, minimumHeight));
}

void ToolScrollView::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void showToolWindow (juce::DocumentWindow& window, ToolScrollView* view, int minimumHeight)
{
    const auto width = view->getWidth(), height = view->getHeight();
    const auto fullHeight = view->getViewedComponent()->getHeight();
    window.setContentOwned (view, true);
    window.setResizable (true, false);
    window.setResizeLimits (width, juce::jmin (minimumHeight, fullHeight), width, fullHeight);
    window.centreWithSize (width, height);
    window.setVisible (true);
}
} // namespace riffmill
