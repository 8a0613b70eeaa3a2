/*
 * Shows one audio track as a mixer column and turns its controls into changes on that track. Edits
 * flow out through the control callbacks, while refresh() pulls names, routing, sends, toggles and
 * fader position back in without notifications, so the two directions don't feed each other.
 * updateMeter() separately moves levels from the track's level plugin to the meter and peak
 * readout. Plugin changes in the track's state lead to one deferred rack rebuild. The track may
 * leave the edit while the strip still exists, so code that writes to it checks for that first.
 * With rackOnly set, only the name and the rack are laid out.
 */
#include "mixer/MixerChannelStrip.h"

#include "app/FocusDialogField.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/FaderFollow.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerRackRules.h"
#include "mixer/MixerStripRules.h"
#include "mixer/StripParts.h"
#include "mixer/TrackColour.h"
#include "platform/CallSlot.h"
#include "tracks/TakeTracks.h"

namespace
{
const juce::Colour stripSurface (0xff2b2f38), darkLine (0xff121317), buttonColour (0xff3b414d), textColour (0xffeceef2),
    dimText (0xff97a0ab), accent (0xff1abc9c);

// Null when the track has no aux return. isFxReturn() uses that as a test, and renameTrack() takes
// the bus number from the result.
engine::AuxReturnPlugin* firstAuxReturn (const engine::AudioTrack& track)
{
    return track.pluginList.findFirstPluginOfType<engine::AuxReturnPlugin>();
}
} // namespace

MixerPanel::ChannelStrip::ChannelStrip (engine::AudioTrack& trackToShow)
    : track (&trackToShow)
    , trackState (trackToShow.state)
{
    auto* volume = track->getVolumePlugin();

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (-60.0, 6.0, 0.0);
    // The starting value is set before the callbacks exist and without notification, so building a
    // strip never writes to the track. A track without a volume plugin shows 0 dB.
    fader.setValue (volume != nullptr ? volume->getVolumeDb() : 0.0, juce::dontSendNotification);
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::ctrlModifier);
    fader.setTooltip ("Track volume (dB). With automation Read on, a track in Read follows its curve; set "
                      "Touch/Latch/Write to record the fader while playing.");
    // The begin and end calls bracket one drag as a single parameter gesture, which is how the
    // engine tells a held fader from a released one.
    fader.onDragStart = [this]
    {
        if (auto* v = track->getVolumePlugin(); v != nullptr && isLive())
            v->volParam->parameterChangeGestureBegin();
    };
    fader.onDragEnd = [this]
    {
        if (auto* v = track->getVolumePlugin(); v != nullptr && isLive())
            v->volParam->parameterChangeGestureEnd();
    };
    fader.onValueChange = [this]
    {
        if (auto* v = track->getVolumePlugin(); v != nullptr && isLive())
            v->setVolumeDb ((float)fader.getValue());

        lastFaderDb = (float)fader.getValue();
    };
    lastFaderDb = (float)fader.getValue();
    addAndMakeVisible (fader);

    // A typed level goes through the fader instead of straight to the plugin. The fader's range
    // limits it, so 12 becomes 6, and the synchronous notification runs onValueChange, which
    // writes the volume and updates lastFaderDb.
    dbReadout.onValueTyped = [this] (float db) { fader.setValue (db, juce::sendNotificationSync); };
    dbReadout.setDb (fader.getValue());
    addAndMakeVisible (dbReadout);

    peakReadout.setTooltip ("The loudest this channel has been since you last clicked here.\nRed = it went over 0 dB, "
                            "by the amount shown. Click to reset; Alt+click resets every channel.");
    peakReadout.onClick = [this] (juce::ModifierKeys mods)
    {
        // Alt resets every channel's peaks as well, where the panel offers that.
        resetPeak();

        if (mods.isAltDown())
            zell::callSlot (onResetAllPeaks);
    };
    addAndMakeVisible (peakReadout);

    panSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    panSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    panSlider.setRange (-1.0, 1.0, 0.01);
    panSlider.getProperties().set ("bipolar", true);
    panSlider.setValue (volume != nullptr ? volume->panParam->getCurrentValue() : 0.0f, juce::dontSendNotification);
    panSlider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    panSlider.setTooltip ("Pan left / right");
    panSlider.onValueChange = [this]
    {
        if (auto* v = track->getVolumePlugin(); v != nullptr && isLive())
            v->panParam->setParameter (zell::mixer::snapPan ((float)panSlider.getValue()), juce::sendNotification);
    };
    addAndMakeVisible (panSlider);

    const std::pair<juce::TextButton*, juce::uint32> toggles[] = {
        {&muteButton, 0xffffa500}, {&soloButton, 0xffffff00}, {&armButton, 0xffff0000}};

    for (auto [button, onColour] : toggles)
    {
        // JUCE flips the toggle before it calls onClick, so the handlers below read the state the
        // user has just asked for, not the old one.
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        addAndMakeVisible (*button);
    }

    muteButton.setToggleState (track->isMuted (false), juce::dontSendNotification);
    soloButton.setToggleState (track->isSolo (false), juce::dontSendNotification);
    muteButton.setTooltip ("Mute this track");
    soloButton.setTooltip ("Solo - hear this track on its own");
    armButton.setTooltip ("Record-arm this track (red R) - same as the arm button on the track header");

    muteButton.onClick = [this]
    {
        if (!isLive())
            return;

        zell::setTrackMutedWithTakes (*track, muteButton.getToggleState());
    };
    soloButton.onClick = [this]
    {
        if (!isLive())
            return;

        // The mute button is cleared at once instead of at the next refresh(). Without a
        // notification its own onClick doesn't run, so the track's mute is not written a second
        // time from here.
        if (zell::setTrackSoloedWithTakes (*track, soloButton.getToggleState()))
            muteButton.setToggleState (false, juce::dontSendNotification);
    };
    armButton.onClick = [this]
    {
        if (isLive())
            zell::callSlot (onArmChanged, *track, armButton.getToggleState());
    };

    autoButton.setTooltip ("Automation mode - click to cycle Read -> Touch -> Latch -> Write.\nRead: the fader follows "
                           "automation. Touch/Latch/Write: moving the fader while playing RECORDS automation (Touch = "
                           "while held, Latch = until stop, Write = from play start).");
    autoButton.onClick = [this]
    {
        if (!isLive())
            return;

        // The mode passes through its text form because the cycling rule works on names. The
        // button is updated straight away, so the click shows without waiting for refresh().
        const auto mode = engine::Track::automationModeToString (track->getAutomationMode());
        track->setAutomationMode (engine::Track::automationModeFromString (zell::mixer::nextAutomationMode (mode)));
        updateAutomationButton();
    };
    updateAutomationButton();
    addAndMakeVisible (autoButton);

    routingLabel.setColour (juce::Label::textColourId, accent);
    routingLabel.setFont (juce::Font (11.0f));
    routingLabel.setJustificationType (juce::Justification::centred);
    routingLabel.setMinimumHorizontalScale (0.7f);
    sendsLabel.setFont (juce::Font (11.0f));
    sendsLabel.setJustificationType (juce::Justification::centred);
    sendsLabel.setMinimumHorizontalScale (0.8f);
    nameLabel.setText (track->getName(), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centred);

    for (auto* label : {&routingLabel, &sendsLabel, &nameLabel})
    {
        // The labels let the mouse through to the strip, which needs it for clicks, drags, the
        // double-click on the name and the tooltip over the sends text.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (meter);
    attachLevelSource();

    // False leaves ownership with the strip: rackContent is a member, and the viewport must not
    // delete it.
    rackViewport.setViewedComponent (&rackContent, false);
    rackViewport.setScrollBarsShown (true, false);
    rackViewport.setScrollBarThickness (8);
    addEffectButton.setColour (juce::TextButton::buttonColourId, buttonColour);
    addEffectButton.setColour (juce::TextButton::textColourOffId, dimText);
    addEffectButton.setTooltip ("Add an effect to this channel");
    addEffectButton.onClick = [this] { showFxMenu (&addEffectButton); };
    rackContent.addAndMakeVisible (addEffectButton);
    addAndMakeVisible (rackViewport);

    // JUCE ties a listener to the ValueTree object it was added to, not just to the shared data
    // behind it. That is why the strip keeps trackState as a member and the destructor removes the
    // listener from that same object.
    trackState.addListener (this);
    rebuildRack();
}

MixerPanel::ChannelStrip::~ChannelStrip()
{
    trackState.removeListener (this);

    // levelClient is a member of the strip, so the measurer has to let go of it before it is
    // destroyed. The stored plugin pointer is used because the track may by now have another level
    // plugin or none.
    if (auto* level = dynamic_cast<engine::LevelMeterPlugin*> (levelMeterPlugin.get()))
        level->measurer.removeClient (levelClient);
}

// False once the track has been taken out of its edit, for example by a delete, while this strip
// still holds it. Callbacks that change the track ask this first.
bool MixerPanel::ChannelStrip::isLive() const
{
    return track->isPartOfEdit();
}

void MixerPanel::ChannelStrip::attachLevelSource()
{
    if (!isLive())
        return;

    // Loaded projects give every track a level plugin, but a new track may have none and a user may remove it.
    zell::addMissingLevelMeter (*track);

    // The plugin is remembered along with the registration, so that updateMeter() can notice its
    // removal and the destructor can undo the registration on the right one.
    if (auto* level = track->getLevelMeterPlugin())
    {
        levelMeterPlugin = level;
        level->measurer.addClient (levelClient);
    }
}

// Either sign is enough: the property marks the track even after its return plugin is gone, and
// the plugin marks a track that never got the property.
bool MixerPanel::ChannelStrip::isFxReturn() const
{
    return track->state.hasProperty (zell::IDs::zellFxChannel) || firstAuxReturn (*track) != nullptr;
}

bool MixerPanel::ChannelStrip::isBusOrReturn() const
{
    return isFxReturn() || zell::isGroupBus (*track);
}

// Runs from the constructor, after a click and on each refresh(), so the text is set only when it
// differs. Read gets the neutral button colour, the other modes a red one.
void MixerPanel::ChannelStrip::updateAutomationButton()
{
    const auto mode = engine::Track::automationModeToString (track->getAutomationMode());
    const auto letter = zell::mixer::automationLetter (mode);
    const auto read = letter == "R";
    const auto text = "Auto: " + letter;

    if (autoButton.getButtonText() != text)
        autoButton.setButtonText (text);

    autoButton.setColour (juce::TextButton::buttonColourId, read ? buttonColour : juce::Colour (0xff7a3b3b));
    autoButton.setColour (juce::TextButton::textColourOffId, read ? textColour : juce::Colours::white);
}

// Brings the controls in line with changes made elsewhere, such as undo or the track header. Texts
// are compared before they are set, so a refresh with nothing new causes little repainting.
void MixerPanel::ChannelStrip::refresh()
{
    if (!isLive())
        return;

    updateAutomationButton();

    if (track->getName() != nameLabel.getText())
        nameLabel.setText (track->getName(), juce::dontSendNotification);

    auto groupBusName = juce::String();

    // The name stays empty unless the output goes to a group bus, so a track feeding some other
    // track is not shown as grouped.
    if (auto* destination = track->getOutput().getDestinationTrack();
        destination != nullptr && zell::isGroupBus (*destination))
        groupBusName = destination->getName();

    const auto routing = zell::mixer::routingText (isBusOrReturn(), groupBusName, zell::hasMonoPlugin (*track));

    if (routing != routingLabel.getText())
        routingLabel.setText (routing, juce::dontSendNotification);

    std::vector<zell::mixer::SendLine> sends;

    for (auto* p : track->pluginList.getPlugins())
        if (auto* send = dynamic_cast<engine::AuxSendPlugin*> (p))
            sends.push_back ({zell::mixer::sendTargetName (*send), send->isEnabled() && send->getGainDb() > -90.0f});

    for (auto* slot : pluginSlots)
        slot->refresh();

    for (auto* slot : sendSlots)
        slot->refresh();

    const auto summary = zell::mixer::summariseSends (sends);
    sendsTooltip = summary.tooltip;
    sendsLabel.setColour (juce::Label::textColourId, juce::Colour (summary.anyActive ? 0xff6db6dc : 0xff97a0ab));

    if (summary.text != sendsLabel.getText())
        sendsLabel.setText (summary.text, juce::dontSendNotification);

    // Without the silent update, a mute or solo changed elsewhere would run the button's onClick
    // and be written back to the track.
    auto follow = [] (juce::Button& button, bool state)
    {
        if (button.getToggleState() != state)
            button.setToggleState (state, juce::dontSendNotification);
    };
    follow (muteButton, track->isMuted (false));
    follow (soloButton, track->isSolo (false));
    follow (armButton, zell::askSlot (isTrackArmed, false, *track));

    const auto colour = zell::trackColour (*track).getARGB();

    // paint() draws the track colour itself, so a new colour needs a repaint of the strip. The
    // last one shown is kept to avoid repainting on every refresh.
    if (colour != shownColour)
    {
        shownColour = colour;
        repaint();
    }

    if (auto* volume = track->getVolumePlugin())
    {
        if (zell::mixer::followVolumePlugin (*volume, fader, &panSlider))
            lastFaderDb = (float)fader.getValue();

        dbReadout.setDb (fader.getValue());
    }
}

// Reading a level also clears it, so each call gets the loudest value since the call before, and a
// second reader of this client would steal peaks. When the level plugin or the track has left the
// edit, the meter is reset instead of freezing at its last level.
void MixerPanel::ChannelStrip::updateMeter()
{
    if (levelMeterPlugin == nullptr || !levelMeterPlugin->isPartOfEdit() || !isLive())
    {
        meter.reset();
        return;
    }

    const auto left = levelClient.getAndClearAudioLevel (0);
    const auto right = levelClient.getAndClearAudioLevel (1);
    meter.setLevels (left, right);

    // The held peak only rises, and only by more than 0.05 dB: from -6.0, a level of -5.97 is
    // ignored and -5.9 is taken. This spares repaints for changes too small to matter.
    if (const auto louder = std::max (left, right); louder > peakReadout.peakDb + 0.05f)
    {
        peakReadout.peakDb = louder;
        peakReadout.repaint();
    }
}

void MixerPanel::ChannelStrip::resetPeak()
{
    // A peak at or below -60 dB is left as it is, which saves a repaint. The value -100 lies far
    // below the fader's range, so the next real signal replaces it. The clip flags are cleared
    // either way.
    if (peakReadout.peakDb > -60.0f)
    {
        peakReadout.peakDb = -100.0f;
        peakReadout.repaint();
    }

    meter.clipLeft = meter.clipRight = false;
    meter.repaint();
}

void MixerPanel::ChannelStrip::applyRename (const juce::String& typed)
{
    renameTrack (*track, typed);
}

// Takes the track as an argument and uses nothing of the strip, because the rename dialog can
// outlive the strip that opened it. The edit check comes here since the track may have been
// deleted meanwhile, and a name the rule turns down changes nothing.
void MixerPanel::ChannelStrip::renameTrack (engine::AudioTrack& trackToRename, const juce::String& typed)
{
    if (!trackToRename.isPartOfEdit())
        return;

    const auto name = zell::mixer::renamedTrackName (typed, trackToRename.getName());

    if (!name.has_value())
        return;

    trackToRename.setName (*name);

    // Send slots and the engine's bus names follow the FX channel's name.
    if (auto* ret = firstAuxReturn (trackToRename))
        trackToRename.edit.setAuxBusName (ret->getBusNumber(), typed.trim());
}

void MixerPanel::ChannelStrip::promptRename()
{
    auto* window = new juce::AlertWindow ("Rename", "Name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", track->getName());
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "name");

    // The strip may be rebuilt while the dialog is open; the track is what the answer is for.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, keptTrack = track] (int result)
                                 {
                                     // The callback owns the window and deletes it on every
                                     // answer. The false passed to enterModalState below keeps
                                     // JUCE from deleting it as well, and the text is read while
                                     // the window still exists.
                                     std::unique_ptr<juce::AlertWindow> owned (window);

                                     if (result == 1)
                                         renameTrack (*keptTrack, window->getTextEditorContents ("name"));
                                 }),
                             false);
}

void MixerPanel::ChannelStrip::deleteFxChannel()
{
    if (isLive())
        track->edit.deleteTrack (track.get());
}

void MixerPanel::ChannelStrip::deleteGroupBus()
{
    if (!isLive())
        return;

    // Tracks that feed the bus are sent to the default output before the bus is deleted, so none
    // is left pointing at a destination that no longer exists.
    for (auto* other : track->edit.getAudioTracks())
        if (other != track.get() && other->getOutput().getDestinationTrack() == track.get())
            other->getOutput().setOutputToDefaultDevice();

    track->edit.deleteTrack (track.get());
}

// Gathers a burst of changes into one rebuild: three plugins removed in one go post a single
// message. Deferring it also keeps the slots from being replaced inside the tree callback,
// possibly during a slot's own click.
void MixerPanel::ChannelStrip::scheduleRackRebuild()
{
    if (rackRebuildPending)
        return;

    rackRebuildPending = true;
    juce::Component::SafePointer<ChannelStrip> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
            {
                // Cleared before the rebuild, so that a plugin change made during it can schedule
                // another one. The safe pointer covers a strip deleted before the message arrives.
                safeThis->rackRebuildPending = false;
                safeThis->rebuildRack();
            }
        });
}

// The sends label ignores the mouse, so the strip answers for it. Anywhere else the empty text
// means no tooltip.
juce::String MixerPanel::ChannelStrip::getTooltip()
{
    return sendsLabel.getBounds().contains (getMouseXYRelative()) ? sendsTooltip : juce::String();
}

void MixerPanel::ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts a new gesture: the start position is what mouseDrag() measures its
    // threshold from, and a drag left over from before is dropped.
    mouseDownX = e.x;
    dragging = false;

    if (!e.mods.isRightButtonDown() || !isBusOrReturn())
        return;

    const auto fx = isFxReturn();
    juce::PopupMenu menu;
    menu.addSectionHeader (track->getName());
    menu.addItem (2, "Rename...");
    menu.addSeparator();
    menu.addItem (1, fx ? "Delete this FX channel" : "Delete this group bus");

    // The menu is answered later, when the strip may be gone, hence the safe pointer. The kind of
    // strip is fixed when the menu opens, so the deletion matches the item the user read. A
    // dismissed menu gives 0 and does nothing.
    juce::Component::SafePointer<ChannelStrip> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeThis, fx] (int result)
                        {
                            if (safeThis == nullptr)
                                return;

                            if (result == 1)
                                fx ? safeThis->deleteFxChannel() : safeThis->deleteGroupBus();
                            else if (result == 2)
                                safeThis->promptRename();
                        });
}

void MixerPanel::ChannelStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (rackOnly || isBusOrReturn() || e.mods.isRightButtonDown())
        return;

    // Five pixels sideways turn a press into a drag, so a slightly shaky click stays a click. Once
    // started, the drag goes on even if the mouse returns to its starting point.
    if (!dragging && std::abs (e.x - mouseDownX) >= 5)
        dragging = true;

    if (dragging)
        zell::callSlot (onDragMoved, getX() + e.x);
}

void MixerPanel::ChannelStrip::mouseUp (const juce::MouseEvent& e)
{
    if (rackOnly)
        return;

    if (dragging)
    {
        // A release is either a drop or a click, never both. Buses and returns never start a drag,
        // so releasing the left button on them always counts as a click.
        dragging = false;
        zell::callSlot (onDropped, getX() + e.x);
        return;
    }

    if (!e.mods.isRightButtonDown())
        zell::callSlot (onClicked, e.mods);
}

void MixerPanel::ChannelStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() && nameLabel.getBounds().contains (e.getPosition()))
        promptRename();
}

void MixerPanel::ChannelStrip::paint (juce::Graphics& g)
{
    const auto colour = zell::trackColour (*track);

    if (rackOnly)
    {
        g.fillAll (stripSurface);
        g.setColour (colour);
        g.fillRect (0, 0, getWidth(), 3);
        return;
    }

    g.fillAll (selected ? stripSurface.brighter (0.12f) : stripSurface);

    if (selected)
    {
        g.setColour (accent);
        g.drawRect (getLocalBounds(), 2);
    }
    else
    {
        g.setColour (darkLine);
        g.drawRect (getLocalBounds(), 1);
    }

    // The colour bar is drawn after the border and one pixel inside it, so the outline stays
    // visible around it.
    g.setColour (colour);
    g.fillRect (1, 1, getWidth() - 2, 8);

    if (track->isFrozen (engine::FreezeType::individual))
    {
        // The translucent wash tints what is painted so far, so the dB scale drawn after it keeps
        // its own colours. Child components paint later still and are not tinted.
        g.fillAll (juce::Colour (0x2e5aa0ff));
        zell::drawFreezeIcon (g, (float)getWidth() * 0.5f, 22.0f, 6.0f);
    }

    zell::drawDbScale (g, scaleArea, meter.getBounds());
}

void MixerPanel::ChannelStrip::resized()
{
    if (rackOnly)
    {
        auto area = getLocalBounds().reduced (4);
        area.removeFromTop (2);
        nameLabel.setBounds (area.removeFromTop (20));
        area.removeFromTop (4);
        rackViewport.setBounds (area);
        layoutRack();
        return;
    }

    // Fixed rows are cut from the top and bottom first, the rack takes its share of what is left,
    // and the fader gets the remainder. The order of the cuts is the layout, so moving one shifts
    // all that follow.
    auto area = getLocalBounds().reduced (2);
    nameLabel.setBounds (area.removeFromTop (20));

    auto buttons = area.removeFromTop (24);
    // The arm button takes what the division leaves over: a width of 80 gives 26, 26 and 28.
    const auto third = area.getWidth() / 3;
    muteButton.setBounds (buttons.removeFromLeft (third).reduced (1));
    soloButton.setBounds (buttons.removeFromLeft (third).reduced (1));
    armButton.setBounds (buttons.reduced (1));

    routingLabel.setBounds (area.removeFromTop (18).reduced (1));
    sendsLabel.setBounds (area.removeFromTop (16).reduced (1, 0));
    autoButton.setBounds (area.removeFromTop (20).reduced (1));
    panSlider.setBounds (area.removeFromBottom (24).reduced (2, 4));

    // The fixed rows take 122 pixels, so a strip 500 high offers the rack rule 500 - 4 - 122 =
    // 374. Plugin and send slots both count as rows.
    const auto rack = zell::mixer::rackHeight (area.getHeight(), pluginSlots.size() + sendSlots.size());
    rackViewport.setBounds (area.removeFromTop (rack));

    if (rack >= 1)
        area.removeFromTop (std::min (4, area.getHeight()));

    layoutRack();

    auto readouts = area.removeFromBottom (17);
    peakReadout.setBounds (readouts.removeFromRight (std::min (getLocalBounds().reduced (2).getWidth(), 44)));
    dbReadout.setBounds (readouts);

    auto meterColumn = area.removeFromRight (16);
    meter.setBounds (meterColumn.getX() + 1, meterColumn.getY(), 14, meterColumn.getHeight());
    // Kept as a member because paint() draws the scale there. In a strip 84 wide, 80 remain inside
    // the margin: 16 go to the meter, 24 to the scale and 40 to the fader.
    scaleArea = area.removeFromRight (std::min (24, area.getWidth()));
    fader.setBounds (area);
}

// JUCE reports changes anywhere below the track's state, including clips and other children, so
// only plugin nodes lead to a rebuild.
void MixerPanel::ChannelStrip::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (engine::IDs::PLUGIN))
        scheduleRackRebuild();
}

void MixerPanel::ChannelStrip::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The removed plugin's slot stays in place until the posted rebuild runs.
    if (child.hasType (engine::IDs::PLUGIN))
        scheduleRackRebuild();
}
