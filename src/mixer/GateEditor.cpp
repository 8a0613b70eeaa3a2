/*
 * Edits a noise gate through three sliders and shows what the gate is doing in a strip above them.
 * Slider changes go straight to the plugin's parameters, while a 33 ms timer brings parameter
 * values back and turns the plugin's peaks and gain reduction into the shown level and
 * attenuation. Painting reads those two stored values along with the threshold, so the timer sets
 * the pace of the bar and the lamp. Rows and parameters are matched by index alone: threshold,
 * range, release.
 */
#include "mixer/GateEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorRules.h"

namespace
{
// Everything the timer changes must be drawn above stripHeight, since just that part is repainted.
// The lowest items, the scale labels and the lamp's word, end at y = 43 (31 + 12).
constexpr int barTop = 12, barHeight = 16, stripHeight = 46;
} // namespace

GateEditor::GateEditor (zell::GatePlugin& gate)
    : plugin (&gate)
{
    using zell::editors::addRow;
    addRow (*this, rows[0], "Threshold", -80.0, 0.0, 0.5, " dB", 66,
            "The gate opens when the track is louder than this and closes when it falls below. Set it just above the "
            "noise you want gone - the marker on the level bar shows where it sits. All the way left switches the "
            "gate Off.",
            -40.0);
    addRow (*this, rows[1], "Range", -80.0, 0.0, 0.5, " dB", 66,
            "How far the track is turned down while the gate is closed. -80 is silence; -20 to -40 leaves a little "
            "of the room in and sounds more natural.",
            -40.0);
    addRow (*this, rows[2], "Release", 20.0, 1000.0, 1.0, " ms", 66,
            "How long the gate takes to close. Short for drums; longer for vocals and anything that rings, so note "
            "tails are not cut off.",
            150.0);

    // Its text says "Off" or the value with its unit itself.
    auto& threshold = rows[0].slider;
    // The text function supplies the unit itself, so a suffix left on the slider would be appended
    // a second time.
    threshold.setTextValueSuffix ({});
    threshold.textFromValueFunction = [] (double v) { return zell::editors::gateThresholdText (v); };
    threshold.valueFromTextFunction = [] (const juce::String& t) { return zell::editors::gateThresholdFromText (t); };
    // Replacing the text functions doesn't redraw the text box, so the text is rebuilt here.
    threshold.updateText();

    const auto params = parameters();

    // The lambdas hold raw parameter pointers fetched once, and rely on the plugin reference this
    // editor keeps.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].slider.onValueChange = [this, i, params]
        {
            params[i]->setParameter ((float)rows[i].slider.getValue(), juce::sendNotification);

            // The marker and the lamp follow the threshold at once.
            if (i == 0)
                repaint();
        };

    help.setFont (juce::Font (12.0f));
    help.setColour (juce::Label::textColourId, zell::palette::secondaryText);
    help.setJustificationType (juce::Justification::topLeft);
    help.setMinimumHorizontalScale (1.0f);
    help.setText ("Play the track and watch the level bar. Put the Threshold marker just above the level of the noise "
                  "between phrases: the lamp should go dark in the gaps and light as soon as the playing starts. If "
                  "note tails are cut off, lengthen the Release.",
                  juce::dontSendNotification);
    addAndMakeVisible (help);

    // The sliders take the plugin's values before the timer starts, without notification, so
    // opening the editor writes no parameter.
    refreshFromPlugin();
    setSize (480, 262);
    startTimer (33);
}

GateEditor::~GateEditor()
{
    stopTimer();
}

std::array<engine::AutomatableParameter*, 3> GateEditor::parameters() const noexcept
{
    // The order must match the rows built in the constructor; swapping two entries would make a
    // slider drive the wrong parameter.
    return {plugin->getThresholdParameter(), plugin->getRangeParameter(), plugin->getReleaseParameter()};
}

void GateEditor::refreshFromPlugin()
{
    const auto params = parameters();

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].slider.setValue (params[i]->getCurrentValue(), juce::dontSendNotification);
}

bool GateEditor::isGateActive() const
{
    return zell::editors::isGateActive (plugin->isGateBypassed(), plugin->getThresholdParameter()->getCurrentValue());
}

juce::String GateEditor::getLampText() const
{
    return zell::editors::gateLampText (isGateActive(), shownAttenuationDb);
}

float GateEditor::xOfLevel (float db) const noexcept
{
    // The 74 px are the 10 px left margin plus 64 px on the right, where the lamp sits. At the
    // default width of 480 the bar is 406 px long, so -40 dB lands at 10 + 406 * 0.5 = 213. Levels
    // outside -80 to 0 dB stick to the ends.
    const auto length = (float)(getWidth() - 74);
    return 10.0f + length * juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 80.0f);
}

void GateEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    g.fillAll (editors::background());

    const juce::Rectangle<float> bar (10.0f, (float)barTop, (float)(getWidth() - 74), (float)barHeight);
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (bar, 3.0f);

    const auto active = isGateActive();
    const auto h = xOfLevel (shownLevelDb);
    // Uses the slider's value, not the parameter's, so the marker stays with the thumb during a
    // drag.
    const auto m = xOfLevel ((float)rows[0].slider.getValue());

    {
        // Clips the square-cornered fills to the rounded bar. The clip ends with this block, as
        // the marker drawn later reaches 3 px above and below the bar.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path outline;
        outline.addRoundedRectangle (bar, 3.0f);
        g.reduceClipRegion (outline);

        // With the threshold at -40 dB (m = 213) and a level of -20 dB (h = 314.5), the dim part
        // runs from 10 to 213 and the bright part from 213 to 314.5. A level below the threshold
        // stops the dim part at h and draws no bright part. An inactive gate has no threshold to
        // show, so its whole level is bright.
        if (active && m > 10.0f)
        {
            g.setColour (juce::Colour (0x592ecc71));
            g.fillRect (juce::Rectangle<float> (10.0f, (float)barTop, juce::jmin (m, h) - 10.0f, (float)barHeight));

            if (h > m)
            {
                g.setColour (editors::green);
                g.fillRect (juce::Rectangle<float> (m, (float)barTop, h - m, (float)barHeight));
            }
        }
        else
        {
            g.setColour (editors::green);
            g.fillRect (juce::Rectangle<float> (10.0f, (float)barTop, h - 10.0f, (float)barHeight));
        }
    }

    g.setColour (palette::outline.withAlpha ((juce::uint8)153));
    g.drawRoundedRectangle (bar, 3.0f, 1.0f);

    g.setFont (10.5f);

    // Starts at -70, leaving the bar's left end at -80 without a tick or label.
    for (int db = -70; db <= 0; db += 10)
    {
        const auto x = xOfLevel ((float)db);
        g.setColour (palette::outline);
        g.fillRect (juce::Rectangle<float> (x, 28.0f, 1.0f, 3.0f));
        g.setColour (palette::secondaryText);
        g.drawText (juce::String (db), (int)x - 16, 31, 32, 12, juce::Justification::centred);
    }

    if (active)
    {
        g.setColour (palette::accent.brighter (0.4f));
        g.fillRect (juce::Rectangle<float> (m - 1.0f, 9.0f, 2.0f, 22.0f));
    }

    const auto lampX = (float)(getWidth() - 40);
    // Less than 1 dB of reduction counts as open, so the last trace of a release doesn't keep the
    // lamp dark.
    const auto open = active && shownAttenuationDb < 1.0f;
    const juce::Rectangle<float> lamp (lampX, 10.0f, 18.0f, 18.0f);
    g.setColour (open ? editors::green : editors::unlitSegment);
    g.fillEllipse (lamp);
    g.setColour (palette::outline);
    g.drawEllipse (lamp, 1.0f);
    g.setFont (11.0f);
    g.setColour (palette::secondaryText);
    g.drawText (getLampText(), (int)lampX - 16, 31, 50, 12, juce::Justification::centred);
}

void GateEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    area.removeFromTop (juce::jmin (area.getHeight(), stripHeight));

    for (auto& row : rows)
        zell::editors::placeRow (zell::editors::takeRow (area, 28, 6), row.label, row.slider, 64);

    area.removeFromTop (juce::jmin (area.getHeight(), 4));
    help.setBounds (area);
}

void GateEditor::timerCallback()
{
    // Holding one slider pauses the refresh of all three, not just its own.
    if (std::none_of (rows.begin(), rows.end(), [] (auto& row) { return zell::editors::isHeld (row.slider); }))
        refreshFromPlugin();

    const auto left = zell::takePeak (plugin->inputPeaks[0]);
    const auto right = zell::takePeak (plugin->inputPeaks[1]);
    shownLevelDb = zell::editors::nextShownGateLevel (shownLevelDb, zell::editors::peakLevelDb (left, right));
    shownAttenuationDb = zell::editors::nextShownAttenuation (shownAttenuationDb, plugin->getGainReductionDb());
    repaint (0, 0, getWidth(), stripHeight);
}
