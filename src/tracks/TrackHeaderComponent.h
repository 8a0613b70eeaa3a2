#pragma once

#include "mixer/LevelMeter.h"

#include "engine/playback/LevelMeasurer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace engine
{
class AudioTrack;
class VolumeAndPanPlugin;
} // namespace engine

/** A header slider that lets a wheel turn with Shift or Ctrl through to its parent (the header resizes or scrolls
    the rows then); a plain turn moves the slider. */
class WheelSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
};

/** The header of one timeline row: the track's name, mute, solo, record-arm, effects, monitor and input buttons,
    volume and pan, a level meter, the MONO tag, the take-lanes button and a grip for the row's height. It changes
    the track's name, mute and solo (carried to its takes as the mixer does), volume and pan itself; everything else
    leaves through the callbacks, which the timeline fills when it builds its rows and which may stay empty. Building
   and refreshing a header never adds an undo step. Message thread only. */
class TrackHeaderComponent : public juce::Component
{
public:
    explicit TrackHeaderComponent (engine::AudioTrack&);
    ~TrackHeaderComponent() override;

    /** The thin strip at the bottom of the header that changes the row's height. */
    class LaneResizeGrip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        LaneResizeGrip();

        std::function<void()> onDragStart, onDoubleClick;
        std::function<void (int dy)> onDrag; // screen pixels from the press, down is positive

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        int pressScreenY = 0;
    };

    engine::AudioTrack& getTrack() const noexcept { return track; }

    /** Shows the takes button for count > 0, saying whether pressing it shows or hides the lanes. */
    void setTakeLanes (int count, bool lanesHidden);
    int getTakeCount() const noexcept { return takeCount; }

    /** Brings the controls up to date with the track and reads the meter's levels (the timeline's timer). */
    void refreshFromTrack();

    void setSelected (bool);
    bool isSelected() const noexcept { return selected; }

    /** Once the callbacks are filled: a button whose callback is empty is disabled and says it is not available
        yet, and the name's tooltip offers reordering only when the drags are taken. */
    void followCallbacks();

    /** The levels the last refresh read, in dB (-100 when there was nothing to read). */
    std::pair<float, float> getMeterLevels() const noexcept { return meterLevels; }
    const LevelMeter& getMeter() const noexcept { return meter; }

    /** The measurer the meter reads: the armed input's, else the track's own level meter, else null. */
    const engine::LevelMeasurer* getMeterSource() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The header's menu at a point of the screen (a right press shows it there). */
    void showMenu (juce::Point<int> screenPosition);

    /** What answers the menu: it finds the track again by its id and does nothing once the track or its edit has
        gone; delete goes to the callback as it was when the menu opened, also after the header was rebuilt. */
    std::function<void (int)> menuAnswer();

    /** Carries out a menu choice on this header's track: the callbacks' commands, or the mono sum, automation,
        drum kit and routing the header changes itself. Nothing when the track has left the edit. */
    void handleMenuResult (int result);

    /** True when a plugin of the track is an instrument or takes MIDI: a track MIDI may be sent into. */
    static bool hasInstrumentOrMidiInput (const engine::AudioTrack&);

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    std::function<int()> getSelectedTrackCount;
    std::function<void()> onToggleTakeLanes;
    std::function<void (bool)> onArmChanged, onMuteChanged, onSoloChanged;
    std::function<void (juce::Colour)> onColourChosen;
    std::function<void (bool)> onMonitorChanged;
    std::function<void (TrackHeaderComponent*)> onInputClicked, onEffectsClicked;
    std::function<engine::LevelMeasurer*()> getInputLevelMeasurer;
    std::function<void (float)> onWheelScroll, onWheelResize;
    std::function<void (juce::ModifierKeys)> onSelect;
    std::function<bool()> isArmed;
    std::function<void (engine::AudioTrack*)> onDeleteTrack, onToggleFreeze, onBounceTrack, onDuplicateTrack;
    std::function<void (engine::AudioTrack*, bool)> onFollowTempoAll;
    std::function<void (engine::AudioTrack*)> onInsertTrackBelow, onInsertAudioFile;
    std::function<void (engine::AudioTrack*, bool pan)> onAutomate;
    std::function<void (int y)> onReorderDrag, onReorderDrop;
    std::function<void (int height)> onHeightChanged;

    // The controls, for the timeline and tests to reach.
    LaneResizeGrip grip;
    juce::Label nameLabel, monoTag;
    juce::TextButton muteButton{"M"}, soloButton{"S"}, armButton{"R"}, effectsButton{"FX"}, monitorButton{"Mon"},
        inputButton{"In1"}, takesButton;
    WheelSlider volumeSlider, panSlider;

private:
    /** A level client attached to at most one measurer, noticing when that measurer is deleted. */
    struct MeterClient
    {
        engine::LevelMeasurer::Client client;
        juce::WeakReference<engine::LevelMeasurer> measurer;
        void attachTo (engine::LevelMeasurer*);
        ~MeterClient() { attachTo (nullptr); }
    };

    // Held so that a header whose track was deleted stays safe until the next rebuild drops it; it then does nothing.
    const juce::ReferenceCountedObjectPtr<engine::AudioTrack> trackHold;
    engine::AudioTrack& track;
    MeterClient outputClient, inputClient;
    LevelMeter meter;
    std::pair<float, float> meterLevels{-100.0f, -100.0f};
    int dragStartHeight = 0;
    int takeCount = 0;
    bool reorderDragging = false;
    bool selected = false;
    bool volumeResetDone = false;

    engine::VolumeAndPanPlugin* volumePlugin() const;
    bool isTrackGone() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeaderComponent)
};
