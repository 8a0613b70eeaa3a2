#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace riffmill
{
/** The height of a tool window's scroll view: the content's height, lowered to the usable height less 70 (room for
    the title bar and the panels) and raised to the minimum. */
int scrollViewHeight (int contentHeight, int usableHeight, int minimumHeight);

/** The height of the main display's user area (its area less the panels); 0 without a display. */
int mainDisplayUsableHeight();

/** A tool window's content: a viewport painted in one colour that owns its editor, with a vertical scroll bar 14
    thick shown when needed. It is the editor's width plus the bar wide and scrollViewHeight high. Message thread. */
class ToolScrollView : public juce::Viewport
{
public:
    ToolScrollView (std::unique_ptr<juce::Component> editor, juce::Colour background, int usableHeight,
                    int minimumHeight);

    void paint (juce::Graphics&) override;

    static constexpr int scrollBarThickness = 14;

private:
    juce::Colour background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolScrollView)
};

/** A tool window with a native title bar and only a close button, which hides it: its editor in a ToolScrollView,
    resizable by its border between the minimum height and the editor's full height at the view's fixed width,
    centred at its size and shown when made. The limits hold for what the window shows inside its frame. Message
    thread only. */
class ScrollingToolWindow : public juce::DocumentWindow
{
public:
    ScrollingToolWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::Component> editor,
                         int usableHeight, int minimumHeight);
    ~ScrollingToolWindow() override;

    void closeButtonPressed() override;

protected:
    /** The editor the window was made with. */
    juce::Component& getEditorComponent() const noexcept { return *editorComponent; }

    void moved() override;
    void resized() override;

private:
    juce::Component* editorComponent = nullptr;

    // The framework counts a native frame in the limits (and the window manager is told the limits less the
    // frame): the client's own limits get the frame added once it is known.
    juce::ComponentBoundsConstrainer limits;
    juce::Rectangle<int> smallestClient, largestClient;
    juce::BorderSize<int> frame;

    void fitLimitsToFrame();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingToolWindow)
};
} // namespace riffmill
