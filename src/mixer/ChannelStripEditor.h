#pragma once

#include "mixer/StripLevelMeter.h"
#include "mixer/StripParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CompressorEditor;
class EQEditor;

/** One channel strip as a single panel: the input gain, the gate, the equaliser and the compressor under their
    headings, each section with an On / Off switch, IN and OUT meters, a bypass for the whole strip and a preset box.
    One column 480 px wide, or two 961 px wide. The strip must have its equaliser and its compressor; its volume,
    gate and meter may be missing, which leaves out their controls. The window keeps the plugins alive.
    Message thread only. */
class ChannelStripEditor : public juce::Component, public juce::Timer
{
public:
    explicit ChannelStripEditor (const zell::StripParts&);
    ~ChannelStripEditor() override;

    /** The one-column height: 742, 114 more with the volume or the gate, 10 + 15 per meter shown. */
    int narrowHeight() const;
    static int narrowHeightFor (bool volumeOrGate, int meters);
    int wideHeight() const { return 480; }

    void setWideLayout (bool wide);
    bool isWideLayout() const noexcept { return wideLayout; }

    /** Sets the knobs from the plugins, leaving a held knob alone. */
    void refreshFromPlugins();

    /** Restyles the bypass button and the section switches when their state changed, or always when forced. */
    void refreshSwitches (bool force);

    /** Refills the preset box and the list of the user's presets; nothing is selected afterwards. */
    void rebuildPresetMenu();

    /** Asks for a name and saves the strip as one of the user's presets. */
    void promptSave();

    /** Saves the strip under a typed name, then selects it in the box; false when the name is empty (also after
        removing what a file name cannot hold) or the write failed. */
    bool saveAs (const juce::String& typed);

    /** Applies the preset box's item of that id (built-in 1 ... 11, user 1000 + index). */
    void applyPresetItem (int id);

    /** Deletes the selected user preset's file, without a question. */
    void deleteSelectedPreset();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    enum Knob
    {
        gainKnob,
        thresholdKnob,
        rangeKnob,
        releaseKnob
    };

    enum Section
    {
        gateSection,
        eqSection,
        compSection
    };

    juce::Slider& getKnob (Knob k) noexcept { return knobs[(size_t)k]; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    juce::TextButton& getSectionSwitch (Section s) noexcept { return switches[(size_t)s]; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    StripLevelMeter* getInMeter() noexcept { return inMeter.get(); }
    StripLevelMeter* getOutMeter() noexcept { return outMeter.get(); }
    const juce::Array<juce::File>& getUserPresets() const noexcept { return userPresets; }
    EQEditor& getEqEditor() noexcept { return *eqEditor; }
    CompressorEditor& getCompressorEditor() noexcept { return *compEditor; }
    float getShownGateReductionDb() const noexcept { return shownGateReduction; }
    juce::Rectangle<int> getGateMeterArea() const noexcept { return gateMeterArea; }

    /** The areas paintOverChildren shades: input, gate, equaliser, compressor. */
    const std::array<juce::Rectangle<int>, 4>& getShadingAreas() const noexcept { return shading; }

    /** Whether each area is shaded now, in the order of getShadingAreas. */
    std::array<bool, 4> shadedAreas() const;

private:
    zell::StripParts parts;
    juce::TextButton bypassButton, saveButton{"Save..."}, deleteButton{"Delete"};
    juce::ComboBox presetBox;
    juce::Array<juce::File> userPresets;
    std::array<juce::TextButton, 3> switches;
    std::unique_ptr<StripLevelMeter> inMeter, outMeter;
    std::array<juce::Label, 4> sectionLabels;
    std::array<juce::Slider, 4> knobs;
    std::array<juce::Label, 4> knobLabels;
    juce::Rectangle<int> gateMeterArea;
    float shownGateReduction = 0.0f;
    std::unique_ptr<EQEditor> eqEditor;
    std::unique_ptr<CompressorEditor> compEditor;
    std::array<juce::Rectangle<int>, 4> shading;
    std::vector<juce::Line<float>> dividers;
    bool wideLayout = false;
    int lastSwitchState = -1;

    engine::Plugin* sectionPlugin (Section) const;
    void toggleBypass();
    void toggleSection (Section);
    void layOutInputAndGate (juce::Rectangle<int> row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripEditor)
};
