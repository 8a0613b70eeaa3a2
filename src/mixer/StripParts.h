#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{
class CompressorPlugin;
class EqualiserPlugin;
class PluginList;
class Track;
class VolumeAndPanPlugin;
} // namespace engine

namespace zell
{
class GatePlugin;
class StripMeterPlugin;

/** The five plugins of a channel strip found in one plugin list, each null when the list holds none marked as a
    strip part. The edit owns them: build a new record after the list changes rather than keep an old one.
    Message thread only. */
struct StripParts
{
    engine::VolumeAndPanPlugin* volume = nullptr;
    GatePlugin* gate = nullptr;
    engine::EqualiserPlugin* eq = nullptr;
    engine::CompressorPlugin* comp = nullptr;
    StripMeterPlugin* meter = nullptr;

    /** Whether the whole strip is bypassed (the mark on its equaliser); false without an equaliser. */
    bool isBypassed() const;

    /** Makes the plugins follow the bypass and section marks. Writes no undo step: the marks are not undoable,
        so neither are the switches they drive. */
    void applyBypassState() const;
};

/** True when the track is an FX channel or a group bus (mixer-only tracks). */
bool isFxChannelOrGroupBus (const engine::Track&);

/** True when the track is a group bus. */
bool isGroupBus (const engine::Track&);

/** True when the plugin belongs to a channel strip. */
bool isChannelStripPlugin (const engine::Plugin&);

/** The strip's parts in a list; with several marked plugins of one class the last in list order wins. */
StripParts findStripParts (const engine::PluginList&);

/** Creates a plugin of an engine type, inserts it before index (negative or past the end appends) and marks it as a
    strip part. Returns the plugin also when the list had no room for it; null when the type cannot be made. */
engine::Plugin::Ptr insertStripPlugin (engine::PluginList&, const juce::String& type, int index);

/** Inserts a whole strip (input, gate, equaliser, compressor, meter) from startIndex on, or at the end for -1. */
void addChannelStrip (engine::PluginList&, int startIndex);

/** Adds the gate and the meter that strips of earlier versions lack; true when it inserted anything. A list
    without a strip equaliser and compressor is left alone. */
bool completeChannelStrip (engine::PluginList&);

/** False for null; otherwise true unless the plugin's section is switched off. */
bool isStripSectionOn (const engine::Plugin*);
} // namespace zell
