#pragma once

#include "engine/plugins/Plugin.h"
#include "mixer/DbReadout.h"
#include "mixer/FaderFollow.h"
#include "mixer/LevelMeter.h"
#include "mixer/MasterPanelRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The narrow column beside the mixer for the edit's master output: the peak of the mix, the master effects (the
    master's channel strip as one "Master Strip" row), the master fader with its readout, the meter with its scale,
    and the pan. Edits go to the engine at once. Message thread only. */
class MasterPanel : public juce::Component,
                    public juce::DragAndDropContainer,
                    private juce::ValueTree::Listener,
                    private juce::Timer
{
public:
    explicit MasterPanel (engine::Engine& engineToUse);
    ~MasterPanel() override;

    /** The edit whose master output the panel shows, or none. */
    void setEdit (engine::Edit* newEdit);
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Opens a plugin's window; set by the main window. */
    std::function<void (engine::Plugin&)> onOpenPlugin;
    /** Opens the master's channel strip window; set by the main window. */
    std::function<void()> onOpenMasterStrip;

    class Slot;
    class RackContent;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Answers an add menu built from the bound edit; 0 is a dismissed menu. */
    void handleAddMenuResult (const zell::mixer::MasterAddMenu&, int result);

    /** The add menu for the bound edit as it is now. */
    zell::mixer::MasterAddMenu buildAddMenu() const;

    /** Drops a slot's plugin in front of the rack's row at dropIndex (past the last: at the end). */
    void dropSlot (Slot& dragged, int dropIndex);

    /** One meter tick: levels, peak, the fader and pan following the master volume. */
    void refresh();

    juce::TextButton& getPeakButton() noexcept { return peakButton; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::Slider& getFader() noexcept { return fader; }
    juce::Slider& getPan() noexcept { return pan; }
    LevelMeter& getMeter() noexcept { return meter; }
    float getPeak() const noexcept { return peak; }
    const juce::OwnedArray<Slot>& getSlots() const noexcept { return slots; }
    juce::Viewport& getRackViewport() noexcept { return rackViewport; }

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    juce::Viewport rackViewport;
    std::unique_ptr<RackContent> rackContent;
    juce::OwnedArray<Slot> slots;
    juce::TextButton addButton{"+ Add effect"};
    bool rebuildPending = false;
    juce::ValueTree masterListState;

    juce::Label title;
    juce::TextButton peakButton;
    float peak = -100.0f;
    juce::Slider fader, pan;
    zell::DbReadout readout;
    LevelMeter meter;
    zell::mixer::MasterLevelSource levels;
    juce::Rectangle<int> scaleArea;

    void showFxMenu();
    void addMasterStrip();
    void addMasterPlugin (const engine::Plugin::Ptr&);
    void rebuildRack();
    void scheduleRackRebuild();
    void updatePeakButton();

    void timerCallback() override { refresh(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};

/** One row of the master rack: a plugin, or the master strip. */
class MasterPanel::Slot : public juce::Component
{
public:
    Slot (MasterPanel&, engine::Plugin::Ptr);

    MasterPanel& owner;
    const engine::Plugin::Ptr plugin;
    bool dragging = false;
    bool isMasterStrip = false;

    /** The slot menu's answer: 1 removes the strip, or bypasses or un-bypasses the plugin; 2 removes the plugin. */
    void handleMenuResult (int result);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slot)
};

/** The rack's rows and the add button; the drop target for reordering. */
class MasterPanel::RackContent : public juce::Component, public juce::DragAndDropTarget
{
public:
    explicit RackContent (MasterPanel&);

    MasterPanel& owner;
    int dropLineY = -1;

    /** How many slots have their vertical centre above y. */
    int dropIndexAt (int y) const;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackContent)
};
