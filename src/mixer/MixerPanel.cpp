/*
 * Builds the strips from the open edit and keeps them placed, highlighted and up to date. A new
 * edit goes through rebuildStrips, which deletes the old strips, wires the new ones back to the
 * panel's callbacks, then restores highlight and layout. isBusOrReturn splits the strips the same
 * way in building, layout and dragging: a scrolling row inside the holder, and pinned columns that
 * are children of the panel itself. The timer drives refreshes and meters.
 */
#include "mixer/MixerPanel.h"

#include "engine/model/Edit.h"
#include "mixer/MixerChannelStrip.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerStripRules.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"

void MixerPanel::StripHolder::setDividerX (int x)
{
    if (x == dividerX)
        return;

    dividerX = x;
    repaint();
}

void MixerPanel::StripHolder::mouseDown (const juce::MouseEvent& e)
{
    zell::callSlot (onMouseDown, e);
}

void MixerPanel::StripHolder::paint (juce::Graphics& g)
{
    if (dividerX >= 0)
    {
        // A component paints before its children, so the strips lie over this line. At x 200 it
        // covers the columns 199 and 200.
        g.setColour (juce::Colour (0xff1abc9c));
        g.fillRect (dividerX - 1, 0, 2, getHeight());
    }
}

MixerPanel::MixerPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    // False leaves ownership here: the holder is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&holder, false);
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setScrollBarThickness (12);
    addAndMakeVisible (viewport);
    // The holder covers the panel's background inside the viewport, so its clicks are passed on,
    // in the panel's coordinates, to open the same menu.
    holder.onMouseDown = [this] (const juce::MouseEvent& e) { mouseDown (e.getEventRelativeTo (this)); };
    startTimer (33);
}

MixerPanel::~MixerPanel()
{
    stopTimer();
    dismissFxRack();
    strips.clear();
}

void MixerPanel::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;
    rebuildStrips();
}

void MixerPanel::rebuildStrips()
{
    dismissFxRack();
    strips.clear();

    if (edit != nullptr)
    {
        for (auto* track : edit->getAudioTracks())
        {
            if (track->isHidden())
                continue;

            auto* strip = strips.add (new ChannelStrip (*track));
            // The callbacks hold a counted reference, so the track object lives as long as they
            // do, even after it has left the edit.
            const engine::AudioTrack::Ptr kept (track);
            // These two slots are copied as they stand now, so they must be set before the strips
            // are built. The lambdas below read the panel's slots when called.
            strip->onOpenPlugin = onOpenPlugin;
            strip->onOpenChannelStrip = onOpenChannelStrip;
            strip->onResetAllPeaks = [this] { resetAllPeaks(); };
            strip->onArmChanged = [this] (engine::AudioTrack& t, bool armed)
            { zell::callSlot (onArmChanged, t, armed); };
            strip->isTrackArmed = [this] (engine::AudioTrack& t) { return zell::askSlot (isTrackArmed, false, t); };
            strip->onClicked = [this, kept] (juce::ModifierKeys mods)
            { zell::callSlot (onStripClicked, kept.get(), mods); };
            strip->onDragMoved = [this] (int x) { holder.setDividerX (x); };
            strip->onDropped = [this, kept] (int x)
            {
                holder.setDividerX (-1);
                moveTrackToX (kept.get(), x);
            };

            if (strip->isBusOrReturn())
                addAndMakeVisible (strip);
            else
                holder.addAndMakeVisible (strip);
        }
    }

    updateSelectionHighlight();
    resized();
    repaint();
}

void MixerPanel::setSelectedTracks (const juce::Array<engine::AudioTrack*>& tracks)
{
    // Ids are kept rather than pointers, so the selection outlives a rebuild and a deleted track
    // leaves nothing dangling here.
    selectedTrackIds.clear();

    for (auto* t : tracks)
        if (t != nullptr)
            selectedTrackIds.add (t->itemID.toString());

    updateSelectionHighlight();
}

void MixerPanel::updateSelectionHighlight()
{
    for (auto* strip : strips)
    {
        const auto selected = selectedTrackIds.contains (strip->track->itemID.toString());

        if (selected != strip->selected)
        {
            strip->selected = selected;
            strip->repaint();
        }
    }
}

juce::Array<engine::AudioTrack*> MixerPanel::getSelectedTracks() const
{
    juce::Array<engine::AudioTrack*> result;

    if (edit != nullptr)
        for (auto* t : edit->getAudioTracks())
            if (!zell::isFxChannelOrGroupBus (*t) && selectedTrackIds.contains (t->itemID.toString()))
                result.add (t);

    return result;
}

void MixerPanel::moveTrackToX (engine::AudioTrack* track, int x)
{
    if (edit == nullptr || track == nullptr || !track->isPartOfEdit())
        return;

    // Only the scrolling row counts: buses and returns stand at the right, so they are no drop slots.
    juce::Array<engine::AudioTrack*> row;

    for (auto* strip : strips)
        if (!strip->isBusOrReturn())
            row.add (strip->track.get());

    // A track that has no strip in the row has index -1 here. A negative answer means that no
    // strip precedes the drop, and null is passed as the preceding track.
    const auto preceding = zell::mixer::precedingIndexForDrop (row.size(), row.indexOf (track), x);
    edit->moveTrack (track, {nullptr, preceding >= 0 ? row[preceding] : nullptr});

    zell::callSlot (onTracksReordered);
}

void MixerPanel::resetAllPeaks()
{
    for (auto* strip : strips)
        strip->resetPeak();
}

void MixerPanel::tick()
{
    // Meters move every tick. The rest of a strip (name, routing, sends, buttons, fader) follows the edit about every
    // 100 ms on the screen and every 500 ms out of view (one scrolled into view is at the next tick): with many
    // tracks their refresh was most of what an idle program cost. Off the screen every strip is refreshed each tick.
    ++ticks;
    // In 15 steps on the screen, a strip in view gets 15 meter updates and 5 refreshes, and one
    // out of view gets one of each.
    const auto everyStrip = ticks % 15 == 0 || !isShowing();
    const auto stateToo = everyStrip || ticks % 3 == 0;
    const auto shown = everyStrip ? juce::Rectangle<int>() : getScreenBounds();

    for (auto* strip : strips)
    {
        if (!everyStrip && !strip->getScreenBounds().intersects (shown))
            continue;

        if (stateToo)
            strip->refresh();

        strip->updateMeter();
    }
}

void MixerPanel::timerCallback()
{
    tick();
}

juce::PopupMenu MixerPanel::makeBackgroundMenu (int numSelected)
{
    juce::PopupMenu menu;
    menu.addItem (1, "New FX channel  (parallel send/return)");
    menu.addItem (2, "New group bus  (route tracks in - drum bus etc.)");

    if (numSelected >= 1)
        menu.addItem (3, "New group bus from the " + juce::String (numSelected) + " selected track" +
                             (numSelected == 1 ? "" : "s"));
    else
        menu.addItem (3, "New group bus from the selected tracks  (select some first)", false);

    return menu;
}

void MixerPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() || edit == nullptr)
        return;

    const auto at = e.getScreenPosition();
    // The answer comes later, when the panel may be gone or may show no edit. Both are tested
    // again, because handleBackgroundMenu uses edit unchecked.
    juce::Component::SafePointer<MixerPanel> safeThis (this);
    makeBackgroundMenu (getSelectedTracks().size())
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({at.x, at.y, 1, 1}),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr && result != 0 && safeThis->edit != nullptr)
                                safeThis->handleBackgroundMenu (result);
                        });
}

void MixerPanel::handleBackgroundMenu (int result)
{
    if (result == 1)
        createFxChannel (*edit);
    else if (result == 2)
        newGroupBus();
    else if (result == 3)
        newGroupBusFromSelection();
}

void MixerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
    g.setColour (juce::Colour (0xff121317));
    g.drawLine (0.0f, 0.0f, (float)getWidth(), 0.0f);
}

void MixerPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    juce::Array<ChannelStrip*> right, row;

    for (auto* strip : strips)
        (strip->isBusOrReturn() ? right : row).add (strip);

    const auto free = std::max (0, w - 8);

    // The first bus or return stands rightmost and later ones go to its left. At w 1000 the first
    // starts at x 878, the second one pitch before that.
    for (int k = 0; k < right.size(); ++k)
        right[k]->setBounds ((w > 8 ? w - 4 : 4) - 118 - zell::mixer::stripPitch * k, 6, zell::mixer::stripWidth,
                             h > 8 ? std::max (0, h - 12) : 0);

    // The row gets what the pinned strips leave: 992 pixels at w 1000 with none of them, and 0
    // when they need more than there is.
    viewport.setBounds (4, 4, free - std::min (free, zell::mixer::stripPitch * right.size()), std::max (0, h - 8));
    // This must follow the viewport's bounds, which give the visible size. The holder is at least
    // as wide as the view, so clicks beside the last strip still reach it, and keeping its
    // position keeps the scroll offset.
    holder.setBounds (holder.getX(), holder.getY(),
                      std::max (viewport.getMaximumVisibleWidth(), zell::mixer::stripPitch * row.size()),
                      viewport.getMaximumVisibleHeight());

    for (int k = 0; k < row.size(); ++k)
        row[k]->setBounds (2 + zell::mixer::stripPitch * k, 2, zell::mixer::stripWidth,
                           std::max (0, holder.getHeight() - 4));
}
