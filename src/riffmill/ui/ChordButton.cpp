/*
 * Turns the mouse events of one chord button into a left click, a right click or a drag, and
 * accepts dropped MIDI files. A press sets flags in mouseDown, mouseDrag may turn it into a drag,
 * and mouseUp clears the flags and picks the callback to run. Painting adds the pattern marks and
 * the frame shown while a file hovers.
 */
#include "riffmill/ui/ChordButton.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

RiffmillNativePanel::ChordButton::~ChordButton() = default;

bool RiffmillNativePanel::ChordButton::isMidiPath (const juce::String& path)
{
    return path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi");
}

void RiffmillNativePanel::ChordButton::mouseDown (const juce::MouseEvent& event)
{
    pressSeen = true;
    rightButton = event.mods.isRightButtonDown();
    juce::TextButton::mouseDown (event);
}

void RiffmillNativePanel::ChordButton::mouseDrag (const juce::MouseEvent& event)
{
    // Exactly 6 pixels is still no drag, 7 is one. Once started, the drag lasts until the release,
    // even if the mouse comes back.
    if (!dragging && juce::roundToInt (event.getDistanceFromDragStart()) > dragDistance)
    {
        dragging = true;
        // Takes the button out of its pressed state, so the base class does not count the release
        // as a click.
        setState (juce::Button::buttonNormal);

        zell::callSlot (onDragStart, event);
    }

    if (!dragging)
    {
        juce::TextButton::mouseDrag (event);
        return;
    }

    zell::callSlot (onDragMove, event);
}

void RiffmillNativePanel::ChordButton::mouseUp (const juce::MouseEvent& event)
{
    // Stored before the base class and the callbacks run, so they can read it for this release.
    releasedWithoutPress = !pressSeen;
    const auto wasDragging = dragging;
    const auto wasRight = rightButton;
    pressSeen = dragging = rightButton = false;

    juce::TextButton::mouseUp (event);

    // The callbacks may rebuild the row, which deletes this button: each runs from a copy, and nothing of the
    // button is touched after it.
    if (wasDragging)
    {
        const auto handler = onDragEnd;
        zell::callSlot (handler, event);
    }
    else if (!event.mouseWasDraggedSinceMouseDown())
    {
        // A press that JUCE counts as dragged but that never passed dragDistance runs no callback
        // at all.
        const auto handler = wasRight ? onRightClick : onLeftClick;
        zell::callSlot (handler);
    }
}

void RiffmillNativePanel::ChordButton::paintOverChildren (juce::Graphics& g)
{
    if (marks.isNotEmpty())
    {
        const juce::Colour colour (marksArgb);
        g.setColour (colour);
        // A bar 3 pixels high with 1 pixel free below it: at a height of 30 it covers rows 26 to
        // 28.
        g.fillRect (3, getHeight() - 4, getWidth() - 6, 3);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (marks, 4, 1, getWidth() - 8, getHeight() - 6, juce::Justification::topRight, false);
    }

    if (fileHover)
    {
        g.setColour (zell::palette::accent.withAlpha ((juce::uint8)76));
        g.fillRect (getLocalBounds());
        g.setColour (zell::palette::accent);
        g.drawRect (getLocalBounds(), 2);
    }
}

bool RiffmillNativePanel::ChordButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isMidiPath (path))
            return true;

    return false;
}

void RiffmillNativePanel::ChordButton::fileDragEnter (const juce::StringArray&, int, int)
{
    fileHover = true;
    repaint();
}

void RiffmillNativePanel::ChordButton::fileDragExit (const juce::StringArray&)
{
    fileHover = false;
    repaint();
}

void RiffmillNativePanel::ChordButton::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the hover without a fileDragExit, so the highlight is cleared here.
    fileHover = false;
    repaint();

    for (const auto& path : files)
        if (isMidiPath (path))
        {
            // Only the first MIDI file of a drop counts. The handler is copied for the same reason
            // as in mouseUp.
            const auto handler = onMidiDropped;
            zell::callSlot (handler, juce::File (path));

            return;
        }
}
