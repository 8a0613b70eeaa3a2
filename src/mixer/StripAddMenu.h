#pragma once

#include "engine/model/AudioTrack.h"
#include "tracks/TrackHeaderMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** The mixer strip's add menu as plain data: tests read it without a popup, and the popup is built from it.
    Message thread only. */
namespace zell::mixer
{
/** The add menu's entries are the header menu's: items, separators, section headers and submenus. */
using MenuEntry = zell::HeaderMenuEntry;

/** A plugin's name and its menu id. */
struct NamedId
{
    juce::String name;
    int id = 0;
};

/** Sorts by name ascending, ignoring case; equal names keep their order. */
void sortIgnoringCase (std::vector<NamedId>&);

/** Up to 30 pairs as items; more as submenus of 30, each named by its first and last names cut to 16 characters
    with "  …  " between. */
std::vector<MenuEntry> pluginMenuItems (const std::vector<NamedId>& sorted);

/** A submenu of entries. */
MenuEntry submenu (const juce::String& text, std::vector<MenuEntry> entries);

/** The "Add effect" submenu: the built-in effects with their own ids and separators. */
MenuEntry builtInEffectsSubmenu();

/** The known plugins' names and ids (knownPluginFirstId + their index in the list), each kind sorted by name. */
struct KnownPluginItems
{
    std::vector<NamedId> instruments, effects;
};

/** Copies the known list once, under its lock, and keeps each description under its id, so that an answer
    inserts what the menu showed even when a scan changed the list meanwhile. */
KnownPluginItems collectKnownPlugins (const juce::KnownPluginList&, std::map<int, juce::PluginDescription>&);

/** The add menu's ids. */
enum AddMenuId
{
    add4OscId = 50,
    addSoundFontId = 51,
    noFxChannelId = 61,
    deleteFxChannelId = 70,
    openEditorFirstId = 100,
    removeFirstId = 200,
    sendFirstId = 300,
    masterOutputId = 600,
    groupBusFirstId = 601,
    channelStripId = 1013,
    knownPluginFirstId = 2000
};

/** The add menu of one strip, with what its answer acts on: the insert plugins, FX channels and known-plugin
    descriptions as they were when it was built. */
struct StripAddMenu
{
    std::vector<MenuEntry> entries;
    juce::ReferenceCountedArray<engine::Plugin> insertPlugins;
    juce::ReferenceCountedArray<engine::AudioTrack> fxChannels;
    std::map<int, juce::PluginDescription> knownPlugins;
};

/** Builds the add menu of a strip's track from the edit and the known-plugin list. */
StripAddMenu buildStripAddMenu (const engine::AudioTrack&, const juce::KnownPluginList&);
} // namespace zell::mixer
