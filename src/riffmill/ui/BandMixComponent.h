#pragma once

#include "riffmill/band/BandRig.h"
#include "riffmill/model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class RiffmillNativePanel;
class SongPreviewPlayer;

/** The band mix editor: for each lane its instrument and six sliders (low cut, lows, mids, highs, comp, reverb),
    the bass ducking, the shared reverb's type and size, the band player's four master switches, what a send to the
    project brings, and two ready-made mixes. It edits the band mix of the panel's song in place, each change one
    undo step of the panel followed by the panel's band-mix hook, and keeps no copy: a timer brings the controls up
    to date with the song every 250 ms. Once the panel is gone only the master switches and "Master settings…" act.
    Message thread only. */
class BandMixComponent : public juce::Component, private juce::Timer
{
public:
    /** openMasterFx runs on "Master settings…" (an empty one does nothing). */
    BandMixComponent (RiffmillNativePanel&, SongPreviewPlayer&, std::function<void()> openMasterFx);
    ~BandMixComponent() override;

    static constexpr int defaultWidth = 1000;
    /** Every piece of the layout shows whole, the last note line included. */
    static constexpr int defaultHeight = 836;
    static constexpr int refreshIntervalMs = 250;
    static constexpr int numColumns = 6;

    /** One lane's controls. */
    struct Row
    {
        juce::Label name;
        juce::TextButton instrument;
        std::unique_ptr<juce::ToggleButton> duck; ///< the Bass row's only
        juce::Slider sliders[numColumns];         ///< low cut, lows, mids, highs, comp, reverb
        juce::Rectangle<int> bounds;
    };

    /** Records an undo step, changes the song's band mix, calls the band-mix hook and refreshes; nothing once the
        panel is gone. */
    void applyChange (const std::function<void (riffmill::BandMix&)>& change);

    /** Brings every control up to date with the song, leaving alone a slider on which a mouse button is held. */
    void refreshFromSong();

    /** The clean starting mix and the flat one; the reverb's type and size and the send choice stay. */
    static void applyCleanStart (riffmill::BandMix&);
    static void applyFlat (riffmill::BandMix&);

    /** A column's field of a lane (0 low cut .. 5 reverb). */
    static int& columnValue (riffmill::LaneMix&, int column);

    /** The value texts: "Off" or "35 Hz"; "+3 dB", "0 dB", "-3 dB"; "Off" or "40%"; "0%". */
    static juce::String lowCutText (double);
    static juce::String gainText (double);
    static juce::String compText (double);
    static juce::String percentText (double);

    /** The instrument button's text of a lane: "Drum kit" for the drums, a named VST instrument as "VSTi: " and its
        name, else the General MIDI name of the song's program for the lane, clamped into the list. */
    static juce::String instrumentText (const riffmill::Song&, const BandLane&, int lane);

    /** Whether a mouse button is held on a component; tests put their own here. */
    std::function<bool (const juce::Component&)> isHeld = [] (const juce::Component& c)
    { return c.isMouseButtonDown(); };

    void paint (juce::Graphics&) override;
    void resized() override;

    //==================================================================================================================
    // The controls, for the window's tests.
    Row& getRow (int lane) { return *rows[lane]; }
    juce::Slider& getSizeSlider() noexcept { return sizeSlider; }
    juce::TextButton& getReverbTypeButton (int type) { return *reverbTypeButtons[type]; }
    juce::ToggleButton& getMasterToggle (int index) { return *masterToggles[(size_t)index].first; }
    juce::TextButton& getMasterSettingsButton() noexcept { return masterSettingsButton; }
    juce::ToggleButton& getBringMixToggle() noexcept { return bringMixToggle; }
    juce::ToggleButton& getSendDryToggle() noexcept { return sendDryToggle; }
    juce::TextButton& getCleanStartButton() noexcept { return cleanStartButton; }
    juce::TextButton& getFlatButton() noexcept { return flatButton; }
    juce::Label& getNoteLabel (int index) noexcept { return index == 0 ? savedNote : sendNote; }
    const juce::Label& getColumnHeading (int column) const { return *columnHeadings[column]; }
    juce::Rectangle<int> getReverbBox() const noexcept { return reverbBox; }
    juce::Rectangle<int> getMasterBox() const noexcept { return masterBox; }
    bool isDragging() const noexcept { return dragging; }

    /** One tick of the refresh timer. */
    void timerCallback() override;

private:
    juce::Component::SafePointer<RiffmillNativePanel> panel;
    SongPreviewPlayer& player;
    std::function<void()> openMasterFx;
    bool dragging = false, refreshing = false;

    juce::Label title;
    juce::TextButton cleanStartButton, flatButton;
    juce::OwnedArray<juce::Label> columnHeadings;
    juce::OwnedArray<Row> rows;
    juce::Label reverbHeading, sizeLabel;
    juce::OwnedArray<juce::TextButton> reverbTypeButtons;
    juce::Slider sizeSlider;
    juce::Label masterHeading;
    juce::ToggleButton masterEq, masterComp, masterDelay, masterReverb;
    std::vector<std::pair<juce::ToggleButton*, std::function<bool()>>> masterToggles;
    juce::TextButton masterSettingsButton;
    juce::Label sendHeading;
    juce::ToggleButton bringMixToggle, sendDryToggle;
    juce::Label savedNote, sendNote;
    juce::Rectangle<int> reverbBox, masterBox;

    void buildRow (int lane);
    void hookSlider (juce::Slider&, std::function<void (riffmill::BandMix&, int)> setter);
    void masterToggle (juce::ToggleButton&, const juce::String& text, std::function<bool()> getter,
                       std::function<void (bool)> setter);
    void setUpSlider (juce::Slider&, double minimum, double maximum, double step,
                      std::function<juce::String (double)> valueText);
    void heading (juce::Label&, const juce::String& text, float height, juce::Colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandMixComponent)
};
