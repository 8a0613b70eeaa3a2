#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/playback/LevelMeasurer.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "mixer/DbReadout.h"
#include "mixer/LevelMeter.h"
#include "mixer/MixerPanel.h"
#include "mixer/PeakReadout.h"

/** The mixer's column for one audio track: name and colour, M/S/R, routing and sends lines, automation mode, the
    insert rack, a dB fader with its readout, a stereo meter with scale and peak readout, and pan. It holds its track
    by counted reference and does nothing once the track has left the edit. Message thread only; the level client is
    filled by the audio thread. */
class MixerPanel::ChannelStrip : public juce::Component, public juce::TooltipClient, private juce::ValueTree::Listener
{
public:
    explicit ChannelStrip (engine::AudioTrack&);
    ~ChannelStrip() override;

    /** The rack's content: the insert slots and send slots to come, and the add button. */
    class RackContent : public juce::Component
    {
    };

    bool rackOnly = false;
    const engine::AudioTrack::Ptr track;
    bool selected = false;

    std::function<void()> onResetAllPeaks;
    std::function<void (engine::Plugin&)> onOpenPlugin;
    std::function<void (engine::AudioTrack&)> onOpenChannelStrip;
    std::function<void (engine::AudioTrack&, bool)> onArmChanged;
    std::function<bool (engine::AudioTrack&)> isTrackArmed;
    std::function<void (juce::ModifierKeys)> onClicked;
    std::function<void (int)> onDragMoved;
    std::function<void (int)> onDropped;

    /** The 33 ms step: texts, buttons, colour, fader and pan follow the track; only what changed is written. */
    void refresh();

    /** The meter step: takes and clears the track's levels, raises the peak readout. */
    void updateMeter();

    void updateAutomationButton();
    void promptRename();
    void resetPeak();

    /** Renames the track (and an FX channel's aux bus) as the rename dialog does with typed text. */
    void applyRename (const juce::String& typed);
    static void renameTrack (engine::AudioTrack&, const juce::String& typed);

    bool isFxReturn() const;
    bool isBusOrReturn() const;

    void deleteFxChannel();
    void deleteGroupBus();

    /** Whether the track is still part of its edit; every step is skipped once it is not. */
    bool isLive() const;

    void scheduleRackRebuild();
    void rebuildRack();
    void showFxMenu (juce::Component& target);

    juce::Slider fader, panSlider;
    zell::DbReadout dbReadout;
    zell::PeakReadout peakReadout;
    juce::TextButton muteButton{"M"}, soloButton{"S"}, armButton{"R"}, autoButton;
    juce::Label routingLabel, sendsLabel, nameLabel;
    juce::String sendsTooltip;
    LevelMeter meter;
    juce::Viewport rackViewport;
    RackContent rackContent;
    juce::TextButton addEffectButton{"+ Add effect"};
    juce::Rectangle<int> scaleArea;
    float lastFaderDb = 0.0f;
    juce::uint32 shownColour = 0;

    juce::String getTooltip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::ValueTree trackState;
    int mouseDownX = 0;
    bool dragging = false;
    bool rackRebuildPending = false;
    engine::LevelMeasurer::Client levelClient;
    engine::Plugin::Ptr levelMeterPlugin;

    void attachLevelSource();
    void layoutRack();
    static bool isHeldByMouse (juce::Component&);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};
