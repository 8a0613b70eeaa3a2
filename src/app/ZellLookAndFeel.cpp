/*
 * Draws buttons, sliders, knobs and tooltips with colours from the palette, and chooses the fonts
 * of the controls and the faces behind them. The constructor fills the colour table, which the
 * drawing code and juce's widgets read back through findColour. A background thread can prepare
 * the plain and bold faces of the default typeface; getTypefaceForFont hands them out once an
 * atomic flag is set and asks the base class until then. The prepared faces are the state shared
 * between threads, while the drawing methods work from their arguments and the colours.
 */
#include "app/ZellLookAndFeel.h"

#include "app/Palette.h"

#include <atomic>

namespace
{
constexpr float buttonCorner = 5.0f;
constexpr float tooltipFontHeight = 19.5f;
constexpr float tooltipMaxWidth = 480.0f;
// Half of this, 1.25, lies on either side of a knob's ring radius. The ring sits 2 px inside the
// knob's area, so the stroke stays within it.
constexpr float arcThickness = 2.5f;

/** The round slider thumb, D across with its top left at (ex, ey). */
void drawSliderThumb (juce::Graphics& g, float ex, float ey, float diameter, bool horizontal, juce::Colour grip)
{
    using namespace zell;
    const float d = juce::jmax (0.0f, diameter);

    // The shadow goes first and 1.3 px lower, so the body painted next leaves only its bottom edge
    // showing.
    g.setColour (palette::black.withAlpha ((juce::uint8) 82));
    g.fillEllipse (ex, ey + 1.3f, d, d);

    g.setGradientFill (juce::ColourGradient (palette::lightFill.brighter (0.08f), ex, ey,
                                             palette::controlFill.darker (0.3f), ex, ey + d, false));
    g.fillEllipse (ex, ey, d, d);

    // The highlight ring lies 1.2 px in from the left and right: a 15 px thumb gets a 12.6 px
    // ring. Below 2.4 px the size stops at zero instead of turning negative.
    const float inner = juce::jmax (0.0f, d - 2.4f);
    g.setColour (palette::white.withAlpha ((juce::uint8) 36));
    g.drawEllipse (ex + 1.2f, ey + 0.9f, inner, inner, 1.0f);

    g.setColour (palette::outline);
    g.drawEllipse (ex, ey, d, d, 1.0f);

    g.setColour (grip);
    // The grip line crosses the direction of travel, upright on a horizontal slider, and stops 3
    // px short of the edge at both ends: 9 px long on a 15 px thumb.
    const float gripLength = juce::jmax (0.0f, d - 6.0f);

    if (horizontal)
        g.fillRect (ex + d / 2.0f - 0.75f, ey + 3.0f, 1.5f, gripLength);
    else
        g.fillRect (ex + 3.0f, ey + d / 2.0f - 0.75f, gripLength, 1.5f);
}

// Strokes the ring between two angles, in radians clockwise from the top. They may come in either
// order, as the smaller is taken as the start; a bipolar knob turned left of its middle relies on
// that.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, juce::jmin (fromAngle, toAngle), juce::jmax (fromAngle, toAngle),
                       true);
    g.strokePath (arc, juce::PathStrokeType (arcThickness, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
}
} // namespace

// Sets the variable that juce's font search on Linux reads in place of its usual folders. It has
// to run before the first font lookup, because the list is not made again afterwards.
void ZellLookAndFeel::keepFontSearchToTypefaceFolder()
{
    // A few hundred font files on a desktop take the search a tenth of a second, on the way to the first window.
    const juce::File folder (typefaceFolder);

    // A path already set by the user wins, and without DejaVuSans.ttf in the folder the usual
    // search stays in force. setenv changes the environment of the whole process, so call this
    // before other threads may be reading it.
    if (std::getenv ("JUCE_FONT_PATH") == nullptr && folder.getChildFile ("DejaVuSans.ttf").existsAsFile())
        setenv ("JUCE_FONT_PATH", typefaceFolder, 0);
}

namespace
{
/** The default typeface's faces made on the font search's thread; published once, then only read. */
struct PreparedFaces
{
    juce::Typeface::Ptr plain, bold;
    // Other threads may touch the two pointers only after this reads true.
    std::atomic<bool> ready{false};
};

PreparedFaces& preparedFaces()
{
    // C++ makes a local static once even if two threads arrive together, so either the search
    // thread or the drawing code may be first here.
    static PreparedFaces faces;
    return faces;
}
} // namespace

// The returned thread joins in its destructor, so the caller must keep it: dropping the result
// would wait on the spot for the whole search. Both texts are captured by value because the thread
// can outlive the references.
std::jthread ZellLookAndFeel::searchFontsInBackground (const juce::String& plainText, const juce::String& boldText)
{
    // Done before the thread starts, so that its search already sees the folder.
    keepFontSearchToTypefaceFolder();

    // The framework's font list is made once, by its first user, and is not guarded: here that is this thread.
    return std::jthread (
        [plainText, boldText]
        {
            // The names themselves are not needed; asking for them makes the font list.
            juce::Font::findAllTypefaceNames();
            auto& faces = preparedFaces();

            // Once published, the faces are read without a lock, so a later run must not replace
            // them.
            if (faces.ready.load (std::memory_order_acquire))
                return;

            // A glyph's first use reads its kerning against every other glyph of the face, a good part of a
            // millisecond each: the first window's text is laid out here rather than in its first paint.
            faces.plain = juce::Typeface::createSystemTypefaceFor (juce::Font (typefaceName, 12.0f, juce::Font::plain));
            // The height of 12 sets no limit, since a juce typeface is scaled to the font that
            // uses it.
            faces.bold = juce::Typeface::createSystemTypefaceFor (juce::Font (typefaceName, 12.0f, juce::Font::bold));
            // The widths are discarded; measuring is what loads the glyphs. Characters outside the
            // two texts are loaded when first used.
            faces.plain->getStringWidth (plainText);
            faces.bold->getStringWidth (boldText);
            // This store must come last: a thread that sees true through its acquire load also
            // sees both pointers and the glyphs loaded so far.
            faces.ready.store (true, std::memory_order_release);
        });
}

// Answers from the prepared faces only for the default sans-serif name in the Regular or Bold
// style. Italic styles, fonts that name another typeface and requests made before the faces are
// ready go to the base class, so text can be drawn at any stage of the search.
juce::Typeface::Ptr ZellLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (const auto& faces = preparedFaces(); faces.ready.load (std::memory_order_acquire) &&
                                             font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        if (font.getTypefaceStyle() == "Regular")
            return faces.plain;

        if (font.getTypefaceStyle() == "Bold")
            return faces.bold;
    }

    return LookAndFeel_V4::getTypefaceForFont (font);
}

ZellLookAndFeel::ZellLookAndFeel()
{
    using namespace zell;

    // Clears the cached default typeface when the name changes.
    setDefaultSansSerifTypefaceName (typefaceName);

    // The nine colours go by position: window, widget and menu background, outline, default text,
    // default fill, highlighted text, highlighted fill and menu text. Setting the scheme resets
    // the colours of juce's widgets, so the setColour calls below must follow it or they would be
    // lost.
    setColourScheme ({ palette::window, palette::panel, palette::panel, palette::outline, palette::text,
                       palette::controlFill, palette::white, palette::accent, palette::text });

    setColour (juce::ResizableWindow::backgroundColourId, palette::window);
    setColour (juce::TextButton::buttonColourId, palette::controlFill);
    setColour (juce::TextButton::buttonOnColourId, palette::accent);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::white);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::Slider::backgroundColourId, palette::outline);
    setColour (juce::Slider::trackColourId, palette::accent);
    setColour (juce::Slider::thumbColourId, palette::text);
    setColour (juce::Slider::textBoxTextColourId, palette::text);
    // Transparent, so that a slider's value box shows no frame.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::PopupMenu::backgroundColourId, palette::panel);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::white);
    setColour (juce::ListBox::textColourId, palette::text);
    setColour (juce::ListBox::backgroundColourId, palette::panel);
    setColour (juce::CaretComponent::caretColourId, palette::accent);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::backgroundColourId, palette::controlFill);
    setColour (juce::TextEditor::outlineColourId, palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    // 140 of 255 is about 55 percent opaque, which lets the editor's background show through the
    // selection.
    setColour (juce::TextEditor::highlightColourId, palette::accent.withAlpha ((juce::uint8) 140));
    setColour (juce::TextEditor::highlightedTextColourId, palette::white);
    setColour (juce::ScrollBar::thumbColourId, palette::lightFill);
    setColour (juce::TooltipWindow::backgroundColourId, palette::panel);
    setColour (juce::TooltipWindow::textColourId, palette::text);
    setColour (juce::TooltipWindow::outlineColourId, palette::outline);
}

// The flag is a property stored on the slider itself; a slider without it counts as one-sided. It
// decides whether the coloured part of a track or ring starts at the middle or at the low end.
bool ZellLookAndFeel::isBipolar (const juce::Slider& slider)
{
    return (bool) slider.getProperties().getWithDefault (bipolarProperty, false);
}

// Asks for juce's default sans-serif name rather than typefaceName, because that is the name
// getTypefaceForFont matches when it hands out the prepared face.
juce::Font ZellLookAndFeel::plainFont (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
}

// Raises the height only and keeps typeface and style. With a minimum of 15.5 a 12 px font becomes
// 15.5 and a 20 px font stays as it is. The label's own font is not changed, as this works on a
// copy.
juce::Font ZellLookAndFeel::labelFontAtLeast (const juce::Label& label, float minimumHeight)
{
    auto font = label.getFont();

    if (font.getHeight() < minimumHeight)
        font.setHeight (minimumHeight);

    return font;
}

// Used both to measure and to paint a tooltip, so the two wrap the text alike. The colour has no
// effect on the size.
juce::TextLayout ZellLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, plainFont (tooltipFontHeight), colour);

    juce::TextLayout layout;
    // Balancing narrows the wrap width where it can, so that a long tip does not end in one very
    // short line; 480 px remains the upper limit.
    layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxWidth);
    return layout;
}

//==============================================================================
void ZellLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    using namespace zell;

    // Leaves a 1 px margin: a 100 by 30 button gets a 98 by 28 body at (1, 1), and the shadow, 1
    // px lower, ends exactly on the bottom edge.
    const float w = (float) juce::jmax (0, button.getWidth() - 2);
    const float h = (float) juce::jmax (0, button.getHeight() - 2);
    const bool on = button.getToggleState();

    // Pressed is tested before highlighted, because a button held down is usually under the mouse
    // as well.
    const auto base = shouldDrawButtonAsDown          ? backgroundColour.brighter (0.12f)
                      : shouldDrawButtonAsHighlighted ? backgroundColour.brighter (0.06f)
                                                      : backgroundColour;

    g.setColour (palette::black.withAlpha ((juce::uint8) 56));
    g.fillRoundedRectangle (1.0f, 2.0f, w, h, buttonCorner);

    g.setGradientFill (
        juce::ColourGradient (base.brighter (0.12f), 1.0f, 1.0f, base.darker (0.16f), 1.0f, h + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, buttonCorner);

    // A float alpha is a share from 0 to 1, while the uint8 casts elsewhere choose the overload
    // that counts to 255. Dropping such a cast could select the wrong scale.
    const float sheen = on ? 0.16f : shouldDrawButtonAsHighlighted ? 0.12f : 0.07f;
    g.setColour (palette::white.withAlpha (sheen));
    g.fillRoundedRectangle (6.0f, 2.3f, juce::jmax (0.0f, w - 4.0f), 2.3f, 1.2f);

    // A button that is on keeps the same outline and sheen under the mouse; only its fill
    // brightens.
    if (on)
    {
        g.setColour (palette::accent.brighter (0.15f));
        g.drawRoundedRectangle (1.0f, 1.0f, w, h, buttonCorner, 1.4f);
    }
    else
    {
        g.setColour (shouldDrawButtonAsHighlighted ? palette::accent.withAlpha ((juce::uint8) 140) : palette::outline);
        g.drawRoundedRectangle (1.0f, 1.0f, w, h, buttonCorner, 1.0f);
    }
}

juce::Font ZellLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text takes 62 percent of the height, up to 16: a 20 px button gets 12.4, and from 26 px
    // on the cap applies.
    return plainFont (juce::jmin ((float) buttonHeight * 0.62f, 16.0f));
}

juce::Font ZellLookAndFeel::getPopupMenuFont()
{
    return plainFont (17.0f);
}

int ZellLookAndFeel::getDefaultMenuBarHeight()
{
    return 30;
}

juce::Font ZellLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return plainFont (18.0f);
}

juce::Font ZellLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (15.5f);
}

juce::Font ZellLookAndFeel::getLabelFont (juce::Label& label)
{
    return labelFontAtLeast (label, 15.5f);
}

//==============================================================================
void ZellLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using namespace zell;
    const auto track = slider.findColour (juce::Slider::trackColourId);

    // Only the exact LinearVertical style is drawn upright; any other style falls through to the
    // horizontal drawing below.
    if (style == juce::Slider::LinearVertical)
    {
        const float cx = (float) x + (float) width * 0.5f;

        g.setColour (palette::outline);
        g.fillRoundedRectangle (cx - 2.5f, (float) y, 5.0f, (float) height, 2.5f);

        // The filled part runs from the thumb down to the bottom.
        g.setColour (track);
        // sliderPos is a pixel position, not a value. With y = 10, height = 100 and the thumb at
        // 40, the filled part is 70 px long and ends at 110.
        g.fillRoundedRectangle (cx - 2.5f, sliderPos, 5.0f, juce::jmax (0.0f, (float) (y + height) - sliderPos), 2.5f);

        // At most 26 px across, or 2 px less than the width on a narrow slider: 20 gives 18.
        const float d = juce::jmax (0.0f, juce::jmin (26.0f, (float) width - 2.0f));
        // Only the centre of this rectangle is used, which is (cx, sliderPos); the thumb itself is
        // a circle of diameter d.
        const juce::Rectangle<float> thumb (cx - d / 2.0f, sliderPos - 7.5f, d, 15.0f);
        drawSliderThumb (g, thumb.getCentreX() - d / 2.0f, thumb.getCentreY() - d / 2.0f, d, false, track);
        return;
    }

    const float cy = (float) y + (float) height * 0.5f;

    g.setColour (palette::outline);
    g.fillRoundedRectangle ((float) x, cy - 2.0f, (float) width, 4.0f, 2.0f);

    g.setColour (track);

    if (isBipolar (slider))
    {
        const float centre = (float) x + (float) width * 0.5f;
        // Spans from the middle to the thumb on whichever side it lies: with the middle at 100 and
        // the thumb at 60 it starts at 60 and is 40 px long. The minimum of 1 px keeps the width
        // above zero when the two meet.
        g.fillRoundedRectangle (juce::jmin (sliderPos, centre), cy - 2.0f,
                                juce::jmax (1.0f, std::abs (sliderPos - centre)), 4.0f, 2.0f);

        // The middle mark goes over the filled part so it stays visible, but under the thumb,
        // which is drawn last.
        g.setColour (palette::secondaryText);
        g.fillRect (centre - 0.5f, cy - 6.0f, 1.0f, 12.0f);
    }
    else
    {
        g.fillRoundedRectangle ((float) x, cy - 2.0f, juce::jmax (0.0f, sliderPos - (float) x), 4.0f, 2.0f);
    }

    const float d = juce::jmax (0.0f, juce::jmin (15.0f, (float) height - 1.0f));
    // Again only the centre counts, here (sliderPos, cy), so the width of 11 does not show in the
    // drawing.
    const juce::Rectangle<float> thumb (sliderPos - 5.5f, cy - d / 2.0f, 11.0f, d);
    drawSliderThumb (g, thumb.getCentreX() - d / 2.0f, thumb.getCentreY() - d / 2.0f, d, true, track);
}

void ZellLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    using namespace zell;

    // A 3 px margin surrounds the knob. An area of 66 by 66 gives r = 30, a ring radius of 28 and
    // a body radius k of 23.4, which leaves a gap between body and ring.
    const float wi = (float) juce::jmax (0, width - 6);
    const float hi = (float) juce::jmax (0, height - 6);
    const float r = juce::jmin (wi, hi) * 0.5f;
    const float arcRadius = r - 2.0f;
    const float cx = (float) x + 3.0f + wi * 0.5f;
    const float cy = (float) y + 3.0f + hi * 0.5f;
    // Maps proportion 0 to startAngle and 1 to endAngle: from -2.4 to 2.4 radians, 0.75 gives 1.2.
    const float angle = startAngle + proportion * (endAngle - startAngle);
    const float k = r * 0.78f;

    g.setColour (palette::black.withAlpha ((juce::uint8) 76));
    g.fillEllipse (cx - k, cy - k + 1.6f, 2.0f * k, 2.0f * k);

    g.setGradientFill (juce::ColourGradient (palette::lightFill.brighter (0.06f), cx, cy - r,
                                             palette::controlFill.darker (0.28f), cx, cy + r, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);

    g.setColour (palette::white.withAlpha ((juce::uint8) 26));
    g.drawEllipse (cx - k + 0.6f, cy - k + 0.4f, juce::jmax (0.0f, 2.0f * k - 1.2f), juce::jmax (0.0f, 2.0f * k - 1.2f),
                   1.0f);
    g.setColour (palette::outline);
    g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);

    // A knob too small for its ring has no arcs to draw.
    if (arcRadius > 0.0f)
    {
        g.setColour (palette::outline);
        strokeArc (g, cx, cy, arcRadius, startAngle, endAngle);

        g.setColour (palette::accent);

        if (isBipolar (slider))
        {
            const float middle = startAngle + (endAngle - startAngle) * 0.5f;

            // Within 0.02 radians of the middle, just over one degree, no arc is stroked; its
            // rounded ends would otherwise leave a dot on a centred knob.
            if (std::abs (angle - middle) > 0.02f)
                strokeArc (g, cx, cy, arcRadius, middle, angle);
        }
        else
        {
            strokeArc (g, cx, cy, arcRadius, startAngle, angle);
        }
    }

    // Angle zero points up and y grows downwards, so x takes the sine and y subtracts the cosine.
    // At a quarter turn clockwise the tip lies at (cx + 0.6 r, cy), still inside the body's 0.78
    // r.
    const float tipX = cx + std::sin (angle) * 0.6f * r;
    const float tipY = cy - std::cos (angle) * 0.6f * r;
    g.setColour (palette::text);
    g.drawLine (cx + std::sin (angle) * 0.28f * r, cy - std::cos (angle) * 0.28f * r, tipX, tipY, 2.2f);
    g.fillEllipse (tipX - 1.6f, tipY - 1.6f, 3.2f, 3.2f);
}

//==============================================================================
juce::Rectangle<int> ZellLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText, findColour (juce::TooltipWindow::textColourId));

    // The padding comes to 11 px at each side and 8 px above and below. The cast drops fractions,
    // so a text 100.7 px wide gives 122.
    const int w = (int) (layout.getWidth() + 22.0f);
    const int h = (int) (layout.getHeight() + 16.0f);
    // The tip opens towards the middle of the area. In one from 0 to 1000, a 200 px tip goes to
    // 688 for a pointer at 900 and to 124 for a pointer at 100.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    // Moves a tip that would cross an edge back inside, and shrinks one larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void ZellLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, buttonCorner);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half pixel inset keeps the 1 px stroke wholly inside the component, where its outer half
    // would otherwise be clipped.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1),
                            buttonCorner, 1.0f);

    // Laid out again from the text, since nothing is kept from getTooltipBounds. The centred
    // justification places it in the middle of the padding added there.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}
