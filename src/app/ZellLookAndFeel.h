#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

/** The program's dark theme with a teal accent. The application holds one, makes it the default look and feel at
    start-up and clears it at shut-down; every window is drawn with it.

    Text is set in DejaVu Sans, an installed typeface that has every symbol the program shows (sharps and flats,
    arrows, triangles, dots, ellipses, the minus sign).

    A juce::Slider whose properties hold "bipolar" set to true is drawn centred on the middle of its range (pan
    controls).

    Message thread only, like all painting.
*/
class ZellLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZellLookAndFeel();
    ~ZellLookAndFeel() override = default;

    /** The typeface behind the default sans-serif name. */
    static constexpr const char* typefaceName = "DejaVu Sans";

    /** The folder of the DejaVu files: every face the program draws with (sans and monospaced) is in it. */
    static constexpr const char* typefaceFolder = "/usr/share/fonts/truetype/dejavu";

    /** Keeps the framework's font search, which reads every font file it finds before it makes the first typeface,
        to the DejaVu folder, unless the user named font folders in JUCE_FONT_PATH or the folder is missing. Call
        before the first text is drawn. */
    static void keepFontSearchToTypefaceFolder();

    /** Runs that font search (kept to the folder) on a thread of its own while the start-up does other work, then
        makes the plain and bold faces of the default typeface and lays out the glyphs of the given texts in them
        (those of the first window), which every look and feel of the program then draws with. No text may be
        drawn or measured until the returned thread has been joined; it joins when destroyed. Once per process,
        message thread. */
    static std::jthread searchFontsInBackground (const juce::String& plainText = {}, const juce::String& boldText = {});

    /** The slider property that turns on the centred drawing. */
    static constexpr const char* bipolarProperty = "bipolar";

    /** Whether a slider is drawn centred on the middle of its range. */
    static bool isBipolar (const juce::Slider& slider);

    /** A plain font of the default typeface. */
    static juce::Font plainFont (float height);

    /** The tooltip text laid out in lines of balanced length, at most 480 pixels wide. */
    static juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour);

    //==============================================================================
    /** The faces searchFontsInBackground made, for the default typeface's plain and bold styles; the framework's
        own choice for every other font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    juce::Font getPopupMenuFont() override;
    int getDefaultMenuBarHeight() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

protected:
    /** The label's own font, raised to at least minimumHeight. */
    static juce::Font labelFontAtLeast (const juce::Label& label, float minimumHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZellLookAndFeel)
};
