#pragma once

#include "riffmill/patterns/PatternPickItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The list in which the user ticks their own patterns for one pattern exchange file: one toggle per pattern,
    grouped under its lane's name, with All, None, Export... and Cancel. Lives in the dialog window that shows it.
    Message thread. */
class PatternPickComponent : public juce::Component
{
public:
    explicit PatternPickComponent (std::vector<riffmill::PatternPickItem> items);
    ~PatternPickComponent() override;

    /** Called with the ticked items, in item order, once "Export..." closed the dialog with at least one ticked. */
    std::function<void (std::vector<riffmill::PatternPickItem>)> onExport;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The ticked items in item order. */
    std::vector<riffmill::PatternPickItem> tickedItems() const;

    /** What the user works: the toggles in item order, the lane headings in order, the four buttons. */
    juce::ToggleButton& toggle (int index) { return *toggles[index]; }
    int numToggles() const noexcept { return toggles.size(); }
    const juce::OwnedArray<juce::Label>& laneHeadings() const noexcept { return headings; }
    juce::Label& heading() noexcept { return intro; }
    juce::Viewport& list() noexcept { return viewport; }
    juce::TextButton allButton{"All"}, noneButton{"None"}, exportButton{"Export..."}, cancelButton{"Cancel"};

private:
    void exportTicked();
    void closeDialog();

    std::vector<riffmill::PatternPickItem> items;
    juce::Label intro;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<juce::Label> headings;
    juce::OwnedArray<juce::ToggleButton> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternPickComponent)
};
