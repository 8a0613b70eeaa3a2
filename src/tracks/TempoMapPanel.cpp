/*
 * Shows and edits the first tempo and the first time signature of the attached sequence. Changes
 * in the controls go to the sequence through setTempo() and boxChanged(); a timer brings the
 * sequence's values back through refreshFromEdit(), which sends no notifications, so the two
 * directions do not feed each other. Without a sequence the controls stay usable but write
 * nothing.
 */
#include "tracks/TempoMapPanel.h"

#include "app/Palette.h"
#include "engine/model/TempoSequence.h"

TempoMapPanel::TempoMapPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    const juce::Colour labelText{0xffd3d3d3};

    for (auto* label : {&bpmLabel, &timeSigLabel})
    {
        label->setColour (juce::Label::textColourId, labelText);
        addAndMakeVisible (*label);
    }

    bpmLabel.setText ("BPM", juce::dontSendNotification);
    timeSigLabel.setText ("Time Sig", juce::dontSendNotification);

    bpmSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    bpmSlider.setRange (20.0, 300.0, 0.1);
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    bpmSlider.onValueChange = [this] { setTempo (bpmSlider.getValue()); };
    addAndMakeVisible (bpmSlider);

    // Each item's ID is the number it shows, so boxChanged() can use a selected ID directly as
    // numerator or denominator.
    for (int n = 1; n <= 16; ++n)
        numeratorBox.addItem (juce::String (n), n);

    for (const auto d : {2, 4, 8, 16})
        denominatorBox.addItem (juce::String (d), d);

    numeratorBox.onChange = [this] { boxChanged(); };
    denominatorBox.onChange = [this] { boxChanged(); };
    addAndMakeVisible (numeratorBox);
    addAndMakeVisible (denominatorBox);

    // Asynchronous, so they reach an edit attached by then with the values just read from it.
    bpmSlider.setValue (120.0, juce::sendNotificationAsync);
    numeratorBox.setSelectedId (4, juce::sendNotificationAsync);
    denominatorBox.setSelectedId (4, juce::sendNotificationAsync);
}

TempoMapPanel::~TempoMapPanel()
{
    // Ends the ticks before the controls that timerCallback() reads are destroyed.
    stopTimer();
}

// Keeps a plain pointer that every refresh reads, so the sequence must outlive its use here or be
// replaced, with null if need be, before it goes. The timer runs even for null; its refreshes then
// return at once.
void TempoMapPanel::setTempoSequence (engine::TempoSequence* sequence)
{
    tempoSequence = sequence;
    refreshFromEdit();
    startTimer (refreshIntervalMs);
}

void TempoMapPanel::refreshFromEdit()
{
    if (tempoSequence == nullptr)
        return;

    // An empty list leaves the slider at its last value, as there is no first entry to read.
    if (tempoSequence->getNumTempos() > 0)
        bpmSlider.setValue (tempoSequence->getTempo (0)->getBpm(), juce::dontSendNotification);

    if (tempoSequence->getNumTimeSigs() > 0)
    {
        const auto* first = tempoSequence->getTimeSig (0);
        numeratorBox.setSelectedId (first->getNumerator(), juce::dontSendNotification);
        denominatorBox.setSelectedId (first->getDenominator(), juce::dontSendNotification);
    }
}

void TempoMapPanel::setTempo (double bpm)
{
    if (tempoSequence != nullptr && tempoSequence->getNumTempos() > 0)
        tempoSequence->getTempo (0)->setBpm (bpm);
}

void TempoMapPanel::setTimeSignature (int numerator, int denominator)
{
    if (tempoSequence == nullptr || tempoSequence->getNumTimeSigs() < 1)
        return;

    auto* first = tempoSequence->getTimeSig (0);
    first->setNumerator (numerator, tempoSequence->getUndoManager());
    first->setDenominator (denominator, tempoSequence->getUndoManager());
}

void TempoMapPanel::boxChanged()
{
    if (tempoSequence == nullptr || tempoSequence->getNumTimeSigs() < 1)
        return;

    // A meter the boxes have no item for (5/32) leaves its box empty: that part keeps the edit's value.
    const auto* first = tempoSequence->getTimeSig (0);
    // A selected ID of 0 means no item is selected. Choosing 7 while the edit is in 5/32 therefore
    // writes 7/32, not a denominator of 0.
    const auto numerator = numeratorBox.getSelectedId() != 0 ? numeratorBox.getSelectedId() : first->getNumerator();
    const auto denominator =
        denominatorBox.getSelectedId() != 0 ? denominatorBox.getSelectedId() : first->getDenominator();
    setTimeSignature (numerator, denominator);
}

// Polling picks up changes made elsewhere, such as an undo, without listening to the sequence.
// getThumbBeingDragged() is -1 when no thumb is held.
void TempoMapPanel::timerCallback()
{
    // A drag in progress is not overwritten by the value it is changing.
    if (!bpmSlider.isMouseButtonDown() && bpmSlider.getThumbBeingDragged() < 0)
        refreshFromEdit();
}

void TempoMapPanel::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
}

void TempoMapPanel::resized()
{
    auto area = getLocalBounds().reduced (8);

    // Holds the size at 0 or more: a panel 10 wide and 100 high gives an area 0 by 84.
    if (getWidth() < 16 || getHeight() < 16)
        area = {8, 8, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 16)};

    // Each removal shrinks what is left, so the order of these calls is the order on screen. The
    // rows need 108 pixels, 124 with the margins; in a lower panel the last ones shrink, down to
    // nothing.
    bpmLabel.setBounds (area.removeFromTop (20));
    bpmSlider.setBounds (area.removeFromTop (30));
    area.removeFromTop (8);
    timeSigLabel.setBounds (area.removeFromTop (20));
    auto row = area.removeFromTop (30);
    numeratorBox.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (8);
    denominatorBox.setBounds (row.removeFromLeft (80));
}
