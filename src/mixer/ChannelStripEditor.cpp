#include "mixer/ChannelStripEditor.h"

#include "app/FocusDialogField.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/CompressorEditor.h"
#include "mixer/EQEditor.h"
#include "mixer/EffectEditorLook.h"
#include "mixer/EffectEditorRules.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/StripPresets.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace
{
const juce::Colour background{0xff15171cu}, headerBand{0xff2b2f38u}, text{0xffeceef2u}, dimText{0xff97a0abu},
    buttonColour{0xff3b414du}, outline{0xff121317u}, accent{0xff1abc9cu}, switchOn{0xff2e7d5bu};

// A switched-off section or a bypassed strip: the button colour darkened by 0.3.
juce::Colour offColour()
{
    return buttonColour.darker (0.3f);
}

constexpr int userPresetBase = 1000;

void styleKnob (juce::Slider& knob, double minimum, double maximum, double step, const juce::String& suffix,
                double resetValue, const juce::String& tip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 18);
    knob.setRange (minimum, maximum, step);
    knob.setTextValueSuffix (suffix);
    knob.setDoubleClickReturnValue (true, resetValue);
    knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
    knob.setColour (juce::Slider::thumbColourId, text);
    knob.setTooltip (tip);
}

void switchWheelOff (juce::Component& component)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        slider->setScrollWheelEnabled (false);

    for (auto* child : component.getChildren())
        switchWheelOff (*child);
}

void styleButton (juce::TextButton& button, juce::Colour colour, juce::Colour textColour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setColour (juce::TextButton::textColourOnId, textColour);
}

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}
} // namespace

ChannelStripEditor::ChannelStripEditor (const zell::StripParts& stripParts)
    : parts (stripParts)
{
    jassert (parts.eq != nullptr && parts.comp != nullptr);

    bypassButton.setTooltip ("Bypass the whole strip, to compare with and without it. Each section keeps its own On / "
                             "Off for when you switch the strip back on.");
    bypassButton.onClick = [this] { toggleBypass(); };
    addAndMakeVisible (bypassButton);

    presetBox.setTextWhenNothingSelected ("Presets - pick a starting point");
    presetBox.setColour (juce::ComboBox::backgroundColourId, buttonColour);
    presetBox.setColour (juce::ComboBox::textColourId, text);
    presetBox.setColour (juce::ComboBox::outlineColourId, outline);
    presetBox.setTooltip ("Sets the input, gate, EQ and compressor together. The starting points are a place to begin "
                          "- the compressor's Threshold in particular depends on how loud your track is, so expect to "
                          "move it.");
    presetBox.onChange = [this] { applyPresetItem (presetBox.getSelectedId()); };
    addAndMakeVisible (presetBox);

    for (auto* button : {&saveButton, &deleteButton})
    {
        styleButton (*button, buttonColour, text);
        addAndMakeVisible (*button);
    }

    saveButton.setTooltip ("Save the strip as it is now as one of your presets");
    saveButton.onClick = [this] { promptSave(); };
    deleteButton.setTooltip ("Delete the selected preset (your own presets only)");
    deleteButton.onClick = [this] { deleteSelectedPreset(); };

    const juce::StringArray sectionNames{"gate", "equaliser", "compressor"};

    for (int s = 0; s < 3; ++s)
    {
        auto& button = switches[(size_t)s];
        button.setTooltip ("Switch the " + sectionNames[s] +
                           " on or off. Off, the sound passes straight through this section; its settings are kept.");
        button.onClick = [this, s] { toggleSection ((Section)s); };

        if (sectionPlugin ((Section)s) != nullptr)
            addAndMakeVisible (button);
    }

    if (parts.gate != nullptr)
    {
        inMeter = std::make_unique<StripLevelMeter> ("IN");
        inMeter->setTooltip ("The level going INTO the strip (after the input gain). Aim for peaks in the amber, not "
                             "the red - turn the Input knob to get there.");
        addAndMakeVisible (*inMeter);
    }

    if (parts.meter != nullptr)
    {
        outMeter = std::make_unique<StripLevelMeter> ("OUT");
        outMeter->setTooltip ("The level coming OUT of the strip. Compare it with IN: if the strip has made the track "
                              "louder or quieter, the compressor's Make-up is the place to even it out.");
        addAndMakeVisible (*outMeter);
    }

    const juce::StringArray labelTexts{"INPUT", "GATE", "EQUALISER", "COMPRESSOR"};
    const std::array<bool, 4> labelShown{parts.volume != nullptr, parts.gate != nullptr, true, true};

    for (size_t i = 0; i < sectionLabels.size(); ++i)
    {
        auto& label = sectionLabels[i];
        label.setText (labelTexts[(int)i], juce::dontSendNotification);
        label.setFont (juce::Font (13.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, accent);
        label.setBorderSize ({});

        if (labelShown[i])
            addAndMakeVisible (label);
    }

    // The fader law of the volume plugin stops at +6 dB, so the knob does too.
    styleKnob (knobs[gainKnob], zell::stripInputMinDb, zell::stripInputMaxDb, 0.1, " dB", 0.0,
               "Gain into the strip. Set it so the IN meter peaks in the amber. Double-click for 0 dB.");
    styleKnob (knobs[thresholdKnob], -80.0, 0.0, 0.5, {}, -80.0,
               "The gate opens when the track gets louder than this, and closes when it falls below. Turn it up from "
               "Off until the noise between phrases goes away but the playing still comes through. Double-click to "
               "switch the gate Off.");
    styleKnob (knobs[rangeKnob], -80.0, 0.0, 0.5, " dB", -40.0,
               "How far the gate turns the track down when it is closed. -80 is silence; around -20 to -40 leaves a "
               "little of the room in and sounds more natural.");
    styleKnob (knobs[releaseKnob], 20.0, 1000.0, 1.0, " ms", 150.0,
               "How long the gate takes to close. Short for drums; longer for vocals and anything that rings, so note "
               "tails are not cut off.");

    auto& threshold = knobs[thresholdKnob];
    threshold.textFromValueFunction = [] (double v) { return zell::editors::gateThresholdText (v); };
    threshold.valueFromTextFunction = [] (const juce::String& t) { return zell::editors::gateThresholdFromText (t); };
    threshold.updateText();

    const juce::StringArray knobNames{"Gain", "Threshold", "Range", "Release"};

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& label = knobLabels[i];
        label.setText (knobNames[(int)i], juce::dontSendNotification);
        label.setFont (juce::Font (11.0f));
        label.setColour (juce::Label::textColourId, dimText);
        label.setJustificationType (juce::Justification::centred);
        label.setBorderSize ({});

        const auto shown = i == gainKnob ? parts.volume != nullptr : parts.gate != nullptr;

        if (shown)
        {
            addAndMakeVisible (label);
            addAndMakeVisible (knobs[i]);
        }
    }

    knobs[gainKnob].onValueChange = [this]
    {
        if (parts.volume != nullptr)
            parts.volume->setVolumeDb ((float)knobs[gainKnob].getValue());
    };

    if (auto* gate = parts.gate)
    {
        const std::array<std::pair<Knob, engine::AutomatableParameter*>, 3> gateKnobs{
            {{thresholdKnob, gate->getThresholdParameter()},
             {rangeKnob, gate->getRangeParameter()},
             {releaseKnob, gate->getReleaseParameter()}}};

        for (const auto& [k, parameter] : gateKnobs)
            knobs[(size_t)k].onValueChange = [this, k = k, parameter = parameter]
            {
                parameter->setParameter ((float)knobs[(size_t)k].getValue(), juce::sendNotification);

                // The activity meter shows whether the gate is on at all.
                if (k == thresholdKnob)
                    repaint (gateMeterArea.expanded (6, 16));
            };
    }

    rebuildPresetMenu();

    eqEditor = std::make_unique<EQEditor> (*parts.eq);
    compEditor = std::make_unique<CompressorEditor> (*parts.comp);
    addAndMakeVisible (*eqEditor);
    addAndMakeVisible (*compEditor);

    refreshFromPlugins();
    refreshSwitches (true);
    switchWheelOff (*this);
    setSize (480, narrowHeight());
    startTimer (33);
}

ChannelStripEditor::~ChannelStripEditor()
{
    stopTimer();
}

int ChannelStripEditor::narrowHeightFor (bool volumeOrGate, int meters)
{
    return 742 + (volumeOrGate ? 114 : 0) + (meters > 0 ? 10 + 15 * meters : 0);
}

int ChannelStripEditor::narrowHeight() const
{
    return narrowHeightFor (parts.volume != nullptr || parts.gate != nullptr,
                            (parts.gate != nullptr ? 1 : 0) + (parts.meter != nullptr ? 1 : 0));
}

void ChannelStripEditor::setWideLayout (bool wide)
{
    if (wide == wideLayout)
        return;

    wideLayout = wide;
    setSize (wide ? 961 : 480, wide ? wideHeight() : narrowHeight());
    resized();
    repaint();
}

engine::Plugin* ChannelStripEditor::sectionPlugin (Section s) const
{
    switch (s)
    {
    case gateSection:
        return parts.gate;
    case eqSection:
        return parts.eq;
    case compSection:
        return parts.comp;
    }

    return nullptr;
}

void ChannelStripEditor::refreshFromPlugins()
{
    const auto follow = [] (juce::Slider& knob, float value)
    {
        if (!zell::editors::isHeld (knob))
            knob.setValue (value, juce::dontSendNotification);
    };

    if (parts.volume != nullptr)
        follow (knobs[gainKnob], parts.volume->getVolumeDb());

    if (auto* gate = parts.gate)
    {
        follow (knobs[thresholdKnob], gate->getThresholdParameter()->getCurrentValue());
        follow (knobs[rangeKnob], gate->getRangeParameter()->getCurrentValue());
        follow (knobs[releaseKnob], gate->getReleaseParameter()->getCurrentValue());
    }
}

void ChannelStripEditor::refreshSwitches (bool force)
{
    const auto bypassed = parts.isBypassed();
    std::array<bool, 3> on{};

    for (int s = 0; s < 3; ++s)
        on[(size_t)s] = sectionPlugin ((Section)s) != nullptr && zell::isStripSectionOn (sectionPlugin ((Section)s));

    const auto state = (bypassed ? 1 : 0) | (on[0] ? 2 : 0) | (on[1] ? 4 : 0) | (on[2] ? 8 : 0);

    if (!force && state == lastSwitchState)
        return;

    lastSwitchState = state;

    bypassButton.setButtonText (bypassed ? "BYPASSED" : "Strip ON");
    styleButton (bypassButton, bypassed ? offColour() : switchOn, bypassed ? dimText : juce::Colours::white);

    for (size_t s = 0; s < switches.size(); ++s)
    {
        switches[s].setButtonText (on[s] ? "ON" : "OFF");
        styleButton (switches[s], on[s] ? switchOn : offColour(), on[s] ? juce::Colours::white : dimText);
    }

    repaint();
}

void ChannelStripEditor::toggleBypass()
{
    // The marks are no undo steps: the switches compare with and without, they do not edit the song.
    if (parts.isBypassed())
        parts.eq->state.removeProperty (zell::IDs::zellStripBypassed, nullptr);
    else
        parts.eq->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);

    parts.applyBypassState();
    refreshSwitches (true);
}

void ChannelStripEditor::toggleSection (Section s)
{
    auto* plugin = sectionPlugin (s);

    if (plugin == nullptr)
        return;

    if (zell::isStripSectionOn (plugin))
        plugin->state.setProperty (zell::IDs::zellStripSectionOff, true, nullptr);
    else
        plugin->state.removeProperty (zell::IDs::zellStripSectionOff, nullptr);

    parts.applyBypassState();
    refreshSwitches (true);
}

void ChannelStripEditor::timerCallback()
{
    refreshFromPlugins();
    refreshSwitches (false);

    if (auto* gate = parts.gate)
    {
        const auto left = zell::takePeak (gate->inputPeaks[0]);
        const auto right = zell::takePeak (gate->inputPeaks[1]);

        if (inMeter != nullptr)
            inMeter->setLevels (left, right);

        const auto reading = gate->getGainReductionDb();
        const auto next = reading > shownGateReduction ? reading : 0.3f * reading + 0.7f * shownGateReduction;
        const auto moved = std::abs (next - shownGateReduction) > 0.05f;
        shownGateReduction = next;

        if (moved && !gateMeterArea.isEmpty())
            repaint (gateMeterArea.expanded (6, 16));
    }

    if (auto* meter = parts.meter)
    {
        const auto left = zell::takePeak (meter->peaks[0]);
        const auto right = zell::takePeak (meter->peaks[1]);

        if (outMeter != nullptr)
            outMeter->setLevels (left, right);
    }
}

std::array<bool, 4> ChannelStripEditor::shadedAreas() const
{
    const auto bypassed = parts.isBypassed();
    return {bypassed, parts.gate != nullptr && (bypassed || !zell::isStripSectionOn (parts.gate)),
            bypassed || !zell::isStripSectionOn (parts.eq), bypassed || !zell::isStripSectionOn (parts.comp)};
}

void ChannelStripEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (headerBand);
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (outline);
    g.fillRect (0, 29, getWidth(), 1);

    for (const auto& line : dividers)
        if (line.getLength() > 0.0f)
            g.drawLine (line, 1.0f);

    if (parts.gate == nullptr || gateMeterArea.isEmpty())
        return;

    const auto area = gateMeterArea.toFloat();
    g.setColour (zell::editors::plotFill);
    g.fillRoundedRectangle (area, 2.0f);

    const auto active = zell::editors::isGateActive (parts.gate->isGateBypassed(),
                                                     parts.gate->getThresholdParameter()->getCurrentValue());
    const auto lit =
        active ? (int)std::floor (juce::jlimit (0.0f, 1.0f, shownGateReduction / 40.0f) * 10.0f + 0.001f) : 0;
    const auto pitch = (area.getHeight() - 4.0f) / 10.0f;

    for (int i = 0; i < 10; ++i)
    {
        g.setColour (i < lit ? zell::editors::amber : zell::editors::unlitSegment);
        g.fillRect (juce::Rectangle<float> (area.getX() + 2.0f, area.getY() + 2.0f + (float)i * pitch,
                                            area.getWidth() - 4.0f, pitch - 1.0f));
    }

    g.setColour (active && shownGateReduction < 1.0f ? zell::editors::green : zell::editors::unlitSegment);
    g.fillEllipse (area.getX() + area.getWidth() / 2.0f - 4.0f, area.getY() - 12.0f, 8.0f, 8.0f);
}

void ChannelStripEditor::paintOverChildren (juce::Graphics& g)
{
    const auto shaded = shadedAreas();
    g.setColour (background.withAlpha ((juce::uint8)0x9e));

    for (size_t i = 0; i < shading.size(); ++i)
        if (shaded[i] && !shading[i].isEmpty())
            g.fillRect (shading[i]);
}

void ChannelStripEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    dividers.clear();
    shading = {};
    gateMeterArea = {};

    // Header: bypass on the left, Delete and Save... on the right, the preset box between.
    bypassButton.setBounds (4, 3, juce::jmin (92, juce::jmax (0, w - 8)), 24);
    const auto deleteX = w - 4 - 64, saveX = deleteX - 4 - 64;
    deleteButton.setBounds (deleteX, 3, 64, 24);
    saveButton.setBounds (saveX, 3, 64, 24);
    const auto boxX = 4 + 92 + 6;
    presetBox.setBounds (boxX, 3, juce::jmax (0, saveX - 6 - boxX), 24);

    const auto body = juce::Rectangle<int> (8, 38, juce::jmax (0, w - 16), juce::jmax (0, h - 8 - 38));
    auto left = body, right = body;

    if (wideLayout)
    {
        left = body.withWidth (juce::jmin (body.getWidth(), 464));
        const auto rightWidth = juce::jmin (body.getWidth(), 464);
        right = body.withLeft (body.getRight() - rightWidth);
        dividers.push_back ({480.5f, (float)body.getY(), 480.5f, (float)body.getBottom()});
    }

    const auto columnDivider = [this] (const juce::Rectangle<int>& column, int y) {
        dividers.push_back ({(float)column.getX(), (float)y + 0.5f, (float)column.getRight(), (float)y + 0.5f});
    };

    // Meters.
    if (inMeter != nullptr || outMeter != nullptr)
    {
        takeTop (left, 2);

        for (auto* meter : {inMeter.get(), outMeter.get()})
            if (meter != nullptr)
            {
                meter->setBounds (takeTop (left, 13));
                takeTop (left, 2);
            }

        takeTop (left, 2);
        columnDivider (left, left.getY());
        takeTop (left, 6);
    }

    if (parts.volume != nullptr || parts.gate != nullptr)
    {
        layOutInputAndGate (takeTop (left, 104));
        takeTop (left, 4);
        columnDivider (left, left.getY());
        takeTop (left, 6);
    }

    const auto placeHeader = [] (juce::Rectangle<int> header, juce::Label& label, juce::TextButton* button)
    {
        label.setBounds (header.withWidth (juce::jmax (0, header.getWidth() - 46)));

        if (button != nullptr)
            button->setBounds (juce::jmax (header.getX(), header.getRight() - 46), header.getY() + 1,
                               juce::jmin (46, header.getWidth()), 16);
    };

    placeHeader (takeTop (left, 18), sectionLabels[2], &switches[eqSection]);

    if (wideLayout)
    {
        eqEditor->setBounds (left);
        placeHeader (takeTop (right, 18), sectionLabels[3], &switches[compSection]);
        compEditor->setBounds (right);
    }
    else
    {
        eqEditor->setBounds (takeTop (left, 250));
        takeTop (left, 4);
        columnDivider (left, left.getY());
        takeTop (left, 6);
        placeHeader (takeTop (left, 18), sectionLabels[3], &switches[compSection]);
        compEditor->setBounds (left);
    }

    shading[2] = eqEditor->getBounds();
    shading[3] = compEditor->getBounds();
}

void ChannelStripEditor::layOutInputAndGate (juce::Rectangle<int> row)
{
    const auto top = row.getY(), columnX = row.getX(), columnRight = row.getRight();
    const auto columnWidth = row.getWidth();

    if (parts.volume != nullptr)
    {
        sectionLabels[0].setBounds (columnX, top, juce::jmin (columnWidth, 104), juce::jmin (18, row.getHeight()));
        const auto knobWidth = juce::jmin (columnWidth, 84);
        knobLabels[gainKnob].setBounds (columnX, top + 18, knobWidth, 12);
        knobs[gainKnob].setBounds (columnX, top + 30, knobWidth, 74);
        shading[0] = {columnX, top, 94, 104};
    }

    if (parts.gate == nullptr)
        return;

    const auto gateX = parts.volume != nullptr ? columnX + 104 : columnX;
    const auto header = juce::Rectangle<int> (gateX, top, juce::jmax (0, columnRight - gateX), 18);
    sectionLabels[1].setBounds (header.withWidth (juce::jmax (0, header.getWidth() - 46)));
    switches[gateSection].setBounds (juce::jmax (header.getX(), header.getRight() - 46), top + 1,
                                     juce::jmin (46, header.getWidth()), 16);

    auto x = gateX;

    for (auto k : {thresholdKnob, rangeKnob, releaseKnob})
    {
        const auto width = juce::jlimit (0, 84, columnRight - x);
        knobLabels[(size_t)k].setBounds (x, top + 18, width, 12);
        knobs[(size_t)k].setBounds (x, top + 30, width, 74);
        x += width;
    }

    x = juce::jmin (x + 10, columnRight);
    gateMeterArea = {x, top + 18 + 16, juce::jlimit (0, 14, columnRight - x), juce::jmax (0, 86 - 22)};
    shading[1] = {gateX, top + 18, juce::jmax (0, columnRight - gateX), 86};
}

void ChannelStripEditor::rebuildPresetMenu()
{
    userPresets = zell::listStripPresetFiles();
    presetBox.clear (juce::dontSendNotification);
    presetBox.addSectionHeading ("Starting points");

    const auto& builtIn = zell::builtInStripPresets();

    for (int i = 0; i < (int)builtIn.size(); ++i)
        presetBox.addItem (builtIn[(size_t)i].name, i + 1);

    if (!userPresets.isEmpty())
    {
        presetBox.addSeparator();
        presetBox.addSectionHeading ("Your presets");

        for (int i = 0; i < userPresets.size(); ++i)
            presetBox.addItem (userPresets[i].getFileNameWithoutExtension(), userPresetBase + i);
    }

    deleteButton.setEnabled (false);
}

void ChannelStripEditor::applyPresetItem (int id)
{
    std::optional<zell::StripPreset> preset;
    const auto& builtIn = zell::builtInStripPresets();

    if (id >= userPresetBase && id - userPresetBase < userPresets.size())
    {
        deleteButton.setEnabled (true);
        // The listed file itself: its name turned back into a path could lead to another file.
        preset = zell::readStripPresetFile (userPresets[id - userPresetBase]);
    }
    else
    {
        deleteButton.setEnabled (false);

        if (id >= 1 && id <= (int)builtIn.size())
            preset = builtIn[(size_t)id - 1];
    }

    if (!preset)
        return;

    zell::applyStripPreset (parts, *preset);
    refreshFromPlugins();
    repaint();
}

bool ChannelStripEditor::saveAs (const juce::String& typed)
{
    const auto name = zell::savedStripPresetName (typed);

    if (name.isEmpty() || !zell::saveStripPreset (parts, zell::stripPresetFile (name)))
        return false;

    rebuildPresetMenu();

    for (int i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].getFileNameWithoutExtension() == name)
        {
            presetBox.setSelectedId (userPresetBase + i, juce::dontSendNotification);
            deleteButton.setEnabled (true);
        }

    return true;
}

void ChannelStripEditor::promptSave()
{
    auto* dialog = new juce::AlertWindow ("Save channel strip preset", "Name:", juce::MessageBoxIconType::NoIcon, this);
    const auto selected = presetBox.getSelectedId() - userPresetBase;
    dialog->addTextEditor ("name", juce::isPositiveAndBelow (selected, userPresets.size())
                                       ? userPresets[selected].getFileNameWithoutExtension()
                                       : juce::String());
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (dialog, "name");

    dialog->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [dialog, safeThis = juce::Component::SafePointer<ChannelStripEditor> (this)] (int result)
            {
                std::unique_ptr<juce::AlertWindow> owned (dialog);
                const auto typed = owned->getTextEditorContents ("name").trim();
                owned.reset();

                if (result == 1 && typed.isNotEmpty() && safeThis != nullptr)
                    safeThis->saveAs (typed);
            }),
        false);
}

void ChannelStripEditor::deleteSelectedPreset()
{
    const auto index = presetBox.getSelectedId() - userPresetBase;

    if (!juce::isPositiveAndBelow (index, userPresets.size()))
        return;

    if (const auto& file = userPresets.getReference (index); file.existsAsFile())
        file.deleteFile();

    rebuildPresetMenu();
}
