#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Engine;
class TempoSequence;
} // namespace engine

/** The song's starting tempo and time signature: a BPM slider and boxes for the meter's numerator and denominator.
    It edits the first tempo (the edit's content keeps its beats) and the first time signature; later changes are
    the tempo lane's. Every 250 ms it shows the edit's values again, except while the slider is held. It does not
    watch the edit for its end: its owner deletes it with the edit's windows. Message thread only. */
class TempoMapPanel : public juce::Component, private juce::Timer
{
public:
    explicit TempoMapPanel (engine::Engine&);
    ~TempoMapPanel() override;

    /** Attaches, shows the edit's values and starts the refresh. */
    void setTempoSequence (engine::TempoSequence*);

    /** Shows the first tempo and meter without notification; a value with no item leaves its box unselected. */
    void refreshFromEdit();

    /** Sets the first tempo, remapping the content so that it keeps its beats. */
    void setTempo (double bpm);

    /** Sets the first time signature's numerator, then its denominator. */
    void setTimeSignature (int numerator, int denominator);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int refreshIntervalMs = 250;

private:
    engine::Engine& engine;
    engine::TempoSequence* tempoSequence = nullptr;

public:
    juce::Label bpmLabel, timeSigLabel;
    juce::Slider bpmSlider;
    juce::ComboBox numeratorBox, denominatorBox;

private:
    void timerCallback() override;
    void boxChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoMapPanel)
};
