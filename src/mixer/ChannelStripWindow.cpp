/*
 * Builds the strip's window, holds a reference to each plugin it is given and keeps the size
 * matched to one of two layouts. Size changes are handled in two places: the constrainer corrects
 * bounds that pass through checkBounds, while resized switches the editor's layout at once and
 * queues snapToLayout for a width that is neither of the two. Both decide by isWideContent, so
 * they agree on the layout. The ready flag holds resized back during construction and destruction.
 */
#include "mixer/ChannelStripWindow.h"

#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/ChannelStripEditor.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

ChannelStripWindow::ChannelStripWindow (const juce::String& title, const zell::StripParts& parts)
    : juce::DocumentWindow (title, juce::Colour (0xff000000), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);

    for (auto* plugin :
         std::initializer_list<engine::Plugin*>{parts.volume, parts.gate, parts.eq, parts.comp, parts.meter})
        if (plugin != nullptr)
            keptPlugins.add (plugin);

    auto content = std::make_unique<ChannelStripEditor> (parts);
    editor = content.get();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // With no display the fallback area gives a roomHeight of 32000, so one column is chosen and
    // the screen does not limit the height.
    const auto userArea = display != nullptr ? display->userArea : juce::Rectangle<int> (32040, 32070);
    const auto roomHeight = userArea.getHeight() - 70;
    const auto wide = opensWide (userArea, content->narrowHeight());
    content->setWideLayout (wide);

    constrainer = std::make_unique<SnapConstrainer> (*this, content->narrowHeight());

    auto view = std::make_unique<ScrollView>();
    view->setScrollBarsShown (true, false);
    // Both layout widths include this bar: 480 + 14 = 494 and 961 + 14 = 975. A new thickness
    // needs new width constants.
    view->setScrollBarThickness (14);
    // Must come before release() empties content, and after setWideLayout, since the height
    // depends on the layout.
    const auto height = juce::jmax (lowestHeight, juce::jmin (roomHeight, content->getHeight()));
    view->setViewedComponent (content.release(), true);
    view->setSize (wide ? wideWidth : narrowWidth, height);
    setContentOwned (view.release(), true);

    setConstrainer (constrainer.get());
    ready = true;
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

ChannelStripWindow::~ChannelStripWindow()
{
    ready = false;
    // Deletes the view and its editor while keptPlugins still holds its references; left to the
    // base class, they would outlive that member.
    clearContentComponent();
}

bool ChannelStripWindow::opensWide (juce::Rectangle<int> userArea, int narrowHeight)
{
    // The width must be at least 1015, which is wideWidth plus 40. With a narrowHeight of 742, a
    // 1366 x 768 area gives 698 < 742 and 1326 > 974, so the window opens wide.
    return userArea.getHeight() - 70 < narrowHeight && userArea.getWidth() - 40 > 974;
}

void ChannelStripWindow::resized()
{
    juce::DocumentWindow::resized();

    if (!ready || editor == nullptr)
        return;

    auto* content = getContentComponent();

    if (content == nullptr)
        return;

    // The two widths add up to 1469, so a content width of 734 is narrow and 735 is wide.
    const auto wide = isWideContent (content->getWidth());
    editor->setWideLayout (wide);

    // A drag by the window manager does not pass through checkBounds, so the width is snapped once it has moved.
    const auto width = wide ? wideWidth : narrowWidth;

    if (content->getWidth() != width && !snapPending)
    {
        // Further resizes queue nothing more until the callback has run; the SafePointer covers a
        // window deleted in the meantime.
        snapPending = true;
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<ChannelStripWindow> (this)]
            {
                if (safeThis != nullptr)
                    safeThis->snapToLayout();
            });
    }
}

void ChannelStripWindow::snapToLayout()
{
    // Cleared before the early return and setSize, so a later resize can queue a snap again.
    snapPending = false;
    auto* content = getContentComponent();

    if (content == nullptr || editor == nullptr)
        return;

    const auto wide = isWideContent (content->getWidth());
    const auto extraWidth = getWidth() - content->getWidth(), extraHeight = getHeight() - content->getHeight();
    // Never below lowestHeight, because jlimit needs an ordered range. Content of 800 x 700 counts
    // as wide and becomes 975 x 480.
    const auto tallest = juce::jmax (lowestHeight, wide ? editor->wideHeight() : editor->narrowHeight());
    setSize ((wide ? wideWidth : narrowWidth) + extraWidth,
             juce::jlimit (lowestHeight, tallest, content->getHeight()) + extraHeight);
}

void ChannelStripWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose (*this);
}

void ChannelStripWindow::ScrollView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171cu));
}

ChannelStripWindow::SnapConstrainer::SnapConstrainer (juce::Component& windowToSnap, int narrow)
    : window (windowToSnap)
    , narrowHeight (narrow)
{
}

void ChannelStripWindow::SnapConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                       const juce::Rectangle<int>& previous,
                                                       const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                       bool isStretchingLeft, bool isStretchingBottom,
                                                       bool isStretchingRight)
{
    // Without a window manager the native frame is 0 on every side.
    juce::BorderSize<int> frame;

    if (auto* peer = window.getPeer())
        if (const auto border = peer->getFrameSizeIfPresent())
            frame = *border;

    // The bounds include the native frame, the layout widths do not. With 5 px on each side, 760
    // leaves 750, which is wide, and the width is then fixed at 985.
    const auto wide = isWideContent (bounds.getWidth() - frame.getLeftAndRight());
    const auto width = wide ? wideWidth : narrowWidth;
    const auto height = wide ? 480 : narrowHeight;

    const auto minimumHeight = lowestHeight + frame.getTopAndBottom();
    const auto limitsFor = [&] (int lowWidth, int highWidth, int highHeight)
    {
        setMinimumWidth (lowWidth + frame.getLeftAndRight());
        setMaximumWidth (highWidth + frame.getLeftAndRight());
        setMinimumHeight (minimumHeight);
        setMaximumHeight (juce::jmax (minimumHeight, frame.getTopAndBottom() + juce::jmax (lowestHeight, highHeight)));
    };

    // Equal lower and upper widths make the base class force the layout's exact width.
    limitsFor (width, width, height);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    // An X11 window manager takes the limits as the range a drag may cover, so they are left spanning both layouts:
    // limits of one layout alone would stop every drag before it reached the other.
    limitsFor (narrowWidth, wideWidth, juce::jmax (height, narrowHeight));
}

ChannelStripEditor* ChannelStripWindow::getEditor() const noexcept
{
    // Null once the content has been deleted, as the SafePointer clears itself.
    return editor.getComponent();
}
