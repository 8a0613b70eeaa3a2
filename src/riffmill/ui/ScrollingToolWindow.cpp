/*
 * Shows an editor of fixed size in a window that scrolls it vertically and can be resized in
 * height only. Ownership of the editor passes from the caller to the ToolScrollView, which the
 * window owns in turn; the window keeps a plain pointer to the editor besides. The size limits are
 * kept for the content and widened by the native frame whenever a move or resize shows that the
 * frame has changed.
 */
#include "riffmill/ui/ScrollingToolWindow.h"

namespace riffmill
{
int scrollViewHeight (int contentHeight, int usableHeight, int minimumHeight)
{
    // With content 900, usable height 800 and minimum 300 the view is 730 high. The minimum wins
    // over both other values, so a usable height of 0 gives 300.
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
    // Read first, because release() below empties the pointer. The bar's thickness is then added
    // to the width so that the bar does not cover the editor.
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

//======================================================================================================================
ScrollingToolWindow::ScrollingToolWindow (const juce::String& title, juce::Colour background,
                                          std::unique_ptr<juce::Component> editor, int usableHeight, int minimumHeight)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    // The height and the plain pointer are taken before the move leaves editor empty.
    const auto fullHeight = editor->getHeight();
    editorComponent = editor.get();
    auto* view = new ToolScrollView (std::move (editor), background, usableHeight, minimumHeight);
    const auto width = view->getWidth(), height = view->getHeight();

    // Set before setContentOwned, which sizes the window and can reach fitLimitsToFrame through
    // resized(). Both limits share one width, so only the height can be changed.
    smallestClient = {width, juce::jmin (minimumHeight, fullHeight)};
    largestClient = {width, fullHeight};
    limits.setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
    limits.setSizeLimits (smallestClient.getWidth(), smallestClient.getHeight(), largestClient.getWidth(),
                          largestClient.getHeight());
    setContentOwned (view, true);
    setResizable (true, false);
    setConstrainer (&limits);
    centreWithSize (width, height);
    setVisible (true);
}

ScrollingToolWindow::~ScrollingToolWindow()
{
    // limits is a member and is destroyed before the base window, which must not keep a pointer to
    // it.
    setConstrainer (nullptr);
    clearContentComponent();
}

void ScrollingToolWindow::closeButtonPressed()
{
    // The window is only hidden, so the editor and its contents live on until the owner deletes
    // the window.
    setVisible (false);
}

void ScrollingToolWindow::moved()
{
    juce::DocumentWindow::moved();
    fitLimitsToFrame();
}

void ScrollingToolWindow::resized()
{
    juce::DocumentWindow::resized();
    fitLimitsToFrame();
}

void ScrollingToolWindow::fitLimitsToFrame()
{
    // Stays at zero while there is no peer or the peer does not know its frame yet.
    juce::BorderSize<int> now;

    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            now = *size;

    if (now == frame)
        return;

    // Stored before setSize below, which calls resized() and so comes back here; the comparison
    // above then ends that second call. With a client width of 400 and 8 pixels of frame on each
    // side, the width limit becomes 416.
    frame = now;
    limits.setSizeLimits (
        smallestClient.getWidth() + frame.getLeftAndRight(), smallestClient.getHeight() + frame.getTopAndBottom(),
        largestClient.getWidth() + frame.getLeftAndRight(), largestClient.getHeight() + frame.getTopAndBottom());

    // Setting the size again hands the window manager the new limits.
    const auto height = juce::jlimit (smallestClient.getHeight(), largestClient.getHeight(), getHeight());
    setSize (largestClient.getWidth(), height);
}
} // namespace riffmill
