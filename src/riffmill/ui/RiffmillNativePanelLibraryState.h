#pragma once

#include "riffmill/band/BandRig.h"
#include "riffmill/model/Song.h"
#include "riffmill/patterns/DrumBarReader.h"
#include "riffmill/patterns/StyleLibrary.h"

namespace riffmill
{
/** What the panel keeps of the user's libraries: the styles and patterns it hands the arrangement engine (each read
    or write hands the engine a copy), the band rig that plays them, and the engine's genres, the user's styles
    among them, as the Genre box lists them. Message thread only. */
struct PanelLibraryState
{
    UserLibraries user;
    BandRig bandRig;
    juce::StringArray genreNames;
};

/** The name a fill read from a file takes: the file's base name cleaned as a sketch name, or with " 2", " 3" ...
    the first the fill library does not hold exactly. */
juce::String freeFillName (const UserLibraries& libraries, const juce::String& fileBaseName);

/** Adds the first bar of a drum file to the drum library as a groove named after the file (its base name cleaned
    as a sketch name, or with " 2", " 3" ... the first the drum library does not hold exactly) and returns that
    name. */
juce::String addDrumGroove (UserLibraries& libraries, const DrumBar& bar, const juce::String& fileBaseName);

/** Turns a band lane back to General MIDI: no plugin and no plugin program; its program, level, pan and effects
    stay. */
void backToGeneralMidi (BandLane& lane);

/** Gives a lane (0 Pad .. 4 Melody) a General MIDI program, from 0, in the song and in the rig. */
void chooseGeneralMidiProgram (Song& song, BandRig& rig, int lane, int program);
} // namespace riffmill
