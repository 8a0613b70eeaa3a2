/*
 * Checks the colours, fonts, typeface and drawing of two look-and-feel classes, and lastly a
 * helper that turns identifiers into display words. The fixture builds a fresh ZellLookAndFeel for
 * each test, while the Riffmill one is a shared object fetched through a function. The drawing
 * tests call the draw methods directly on an off-screen image that starts transparent, then
 * compare single pixels, or count pixels near a palette colour, within a tolerance that allows for
 * antialiasing. The typeface test also changes JUCE's global default look and feel and typeface
 * cache, and resets both at its end.
 */
#include "UiTestSupport.h"

#include "app/Palette.h"
#include "app/PrettifyName.h"
#include "app/RiffmillLookAndFeel.h"
#include "app/ZellLookAndFeel.h"

namespace
{
namespace palette = zell::palette;

class ZellLookAndFeelTest : public ::testing::Test
{
protected:
    // Declared before laf so that JUCE is initialised before the look and feel is built and shut
    // down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    ZellLookAndFeel laf;
};

// The expected colours are written as ARGB numbers rather than palette names, so changing a
// palette value that is used here fails this test until the table is changed too. The drawing
// tests below compare against the palette itself and would follow such a change.
TEST_F (ZellLookAndFeelTest, ColoursComeFromThePalette)
{
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    auto& scheme = laf.getCurrentColourScheme();

    struct SchemeCase
    {
        Scheme::UIColour role;
        juce::uint32 argb;
    };

    for (const auto& c : { SchemeCase { Scheme::windowBackground, 0xff15171c },
                           SchemeCase { Scheme::widgetBackground, 0xff2b2f38 },
                           SchemeCase { Scheme::menuBackground, 0xff2b2f38 },
                           SchemeCase { Scheme::outline, 0xff121317 },
                           SchemeCase { Scheme::defaultText, 0xffeceef2 },
                           SchemeCase { Scheme::defaultFill, 0xff3b414d },
                           SchemeCase { Scheme::highlightedText, 0xffffffff },
                           SchemeCase { Scheme::highlightedFill, 0xff1abc9c },
                           SchemeCase { Scheme::menuText, 0xffeceef2 } })
    {
        // The role is an enum, so it is cast to a number to label failures of this pass.
        SCOPED_TRACE ((int) c.role);
        EXPECT_EQ (scheme.getUIColour (c.role).getARGB(), c.argb);
    }

    struct Case
    {
        const char* name;
        int colourId;
        juce::uint32 argb;
    };

    // The first byte is alpha: 0x00000000 hides the outline of the slider's text box, and 0x8c in
    // the editor highlight is 140 of 255, about 55 per cent, so the background shows through a
    // selection.
    const Case cases[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff15171c },
        { "button", juce::TextButton::buttonColourId, 0xff3b414d },
        { "button on", juce::TextButton::buttonOnColourId, 0xff1abc9c },
        { "button text off", juce::TextButton::textColourOffId, 0xffeceef2 },
        { "button text on", juce::TextButton::textColourOnId, 0xffffffff },
        { "label text", juce::Label::textColourId, 0xffeceef2 },
        { "slider background", juce::Slider::backgroundColourId, 0xff121317 },
        { "slider track", juce::Slider::trackColourId, 0xff1abc9c },
        { "slider thumb", juce::Slider::thumbColourId, 0xffeceef2 },
        { "slider text box text", juce::Slider::textBoxTextColourId, 0xffeceef2 },
        { "slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "combo background", juce::ComboBox::backgroundColourId, 0xff3b414d },
        { "combo text", juce::ComboBox::textColourId, 0xffeceef2 },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff121317 },
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff2b2f38 },
        { "menu text", juce::PopupMenu::textColourId, 0xffeceef2 },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff1abc9c },
        { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { "list text", juce::ListBox::textColourId, 0xffeceef2 },
        { "list background", juce::ListBox::backgroundColourId, 0xff2b2f38 },
        { "caret", juce::CaretComponent::caretColourId, 0xff1abc9c },
        { "editor text", juce::TextEditor::textColourId, 0xffeceef2 },
        { "editor background", juce::TextEditor::backgroundColourId, 0xff3b414d },
        { "editor outline", juce::TextEditor::outlineColourId, 0xff121317 },
        { "editor focused outline", juce::TextEditor::focusedOutlineColourId, 0xff1abc9c },
        { "editor highlight", juce::TextEditor::highlightColourId, 0x8c1abc9c },
        { "editor highlighted text", juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { "scroll-bar thumb", juce::ScrollBar::thumbColourId, 0xff474e5b },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff2b2f38 },
        { "tooltip text", juce::TooltipWindow::textColourId, 0xffeceef2 },
        { "tooltip outline", juce::TooltipWindow::outlineColourId, 0xff121317 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (laf.findColour (c.colourId).getARGB(), c.argb);
    }
}

TEST_F (ZellLookAndFeelTest, FontSizesOfBothThemes)
{
    // The cast to a reference throws if the shared object has another type, which fails the test
    // at once. Comparing addresses then shows that a second call returns the same object.
    auto& riff = dynamic_cast<RiffmillLookAndFeel&> (riffmill::lookAndFeel());
    EXPECT_EQ (&riffmill::lookAndFeel(), &riff);

    juce::TextButton button;
    juce::ComboBox box;
    juce::MenuBarComponent bar;

    struct Case
    {
        const char* name;
        // Takes the base class, so the same call runs on both themes and the virtual methods pick
        // the font. The lambdas hold the components above by reference.
        std::function<juce::Font (ZellLookAndFeel&)> font;
        float zellHeight, riffmillHeight;
    };

    // The two button rows tell a scaled height from a capped one: 12.4 is 0.62 times 20, but the
    // same factor would give 24.8 at 40, where 16 is expected. Riffmill gives 16 at both heights.
    const Case cases[] = {
        { "button 20 high", [&] (ZellLookAndFeel& l) { return l.getTextButtonFont (button, 20); }, 12.4f, 16.0f },
        { "button 40 high", [&] (ZellLookAndFeel& l) { return l.getTextButtonFont (button, 40); }, 16.0f, 16.0f },
        { "combo box", [&] (ZellLookAndFeel& l) { return l.getComboBoxFont (box); }, 15.5f, 16.5f },
        { "popup menu", [&] (ZellLookAndFeel& l) { return l.getPopupMenuFont(); }, 17.0f, 17.0f },
        { "menu bar", [&] (ZellLookAndFeel& l) { return l.getMenuBarFont (bar, 0, "File"); }, 18.0f, 18.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto zellFont = c.font (laf);
        const auto riffmillFont = c.font (riff);
        EXPECT_NEAR (zellFont.getHeight(), c.zellHeight, 1.0e-4f);
        EXPECT_NEAR (riffmillFont.getHeight(), c.riffmillHeight, 1.0e-4f);

        for (const auto& f : { zellFont, riffmillFont })
        {
            // This is JUCE's placeholder name, not that of a real typeface. Fonts that carry it
            // leave the choice to the default look and feel, which the typeface test further down
            // relies on.
            EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
            EXPECT_FALSE (f.isBold());
            EXPECT_FALSE (f.isItalic());
        }
    }

    EXPECT_EQ (laf.getDefaultMenuBarHeight(), 30);
    EXPECT_EQ (riff.getDefaultMenuBarHeight(), 30);
}

// Each theme has a minimum height for label text. The three sizes lie below both minimums, between
// them and above both: 12 becomes 15.5 or 16, 15.8 is kept by one theme and raised to 16 by the
// other, and 22 stays 22 in both.
TEST_F (ZellLookAndFeelTest, LabelFontsAreRaisedButNeverLowered)
{
    auto& riff = dynamic_cast<RiffmillLookAndFeel&> (riffmill::lookAndFeel());

    struct Case
    {
        float ownHeight, zellHeight, riffmillHeight;
    };

    for (const auto& c : { Case { 12.0f, 15.5f, 16.0f }, Case { 15.8f, 15.8f, 16.0f }, Case { 22.0f, 22.0f, 22.0f } })
    {
        SCOPED_TRACE (c.ownHeight);
        juce::Label label;
        // A bold serif font differs from the themes' plain sans-serif, so a theme that replaced
        // the font instead of resizing it would be noticed.
        label.setFont (juce::Font ("DejaVu Serif", c.ownHeight, juce::Font::bold));

        const auto zellFont = laf.getLabelFont (label);
        const auto riffmillFont = riff.getLabelFont (label);
        EXPECT_NEAR (zellFont.getHeight(), c.zellHeight, 1.0e-4f);
        EXPECT_NEAR (riffmillFont.getHeight(), c.riffmillHeight, 1.0e-4f);

        // The label keeps its own typeface and style.
        EXPECT_EQ (zellFont.getTypefaceName(), "DejaVu Serif");
        EXPECT_TRUE (zellFont.isBold());
    }
}

TEST_F (ZellLookAndFeelTest, TheTypefaceHasEverySymbolTheProgramShows)
{
    // JUCE asks the default look and feel to resolve the placeholder font name. The cache is
    // cleared as well, because a typeface resolved earlier under another default could otherwise
    // be returned.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    juce::Typeface::clearTypefaceCache();

    for (const auto style : { juce::Font::plain, juce::Font::bold })
    {
        SCOPED_TRACE (style);
        const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 16.0f, style);
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        // Holds for both styles, so a request for bold must resolve to a typeface of this name
        // too.
        EXPECT_EQ (typeface->getName(), ZellLookAndFeel::typefaceName);

        // Arrows, triangles, dots and dashes of the buttons and lists, the chord symbols, the degree sign, the
        // fraction signs of the chord lengths.
        const juce::String symbols = juce::CharPointer_UTF8 (
            "?\xe2\x80\xa6\xe2\x88\x92\xe2\x8b\xaf\xe2\x86\x92\xe2\x80\xb9\xe2\x80\xba\xc3\xb8\xc2\xb0\xce\xb4"
            "\xe2\x96\xbc\xe2\x96\xb2\xc3\x97\xe2\x97\x8f\xe2\x80\x94\xe2\x80\x93\xe2\x99\xad\xe2\x99\xaf"
            "\xe2\x99\xab\xc2\xbd\xc2\xbe\xe2\x85\x94\xe2\x85\x93\xc2\xbc"
            "\xe2\x89\xa5\xe2\x89\xa4\xe2\x96\xb8\xc2\xb7\xc3\xa9");

        // There is no step expression because getAndAdvance moves the pointer. It yields whole
        // code points, so a symbol of several UTF-8 bytes is tested once.
        for (auto p = symbols.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            SCOPED_TRACE ("U+" + juce::String::toHexString ((int) c).toUpperCase());

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            ASSERT_EQ (glyphs.size(), 1);
            // In this typeface the glyph number is the character code itself, so a number alone
            // doesn't prove that the glyph exists. The outline check below does that.
            EXPECT_EQ (glyphs[0], (int) c);

            // A missing glyph has no outline in this typeface.
            juce::Path outline;
            EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline));
            EXPECT_FALSE (outline.isEmpty());
            // Offsets start with the left edge of the first glyph, so the second entry is where
            // the glyph ends; above zero means that it takes up width.
            EXPECT_GT (offsets[1], 0.0f);
        }
    }

    // laf is destroyed with the fixture, so the global default must stop pointing to it. Clearing
    // the cache drops the typefaces resolved through it, and later tests resolve their own.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST_F (ZellLookAndFeelTest, ButtonBackgroundShowsStateInTheBorderAndBody)
{
    juce::TextButton button ("Play");
    button.setSize (100, 30);

    // Captures the button by reference, so the toggle state set further down shows in the next
    // call. Only the background is drawn, so no button text can disturb the sampled pixels.
    auto paint = [&] (bool highlighted, bool down)
    {
        auto image = uitest::blankImage (100, 30);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, palette::controlFill, highlighted, down);
        return image;
    };

    // The border is half on the outer pixel column: outline when idle, faint accent under the mouse.
    const auto idle = paint (false, false);
    EXPECT_LE (uitest::rgbDistance (idle.getPixelAt (0, 15), palette::outline), 3);
    // Half of an opaque border on this pixel gives half of 255, about 128.
    EXPECT_NEAR (idle.getPixelAt (0, 15).getAlpha(), 128, 6);

    const auto hover = paint (true, false);
    EXPECT_LE (uitest::rgbDistance (hover.getPixelAt (0, 15), palette::accent), 6);
    // An alpha of 70 at half coverage means that the hover border itself has about 140 of 255.
    EXPECT_NEAR (hover.getPixelAt (0, 15).getAlpha(), 70, 6);

    // The body is a gradient around the fill, lighter at the top; pressing brightens it.
    const auto top = idle.getPixelAt (50, 8), middle = idle.getPixelAt (50, 15), bottom = idle.getPixelAt (50, 26);
    EXPECT_GT (top.getPerceivedBrightness(), bottom.getPerceivedBrightness());
    EXPECT_LE (uitest::rgbDistance (middle, palette::controlFill), 10);
    EXPECT_GT (paint (false, true).getPixelAt (50, 15).getPerceivedBrightness(), middle.getPerceivedBrightness());

    // A toggled button has a thicker accent border.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (false, false);
    EXPECT_LE (uitest::rgbDistance (on.getPixelAt (0, 15), palette::accent.brighter (0.15f)), 3);
    // An alpha of 178 is about 70 per cent of 255, against 50 per cent for the idle border: the
    // thicker line covers more of the same pixel.
    EXPECT_NEAR (on.getPixelAt (0, 15).getAlpha(), 178, 8);
}

class SliderDrawing : public ZellLookAndFeelTest
{
protected:
    // The slider belongs to the derived class and is destroyed before laf; TearDown detaches it
    // before either goes.
    void SetUp() override { slider.setLookAndFeel (&laf); }
    void TearDown() override { slider.setLookAndFeel (nullptr); }

    juce::Image paintLinear (int width, int height, float sliderPos, juce::Slider::SliderStyle style, bool bipolar)
    {
        // Written on every call, also when false, so one slider can be painted in both modes
        // without keeping the mode of the previous call.
        slider.getProperties().set (ZellLookAndFeel::bipolarProperty, bipolar);
        auto image = uitest::blankImage (width, height);
        juce::Graphics g (image);
        laf.drawLinearSlider (g, 0, 0, width, height, sliderPos, 0.0f, (float) width, style, slider);
        return image;
    }

    juce::Image paintRotary (int size, float proportion, bool bipolar)
    {
        slider.getProperties().set (ZellLookAndFeel::bipolarProperty, bipolar);
        // A JUCE image needs at least one pixel each way, so size 0 gets a 1 by 1 image while the
        // knob is still asked to draw into an empty area.
        auto image = uitest::blankImage (juce::jmax (1, size), juce::jmax (1, size));
        juce::Graphics g (image);
        // The angles are radians clockwise from the top. Being symmetric, they put proportion 0.5
        // straight up, and 0.75 at 1.2 on the right.
        laf.drawRotarySlider (g, 0, 0, size, size, proportion, -2.4f, 2.4f, slider);
        return image;
    }

    juce::Slider slider;
};

TEST_F (SliderDrawing, BipolarSlidersFillFromTheCentre)
{
    EXPECT_FALSE (ZellLookAndFeel::isBipolar (juce::Slider()));

    // A 200-pixel track with its thumb at 150: the track runs along y = 8..12, the centre tick at x = 100.
    const auto bipolar = paintLinear (200, 20, 150.0f, juce::Slider::LinearHorizontal, true);
    // x = 120 lies between the centre and the thumb and is filled; x = 60 lies left of the centre
    // and shows the bare track. y = 5 is above the track, where only the tick can be seen.
    EXPECT_LE (uitest::rgbDistance (bipolar.getPixelAt (120, 10), palette::accent), 3);
    EXPECT_LE (uitest::rgbDistance (bipolar.getPixelAt (60, 10), palette::outline), 3);
    EXPECT_LE (uitest::rgbDistance (bipolar.getPixelAt (100, 5), palette::secondaryText), 3);
    EXPECT_GT (bipolar.getPixelAt (100, 5).getAlpha(), 100);

    // With the same thumb position the fill now starts at the left end, so x = 60 is filled, and
    // the tick's pixel stays transparent.
    const auto plain = paintLinear (200, 20, 150.0f, juce::Slider::LinearHorizontal, false);
    EXPECT_LE (uitest::rgbDistance (plain.getPixelAt (60, 10), palette::accent), 3);
    EXPECT_EQ (plain.getPixelAt (100, 5).getAlpha(), 0);

    // Left of the centre the fill runs from the thumb to the centre.
    const auto left = paintLinear (200, 20, 50.0f, juce::Slider::LinearHorizontal, true);
    // With the thumb at 50 only 50 to 100 is filled, so x = 80 has the accent while 20 and 120, on
    // either side, show the track.
    EXPECT_LE (uitest::rgbDistance (left.getPixelAt (80, 10), palette::accent), 3);
    EXPECT_LE (uitest::rgbDistance (left.getPixelAt (120, 10), palette::outline), 3);
    EXPECT_LE (uitest::rgbDistance (left.getPixelAt (20, 10), palette::outline), 3);

    // The thumb: a round knob of the light fill centred on the position.
    EXPECT_LE (uitest::rgbDistance (left.getPixelAt (47, 7), palette::lightFill), 24);
}

TEST_F (SliderDrawing, VerticalSlidersFillFromTheThumbDown)
{
    // The thumb is at y = 120, so 180 is below it and filled, and 50 is above it and empty. x = 5
    // is beside the narrow track but inside the thumb, which reaches from about 2 to 28.
    const auto image = paintLinear (30, 200, 120.0f, juce::Slider::LinearVertical, false);
    EXPECT_LE (uitest::rgbDistance (image.getPixelAt (15, 180), palette::accent), 3);
    EXPECT_LE (uitest::rgbDistance (image.getPixelAt (15, 50), palette::outline), 3);
    EXPECT_EQ (image.getPixelAt (5, 50).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (5, 120).getAlpha(), 200); // the thumb, 26 across
}

TEST_F (SliderDrawing, RotaryValueArcs)
{
    auto accentPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return uitest::countPixelsNear (image, area, palette::accent, 40); };
    // The halves leave out the eight columns from 26 to 33, so the end of an arc that starts or
    // stops at the top, x = 30, is counted on neither side.
    const juce::Rectangle<int> all (0, 0, 60, 60), leftHalf (0, 0, 26, 60), rightHalf (34, 0, 26, 60);

    // At the centre value a bipolar knob has no value arc at all.
    EXPECT_EQ (accentPixels (paintRotary (60, 0.5f, true), all), 0);

    // Right of the centre the arc runs from the top to the right only.
    const auto bipolarRight = paintRotary (60, 0.75f, true);
    EXPECT_GT (accentPixels (bipolarRight, rightHalf), 10);
    EXPECT_EQ (accentPixels (bipolarRight, leftHalf), 0);

    // A plain knob's arc starts at the lower left.
    const auto plain = paintRotary (60, 0.5f, false);
    EXPECT_GT (accentPixels (plain, leftHalf), 10);
    EXPECT_EQ (accentPixels (plain, rightHalf), 0);

    // The pointer is the text colour, pointing up at the centre value.
    EXPECT_LE (uitest::rgbDistance (plain.getPixelAt (30, 20), palette::text), 30);

    // Knobs too small for their ring still draw without failing.
    for (const int size : { 0, 4, 6, 7 })
    {
        SCOPED_TRACE (size);
        const auto tiny = paintRotary (size, 0.3f, false);
        // A plain knob at 0.3 would normally show an arc, so a count of zero means that the value
        // arc is left out at these sizes.
        EXPECT_EQ (accentPixels (tiny, tiny.getBounds()), 0);
    }
}

TEST_F (ZellLookAndFeelTest, TooltipsOpenAwayFromTheNearestCorner)
{
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);
    const juce::String tip ("Adds the chord after the last one");

    // The point is right of and below the screen's centre, so the box goes to its upper left, 12
    // pixels across and 6 up. In the opposite quarter it starts 24 to the right and 6 down, which
    // gives (124, 106) from (100, 100).
    const auto lowerRight = laf.getTooltipBounds (tip, { 1550, 950 }, screen);
    EXPECT_EQ (lowerRight.getRight(), 1550 - 12);
    EXPECT_EQ (lowerRight.getBottom(), 950 - 6);

    const auto upperLeft = laf.getTooltipBounds (tip, { 100, 100 }, screen);
    EXPECT_EQ (upperLeft.getTopLeft(), juce::Point<int> (124, 106));
    EXPECT_EQ (upperLeft.getWidth(), lowerRight.getWidth());
    EXPECT_GT (upperLeft.getHeight(), 19);

    // Long texts wrap at 480 pixels into lines of balanced length, and stay on the screen.
    const auto longTip = juce::String::repeatedString ("Drag a pattern onto a track to place it there. ", 6);
    // The point is only 10 pixels from the right edge and the top, so the box has to open to the
    // left and downwards to fit. The 22 added to the wrapping width below allows for the space
    // beside the text.
    const auto wrapped = laf.getTooltipBounds (longTip, { 1590, 10 }, screen);
    EXPECT_LE (wrapped.getWidth(), 480 + 22);
    EXPECT_GT (wrapped.getHeight(), 3 * 19);
    EXPECT_TRUE (screen.contains (wrapped));
}

TEST_F (ZellLookAndFeelTest, TooltipIsAPanelWithAnOutlineAndCentredText)
{
    auto image = uitest::blankImage (200, 40);
    {
        // The block ends the Graphics object before the pixels are read.
        juce::Graphics g (image);
        laf.drawTooltip (g, "Tip", 200, 40);
    }

    EXPECT_LE (uitest::rgbDistance (image.getPixelAt (20, 20), palette::panel), 2);
    EXPECT_LE (uitest::rgbDistance (image.getPixelAt (0, 20), palette::outline), 3);
    // Finding text uses a narrow tolerance and proving its absence on the left a wide one, which
    // makes both checks stricter.
    EXPECT_GT (uitest::countPixelsNear (image, { 80, 5, 40, 30 }, palette::text, 20), 10);
    EXPECT_EQ (uitest::countPixelsNear (image, { 5, 5, 60, 30 }, palette::text, 60), 0);
}

TEST (PrettifyName, SplitsIdentifiersIntoWords)
{
    struct Case
    {
        const char* identifier;
        const char* expected;
    };

    // Each capital after the first character starts a new word, so "AB" is split as well, but an
    // existing space isn't doubled. Only the first letter is raised, which leaves "nova" in lower
    // case, and an empty identifier stays empty.
    for (const auto& c : { Case { "popStrum", "Pop Strum" }, Case { "already Spaced", "Already Spaced" },
                           Case { "AB", "A B" }, Case { "", "" }, Case { "x", "X" },
                           Case { "travisPickingSlow", "Travis Picking Slow" }, Case { "bossa nova", "Bossa nova" } })
    {
        SCOPED_TRACE (c.identifier);
        EXPECT_EQ (zell::prettifyName (c.identifier), juce::String (c.expected));
    }
}
} // namespace
