#pragma once

#include "app/HelpButton.h"
#include "riffmill/ui/PerformLayout.h"
#include "riffmill/ui/PerformScope.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class RiffmillNativePanel;

/** The Perform screen: a child of the Riffmill panel that covers it whole with large live controls (SONG, the set
    list, Live Chords, Free Run, Stop, Panic, the live-chord modes, Record, INTRO, FILL, ENDING), the capo, split,
    lead, bass and record-mode boxes, part blocks sized by length, six lane mutes and the level scope. It holds no
    band logic: each command calls a hook of the Riffmill panel or sets the panel's control of the same name with
    notification, so the panel's handler stays the one place a mode changes, and refresh reads every state back.
    A control whose hook is empty is disabled and says it is not available yet. Message thread only. */
class PerformPanel : public juce::Component
{
public:
    /** Ends with refresh, which does nothing until the panel has a parent. */
    explicit PerformPanel (RiffmillNativePanel& owner);
    ~PerformPanel() override;

    /** The Back button: hide the screen (the band keeps playing). */
    std::function<void()> onBack;
    /** The part blocks' names, the first for the whole song; empty reads none. */
    std::function<juce::StringArray()> getPartNames;
    /** The block of the chosen part; empty reads -1. */
    std::function<int()> getCurrentPart;
    /** Play the part of a block index (0 the whole song). */
    std::function<void (int)> onPlayPart;
    /** One width weight per part block; empty reads none. */
    std::function<juce::Array<double>()> getPartLengths;

    /** Shows the true state of the band and the Riffmill panel; rebuilds and lays out only what changed. Nothing
        while the panel has no parent. */
    void refresh();

    /** A short double flash of one of the panel's buttons (white at once, the colour at 110 ms, white at 220 ms,
        the colour at 340 ms); harmless once the panel is gone. */
    void flashButton (juce::TextButton& button, juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override;
    /** SPACE alone toggles a take; T alone is swallowed so it never taps the editor's tempo. */
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void parentSizeChanged() override;

    /** The arrangement for the panel's present size and state. */
    riffmill::PerformLayout currentLayout() const;

    // The controls, for the program's wiring and tests.
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getSongButton() noexcept { return songButton; }
    juce::TextButton& getSetListButton() noexcept { return setListButton; }
    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getSetListStatusButton() noexcept { return setListStatusButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getPanicButton() noexcept { return panicButton; }
    juce::TextButton& getLiveChordsButton() noexcept { return liveChordsButton; }
    juce::TextButton& getFreeRunButton() noexcept { return freeRunButton; }
    juce::TextButton& getStopButton() noexcept { return stopButton; }
    juce::TextButton& getOneFingerButton() noexcept { return oneFingerButton; }
    juce::TextButton& getMomentaryButton() noexcept { return momentaryButton; }
    juce::TextButton& getOnBarButton() noexcept { return onBarButton; }
    juce::TextButton& getIntroButton() noexcept { return introButton; }
    juce::TextButton& getFillButton() noexcept { return fillButton; }
    juce::TextButton& getEndingButton() noexcept { return endingButton; }
    juce::TextButton& getRecordButton() noexcept { return recordButton; }
    juce::TextButton& getChartButton() noexcept { return chartButton; }
    juce::TextButton& getSmallerButton() noexcept { return smallerButton; }
    juce::TextButton& getBiggerButton() noexcept { return biggerButton; }
    juce::TextButton& getBigButton() noexcept { return bigButton; }
    juce::TextButton& getSunButton() noexcept { return sunButton; }
    HelpButton& getHelpButton() noexcept { return helpButton; }
    PerformScope& getScope() noexcept { return scope; }
    juce::ComboBox& getSplitBox() noexcept { return splitBox; }
    juce::ComboBox& getLeadBox() noexcept { return leadBox; }
    juce::ComboBox& getRecordModeBox() noexcept { return recordModeBox; }
    juce::ComboBox& getCapoBox() noexcept { return capoBox; }
    juce::ComboBox& getBassBox() noexcept { return bassBox; }
    const juce::OwnedArray<juce::TextButton>& getPartBlocks() const noexcept { return partBlocks; }
    const juce::OwnedArray<juce::TextButton>& getMuteButtons() const noexcept { return muteButtons; }
    bool hasCurrentSetList() const noexcept { return hasSetList; }

    /** How many times the panel laid itself out, for tests of what a refresh redoes. */
    int getLayoutCount() const noexcept { return layoutCount; }

private:
    void buildTopRow();
    void buildCommands();
    void buildBoxes();
    void buildMutes();
    void capoChanged();
    void rebuildCapoList (const juce::String& keyText);
    void refreshPartBlocks (bool songPlaying);
    /** Disables each control whose hook is empty, and enables it once filled. */
    void offerControls();

    RiffmillNativePanel& owner;

    juce::TextButton backButton{"< Back to Editor"};
    juce::Label titleLabel, partsLabel, muteLabel, splitLabel;
    juce::TextButton songButton, setListButton, prevButton, setListStatusButton, nextButton;
    bool hasSetList = false;
    juce::TextButton panicButton, liveChordsButton, freeRunButton, stopButton, oneFingerButton, momentaryButton,
        onBarButton, introButton, fillButton, endingButton, recordButton, chartButton, smallerButton, biggerButton,
        bigButton, sunButton;
    HelpButton helpButton{"perform"};
    PerformScope scope;
    juce::ComboBox splitBox, leadBox, recordModeBox, capoBox, bassBox;

    // What refresh keeps, so that it rebuilds only what changed.
    juce::String capoKeyText;
    bool capoListBuilt = false;
    juce::OwnedArray<juce::TextButton> partBlocks, muteButtons;
    juce::Array<double> partWeights;
    juce::Array<int> partKinds;
    juce::String joinedPartNames;
    int layoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformPanel)
};
