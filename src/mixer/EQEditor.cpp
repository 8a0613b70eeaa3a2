/*
 * Draws an equaliser's response curve over a live spectrum and edits its four bands through
 * handles. Mouse input picks a band by distance and goes through that band's setters, which clamp
 * and write to the plugin's parameters; painting reads them back through the getters. On a
 * separate path, a 33 ms timer copies samples from the plugin's analyser ring, windows and
 * transforms them, and smooths the result into the spectrum that paint draws. The editor registers
 * itself in analyserUsers for as long as it lives.
 */
#include "mixer/EQEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorLook.h"

#include <utility>

namespace
{
// Wraps three parameters in callbacks so that the mouse code can treat the bands alike. The
// pointers are captured as they are, so the parameters must outlive the band. The setters clamp by
// themselves, which keeps any caller within 20 to 20000 Hz, -20 to 20 dB and a Q of 0.1 to 4.
EQEditor::Band makeBand (const char* name, juce::uint32 colour, engine::AutomatableParameter* frequency,
                         engine::AutomatableParameter* gain, engine::AutomatableParameter* q)
{
    EQEditor::Band band;
    band.name = name;
    band.colour = juce::Colour (colour);
    band.getFrequency = [frequency] { return frequency->getCurrentValue(); };
    band.getGain = [gain] { return gain->getCurrentValue(); };
    band.getQ = [q] { return q->getCurrentValue(); };
    band.setFrequency = [frequency] (float v)
    { frequency->setParameter (juce::jlimit (20.0f, 20000.0f, v), juce::sendNotification); };
    band.setGain = [gain] (float v) { gain->setParameter (juce::jlimit (-20.0f, 20.0f, v), juce::sendNotification); };
    band.setQ = [q] (float v) { q->setParameter (juce::jlimit (0.1f, 4.0f, v), juce::sendNotification); };
    return band;
}
} // namespace

EQEditor::EQEditor (engine::EqualiserPlugin& equaliser)
    : eq (equaliser)
{
    // The parameters stand for the properties loFreq ... hiQ of the equaliser's state.
    bands = {makeBand ("Low", 0xff3498db, eq.loFreqParam, eq.loGainParam, eq.loQParam),
             makeBand ("Mid 1", 0xff2ecc71, eq.midFreq1Param, eq.midGain1Param, eq.midQ1Param),
             makeBand ("Mid 2", 0xfff1c40f, eq.midFreq2Param, eq.midGain2Param, eq.midQ2Param),
             makeBand ("High", 0xffe74c3c, eq.hiFreqParam, eq.hiGainParam, eq.hiQParam)};

    // A Hann window: 0 at both ends and close to 1 in the middle. It fades the block's edges so
    // that the cut does not smear energy across neighbouring bins.
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = (float)((1.0 - std::cos (juce::MathConstants<double>::twoPi * (double)i / 2047.0)) / 2.0);

    // Starts at the display floor, which paint treats as silence, so no spectrum is drawn before
    // there is data.
    shown.fill (-96.0f);
    setSize (540, 320);
    // A count rather than a flag, so closing one editor does not end the registration of another.
    // Taking the current write position means that the first tick analyses only if samples have
    // arrived since.
    ++eq.analyserUsers;
    lastWritePos = eq.analyserWritePos.load();
    startTimer (33);
}

EQEditor::~EQEditor()
{
    // The timer stops first, so that no callback reads the ring after this editor has given up its
    // registration.
    stopTimer();
    --eq.analyserUsers;
}

float EQEditor::sampleRate() const noexcept
{
    // The rate is a divisor when paint turns frequencies into bins, so a stored rate of 0 must not
    // get through.
    return juce::jmax (eq.lastSampleRate.load(), 8000.0f);
}

juce::Point<float> EQEditor::getHandlePosition (int index) const
{
    const auto& band = bands[(size_t)index];
    const auto axis = plot();
    return {axis.xOfFrequency (juce::jlimit (20.0f, 20000.0f, band.getFrequency())), axis.yOfGain (band.getGain())};
}

int EQEditor::hitTestBand (juce::Point<float> point, float radius) const
{
    // The limit shrinks to the best distance found so far. Because the comparison is strict, the
    // lower index wins when two handles are equally near, as when they coincide.
    auto best = radius;
    int result = -1;

    for (int i = 0; i < (int)bands.size(); ++i)
    {
        const auto distance = point.getDistanceFrom (getHandlePosition (i));

        if (distance < best)
        {
            best = distance;
            result = i;
        }
    }

    return result;
}

void EQEditor::mouseDown (const juce::MouseEvent& e)
{
    // Selects without moving anything; only a later drag changes the band. A press further than 16
    // px from the handles leaves -1, which makes mouseDrag do nothing.
    selected = hitTestBand (e.position, 16.0f);
    repaint();
}

void EQEditor::mouseUp (const juce::MouseEvent&)
{
    selected = -1;
    repaint();
}

void EQEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (selected < 0)
        return;

    const auto axis = plot();
    auto& band = bands[(size_t)selected];
    // The band takes the pointer's absolute position, so a handle grabbed off-centre jumps to the
    // pointer. Positions outside the plot end at the limits.
    band.setFrequency (juce::jlimit (20.0f, 20000.0f, axis.frequencyOfX (e.position.x)));
    band.setGain (juce::jlimit (-20.0f, 20.0f, axis.gainOfY (e.position.y)));
    repaint();
}

void EQEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag the wheel stays with the selected band, even when the pointer has been clamped
    // away from its handle. Otherwise the handle within 20 px is used, a looser reach than for a
    // press.
    const auto index = selected >= 0 ? selected : hitTestBand (e.position, 20.0f);

    if (index < 0)
    {
        // Nothing to turn: a surrounding view scrolls instead.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto& band = bands[(size_t)index];
    // A wheel step of 0.1 changes Q by 0.15, so 1.0 becomes 1.15.
    band.setQ (juce::jlimit (0.1f, 4.0f, band.getQ() + wheel.deltaY * 1.5f));
    repaint();
}

void EQEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    const auto axis = plot();
    const auto p = axis.width, q = axis.height, bottom = axis.bottom();

    g.fillAll (palette::panel.darker (0.25f));
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (juce::Rectangle<float> (28.0f, 2.0f, p, q), 4.0f);
    g.setFont (12.0f);

    const std::pair<float, const char*> frequencies[] = {{100.0f, "100"}, {1000.0f, "1k"}, {10000.0f, "10k"}};

    for (const auto& [hz, label] : frequencies)
    {
        const auto x = (int)axis.xOfFrequency (hz);

        if (q > 0.0f)
        {
            g.setColour (palette::outline.withAlpha (0.7f));
            g.fillRect (x, 2, 1, (int)q);
        }

        g.setColour (palette::secondaryText);
        g.drawText (label, x - 14, (int)bottom + 1, 28, 14, juce::Justification::centred);
    }

    for (int db = -20; db <= 20; db += 10)
    {
        const auto y = (int)axis.yOfGain ((float)db);

        if (p > 0.0f)
        {
            g.setColour (db == 0 ? palette::outline : palette::outline.withAlpha (0.5f));
            g.fillRect (28, y, (int)p, 1);
        }

        g.setColour (palette::secondaryText);
        g.drawText (juce::String (db), 2, y - 7, 24, 14, juce::Justification::centredRight);
    }

    // The spectrum: the loudest bin under each 2 px column.
    const auto rate = sampleRate();
    juce::Path spectrum;
    spectrum.startNewSubPath (28.0f, bottom);
    auto audible = false;

    for (float x = 28.0f; x <= 28.0f + p; x += 2.0f)
    {
        // Bin = frequency * 2048 / rate, taken at both edges of the column. At 48 kHz the bins are
        // about 23.4 Hz apart, so 1000 Hz is bin 42.67 and rounds outwards to 42 and 43. The
        // limits skip the unused bin 0 and stay within the array, and hi never falls below lo, so
        // at least one bin is read.
        const auto lo = juce::jlimit (1, 1023, (int)std::floor (axis.frequencyOfX (x - 1.0f) * 2048.0f / rate));
        const auto hi =
            juce::jmax (lo, juce::jmin (1023, (int)std::ceil (axis.frequencyOfX (x + 1.0f) * 2048.0f / rate)));
        auto v = -96.0f;

        for (int bin = lo; bin <= hi; ++bin)
            v = juce::jmax (v, shown[(size_t)bin]);

        // The 1 dB margin above the floor leaves out the whole shape when the spectrum is silent,
        // instead of stroking a flat line along the bottom.
        audible = audible || v > -95.0f;
        spectrum.lineTo (x, bottom - q * juce::jlimit (0.0f, 1.0f, (v + 96.0f) / 96.0f));
    }

    if (audible)
    {
        spectrum.lineTo (28.0f + p, bottom);
        spectrum.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x4c3fbf7f), 28.0f, bottom, juce::Colour (0x4ce0c050),
                                                 28.0f + p, 2.0f, false));
        g.fillPath (spectrum);
        g.setColour (juce::Colour (0x8c7fd09a));
        g.strokePath (spectrum, juce::PathStrokeType (1.0f));
    }

    // The response the equaliser itself computes.
    juce::Path response;

    auto first = true;

    for (float x = 28.0f; x <= 28.0f + p; x += 2.0f)
    {
        const juce::Point<float> point (x, axis.yOfGain (eq.getDBGainAtFrequency (axis.frequencyOfX (x))));

        if (std::exchange (first, false))
            response.startNewSubPath (point);
        else
            response.lineTo (point);
    }

    // The copy is closed along the plot's mid-height, so the fill lies between the curve and that
    // line. The original path stays open, which keeps the closing edges out of the stroke.
    auto area = response;
    area.lineTo (28.0f + p, q / 2.0f + 2.0f);
    area.lineTo (28.0f, q / 2.0f + 2.0f);
    area.closeSubPath();
    g.setColour (palette::accent.withAlpha ((juce::uint8)0x24));
    g.fillPath (area);
    g.setColour (palette::accent);
    g.strokePath (response, juce::PathStrokeType (2.0f));

    for (int i = 0; i < (int)bands.size(); ++i)
    {
        const auto circle = juce::Rectangle<float> (12.0f, 12.0f).withCentre (getHandlePosition (i));
        g.setColour (bands[(size_t)i].colour);
        g.fillEllipse (circle);
        g.setColour (i == selected ? palette::white : editors::plotFill);
        g.drawEllipse (circle, 2.0f);
    }

    if (selected >= 0)
    {
        const auto& band = bands[(size_t)selected];
        g.setFont (13.5f);
        g.setColour (band.colour);
        g.drawText (band.name + ":  " + juce::String ((int)band.getFrequency()) + " Hz   " +
                        juce::String (band.getGain(), 1) + " dB   Q " + juce::String (band.getQ(), 2),
                    34, 6, (int)p - 12, 18, juce::Justification::topLeft, true);
    }

    g.setFont (11.5f);
    g.setColour (palette::secondaryText);
    g.drawText ("Drag a point: across = frequency, up/down = gain.  Mouse-wheel = Q.", 36, (int)bottom - 20,
                (int)p - 16, 16, juce::Justification::topLeft, true);
}

void EQEditor::timerCallback()
{
    const auto position = eq.analyserWritePos.load();

    if (position != lastWritePos)
    {
        lastWritePos = position;
        // Masking replaces a modulo and relies on the ring size being a power of two. It also
        // wraps negative indices: at position 100 the first index is -1948, which becomes the ring
        // size minus 1948.
        constexpr int mask = engine::EqualiserPlugin::analyserRingSize - 1;

        for (int i = 0; i < 2048; ++i)
            work[(size_t)i] = eq.analyserRing[(position - 2048 + i) & mask] * window[(size_t)i];

        // The transform works in place on twice its length, which is why work holds 4096 values.
        // It overwrites them with magnitudes, so the buffer is refilled for each block.
        std::fill (work.begin() + 2048, work.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (work.data());

        const auto rate = sampleRate();

        // The frequency of the bin is needed for the tilt: at 48 kHz, bin 43 is about 1008 Hz. The
        // previous shown value goes into the next one, so the smoothing depends on the timer's
        // rate.
        for (int i = 1; i < 1024; ++i)
        {
            const auto f = (float)i * rate / 2048.0f;
            const auto target = zell::editors::spectrumLevelDb (work[(size_t)i]) + zell::editors::spectrumTiltDb (f);
            shown[(size_t)i] = zell::editors::nextSpectrumBin (shown[(size_t)i], target);
        }
    }
    else
    {
        // With no new samples the bins fall by 0.8 dB per tick, about 24 dB a second; a bin at -20
        // dB needs 95 ticks, some three seconds, to reach the floor.
        for (int i = 1; i < 1024; ++i)
            shown[(size_t)i] = juce::jmax (shown[(size_t)i] - 0.8f, -96.0f);
    }

    repaint();
}
