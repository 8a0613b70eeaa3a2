#pragma once

#include "riffmill/model/Song.h"

#include <juce_graphics/juce_graphics.h>

/*  The Perform screen's rules beside its layout: the colour class of a part block, the parts the screen offers for
    a song, and what its boxes store. Pure; message thread. */

namespace riffmill
{
/** The faces of the Perform screen's own buttons, beside the palette's. */
namespace performFaces
{
inline const juce::Colour song{0xff5aa06au}, songPlaying{0xff7ad090u}, setList{0xff4f7fb0u}, stop{0xff5b6472u},
    panic{0xffe0a030u}, recordFirst{0xffc0392bu}, recordIdle{0xff8a3a3au}, recording{0xffe04848u}, intro{0xff70b070u},
    introArmed{0xfff2c14eu}, ending{0xffd0a060u}, sunLit{0xffffe600u}, muteLit{0xff6b3540u};
} // namespace performFaces

/** The colour class of a part block, from its name. */
enum class PartKind
{
    other = 0,
    verse = 1,
    chorus = 2,
    bridge = 3
};

/** Lower-cased, in this order: "chorus", "hook" or "refrain" is a chorus; "verse" a verse; "bridge", "middle" or a
    name starting "pre" a bridge; anything else other. So Pre-Chorus is a chorus and Prelude a bridge. */
PartKind partKindOf (const juce::String& name);

/** A block's face for its kind. */
juce::Colour partKindColour (PartKind kind);

/** "Song" (the whole song), then each section's name in order. */
juce::StringArray performPartNames (const juce::Array<Section>& sections);

/** One weight per part: 0 for "Song", then each section's length in bars times its repeats. */
juce::Array<double> performPartLengths (const juce::Array<Section>& sections);

/** The capo a capo box id stands for: id - 1 held to 0..7. */
int capoForId (int id);

/** The record mode a record-mode box id stores: id - 1 held to 0..2 (no selection stores 0). */
int recordModeForId (int id);
} // namespace riffmill
