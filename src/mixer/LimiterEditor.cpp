/*
 * Edits a limiter through three sliders beside a gain reduction meter. A slider change is written
 * to its parameter at once, and a 50 ms timer copies parameters back and moves the shown reduction
 * towards the plugin's current figure. The meter keeps to a column on the right that the layout
 * leaves free, so painting, layout and the timer's repaint area all depend on the same margins.
 */
#include "mixer/LimiterEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorRules.h"

LimiterEditor::LimiterEditor (zell::LimiterPlugin& limiter)
    : plugin (&limiter)
{
    using zell::editors::addRow;
    addRow (*this, rows[0], "Gain", 0.0, 24.0, 0.1, " dB", 62,
            "Pushes the mix into the limiter - this is the loudness control. Turn it up until the meter shows a few "
            "dB on the loudest parts.",
            0.0);
    addRow (*this, rows[1], "Ceiling", -12.0, 0.0, 0.1, " dB", 62,
            "The loudest the output is allowed to get. -1 dB is a safe setting for MP3 and streaming.", -1.0);
    addRow (*this, rows[2], "Release", 10.0, 1000.0, 1.0, " ms", 62,
            "How quickly the level comes back after a peak. Shorter = louder but can sound busy; longer = smoother.",
            100.0);

    // Row i drives entry i of this array, so the rows above and parameters() must keep the same
    // order.
    const auto params = parameters();

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].slider.onValueChange = [this, i, params]
        { params[i]->setParameter ((float)rows[i].slider.getValue(), juce::sendNotification); };

    help.setFont (juce::Font (12.0f));
    help.setColour (juce::Label::textColourId, zell::palette::secondaryText);
    help.setJustificationType (juce::Justification::topLeft);
    help.setMinimumHorizontalScale (1.0f);
    help.setText ("Put the Limiter LAST on the master. Ceiling is the loudest the output can get; turn Gain up to make "
                  "the mix louder. A few dB on the meter is plenty - if it sits deep in the red all the time, back "
                  "the Gain off.",
                  juce::dontSendNotification);
    addAndMakeVisible (help);

    // Comes after the callbacks are set but sends no notification, so loading the values doesn't
    // write them back.
    refreshFromPlugin();
    setSize (480, 230);
    startTimer (50);
}

LimiterEditor::~LimiterEditor()
{
    stopTimer();
}

std::array<engine::AutomatableParameter*, 3> LimiterEditor::parameters() const noexcept
{
    return {plugin->getGainParameter(), plugin->getCeilingParameter(), plugin->getReleaseParameter()};
}

void LimiterEditor::refreshFromPlugin()
{
    const auto params = parameters();

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].slider.setValue (params[i]->getCurrentValue(), juce::dontSendNotification);
}

juce::Rectangle<float> LimiterEditor::getMeterBox() const noexcept
{
    // At the default 480 by 230 this is x = 436, 30 px wide and 178 px high. The height stops
    // shrinking at 60, even if the window is too low to hold it.
    return {(float)(getWidth() - 44), 10.0f, 30.0f, (float)juce::jmax (getHeight() - 52, 60)};
}

void LimiterEditor::paint (juce::Graphics& g)
{
    g.fillAll (zell::editors::background());
    const auto box = getMeterBox();
    zell::editors::paintReductionMeter (g, box, 12.0f, (box.getHeight() - 4.0f) / 20.0f, box.getHeight() + 12.0f,
                                        shownReductionDb);
}

void LimiterEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    // Together with the 10 px margin this keeps the rows 62 px from the right edge, clear of the
    // meter, which begins 44 px from it.
    area.removeFromRight (juce::jmin (area.getWidth(), 52));

    for (auto& row : rows)
        zell::editors::placeRow (zell::editors::takeRow (area, 28, 6), row.label, row.slider, 56);

    area.removeFromTop (juce::jmin (area.getHeight(), 6));
    help.setBounds (area);
}

void LimiterEditor::timerCallback()
{
    // One held slider holds back the refresh of all three, while the meter goes on updating.
    if (std::none_of (rows.begin(), rows.end(), [] (auto& row) { return zell::editors::isHeld (row.slider); }))
        refreshFromPlugin();

    shownReductionDb = zell::editors::nextShownReduction (shownReductionDb, plugin->getGainReductionDb());
    const auto c = (int)getMeterBox().getHeight();
    // Covers the meter with 10 px on either side, 4 px above and 38 px below, without redrawing
    // the rows. At the default size that is y = 6 to 226 for a box ending at 188.
    repaint (getWidth() - 54, 6, 50, c + 42);
}
