#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SongPreviewPlayer;

/** The band's master effects editor: the equaliser, compressor, delay and reverb, each with its "On" switch and
    three sliders. Each control starts from the band player's value; a change is stored in the player first and then
    written to the settings file at once. It keeps no copy and does not follow changes made elsewhere. Message
    thread only. */
class MasterFxComponent : public juce::Component
{
public:
    explicit MasterFxComponent (SongPreviewPlayer&);
    ~MasterFxComponent() override;

    static constexpr int defaultWidth = 360, defaultHeight = 730;
    static constexpr int numSections = 4, slidersPerSection = 3;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The controls, for tests: a section's switch (0 EQ .. 3 reverb), a slider and its name label in the order of
        band::masterFxValues. */
    juce::ToggleButton& getOnToggle (int section) { return *onToggles[section]; }
    juce::Slider& getSlider (int index) { return *sliders[index]; }
    juce::Label& getSliderLabel (int index) { return *sliderLabels[index]; }
    juce::Label& getTitle() noexcept { return title; }

private:
    SongPreviewPlayer& player;
    juce::Label title;
    juce::OwnedArray<juce::Label> sectionHeadings;
    juce::OwnedArray<juce::ToggleButton> onToggles;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::Label> sliderLabels;

    void toggle (juce::ToggleButton&, const juce::String& text, bool initialState, std::function<void (bool)>);
    void slider (juce::Slider&, juce::Label&, const juce::String& name, double minimum, double maximum, double step,
                 double initialValue, const juce::String& suffix, std::function<void (double)>);
    void sectionHeader (juce::Label&, const juce::String& text);
    void layoutSection (juce::Rectangle<int>& area, int section);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFxComponent)
};
