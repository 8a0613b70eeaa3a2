#pragma once

#include "riffmill/band/PadMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/** One of the panel's groups of actions, with its actions in display order. */
struct PadActionGroup
{
    const char* title;
    std::vector<int> actions;
};

/** Where the panel's content puts its headers and rows, for a content of that width; a plain rule, so a test (or a
    program test clicking a row) finds them without a panel. */
struct PadMappingContentLayout
{
    struct Row
    {
        juce::Rectangle<int> name, mapping, learn, clear;
    };

    int height = 0;
    std::array<juce::Rectangle<int>, 5> headers;
    std::array<Row, padActionCount> rows; ///< indexed by action
};
PadMappingContentLayout layoutPadMappingContent (int width);

/** "Pad Mapping": one row per band action, with the pad learned for it, Learn and Clear; Clear All at the top. It
    reaches the listener and the settings only through its five callbacks, which its owner fills. Learning ends
    when the owner says so after a pad was learned, on Clear of that row, on another Learn, or 6 s after Learn.
    Message thread only. */
class PadMappingPanel : public juce::Component, public juce::Timer
{
public:
    PadMappingPanel();
    ~PadMappingPanel() override;

    std::function<void (int action)> onLearn;
    std::function<void (int action)> onClear;
    std::function<void()> onClearAll;
    std::function<void()> onCancelLearn;
    std::function<bool (int action, int& kind, int& number, int& channel)> getMapping;

    static constexpr int learnTimeoutMs = 6000;

    /** Rewrites every row's mapping text and its Learn state. */
    void refreshLabels();

    /** The action being learned, or -1. */
    int getLearningAction() const noexcept { return learningAction; }

    /** The owner's end of learning after a pad was learned: nothing is learned any more and the time-out stops. */
    void endLearning();

    /** "Fill" .. "Panic (stuck notes)"; "?" for a value that is no PadAction. */
    static juce::String actionName (int action);

    /** The five groups in display order. */
    static const std::array<PadActionGroup, 5>& actionGroups();

    /** The panel's button colours. */
    static void styleButton (juce::Button&);

    void resized() override;

    /** The learning time-out. */
    void timerCallback() override;

    juce::TextButton& getLearnButton (int action) { return rows[(size_t)action].learn; }
    juce::TextButton& getClearButton (int action) { return rows[(size_t)action].clear; }
    juce::TextButton& getClearAllButton() noexcept { return clearAllButton; }
    const juce::Label& getMappingLabel (int action) const { return rows[(size_t)action].mapping; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

private:
    struct Row
    {
        juce::Label name, mapping;
        juce::TextButton learn{"Learn"}, clear{"Clear"};
    };

    juce::Label title, help;
    juce::TextButton clearAllButton{"Clear All"};
    juce::Viewport viewport;
    juce::Component content;
    std::array<Row, padActionCount> rows;
    std::array<juce::Label, 5> headers;
    int learningAction = -1;

    void learn (int action);
    void clear (int action);
    void cancelLearning();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadMappingPanel)
};
