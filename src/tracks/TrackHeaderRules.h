#pragma once

#include <juce_graphics/juce_graphics.h>

namespace engine
{
class AudioTrack;
}

/** The track header's rules, as plain functions: where its controls go, the mono sum and the colours a track may be
    given (the pan's centre snap is the mixer strip's, zell::mixer::snapPan). Message thread only. */
namespace zell
{
/** Where the header's controls go; an empty rectangle for a hidden one. */
struct TrackHeaderLayout
{
    juce::Rectangle<int> grip, meter, takes, mono, name, mute, solo, arm, effects, volume, monitor, input, pan;
    bool volumeShown = false, rowFourShown = false; // rowFour: pan, Mon and In1
};

/** The header's layout for a size, with or without the takes button and the MONO tag. */
TrackHeaderLayout layoutTrackHeader (int width, int height, bool takesShown, bool monoShown);

/** Sums the track to mono (a "zellMono" plugin after its last instrument, or at the top without one; never a
    second one) or stops it (every mono plugin removed). A full plugin list, or a plugin that cannot be made,
    leaves the track as it was. */
void setTrackMono (engine::AudioTrack&, bool on);

/** A colour a track may be given, with its name in the header's colour menu. */
struct TrackColourChoice
{
    juce::String name;
    juce::Colour colour;
};

/** The ten colour choices, in menu order. */
juce::Array<TrackColourChoice> trackColourChoices();
} // namespace zell
