/*
 * Shows the arranger band's master effects as four sections, each with an on switch and three
 * sliders. Names, steps and suffixes come from the table here, while ranges, fields, setters and
 * settings keys come from the band's tables; the two are matched by position alone. The
 * constructor loads the player's current values into the controls, and from then on each user
 * change goes straight to the player and to the settings. Nothing flows back, so a change made
 * elsewhere does not show in an open panel.
 */
#include "riffmill/ui/MasterFxComponent.h"

#include "app/RiffmillLookAndFeel.h"
#include "app/Settings.h"
#include "riffmill/band/BandPlayerSettings.h"
#include "riffmill/band/SongPreviewPlayer.h"

namespace
{
const juce::Colour background{0xff15171cu}, text{0xffeceef2u}, dimText{0xff97a0abu}, accent{0xff1abc9cu};

// Only how a row looks and steps; its limits are in band::masterFxValues.
struct SliderRow
{
    const char* name;
    double step;
    const char* suffix;
};

struct Section
{
    const char* heading;
    SliderRow rows[MasterFxComponent::slidersPerSection];
};

/** The sections in the order of band::masterFxSwitches, their rows in the order of band::masterFxValues. */
const Section sections[MasterFxComponent::numSections] = {
    {"EQ (tone)", {{"Low", 0.5, " dB"}, {"Mid", 0.5, " dB"}, {"High", 0.5, " dB"}}},
    {"Compressor", {{"Threshold", 0.5, " dB"}, {"Ratio", 0.1, ":1"}, {"Makeup", 0.5, " dB"}}},
    {"Delay", {{"Time", 1.0, " ms"}, {"Feedback", 0.01, ""}, {"Mix", 0.01, ""}}},
    {"Reverb", {{"Size", 0.01, ""}, {"Damping", 0.01, ""}, {"Mix", 0.01, ""}}},
};
} // namespace

MasterFxComponent::MasterFxComponent (SongPreviewPlayer& bandPlayer)
    : player (bandPlayer)
{
    setLookAndFeel (&riffmill::lookAndFeel());

    title.setText (juce::String (juce::CharPointer_UTF8 ("Master FX  \xe2\x80\x94  arranger band")),
                   juce::dontSendNotification);
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (title);

    // One copy is taken up front, so that the controls all start from the same set of values.
    const auto current = player.masterFx.load();

    for (int section = 0; section < numSections; ++section)
    {
        // The click handler keeps this pointer, so the table entry has to outlive the panel.
        const auto* flag = &band::masterFxSwitches()[(size_t)section];
        sectionHeader (*sectionHeadings.add (new juce::Label()), sections[section].heading);
        toggle (*onToggles.add (new juce::ToggleButton()), "On", current.*(flag->field),
                [this, flag] (bool on)
                {
                    (player.masterFx.*(flag->set)) (on);
                    // Settings hold the switch as a number, 1.0 for on and 0.0 for off.
                    zell::settings::setDouble (flag->key, on ? 1.0 : 0.0);
                });

        for (int i = 0; i < slidersPerSection; ++i)
        {
            const auto& row = sections[section].rows[i];
            // The value table is flat, three entries to a section: section 2, row 1 is entry 2 * 3
            // + 1 = 7, the delay's feedback.
            const auto* value = &band::masterFxValues()[(size_t)(section * slidersPerSection + i)];
            slider (*sliders.add (new juce::Slider()), *sliderLabels.add (new juce::Label()), row.name, value->minimum,
                    value->maximum, row.step, current.*(value->field), row.suffix,
                    [this, value] (double v)
                    {
                        (player.masterFx.*(value->set)) ((float)juce::jlimit (value->minimum, value->maximum, v));
                        // The slider's own double is stored, while the player gets it limited to
                        // the range and narrowed to float.
                        zell::settings::setDouble (value->key, v);
                    });
        }
    }

    setSize (defaultWidth, defaultHeight);
}

MasterFxComponent::~MasterFxComponent()
{
    // JUCE requires a component to let go of its look and feel before it is destroyed.
    setLookAndFeel (nullptr);
}

void MasterFxComponent::toggle (juce::ToggleButton& button, const juce::String& words, bool initialState,
                                std::function<void (bool)> changed)
{
    addAndMakeVisible (button);
    button.setButtonText (words);
    // Set without notification, so that showing the stored state does not count as a click and
    // write it back.
    button.setToggleState (initialState, juce::dontSendNotification);
    // The handler lives inside the button it refers to, so the reference lasts as long as the
    // handler.
    button.onClick = [&button, changed = std::move (changed)] { changed (button.getToggleState()); };
}

void MasterFxComponent::slider (juce::Slider& s, juce::Label& label, const juce::String& name, double minimum,
                                double maximum, double step, double initialValue, const juce::String& suffix,
                                std::function<void (double)> changed)
{
    label.setText (name, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (label);

    s.setSliderStyle (juce::Slider::LinearHorizontal);
    // The range has to be set before the value, since a slider limits its value to the range it
    // has: a delay time would be cut to JUCE's default maximum of 10.
    s.setRange (minimum, maximum, step);
    s.setValue (initialValue, juce::dontSendNotification);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 22);

    if (suffix.isNotEmpty())
        s.setTextValueSuffix (suffix);

    s.setColour (juce::Slider::trackColourId, accent);
    // With the wheel off, scrolling over the panel cannot change a sound by accident.
    s.setScrollWheelEnabled (false);
    s.setTitle (name);
    // Runs for every step of a drag, not just on release, so the band follows the slider as it
    // moves.
    s.onValueChange = [&s, changed = std::move (changed)] { changed (s.getValue()); };
    addAndMakeVisible (s);
}

void MasterFxComponent::sectionHeader (juce::Label& label, const juce::String& words)
{
    label.setText (words, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (label);
}

void MasterFxComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void MasterFxComponent::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);

    for (int section = 0; section < numSections; ++section)
        layoutSection (area, section);
}

// Takes its space off the top of the caller's area, so the next call starts below it. A section
// uses 26 + 3 * (30 + 4) + 10 = 138 pixels; four of them with the title and margins need 616.
void MasterFxComponent::layoutSection (juce::Rectangle<int>& area, int section)
{
    auto headingRow = area.removeFromTop (26);
    onToggles[section]->setBounds (headingRow.removeFromRight (60));
    sectionHeadings[section]->setBounds (headingRow);

    for (int i = 0; i < slidersPerSection; ++i)
    {
        // The same flat numbering in which the constructor added the sliders and labels; changing
        // one order means changing the other.
        const auto index = section * slidersPerSection + i;
        auto row = area.removeFromTop (30);
        area.removeFromTop (4);
        sliderLabels[index]->setBounds (row.removeFromLeft (84));
        sliders[index]->setBounds (row);
    }

    area.removeFromTop (10);
}
