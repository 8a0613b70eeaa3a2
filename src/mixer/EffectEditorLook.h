#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the built-in effects' editors share: their colours, the labelled slider row and the reduction meter.
    Message thread only. */
namespace zell::editors
{
/** The editors' background: the panel colour darkened to 80 %. */
juce::Colour background();

/** The colours of the plot and meter boxes and of unlit meter segments. */
inline const juce::Colour plotFill{0xff14171cu};
inline const juce::Colour unlitSegment{0xff23262cu};
inline const juce::Colour green{0xff2ecc71u};
inline const juce::Colour amber{0xffe0b030u};
inline const juce::Colour red{0xffe0512eu};

/** A lit segment's colour of a twenty-segment meter: green for 0 ... 5, amber for 6 ... 12, red for the rest. */
juce::Colour litSegmentColour (int segment);

/** A labelled slider row of an editor. */
struct SliderRow
{
    juce::Label label;
    juce::Slider slider;
};

/** Styles a row (as below), gives the slider its help text and the value a double click or an Alt click returns
    to (when help is not empty), and makes both visible children of parent. */
void addRow (juce::Component& parent, SliderRow&, const juce::String& name, double minimum, double maximum, double step,
             const juce::String& unit, int textBoxWidth = 62, const juce::String& help = {}, double defaultValue = 0.0);

/** The row's label: 12 px, dim text, centred right. */
void styleRowLabel (juce::Label&, const juce::String& text);

/** The row's slider: horizontal, an editable text box on the right, the range, step and unit. */
void styleRowSlider (juce::Slider&, double minimum, double maximum, double step, const juce::String& unit,
                     int textBoxWidth = 62);

/** Lays a row out: the label labelWidth wide (or what there is), a gap of 6, the slider the rest. */
void placeRow (juce::Rectangle<int> row, juce::Label&, juce::Slider&, int labelWidth);

/** Takes a row of height (or what is left) off the top, then a gap (or what is left). */
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height, int gap);

/** Whether a mouse button is held on the control; the timer leaves such a control alone. */
bool isHeld (const juce::Component&);

/** A twenty-segment reduction meter in box, segment i at (box.x + 2, firstTop + i * pitch, 26, pitch - 1), and
    its "GR" caption and reading under it (captionTop). */
void paintReductionMeter (juce::Graphics&, juce::Rectangle<float> box, float firstTop, float pitch, float captionTop,
                          float shownReductionDb);

/** The reduction meter's reading: "-" and one decimal from 0.1 dB, else "0". */
juce::String reductionText (float shownReductionDb);

/** An editor's heading at (x, 14) and its one-line hint of what a drag does at (x, hintTop), both width wide. */
void paintHeadingAndHint (juce::Graphics&, const juce::String& heading, const juce::String& hint, int x, int hintTop,
                          int width);
} // namespace zell::editors
