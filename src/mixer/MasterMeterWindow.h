#pragma once

#include "mixer/DbReadout.h"
#include "mixer/FaderFollow.h"
#include "mixer/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
class VolumeAndPanPlugin;
} // namespace engine

namespace zell::mixer
{
/** Where the master meter's parts stand in a component of this size. */
struct MasterMeterLayout
{
    juce::Rectangle<int> clip, mono, peak, fader, readout, scale, meter;
};

MasterMeterLayout masterMeterLayout (juce::Rectangle<int> bounds);

/** One mark of the big meter's scale. */
struct MeterScaleMark
{
    int db = 0, y = 0, labelTop = 0;
};

/** The marks drawn beside a meter, in drawing order: 0, -12, -24, -48, -6, +6, -3, -9, -18, -36 dB, each skipped
    when its label would crowd one drawn before it; none beside a meter 50 px high or less or in a column narrower
    than 14 px. labelHeight is the label's height in px. */
std::vector<MeterScaleMark> meterScaleMarks (juce::Rectangle<int> scale, juce::Rectangle<int> meter, int labelHeight);

/** The big meter's scale font height for a meter this high. */
float meterScaleFontHeight (int meterHeight);

/** The peak readout's text: "Peak  --" at -60 dB and below, else the level with one decimal and " dB". */
juce::String meterPeakText (float peakDb);
} // namespace zell::mixer

/** The big master meter: CLIP latch, meter with its scale, the peak since the last reset, the master fader and the
    mono check. The mono check lives only as long as this component. Message thread only. */
class MasterMeterComponent : public juce::Component, private juce::Timer
{
public:
    explicit MasterMeterComponent (engine::Engine&);
    ~MasterMeterComponent() override;

    /** The current edit, or none; set by the maker. */
    std::function<engine::Edit*()> getEdit;

    /** Turns the engine's mono check on or off. */
    static void setMonoCheck (engine::Engine&, bool on);

    /** The current edit's master volume, or none. */
    engine::VolumeAndPanPlugin* getMasterVolume() const;

    /** One tick: fader, readout, mono button, levels, peak and clip latch. */
    void refresh();

    juce::Slider& getFader() noexcept { return fader; }
    juce::TextButton& getMonoButton() noexcept { return monoButton; }
    LevelMeter& getMeter() noexcept { return meter; }
    float getPeak() const noexcept { return peak; }
    bool isClipLatched() const noexcept { return clipLatched; }
    const zell::mixer::MasterMeterLayout& getLayout() const noexcept { return layout; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    engine::Engine& engine;
    LevelMeter meter;
    juce::Slider fader;
    zell::DbReadout readout;
    juce::TextButton monoButton{"Mono check"};
    zell::mixer::MasterMeterLayout layout;
    float peak = -100.0f;
    bool clipLatched = false;
    zell::mixer::MasterLevelSource levels;

    void timerCallback() override { refresh(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterMeterComponent)
};

/** The floating "Master" window around a MasterMeterComponent; its bounds are kept under "win_mastermeter". */
class MasterMeterWindow : public juce::DocumentWindow
{
public:
    MasterMeterWindow (engine::Engine&, std::function<engine::Edit*()> editAccessor);
    ~MasterMeterWindow() override;

    /** Run by the close button; the window does nothing else then. */
    std::function<void()> onClose;

    MasterMeterComponent& getMeterComponent() { return *dynamic_cast<MasterMeterComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterMeterWindow)
};
