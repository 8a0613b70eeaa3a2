/*
 * Opens the add menu for a strip's track and carries out the chosen entry. showFxMenu shows it
 * asynchronously and handleAddMenuResult turns the returned number into one action, so the edit
 * may change between the two. For that reason the actions here check isLive again, and the
 * plugins, FX channels and buses picked must still be part of the edit. New instruments, effects
 * and sends go in through insertOrSayFull, which reports a full track; the channel strip makes its
 * own check, as it needs several places at once.
 */
#include "mixer/MixerChannelStrip.h"

#include "app/EngineBehaviours.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/ReverbPlugin.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"
#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/BuiltInEffectMenu.h"

// The add menu behind "+ Add effect" and what its answers do to the strip's track.

void MixerPanel::ChannelStrip::showFxMenu (juce::Component* target)
{
    if (!isLive())
        return;

    // Shared with the callback, because the answer is an offset into this menu's own arrays and
    // they must outlive this call.
    auto menu = std::make_shared<zell::mixer::StripAddMenu> (
        zell::mixer::buildStripAddMenu (*track, track->edit.engine.getPluginManager().knownPluginList));

    // The strip may be destroyed while the menu is open; the pointer then reads null and the
    // answer is dropped.
    juce::Component::SafePointer<ChannelStrip> safeThis (this);
    zell::toPopupMenu (menu->entries)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target != nullptr ? target : this),
                        [safeThis, menu] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleAddMenuResult (*menu, result);
                        });
}

void MixerPanel::ChannelStrip::handleAddMenuResult (const zell::mixer::StripAddMenu& menu, int result)
{
    using namespace zell::mixer;

    if (!isLive() || result <= 0)
        return;

    // The menu stood open while anything could change: act only on what is still part of the edit.
    const auto livePlugin = [&menu] (int index) -> engine::Plugin*
    {
        auto* p = menu.insertPlugins[index].get();
        return p != nullptr && p->isPartOfEdit() ? p : nullptr;
    };

    // The first match wins, and a range's first id is taken off to get the index:
    // openEditorFirstId + 2 opens insertPlugins[2], removeFirstId + 2 deletes the same one. Known
    // external plugins have no such offset; they are looked up in the menu's map, last of all.
    if (result == add4OscId)
        add4OscInstrument();
    else if (result == addSoundFontId)
        addSoundFontInstrument();
    else if (result == deleteFxChannelId)
        deleteFxChannel();
    else if (result == channelStripId)
        insertChannelStrip();
    else if (result >= openEditorFirstId && result < removeFirstId)
    {
        if (auto* p = livePlugin (result - openEditorFirstId))
            zell::callSlot (onOpenPlugin, *p);
    }
    else if (result >= removeFirstId && result < sendFirstId)
    {
        if (auto* p = livePlugin (result - removeFirstId))
            p->deleteFromParent();
    }
    else if (result == masterOutputId)
        routeToMaster();
    else if (result >= groupBusFirstId && result < groupBusFirstId + 99)
    {
        // Collected again now, as the entry's number counts the buses of the edit.
        if (auto bus = groupBusesOf (track->edit)[result - groupBusFirstId])
            routeToGroupBus (*bus);
    }
    else if (const auto type = zell::builtInEffectTypeForId (result); type.isNotEmpty())
        addBuiltInEffect (type);
    else if (result >= sendFirstId && result < knownPluginFirstId)
    {
        if (auto fx = menu.fxChannels[result - sendFirstId]; fx != nullptr && fx->isPartOfEdit())
            addSend (*fx);
    }
    else if (const auto found = menu.knownPlugins.find (result); found != menu.knownPlugins.end())
        addExternalPlugin (found->second);
}

// True only when the plugin went into the list, so callers go on to use it only then. A null
// plugin gives false without a toast; the toast stands for a full track alone.
bool MixerPanel::ChannelStrip::insertOrSayFull (const engine::Plugin::Ptr& plugin, int index)
{
    if (plugin == nullptr)
        return false;

    if (!track->pluginList.canInsertPlugin())
    {
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
        return false;
    }

    return track->pluginList.insertPlugin (plugin, index) != nullptr;
}

void MixerPanel::ChannelStrip::add4OscInstrument()
{
    // Index 0 puts the synth ahead of the other plugins, so that effects already there can process
    // its sound.
    if (isLive())
        insertOrSayFull (track->edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
}

void MixerPanel::ChannelStrip::addSoundFontInstrument()
{
    if (!isLive() ||
        !insertOrSayFull (track->edit.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}), 0))
        return;

    if (!zell::SoundFontCache::getInstance().getDefaultFontFile().existsAsFile())
        juce::AlertWindow::showAsync (
            juce::MessageBoxOptions()
                .withIconType (juce::MessageBoxIconType::WarningIcon)
                .withTitle ("SoundFont is silent")
                .withMessage ("Added the SoundFont synth, but no gm.sf2 was found next to Zellbox, so it is silent. "
                              "Place a General-MIDI soundfont named gm.sf2 beside the app.")
                .withButton ("OK"),
            nullptr);
}

void MixerPanel::ChannelStrip::insertChannelStrip()
{
    if (!isLive())
        return;

    // All five parts or none: half a strip is no strip.
    if (!zell::mixer::hasRoomFor (track->pluginList, 5))
    {
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
        return;
    }

    zell::addChannelStrip (track->pluginList, zell::mixer::faderIndex (*track));
    zell::callSlot (onOpenChannelStrip, *track);
}

void MixerPanel::ChannelStrip::addBuiltInEffect (const juce::String& type)
{
    if (!isLive())
        return;

    auto plugin = track->edit.getPluginCache().createNewPlugin (type, {});

    // Leaving here on false also covers a null plugin, which the lines below would dereference.
    if (!insertOrSayFull (plugin, zell::mixer::faderIndex (*track)))
        return;

    zell::setGateDefaultThreshold (*plugin);

    // The tracks that send to an FX channel normally carry the dry sound themselves. Reverb and
    // delay are therefore set to wet alone, or the dry part would be heard twice; other effects
    // are left as they are.
    if (isFxReturn())
    {
        if (auto* reverb = dynamic_cast<engine::ReverbPlugin*> (plugin.get()))
        {
            reverb->wetLevelParam->setParameter (1.0f, juce::sendNotification);
            reverb->dryLevelParam->setParameter (0.0f, juce::sendNotification);
        }
        else if (auto* delay = dynamic_cast<engine::DelayPlugin*> (plugin.get()))
        {
            delay->mixParam->setParameter (1.0f, juce::sendNotification);
        }
    }

    zell::callSlot (onOpenPlugin, *plugin);
}

void MixerPanel::ChannelStrip::addExternalPlugin (const juce::PluginDescription& description)
{
    if (!isLive())
        return;

    // Comes before the room check, so a full track still leads to the running copy instead of the
    // full message.
    if (auto* running = zell::findOtherBandInABox (track->edit, description))
    {
        zell::Toast::showOnHost (zell::mixer::oneCopyAlreadyHereText (description.name), 2200);
        zell::callSlot (onOpenPlugin, *running);
        return;
    }

    // Asked before the plugin is made: loading an instance only to drop it costs time and may show dialogs.
    if (!track->pluginList.canInsertPlugin())
    {
        zell::Toast::showOnHost (zell::mixer::trackFullText(), 2200);
        return;
    }

    auto plugin = track->edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, description);

    if (insertOrSayFull (plugin, zell::mixer::faderIndex (*track)))
        zell::callSlot (onOpenPlugin, *plugin);
}

void MixerPanel::ChannelStrip::addSend (engine::AudioTrack& fxChannel)
{
    if (!isLive())
        return;

    const auto bus = zell::mixer::returnBusOf (fxChannel);

    if (bus < 0)
        return;

    // Picking an FX channel the track already feeds takes its sends away, so the menu entry works
    // as a switch: with two sends to bus 3, both go and none is added.
    if (const auto existing = zell::mixer::sendsToBus (*track, bus); !existing.isEmpty())
    {
        // References keep each send alive through its own deletion, as existing holds bare
        // pointers.
        juce::ReferenceCountedArray<engine::Plugin> held;

        for (auto* send : existing)
            held.add (send);

        for (auto* send : held)
            send->deleteFromParent();

        return;
    }

    auto plugin = track->edit.getPluginCache().createNewPlugin (engine::AuxSendPlugin::xmlTypeName, {});

    if (!insertOrSayFull (plugin, -1))
        return;

    if (auto* send = dynamic_cast<engine::AuxSendPlugin*> (plugin.get()))
    {
        // Reached only once the send is in the track; this ties it to the return found above. 0 dB
        // passes the signal at unchanged level.
        send->setBusNumber (bus);
        send->setGainDb (0.0f);
    }
}

void MixerPanel::ChannelStrip::routeToMaster()
{
    if (!isLive())
        return;

    // The output is changed before the restart, so playback comes back on the new route.
    track->getOutput().setOutputToDefaultDevice();
    track->edit.restartPlayback();
}

void MixerPanel::ChannelStrip::routeToGroupBus (engine::AudioTrack& bus)
{
    if (!isLive() || !bus.isPartOfEdit())
        return;

    track->getOutput().setOutputToTrack (&bus);
    track->edit.restartPlayback();
}
