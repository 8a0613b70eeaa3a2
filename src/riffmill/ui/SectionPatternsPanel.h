#pragma once

#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include <array>

/** One section's own patterns: a pattern (or silence) for each band lane, an instrument for the five pitched lanes,
    and the fills into and out of the section. It writes straight into its row's section, and holds the row by a
    safe pointer: once the rows are rebuilt under it (a pad or set-list switch) its choices write nothing. Shown in
    a call-out from the row's Patterns button. Message thread only. */
class RiffmillNativePanel::SectionPatternsPanel : public juce::Component
{
public:
    /** silencedLanes: the lanes, Pad to Drums, that the whole song silences; notFirstSection: the section is not
        the song's first, so its fill-in leads into it rather than counting the song in. */
    SectionPatternsPanel (SectionRow& row, std::array<bool, 6> silencedLanes, bool notFirstSection,
                          std::function<void()> patternsChanged, std::function<void()> editFills);
    ~SectionPatternsPanel() override;

    /** Called after every change. */
    std::function<void()> onPatternsChanged;

    /** Called by the "+ New / edit fills..." item. */
    std::function<void()> onEditFills;

    /** The section's choice that row 0..7 writes (Pad, Bass, Piano, Guitar, Melody, Drums, Fill in, Fill out);
        empty once the row has gone. */
    juce::String laneChoice (int row) const;

    /** Shows the instrument choice of lane 0..4 on its button. */
    void updateInstrumentButton (int lane);

    /** Opens the instrument menu of lane 0..4 at its button. */
    void chooseSectionInstrument (int lane);

    /** An instrument menu's answer: 1 the song's instrument, 100 + p program p; anything else, or an answer after
        the row has gone, changes nothing. */
    void applyInstrumentChoice (int lane, int itemId);

    void resized() override;

    static constexpr int numRows = 8, numInstrumentRows = 5, editFillsItemId = 9000, programItemBase = 100;
    static constexpr int panelWidth = 560, panelHeight = 308;

    juce::Label title, hint;
    std::array<juce::Label, numRows> rowLabels;
    std::array<juce::ComboBox, numRows> choosers;
    /** For each chooser, the value of item id k at index k - 1. */
    std::array<juce::StringArray, numRows> choiceValues;
    std::array<juce::TextButton, numInstrumentRows> instrumentButtons;

private:
    juce::String* choiceRef (int row) const;
    juce::String* instrumentRef (int lane) const;
    void chooserChanged (int row);
    void showChoice (int row);

    juce::Component::SafePointer<SectionRow> row;
    std::array<int, numRows> lastFillChoice{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionPatternsPanel)
};
