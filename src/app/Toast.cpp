/*
 * Shows a notice whose life hangs on one timer. show makes the toast, starts the timer and places
 * it on the host; each tick goes through step, which turns the elapsed time into an opacity
 * through alphaAt and either repaints or deletes the toast. Constructor and destructor keep the
 * static list of live toasts current, so deleteAllLiveToasts can end them early. Bounds and
 * opacity are worked out in static functions that need no toast.
 */
#include "app/Toast.h"

#include "app/Palette.h"

namespace zell
{
namespace
{
constexpr int minimumHostWidth = 80;
constexpr int minimumHostHeight = 60;
constexpr int minimumWidth = 200;
constexpr int textPadding = 52;
constexpr int hostMargin = 40;
constexpr int oneLineHeight = 44;
constexpr int twoLineHeight = 66;
constexpr int minimumBottomMargin = 90;
constexpr float cornerSize = 8.0f;
constexpr float fillOpacity = 0.82f;

int measureOneLine (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (Toast::toastFont(), text, 0.0f, 0.0f);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
}
} // namespace

Toast::Toast (const juce::String& textToShow, int holdTimeMs)
    : text (textToShow)
    , holdMs (juce::jmax (0, holdTimeMs))
    , startMs (juce::Time::getMillisecondCounter())
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    liveToasts().add (this);
}

Toast::~Toast()
{
    liveToasts().removeFirstMatchingValue (this);
}

juce::Component::SafePointer<juce::Component>& Toast::host()
{
    static juce::Component::SafePointer<juce::Component> theHost;
    return theHost;
}

juce::Array<Toast*>& Toast::liveToasts()
{
    static juce::Array<Toast*> toasts;
    return toasts;
}

void Toast::deleteAllLiveToasts()
{
    auto& toasts = liveToasts();

    // Each destructor takes its toast out of the list.
    while (! toasts.isEmpty())
        delete toasts.getLast();
}

juce::Font Toast::toastFont()
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain);
}

// A 300-pixel text on a 1000 x 600 host wants 352, below the limit of 960, so it gets one line:
// width 352, x 324, bottom margin 100, y 600 - 100 - 44 = 456.
juce::Rectangle<int> Toast::boundsFor (int textWidth, int hostWidth, int hostHeight)
{
    const int desired = textWidth + textPadding;
    const int limit = juce::jmax (minimumWidth, hostWidth - hostMargin);

    const int width = desired < minimumWidth ? minimumWidth : juce::jmin (desired, limit);
    const int height = desired > limit ? twoLineHeight : oneLineHeight;

    const int x = (hostWidth - width) / 2;
    const int bottomMargin = juce::jmax (minimumBottomMargin, hostHeight / 6);
    return { x, hostHeight - bottomMargin - height, width, height };
}

// With a hold of 1000, 75 ms gives 0.5, 150 to 1149 give 1, 1400 gives 0.5 and 1650 gives -1. The
// end needs a negative value because 0 is a valid opacity at the start of the fade-in.
float Toast::alphaAt (juce::int64 elapsedMs, int hold)
{
    hold = juce::jmax (0, hold);

    if (elapsedMs < fadeInMs)
        return (float) juce::jmax ((juce::int64) 0, elapsedMs) / (float) fadeInMs;

    if (elapsedMs < hold + fadeInMs)
        return 1.0f;

    if (elapsedMs < hold + fadeInMs + fadeOutMs)
        return 1.0f - (float) (elapsedMs - hold - fadeInMs) / (float) fadeOutMs;

    return -1.0f;
}

void Toast::show (juce::Component& hostComponent, const juce::String& text, int holdMs)
{
    const int hostWidth = hostComponent.getWidth();
    const int hostHeight = hostComponent.getHeight();

    if (hostWidth < minimumHostWidth || hostHeight < minimumHostHeight)
        return;

    // Adding a child to a component passes no ownership, so the toast stays its own owner until
    // step deletes it.
    auto* toast = new Toast (text, holdMs);
    toast->startTimer (frameIntervalMs);
    hostComponent.addAndMakeVisible (toast);
    toast->setBounds (boundsFor (measureOneLine (text), hostWidth, hostHeight));
}

void Toast::showOnHost (const juce::String& text, int holdMs)
{
    if (auto* hostComponent = host().getComponent())
        show (*hostComponent, text, holdMs);
}

void Toast::step (juce::uint32 nowMs)
{
    // Unsigned subtraction stays right across the counter's wrap.
    const auto elapsed = (juce::int64) (juce::uint32) (nowMs - startMs);
    const float newAlpha = alphaAt (elapsed, holdMs);

    if (newAlpha < 0.0f)
    {
        // No member may be touched after the delete, hence the return before alpha is set.
        stopTimer();
        delete this;
        return;
    }

    alpha = newAlpha;
    repaint();
}

void Toast::timerCallback()
{
    step (juce::Time::getMillisecondCounter());
}

void Toast::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (palette::black.withAlpha (alpha * fillOpacity));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, cornerSize);

    g.setColour (palette::accent.withAlpha (alpha));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), cornerSize, 1.0f);

    g.setColour (palette::white.withAlpha (alpha));
    g.setFont (toastFont());
    // The 18-pixel sides take 36 of the 52 pixels of padding, so a text measured on one line has
    // 16 to spare; a scale of 1 keeps longer text from being squeezed sideways into its two lines.
    g.drawFittedText (text, juce::Rectangle<int> (18, 4, juce::jmax (0, w - 36), juce::jmax (0, h - 8)),
                      juce::Justification::centred, 2, 1.0f);
}
} // namespace zell
