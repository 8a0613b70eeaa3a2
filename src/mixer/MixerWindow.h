#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A floating window that shows a docked panel, and optionally a side panel at its right, while they float. The
    window never owns the panels: the docking layout lends them and takes them back. Hidden until shown. Message
    thread only. */
class MixerWindow : public juce::DocumentWindow
{
public:
    /** The window's content: holds the panels without owning them. */
    class Container : public juce::Component
    {
    public:
        Container (juce::Component& mainPanel, juce::Component* sidePanel);
        ~Container() override;

        /** Takes the panels from wherever they are as visible children and lays them out. */
        void adoptPanels();

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Component& mainPanel;
        juce::Component* sidePanel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Container)
    };

    /** A hidden desktop window with a native title bar and only a close button; its container takes the panels
        at once. sidePanel may be null. */
    MixerWindow (juce::Component& mainPanel, juce::Component* sidePanel, const juce::String& title,
                 juce::Rectangle<int> initialBounds);
    ~MixerWindow() override;

    /** Called by the close button; the window itself stays as it is. */
    std::function<void()> onClose;

    Container& getContainer() noexcept { return container; }

    void closeButtonPressed() override;

private:
    Container container;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerWindow)
};
