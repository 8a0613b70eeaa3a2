/*
 * Shows a track's plugins as a column of slots and turns clicks, menus and drags on them into
 * changes of the track. rebuildRack makes the slots from the plugin list, layoutRack stacks them
 * with the add button between inserts and sends, and a drop goes through RackContent to
 * dropPlugin. A slot's counted reference can outlive the plugin's place in the edit, so actions
 * test isLive or isPartOfEdit first.
 */
#include "mixer/MixerChannelStrip.h"

#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"

#include <cmath>

// The insert rack: its slots, their menus and drags, and its layout.

namespace
{
const juce::Colour slotColour (0xff3b414d), darkLine (0xff121317), textColour (0xffeceef2), dimText (0xff97a0ab),
    accent (0xff1abc9c);

constexpr int rowPitch = 25, rowHeight = 22;

/** Shows a slot's menu at it; the answer goes to the slot while it still exists. */
template <typename Slot>
void showSlotMenu (Slot& slot, juce::PopupMenu& menu)
{
    juce::Component::SafePointer<Slot> safeSlot (&slot);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&slot),
                        [safeSlot] (int result)
                        {
                            if (safeSlot != nullptr)
                                safeSlot->handleMenuResult (result);
                        });
}
} // namespace

//==============================================================================
void MixerPanel::ChannelStrip::rebuildRack()
{
    // The slots are deleted and made anew, so no pointer to one may be kept across this call.
    rackRebuildPending = false;
    ++rackRebuilds;
    pluginSlots.clear();
    sendSlots.clear();

    auto hasStrip = false;

    if (isLive())
    {
        // An EQ, two channel strip plugins and a send give the insert slots Channel Strip and EQ,
        // and one send slot: the strip's plugins only set the flag, and one slot for them is added
        // below.
        for (auto* p : track->pluginList.getPlugins())
        {
            // Kinds are sorted out before the strip mark: a strip left with only its input shows no strip slot.
            if (auto* send = dynamic_cast<engine::AuxSendPlugin*> (p))
                rackContent.addAndMakeVisible (sendSlots.add (new SendSlot (*this, *send)));
            else if (zell::mixer::isOutsideTheRack (*p))
                continue;
            else if (zell::isChannelStripPlugin (*p))
                hasStrip = true;
            else
                rackContent.addAndMakeVisible (pluginSlots.add (new PluginSlot (*this, p)));
        }
    }

    // The strip stands first wherever its plugins stand in the list.
    if (hasStrip)
        rackContent.addAndMakeVisible (pluginSlots.insert (0, new PluginSlot (*this, nullptr)));

    if (rackOnly)
    {
        // setBounds calls resized only when the size changes, so an unchanged height needs the
        // direct call to lay out the new slots.
        if (const auto height = rackOnlyHeight(); height != getHeight())
            setBounds (getX(), getY(), getWidth(), height);
        else
            resized();
    }
    else
    {
        resized();
    }
}

void MixerPanel::ChannelStrip::layoutRack()
{
    // The scroll bar's width is kept free whether or not it shows, so the rows do not change width
    // with it.
    const auto width = std::max (20, rackViewport.getWidth() - rackViewport.getScrollBarThickness());
    auto y = 0;

    for (auto* slot : pluginSlots)
    {
        slot->setBounds (0, y, width, rowHeight);
        y += rowPitch;
    }

    addEffectButton.setBounds (0, y, width, rowHeight);
    y += rowPitch;

    for (auto* slot : sendSlots)
    {
        slot->setBounds (0, y, width, rowHeight);
        y += rowPitch;
    }

    // Takes off the gap below the last row: two inserts and one send put rows at 0, 25, 50 and 75,
    // so y ends at 100 and bottom is 97. The content fills at least the viewport, so a drop below
    // the rows still lands on it.
    const auto bottom = y - rowPitch + rowHeight;
    rackContent.setBounds (rackContent.getX(), rackContent.getY(), width, std::max (bottom, rackViewport.getHeight()));
}

void MixerPanel::ChannelStrip::showRackOnly()
{
    rackOnly = true;

    for (auto* child : getChildren())
        child->setVisible (child == &nameLabel || child == &rackViewport);

    nameLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    setSize (220, rackOnlyHeight());
    resized();
}

int MixerPanel::ChannelStrip::rackOnlyHeight() const
{
    return zell::mixer::rackOnlyHeight (pluginSlots.size() + sendSlots.size());
}

int MixerPanel::ChannelStrip::fxReturnBus() const
{
    return zell::mixer::returnBusOf (*track);
}

//==============================================================================
MixerPanel::ChannelStrip::PluginSlot::PluginSlot (ChannelStrip& ownerStrip, engine::Plugin* pluginToShow)
    : owner (ownerStrip)
    , plugin (pluginToShow)
    , isStripSlot (pluginToShow == nullptr)
{
}

void MixerPanel::ChannelStrip::PluginSlot::refresh()
{
    if (plugin != nullptr && plugin->isEnabled() != paintedEnabled)
        repaint();
}

void MixerPanel::ChannelStrip::PluginSlot::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    const auto width = getWidth(), height = getHeight();

    // This branch must return before the code below, which uses plugin: it is null for the strip
    // slot.
    if (isStripSlot)
    {
        g.setColour (accent.withAlpha (0.85f));
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (darkLine);
        g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText ("Channel Strip", 8, 0, width - 16, height, juce::Justification::centredLeft, true);
        return;
    }

    const auto enabled = paintedEnabled = plugin->isEnabled();
    g.setColour (enabled ? slotColour : slotColour.darker (0.35f));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (darkLine);
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    // At width 120, d is 10 and the gap 4, so the text starts at 18 and has 98 pixels. At
    // layoutRack's minimum width of 20 the gap shrinks to 2 and the text gets 0.
    const auto d = std::min (width - 8, 10);
    const auto gap = std::min (width - 8 - d, 4);
    g.setColour (enabled ? juce::Colour (0xff2ecc71) : juce::Colour (0xff808080));
    g.fillEllipse ((float)((d - 7) / 2 + 4), (float)((height - 7) / 2), 7.0f, 7.0f);
    g.setColour (enabled ? textColour : dimText);
    g.setFont (juce::Font (12.0f));
    g.drawText (plugin->getName(), d + gap + 4, 0, width - 8 - d - gap, height, juce::Justification::centredLeft, true);
}

void MixerPanel::ChannelStrip::PluginSlot::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;

    if (!e.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;

    if (isStripSlot)
    {
        // Id 1 removes here but toggles the bypass on a plugin slot, so handleMenuResult must make
        // the same distinction.
        menu.addItem (1, "Remove channel strip");
    }
    else
    {
        menu.addItem (1, plugin->isEnabled() ? "Bypass" : "Un-bypass");
        menu.addItem (2, "Remove");
    }

    showSlotMenu (*this, menu);
}

void MixerPanel::ChannelStrip::PluginSlot::handleMenuResult (int result)
{
    if (!owner.isLive())
        return;

    if (isStripSlot)
    {
        if (result == 1)
            zell::mixer::removeChannelStrip (owner.track->pluginList);

        return;
    }

    if (plugin->isPartOfEdit() && zell::mixer::answerSlotMenu (*plugin, result))
        repaint();
}

void MixerPanel::ChannelStrip::PluginSlot::mouseDrag (const juce::MouseEvent& e)
{
    // A drag needs more than 5 pixels of travel and starts once per press. dragStarted then also
    // keeps mouseUp from opening the plugin.
    if (isStripSlot || dragStarted || e.mods.isRightButtonDown() || e.getDistanceFromDragStart() <= 5)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container != nullptr && !container->isDragAndDropActive())
    {
        dragStarted = true;
        // An empty image rather than none: without one the container would drag a picture of the slot over the
        // drop line.
        container->startDragging ("insert-slot", this, juce::ScaledImage (juce::Image (juce::Image::ARGB, 1, 1, true)),
                                  false);
    }
}

void MixerPanel::ChannelStrip::PluginSlot::mouseUp (const juce::MouseEvent& e)
{
    const auto open = !dragStarted && !e.mouseWasDraggedSinceMouseDown() && !e.mods.isRightButtonDown();
    dragStarted = false;

    if (!open || !owner.isLive())
        return;

    if (isStripSlot)
        zell::callSlot (owner.onOpenChannelStrip, *owner.track);
    else if (plugin->isPartOfEdit())
        zell::callSlot (owner.onOpenPlugin, *plugin);
}

//==============================================================================
MixerPanel::ChannelStrip::RackContent::RackContent (ChannelStrip& ownerStrip)
    : owner (ownerStrip)
{
}

int MixerPanel::ChannelStrip::RackContent::rowAt (int y) const
{
    std::vector<juce::Rectangle<int>> bounds;

    for (auto* slot : owner.pluginSlots)
        bounds.push_back (slot->getBounds());

    return zell::mixer::dropRowAt (bounds, y);
}

void MixerPanel::ChannelStrip::RackContent::showIndicatorAt (int y)
{
    const auto row = rowAt (y);
    // The row can be one past the last slot, and the line then stands at the add button. With two
    // slots the rows 0, 1 and 2 give y 0, 25 and 50.
    const auto indicator =
        row < owner.pluginSlots.size() ? owner.pluginSlots[row]->getY() : owner.addEffectButton.getY();

    if (indicator != dropIndicatorY)
    {
        dropIndicatorY = indicator;
        repaint();
    }
}

bool MixerPanel::ChannelStrip::RackContent::isInterestedInDragSource (const SourceDetails& details)
{
    // The source's type decides, not the drag's description, so slots from other strips are
    // accepted too.
    return dynamic_cast<PluginSlot*> (details.sourceComponent.get()) != nullptr;
}

void MixerPanel::ChannelStrip::RackContent::itemDragEnter (const SourceDetails& details)
{
    showIndicatorAt (details.localPosition.y);
}

void MixerPanel::ChannelStrip::RackContent::itemDragMove (const SourceDetails& details)
{
    showIndicatorAt (details.localPosition.y);
}

void MixerPanel::ChannelStrip::RackContent::itemDragExit (const SourceDetails&)
{
    dropIndicatorY = -1;
    repaint();
}

void MixerPanel::ChannelStrip::RackContent::itemDropped (const SourceDetails& details)
{
    // Alt counts as it stands at the drop, not at the start of the drag.
    if (auto* source = dynamic_cast<PluginSlot*> (details.sourceComponent.get()))
        dropSlot (*source, details.localPosition.y, juce::ModifierKeys::currentModifiers.isAltDown());
    else
        itemDragExit (details);
}

void MixerPanel::ChannelStrip::RackContent::dropSlot (PluginSlot& source, int y, bool alt)
{
    dropIndicatorY = -1;
    repaint();

    // A reference of its own keeps the plugin alive even if the move costs the source its slot. It
    // is null for the strip slot, which cannot be dropped.
    const auto dragged = source.plugin;

    if (dragged == nullptr || !owner.isLive())
        return;

    engine::Plugin* target = nullptr;

    // The strip slot has no plugin, so the search goes on down to a slot that has one. With
    // Channel Strip, EQ and Comp, a drop in row 0 or 1 gives EQ, and row 3 gives null.
    for (int r = rowAt (y); r < owner.pluginSlots.size() && target == nullptr; ++r)
        target = owner.pluginSlots[r]->plugin.get();

    if (zell::mixer::dropPlugin (*dragged, *owner.track, target, alt) == zell::mixer::DropResult::noRoom)
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
}

void MixerPanel::ChannelStrip::RackContent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, because in paint the slots would cover the line. At y 0 only its
    // lower pixel is inside the component.
    if (dropIndicatorY >= 0)
    {
        g.setColour (accent);
        g.fillRect (0, dropIndicatorY - 1, getWidth(), 2);
    }
}

//==============================================================================
MixerPanel::ChannelStrip::SendSlot::SendSlot (ChannelStrip& ownerStrip, engine::AuxSendPlugin& sendToShow)
    : owner (ownerStrip)
    , plugin (&sendToShow)
{
    setTooltip ("Send level - how much of this track goes to the FX channel.\nDrag left / right to set it (hold Shift "
                "for fine). Double-click for 0 dB. Right-click to mute or remove the send.");
}

MixerPanel::ChannelStrip::SendSlot::~SendSlot()
{
    // A rebuild can delete the slot in the middle of a drag, and the gesture begun in mouseDown
    // must still get its end.
    endGesture();
}

engine::AuxSendPlugin* MixerPanel::ChannelStrip::SendSlot::send() const
{
    return dynamic_cast<engine::AuxSendPlugin*> (plugin.get());
}

float MixerPanel::ChannelStrip::SendSlot::level() const
{
    auto* s = send();
    return s != nullptr && s->gainParam != nullptr ? juce::jlimit (0.0f, 1.0f, s->gainParam->getCurrentValue()) : 0.0f;
}

juce::String MixerPanel::ChannelStrip::SendSlot::targetName() const
{
    auto* s = send();
    return s != nullptr ? zell::mixer::sendTargetName (*s) : juce::String();
}

bool MixerPanel::ChannelStrip::SendSlot::isActive() const
{
    auto* s = send();
    return s != nullptr && s->isEnabled() && s->getGainDb() > -90.0f;
}

juce::String MixerPanel::ChannelStrip::SendSlot::levelText() const
{
    const auto p = level();
    // The position maps to dB as 20 ln(p) + 6: 1 gives +6, about 0.741 gives 0, and 0.5 gives
    // about -7.9. Position 0 has no finite logarithm, so -100 is passed instead.
    return zell::mixer::sendLevelText (p > 0.0f ? 20.0f * std::log (p) + 6.0f : -100.0f);
}

void MixerPanel::ChannelStrip::SendSlot::refresh()
{
    // paintedLevel starts at -1, outside the range of level(), so a refresh before the first paint
    // repaints. Near the top the tolerance is about 0.01 dB.
    if (std::abs (level() - paintedLevel) > 0.0005f || targetName() != paintedName)
        repaint();
}

void MixerPanel::ChannelStrip::SendSlot::paint (juce::Graphics& g)
{
    paintedLevel = level();
    paintedName = targetName();
    const auto active = isActive();
    const auto width = getWidth(), height = getHeight();
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (slotColour.darker (0.35f));
    g.fillRoundedRectangle (bounds, 3.0f);

    {
        // The clip rounds the fill's corners, and the scope lifts it before the outline is drawn.
        // At width 120 and level 0.5 the fill is 59.5 pixels wide.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (bounds, 3.0f);
        g.reduceClipRegion (rounded);
        g.setColour (juce::Colour ((juce::uint8)0x3d, 0x8f, 0xb8, active ? 0.85f : 0.3f));
        g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, (float)(width - 1) * paintedLevel),
                                            (float)height - 1.0f));
    }

    g.setColour (darkLine);
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    // Margins of 5 on both sides leave v, and the level text takes up to 34 of it. At width 120
    // the name runs from 5 to 81 and the level from 81 to 115.
    const auto v = width < 11 ? 0 : width - 10;
    const auto m = std::min (v, 34);
    g.setColour (active ? juce::Colours::white : dimText);
    g.setFont (juce::Font (11.5f));
    g.drawText (levelText(), width - 5 - m, 0, m, height, juce::Justification::centredRight, false);
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 ")) + paintedName, 5, 0, v - m, height,
                juce::Justification::centredLeft, true);
}

void MixerPanel::ChannelStrip::SendSlot::endGesture()
{
    // mouseUp and the destructor both come here, and the flag lets one end go out per begin.
    // isPartOfEdit is not asked, so a send removed during the drag gets its end too.
    if (!dragging)
        return;

    dragging = false;

    if (auto* s = send(); s != nullptr && s->gainParam != nullptr)
        s->gainParam->parameterChangeGestureEnd();
}

void MixerPanel::ChannelStrip::SendSlot::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
    {
        dragStartLevel = level();

        // dragging is set only with an open gesture, and mouseDrag does nothing without it, so
        // dragged changes stay between begin and end.
        if (auto* s = send(); s != nullptr && s->gainParam != nullptr && s->isPartOfEdit())
        {
            s->gainParam->parameterChangeGestureBegin();
            dragging = true;
        }

        return;
    }

    auto* s = send();

    if (s == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addSectionHeader ("Send to " + targetName());
    menu.addItem (1, "Set to 0 dB");
    menu.addItem (2, s->isMute() ? "Un-mute this send" : "Mute this send");
    menu.addSeparator();
    menu.addItem (3, "Remove this send");

    showSlotMenu (*this, menu);
}

void MixerPanel::ChannelStrip::SendSlot::handleMenuResult (int result)
{
    auto* s = send();

    // The slot's reference keeps a removed send alive, so a valid pointer alone does not show that
    // it is still in the edit.
    if (s == nullptr || !s->isPartOfEdit())
        return;

    if (result == 1)
        s->setGainDb (0.0f);
    else if (result == 2)
        s->setMute (!s->isMute());
    else if (result == 3)
        s->deleteFromParent();

    // This also runs after a removal, so the slot must still exist here: the rack must not be
    // rebuilt inside deleteFromParent.
    repaint();
}

void MixerPanel::ChannelStrip::SendSlot::mouseDrag (const juce::MouseEvent& e)
{
    auto* s = send();

    if (!dragging || s == nullptr || s->gainParam == nullptr)
        return;

    // Each step starts again from the level at the press and takes the whole distance since, so
    // pressing Shift midway affects the entire drag.
    const auto level = zell::mixer::sendLevelAfterDrag (dragStartLevel, e.getDistanceFromDragStartX(), getWidth(),
                                                        e.mods.isShiftDown());
    s->gainParam->setParameter (level, juce::sendNotification);
    repaint();
}

void MixerPanel::ChannelStrip::SendSlot::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void MixerPanel::ChannelStrip::SendSlot::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* s = send(); s != nullptr && s->isPartOfEdit() && !e.mods.isRightButtonDown())
    {
        s->setGainDb (0.0f);
        repaint();
    }
}
