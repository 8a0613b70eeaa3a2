/*
 * Runs the master section of the mixer: title, peak button, rack of effects, fader, meter and pan.
 * Setting an edit moves the listener to the new plugin list's state, and refresh brings levels and
 * volume into the controls. Menu choices and drops change the plugin list and leave the rows
 * alone; the listener callbacks then ask for one deferred rebuild, which makes new rows from the
 * list. Rows pass clicks to the panel's open callbacks, and the rack content turns a drag into a
 * drop position for the panel.
 */
#include "mixer/MasterPanel.h"

#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/FaderFollow.h"
#include "mixer/MixerRackRules.h"
#include "mixer/MixerStripRules.h"
#include "platform/CallSlot.h"
#include "timeline/BuiltInEffectMenu.h"

namespace
{
const juce::Colour panelFill (0xff2b2f38), outline (0xff121317), slotFill (0xff3b414d), accent (0xff1abc9c),
    lightText (0xffeceef2), dimText (0xff97a0ab);

// The pitch is the row height plus a 3 px gap.
constexpr int rowPitch = 25, rowHeight = 22, scrollBarThickness = 8;
const char* const slotDragDescription = "master-insert-slot";
} // namespace

MasterPanel::MasterPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    title.setText ("MASTER", juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (13.0f, juce::Font::plain));
    addAndMakeVisible (title);

    peakButton.setColour (juce::TextButton::buttonColourId, slotFill);
    peakButton.setTooltip ("The loudest the mix has been since you last clicked here.\nAbove 0.0 dB the output is "
                           "clipping - bring the master fader (or the loudest tracks) down. Click to reset.");
    // Clears the meter's own clip flags along with the peak, so one click resets both displays.
    peakButton.onClick = [this]
    {
        peak = -100.0f;
        meter.clipLeft = meter.clipRight = false;
        meter.repaint();
        updatePeakButton();
    };
    addAndMakeVisible (peakButton);

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (zell::DbReadout::minimumDb, zell::DbReadout::maximumDb, 0.0);
    fader.setValue (0.0, juce::dontSendNotification);
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::ctrlModifier);
    fader.setTooltip ("Master volume (dB). Double-click or Ctrl+click for 0 dB.");
    fader.onValueChange = [this]
    {
        // Looked up at each move, as the edit may be null or have been replaced since the last
        // one.
        if (auto* volume = edit != nullptr ? edit->getMasterVolumePlugin() : nullptr)
            volume->setVolumeDb ((float)fader.getValue());
    };
    addAndMakeVisible (fader);

    // Sent through the fader so that a typed level is limited to its range and written by the same
    // callback as a drag.
    readout.onValueTyped = [this] (float db) { fader.setValue (db, juce::sendNotificationSync); };
    addAndMakeVisible (readout);

    pan.setSliderStyle (juce::Slider::LinearHorizontal);
    pan.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pan.setRange (-1.0, 1.0, 0.01);
    // A single click with Alt also centres the pan, where the fader above uses Ctrl.
    pan.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    pan.getProperties().set ("bipolar", true);
    pan.onValueChange = [this]
    {
        if (auto* volume = edit != nullptr ? edit->getMasterVolumePlugin() : nullptr)
            volume->panParam->setParameter (zell::mixer::snapPan ((float)pan.getValue()), juce::sendNotification);
    };
    addAndMakeVisible (pan);

    rackContent = std::make_unique<RackContent> (*this);
    // The false leaves ownership with rackContent; the viewport must not delete it as well.
    rackViewport.setViewedComponent (rackContent.get(), false);
    rackViewport.setScrollBarsShown (true, false);
    rackViewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (rackViewport);

    addButton.setColour (juce::TextButton::buttonColourId, slotFill);
    addButton.setColour (juce::TextButton::textColourOffId, dimText);
    addButton.setTooltip ("Add an effect to the master - it processes the whole mix");
    addButton.onClick = [this] { showFxMenu(); };
    // A child of the scrolled content, not of the panel, so it moves with the rows and stays below
    // the last one.
    rackContent->addAndMakeVisible (addButton);

    addAndMakeVisible (meter);

    updatePeakButton();
    startTimer (33);
}

MasterPanel::~MasterPanel()
{
    stopTimer();
    levels.detach();
    // ValueTree listeners belong to the ValueTree object they were added to, so removal goes
    // through this same member.
    masterListState.removeListener (this);
    slots.clear();
}

void MasterPanel::setEdit (engine::Edit* newEdit)
{
    // The old edit's listener, rows and level source are let go before the pointer changes. The
    // listener has to go before the assignment below, because it is registered on this very
    // object.
    masterListState.removeListener (this);
    masterListState = {};
    slots.clear();
    levels.detach();

    edit = newEdit;

    if (edit != nullptr)
    {
        masterListState = edit->getMasterPluginList().getParentState();
        masterListState.addListener (this);
    }

    // The held peak was measured on the previous edit and says nothing about this one.
    peak = -100.0f;
    updatePeakButton();

    // Both values are set silently, or showing the new edit would write to its plugin.
    if (auto* volume = edit != nullptr ? edit->getMasterVolumePlugin() : nullptr)
    {
        fader.setValue (volume->getVolumeDb(), juce::dontSendNotification);
        pan.setValue (volume->panParam->getCurrentValue(), juce::dontSendNotification);
    }

    // Called directly, as no row's handler or tree callback needs to finish first; with no edit it
    // leaves an empty rack.
    rebuildRack();
}

void MasterPanel::refresh()
{
    if (levels.follow (edit))
    {
        const auto left = levels.read (0);
        const auto right = levels.read (1);
        meter.setLevels (left, right);

        // Rises of 0.05 dB or less are skipped, so the button is not rewritten for changes too
        // small for its text. From -6.00, a level of -5.97 is passed over and -5.90 is taken.
        if (std::max (left, right) > peak + 0.05f)
        {
            peak = std::max (left, right);
            updatePeakButton();
        }
    }
    else
    {
        meter.reset();
    }

    // Undo, automation and the meter window move the master volume too.
    if (auto* volume = edit != nullptr ? edit->getMasterVolumePlugin() : nullptr)
        zell::mixer::followVolumePlugin (*volume, fader, &pan);

    // Comes after the fader has followed the plugin, so the number and the fader agree within one
    // call.
    readout.setDb (fader.getValue());
}

void MasterPanel::updatePeakButton()
{
    peakButton.setButtonText (zell::mixer::peakText (peak));
    peakButton.setColour (juce::TextButton::textColourOffId, zell::mixer::peakTextColour (peak));
}

zell::mixer::MasterAddMenu MasterPanel::buildAddMenu() const
{
    if (edit == nullptr)
        return {};

    return zell::mixer::buildMasterAddMenu (edit->getMasterPluginList(), engine.getPluginManager().knownPluginList);
}

void MasterPanel::showFxMenu()
{
    if (edit == nullptr)
        return;

    // The callback shares the menu that was shown, so a chosen id is looked up in the same table
    // it came from even if the list of known plugins changes meanwhile.
    auto menu = std::make_shared<zell::mixer::MasterAddMenu> (buildAddMenu());
    // The menu is asynchronous and the panel may be deleted while it is open; the pointer is then
    // null and the choice is dropped.
    juce::Component::SafePointer<MasterPanel> safeThis (this);
    zell::toPopupMenu (menu->entries)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                        [safeThis, menu] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleAddMenuResult (*menu, result);
                        });
}

void MasterPanel::handleAddMenuResult (const zell::mixer::MasterAddMenu& menu, int result)
{
    // A dismissed menu gives 0. The edit is tested again because it may have been taken away while
    // the menu was open.
    if (edit == nullptr || result <= 0)
        return;

    // The strip's id is tried first, then the built-in effects, then the scanned plugins; an id
    // found in none of them does nothing.
    if (result == zell::mixer::masterStripId)
        addMasterStrip();
    else if (const auto type = zell::builtInEffectTypeForId (result); type.isNotEmpty())
        addMasterPlugin (edit->getPluginCache().createNewPlugin (type, {}));
    else if (const auto found = menu.knownPlugins.find (result); found != menu.knownPlugins.end())
    {
        // Asked before the plugin is made: loading an instance only to drop it costs time and may show dialogs.
        if (!edit->getMasterPluginList().canInsertPlugin())
            zell::Toast::showOnHost (zell::mixer::masterFullText(), 2200);
        else
            addMasterPlugin (
                edit->getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, found->second));
    }
}

void MasterPanel::addMasterStrip()
{
    // Needs an edit, which handleAddMenuResult has checked. Any result but full goes on to open
    // the strip.
    if (zell::mixer::addMasterStrip (edit->getMasterPluginList()) == zell::mixer::MasterAddResult::full)
    {
        zell::Toast::showOnHost (zell::mixer::masterTooFullForStripText(), 2200);
        return;
    }

    zell::callSlot (onOpenMasterStrip);
}

void MasterPanel::addMasterPlugin (const engine::Plugin::Ptr& plugin)
{
    // Needs an edit, like addMasterStrip. A result that is neither full nor added ends here
    // quietly, and the plugin is dereferenced just in the added case.
    const auto result = zell::mixer::addMasterPlugin (edit->getMasterPluginList(), plugin);

    if (result == zell::mixer::MasterAddResult::full)
    {
        zell::Toast::showOnHost (zell::mixer::masterFullText(), 2200);
    }
    else if (result == zell::mixer::MasterAddResult::added)
    {
        // Done before the editor is opened, so that it opens on the final setting.
        zell::setGateDefaultThreshold (*plugin);
        zell::callSlot (onOpenPlugin, *plugin);
    }
}

void MasterPanel::rebuildRack()
{
    // Cleared first, so that a list change arriving from here on can schedule a further rebuild.
    rebuildPending = false;
    slots.clear();

    if (edit != nullptr)
    {
        auto& list = edit->getMasterPluginList();

        // The channel strip takes a single row without a plugin, ahead of the inserts. The
        // isMasterStrip flag, not the null pointer, tells the other methods what the row stands
        // for.
        if (zell::mixer::hasChannelStrip (list))
        {
            auto* strip = slots.add (new Slot (*this, nullptr));
            strip->isMasterStrip = true;
        }

        for (auto* p : zell::mixer::insertPluginsOf (list))
            slots.add (new Slot (*this, p));

        for (auto* s : slots)
            rackContent->addAndMakeVisible (s);
    }

    // Needed even when the panel's size is unchanged, since the rack's height, the row positions
    // and the Add button depend on the number of rows.
    resized();
}

void MasterPanel::scheduleRackRebuild()
{
    // Several list changes in a row, such as a removal and an insertion, lead to one rebuild.
    if (rebuildPending)
        return;

    rebuildPending = true;
    juce::Component::SafePointer<MasterPanel> safeThis (this);
    // Deferred because the change may come from a row's own menu handler: rebuilding at once would
    // clear the rows while that row's method is still running.
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->rebuildRack();
        });
}

void MasterPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // Listeners hear of changes in the whole subtree, so children of other types are filtered out.
    if (child.hasType ("PLUGIN"))
        scheduleRackRebuild();
}

void MasterPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType ("PLUGIN"))
        scheduleRackRebuild();
}

void MasterPanel::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    // This callback brings no child whose type could be tested, so a rebuild is scheduled for any
    // reordering.
    scheduleRackRebuild();
}

void MasterPanel::resized()
{
    auto r = getLocalBounds().reduced (2);
    title.setBounds (r.removeFromTop (20));

    auto peakBand = r.removeFromTop (78);
    peakButton.setBounds (peakBand.withSizeKeepingCentre (peakBand.getWidth() - 6, 26));

    // Taken from the bottom before the rack gets its share, so a long rack cannot push the pan
    // out. Of a 500 px panel, 496 - 20 - 78 - 24 = 374 px remain for rack and fader.
    pan.setBounds (r.removeFromBottom (24).reduced (2, 4));

    const auto rackHeight = zell::mixer::masterRackHeight (slots.size(), r.getHeight());
    rackViewport.setBounds (r.removeFromTop (rackHeight));

    if (rackHeight > 0)
        r.removeFromTop (4);

    // The scroll bar's width is set aside whether or not the bar shows, so rows keep their width
    // when it appears.
    const auto w = std::max (20, rackViewport.getWidth() - scrollBarThickness);

    for (int i = 0; i < slots.size(); ++i)
        slots.getUnchecked (i)->setBounds (0, rowPitch * i, w, rowHeight);

    addButton.setBounds (0, rowPitch * slots.size(), w, rowHeight);
    // Three rows sit at 0, 25 and 50 and the button at 75, giving 3 * 25 + 22 = 97 px. The content
    // is at least as high as the viewport, so a drop in the empty space below still lands on it.
    rackContent->setSize (w, std::max (rowPitch * slots.size() + rowHeight, rackViewport.getHeight()));

    readout.setBounds (r.removeFromBottom (17));
    meter.setBounds (r.removeFromRight (22).reduced (2, 0));
    scaleArea = r.removeFromRight (24);
    fader.setBounds (r);
}

void MasterPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelFill);
    g.setColour (outline);
    g.drawRect (getLocalBounds(), 1);
    zell::drawDbScale (g, scaleArea, meter.getBounds());
}

void MasterPanel::dropSlot (Slot& dragged, int dropIndex)
{
    if (edit == nullptr || dragged.plugin == nullptr)
        return;

    engine::Plugin* target = nullptr;

    // Finds the first plugin row at or after the drop position. With the rows strip, A, B, index 0
    // skips the strip and gives A, index 2 gives B, and index 3 leaves the target null.
    for (int i = std::max (0, dropIndex); i < slots.size() && target == nullptr; ++i)
        if (auto* s = slots.getUnchecked (i); !s->isMasterStrip && s->plugin != nullptr)
            target = s->plugin.get();

    zell::mixer::moveMasterPlugin (edit->getMasterPluginList(), *dragged.plugin, target);
}

//==============================================================================
MasterPanel::Slot::Slot (MasterPanel& panel, engine::Plugin::Ptr p)
    : owner (panel), plugin (std::move (p))
{
}

void MasterPanel::Slot::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the 1 px outline on whole pixels, which keeps it sharp.
    const auto box = juce::Rectangle<float> (0.5f, 0.5f, (float)getWidth() - 1.0f, (float)getHeight() - 1.0f);

    if (isMasterStrip)
    {
        g.setColour (accent.withAlpha (0.85f));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText ("Master Strip", 8, 0, getWidth() - 16, getHeight(), juce::Justification::centredLeft, true);
        return;
    }

    // A row without a plugin is drawn like a bypassed one, with an empty name.
    const auto on = plugin != nullptr && plugin->isEnabled();
    g.setColour (on ? slotFill : slotFill.darker (0.35f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    g.setColour (on ? juce::Colour (0xff2ecc71) : juce::Colour (0xff808080));
    g.fillEllipse (5.0f, (float)((getHeight() - 7) / 2), 7.0f, 7.0f);

    g.setColour (on ? lightText : dimText);
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText (plugin != nullptr ? plugin->getName() : juce::String(), 18, 0, getWidth() - 22, getHeight(),
                juce::Justification::centredLeft, true);
}

void MasterPanel::Slot::handleMenuResult (int result)
{
    auto* edit = owner.getEdit();

    if (edit == nullptr || result <= 0)
        return;

    if (isMasterStrip)
    {
        if (result == 1)
            zell::mixer::removeChannelStrip (edit->getMasterPluginList());

        return;
    }

    // The plugin may have left the edit while the menu was open; the row's reference keeps the
    // object alive, so it can still be asked. The row is repainted when answerSlotMenu returns
    // true.
    if (plugin != nullptr && plugin->isPartOfEdit() && zell::mixer::answerSlotMenu (*plugin, result))
        repaint();
}

void MasterPanel::Slot::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;

    // A left press does nothing yet: mouseDrag or mouseUp decides whether it becomes a drag or a
    // click.
    if (!e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;

    if (isMasterStrip)
        menu.addItem (1, "Remove master strip");
    else if (plugin != nullptr)
    {
        menu.addItem (1, plugin->isEnabled() ? "Bypass" : "Un-bypass");
        menu.addItem (2, "Remove");
    }

    // A rebuild may delete this row while its menu is open, and the answer is then ignored.
    juce::Component::SafePointer<Slot> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenuResult (result);
                        });
}

void MasterPanel::Slot::mouseDrag (const juce::MouseEvent& e)
{
    // The strip's row stays where it is, and the dragging flag keeps one press from starting a
    // second drag.
    if (isMasterStrip || plugin == nullptr || dragging || e.mods.isPopupMenu())
        return;

    // A drag starts from 6 px on, so a small slip of the hand does not move a plugin.
    if (juce::roundToInt (e.getDistanceFromDragStart()) > 5 && !owner.isDragAndDropActive())
    {
        dragging = true;
        owner.startDragging (slotDragDescription, this, juce::ScaledImage(), false);
    }
}

void MasterPanel::Slot::mouseUp (const juce::MouseEvent& e)
{
    // Opens on release and not on press, so that a press which turns into a drag opens nothing.
    if (!dragging && !e.mouseWasDraggedSinceMouseDown() && !e.mods.isPopupMenu())
    {
        if (isMasterStrip)
            zell::callSlot (owner.onOpenMasterStrip);
        else if (plugin != nullptr)
            zell::callSlot (owner.onOpenPlugin, *plugin);
    }

    dragging = false;
}

//==============================================================================
MasterPanel::RackContent::RackContent (MasterPanel& panel)
    : owner (panel)
{
}

int MasterPanel::RackContent::dropIndexAt (int y) const
{
    std::vector<juce::Rectangle<int>> bounds;

    for (auto* s : owner.getSlots())
        bounds.push_back (s->getBounds());

    return zell::mixer::dropRowAt (bounds, y);
}

bool MasterPanel::RackContent::isInterestedInDragSource (const SourceDetails& details)
{
    // Takes rows of this same panel and no others, since dropSlot moves a plugin within this
    // panel's edit.
    auto* slot = dynamic_cast<Slot*> (details.sourceComponent.get());
    return slot != nullptr && &slot->owner == &owner;
}

void MasterPanel::RackContent::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void MasterPanel::RackContent::itemDragMove (const SourceDetails& details)
{
    const auto index = dropIndexAt (details.localPosition.y);
    const auto& slots = owner.getSlots();
    // The line goes to the top of the row at the index, or to the Add button when the index is
    // past the last row: with three rows, index 1 gives 25 and index 3 gives 75.
    dropLineY = index < slots.size() ? slots.getUnchecked (index)->getY() : owner.getAddButton().getY();
    repaint();
}

void MasterPanel::RackContent::itemDragExit (const SourceDetails&)
{
    // Any negative value means that no line is drawn.
    dropLineY = -1;
    repaint();
}

void MasterPanel::RackContent::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit after a drop, so the line is removed here too.
    dropLineY = -1;
    repaint();

    if (auto* slot = dynamic_cast<Slot*> (details.sourceComponent.get()))
        owner.dropSlot (*slot, dropIndexAt (details.localPosition.y));
}

void MasterPanel::RackContent::paintOverChildren (juce::Graphics& g)
{
    if (dropLineY < 0)
        return;

    g.setColour (accent);
    // Drawn over the children, or the rows would cover it; the 2 px straddle the row's top edge.
    g.fillRect (0, dropLineY - 1, getWidth(), 2);
}
