#pragma once

#include "engine/model/Track.h"
#include "mixer/StripParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ChannelStripEditor;

/** The window of one channel strip's editor, in a scroll view. It opens in one column or, when the screen is too
    low for one and wide enough for two, in two, and snaps between them when its width is dragged past the middle.
    It keeps every plugin of the strip alive for as long as it is open. Message thread only. */
class ChannelStripWindow : public juce::DocumentWindow
{
public:
    ChannelStripWindow (const juce::String& title, const zell::StripParts&);
    ~ChannelStripWindow() override;

    static constexpr int narrowWidth = 494, wideWidth = 975, lowestHeight = 260;

    /** Whether the window opens in two columns on a screen whose user area is that size. */
    static bool opensWide (juce::Rectangle<int> userArea, int narrowHeight);

    /** Whether a content width shows two columns: from the middle of the two widths on. */
    static bool isWideContent (int contentWidth) { return contentWidth * 2 >= narrowWidth + wideWidth; }

    /** Set by the opener; the close button does nothing without it. */
    std::function<void (ChannelStripWindow&)> onClose;

    /** The track the window belongs to; none for the master's window. */
    engine::Track::Ptr track;

    /** True until the opener has registered the window; the opener skips windows so marked. */
    bool closed = true;

    ChannelStripEditor* getEditor() const noexcept;

    void resized() override;
    void closeButtonPressed() override;

    /** Keeps the width at one of the two layouts and the height between the lowest and the layout's own. */
    class SnapConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        SnapConstrainer (juce::Component& window, int narrowHeight);

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        juce::Component& window;
        const int narrowHeight;
    };

    class ScrollView : public juce::Viewport
    {
    public:
        void paint (juce::Graphics&) override;
    };

private:
    juce::ReferenceCountedArray<engine::Plugin> keptPlugins;
    juce::Component::SafePointer<ChannelStripEditor> editor;
    std::unique_ptr<SnapConstrainer> constrainer;
    bool ready = false, snapPending = false;

    void snapToLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripWindow)
};
