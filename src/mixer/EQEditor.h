#pragma once

#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/EffectEditorRules.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The four-band equaliser's editor: the equaliser's combined response over a live spectrum of its output, with
    a handle per band dragged across for the frequency and up and down for the gain, the wheel on a handle for its
    Q, and a readout of the band being dragged. While it exists the equaliser feeds its analyser ring. The host
    keeps the plugin alive. Message thread only. */
class EQEditor : public juce::Component, public juce::Timer
{
public:
    explicit EQEditor (engine::EqualiserPlugin&);
    ~EQEditor() override;

    /** One band: its name, colour and how its frequency, gain and Q are read and set (the setters clamp). */
    struct Band
    {
        juce::String name;
        juce::Colour colour;
        std::function<float()> getFrequency, getGain, getQ;
        std::function<void (float)> setFrequency, setGain, setQ;
    };

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Takes the newest 2048 samples of the ring into the spectrum (or lets it fall) and repaints. */
    void timerCallback() override;

    /** The band whose handle is nearest the point and strictly closer than radius, or -1. */
    int hitTestBand (juce::Point<float>, float radius) const;

    juce::Point<float> getHandlePosition (int band) const;
    const std::array<Band, 4>& getBands() const noexcept { return bands; }
    int getSelectedBand() const noexcept { return selected; }

    /** The displayed spectrum in dB, one value per FFT bin (bin 0 unused). */
    const std::array<float, 1024>& getShownSpectrum() const noexcept { return shown; }

    zell::editors::EqPlot plot() const noexcept
    {
        return zell::editors::EqPlot::forEditorSize (getWidth(), getHeight());
    }

private:
    engine::EqualiserPlugin& eq;
    std::array<Band, 4> bands;
    int selected = -1;
    juce::dsp::FFT fft{11};
    std::array<float, 2048> window{};
    std::array<float, 4096> work{};
    std::array<float, 1024> shown{};
    int lastWritePos = 0;

    float sampleRate() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQEditor)
};
