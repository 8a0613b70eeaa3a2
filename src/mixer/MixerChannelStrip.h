#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/playback/LevelMeasurer.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "mixer/DbReadout.h"
#include "mixer/LevelMeter.h"
#include "mixer/MixerPanel.h"
#include "mixer/PeakReadout.h"
#include "mixer/StripAddMenu.h"

namespace engine
{
class AuxSendPlugin;
}

/** The mixer's column for one audio track: name and colour, M/S/R, routing and sends lines, automation mode, the
    insert rack, a dB fader with its readout, a stereo meter with scale and peak readout, and pan. It holds its track
    by counted reference and does nothing once the track has left the edit. Message thread only; the level client is
    filled by the audio thread. */
class MixerPanel::ChannelStrip : public juce::Component, public juce::TooltipClient, private juce::ValueTree::Listener
{
public:
    explicit ChannelStrip (engine::AudioTrack&);
    ~ChannelStrip() override;

    /** One insert slot: a plugin of the track, or the track's channel strip as one. Clicking opens it, the right
        button offers bypass and removal, and a drag moves or copies the plugin to a rack. */
    class PluginSlot : public juce::Component
    {
    public:
        PluginSlot (ChannelStrip& owner, engine::Plugin* plugin);

        ChannelStrip& owner;
        const engine::Plugin::Ptr plugin;
        bool dragStarted = false;
        const bool isStripSlot;

        /** Repaints when the plugin was bypassed or switched on again since the last paint (an undo does that). */
        void refresh();

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        /** The answer of the slot's right-button menu. */
        void handleMenuResult (int result);

    private:
        bool paintedEnabled = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSlot)
    };

    /** One send of the track: its target and level, dragged sideways to set, double-clicked for 0 dB. */
    class SendSlot : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        SendSlot (ChannelStrip& owner, engine::AuxSendPlugin& send);
        ~SendSlot() override;

        ChannelStrip& owner;
        const engine::Plugin::Ptr plugin;
        float dragStartLevel = 0.0f;
        bool dragging = false;
        float paintedLevel = -1.0f;
        juce::String paintedName;

        /** The send's level position 0..1; 0 when the plugin is no send. */
        float level() const;
        juce::String targetName() const;
        bool isActive() const;

        /** The level as the slot reads it: "off", "0.0", "+6.0". */
        juce::String levelText() const;

        /** Repaints when the level or the target's name moved since the last paint. */
        void refresh();

        /** The answer of the slot's right-button menu. */
        void handleMenuResult (int result);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        engine::AuxSendPlugin* send() const;
        void endGesture();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendSlot)
    };

    /** The rack's content: the insert slots, the add button and the send slots; insert slots are dropped here. */
    class RackContent : public juce::Component, public juce::DragAndDropTarget
    {
    public:
        explicit RackContent (ChannelStrip& owner);

        ChannelStrip& owner;
        int dropIndicatorY = -1;

        /** The row a drop at y lands in. */
        int rowAt (int y) const;

        /** Drops a plugin slot at y; alt asks for a move between tracks. */
        void dropSlot (PluginSlot& source, int y, bool alt);

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        void paintOverChildren (juce::Graphics&) override;

    private:
        void showIndicatorAt (int y);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackContent)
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
    void layoutRack();

    /** Shows the add menu at the target (the strip when null). */
    void showFxMenu (juce::Component* target);

    /** Acts on an answer of an add menu built for this strip. */
    void handleAddMenuResult (const zell::mixer::StripAddMenu&, int result);

    /** The popup's form: only the name and the rack. */
    void showRackOnly();
    int rackOnlyHeight() const;
    int fxReturnBus() const;

    void add4OscInstrument();
    void addSoundFontInstrument();
    void insertChannelStrip();
    void addBuiltInEffect (const juce::String& type);
    void addExternalPlugin (const juce::PluginDescription&);

    /** Switches this track's send to the FX channel on or off. */
    void addSend (engine::AudioTrack& fxChannel);
    void routeToMaster();
    void routeToGroupBus (engine::AudioTrack& bus);

    /** How many times the rack was rebuilt: one per burst of plugin changes. */
    int getRackRebuildCount() const noexcept { return rackRebuilds; }

    juce::Slider fader, panSlider;
    zell::DbReadout dbReadout;
    zell::PeakReadout peakReadout;
    juce::TextButton muteButton{"M"}, soloButton{"S"}, armButton{"R"}, autoButton;
    juce::Label routingLabel, sendsLabel, nameLabel;
    juce::String sendsTooltip;
    LevelMeter meter;
    juce::Viewport rackViewport;
    RackContent rackContent{*this};
    juce::OwnedArray<PluginSlot> pluginSlots;
    juce::OwnedArray<SendSlot> sendSlots;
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
    int rackRebuilds = 0;
    engine::LevelMeasurer::Client levelClient;
    engine::Plugin::Ptr levelMeterPlugin;

    void attachLevelSource();
    bool insertOrSayFull (const engine::Plugin::Ptr&, int index);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};
