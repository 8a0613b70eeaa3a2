#pragma once

#include "engine/model/AudioTrack.h"

#include <vector>

namespace engine
{
class AuxSendPlugin;
class Edit;
} // namespace engine

/** The insert rack's rules over the engine's tracks and plugins, testable without a window. Message thread only. */
namespace zell::mixer
{
/** The toast shown when a track has no room for what was asked. */
juce::String trackFullText();

/** The toast shown, with the running copy's window, when a second one-copy plugin is asked for. */
juce::String oneCopyAlreadyHereText (const juce::String& pluginName);

/** Whether a plugin is of a kind the rack never shows as an insert: a send (it gets a send slot), a volume and
    pan (a fader or a strip's input), a meter, a return, a patch bay or the mono switch. */
bool isOutsideTheRack (const engine::Plugin&);

/** Whether a plugin gets an insert slot of its own: outside the rack's kinds and no channel-strip part. */
bool isInsertPlugin (const engine::Plugin&);

/** The list's insert plugins in list order. */
juce::ReferenceCountedArray<engine::Plugin> insertPluginsOf (const engine::PluginList&);

/** The track's insert plugins in list order. */
juce::ReferenceCountedArray<engine::Plugin> insertPluginsOf (const engine::AudioTrack&);

/** Removes every plugin of the list that belongs to a channel strip. */
void removeChannelStrip (engine::PluginList&);

/** A plugin slot menu's answer: 1 flips the bypass, 2 removes the plugin. True when the slot should repaint. */
bool answerSlotMenu (engine::Plugin&, int result);

/** Whether any plugin of the list belongs to a channel strip. */
bool hasChannelStrip (const engine::PluginList&);

/** Whether any plugin of the track belongs to a channel strip. */
bool hasChannelStrip (const engine::AudioTrack&);

/** The list index of the track's fader (its last volume-and-pan plugin), -1 when it has none. */
int faderIndex (const engine::AudioTrack&);

/** Whether the list takes this many more plugins. */
bool hasRoomFor (const engine::PluginList&, int count);

/** The bus number of the track's first aux return, -1 when it has none. */
int returnBusOf (const engine::AudioTrack&);

/** The edit's FX channels a send can go to: audio tracks holding an aux return, in edit order. */
juce::ReferenceCountedArray<engine::AudioTrack> fxChannelsOf (const engine::Edit&);

/** The edit's group buses, in edit order. */
juce::ReferenceCountedArray<engine::AudioTrack> groupBusesOf (const engine::Edit&);

/** The track's sends to a bus, in list order. */
juce::Array<engine::AuxSendPlugin*> sendsToBus (const engine::AudioTrack&, int bus);

/** The add menu's header of an FX channel: "Receiving from: " and the sending tracks, or "No tracks sending here
    yet". */
juce::String receivingFromText (const engine::Edit&, int bus);

/** A send is named after the first track that returns its bus, else after the bus. */
juce::String sendTargetName (const engine::AuxSendPlugin&);

/** The level text of a send slot for a level in dB: "off", "+3.5", "0.0", "-12.0". */
juce::String sendLevelText (float db);

/** The send level position after a horizontal drag of dx pixels on a slot of this width from startLevel. */
float sendLevelAfterDrag (float startLevel, int dx, int slotWidth, bool fine);

/** The drop row at y: how many slots have their vertical centre above y. */
int dropRowAt (const std::vector<juce::Rectangle<int>>& slotBounds, int y);

/** The height of a rack-only strip with this many insert and send slots. */
int rackOnlyHeight (int numSlots);

/** What a dropped insert slot does to a track. */
enum class DropResult
{
    moved,
    copied,
    unchanged,
    noRoom,
    refused
};

/** Drops a plugin on a track in front of targetPlugin (null: in front of the fader). Within one track, or with
    move set, the plugin itself moves (the target track's room is checked first); otherwise a deep copy with fresh
    item ids goes in and the source keeps its plugin. */
DropResult dropPlugin (engine::Plugin&, engine::AudioTrack& target, engine::Plugin* targetPlugin, bool move);
} // namespace zell::mixer
