#pragma once

#include "riffmill/engine/StyleParts.h"

#include <map>
#include <vector>

namespace riffmill
{
/*  Everything the engine knows about styles as data: the default parts and feel of each built-in genre, the
    catalogue of built-in variations, the built-in decade presets and the user's own presets. The tables are
    built once, on first use, and never change; the user presets are replaced whole by the style library.
    Message thread only (the user preset registry carries no lock). */

/** The feel defaults of a genre. */
struct GenreFeel
{
    double swing = 0.0;
    double looseness = 5.0;
    double velocityLooseness = 6.0;

    bool operator== (const GenreFeel&) const = default;
};

/** One built-in variation of a genre: parts merged over the genre's defaults, and a swing of its own when
    hasSwing is set. */
struct StyleVariation
{
    juce::String name;
    StyleParts parts;
    bool hasSwing = false;
    double swing = 0.0; ///< meaningful only with hasSwing

    bool operator== (const StyleVariation&) const = default;
};

/** A named style, built in or the user's, listed under its genre as a variation. */
struct StylePreset
{
    juce::String genre;
    juce::String variation;
    LanePatterns patterns; ///< the thirteen lane texts
    juce::String voicing;
    double swing = -1.0; ///< below 0 keeps the style's swing
    int bpm = 0;         ///< tempo the panel applies; 0 none
    juce::String intro;  ///< intro style the panel applies
    juce::String ending; ///< ending style the panel applies
    int pPad = 48;       ///< General MIDI programs, counted from 0
    int pBass = 33;
    int pPiano = 0;
    int pGuitar = 25;
    int pMelody = 73;

    bool operator== (const StylePreset&) const = default;
};

/** The parts of a genre that has no entry in the genre defaults: pad "sustain", bass "rootFifth", piano "arpUp",
    guitar "strum", drums "backbeat". */
const StyleParts& defaultStyleParts();

/** The parts of each built-in genre. */
const std::map<juce::String, StyleParts>& genreDefaults();

/** The feel defaults of each built-in genre; other genres use GenreFeel's defaults (0, 5, 6). */
const std::map<juce::String, GenreFeel>& genreFeel();

/** The built-in variations of each genre, in their listed order. */
const std::map<juce::String, std::vector<StyleVariation>>& styleCatalogue();

/** Builds the built-in presets: the table's rows, then each row's intro and ending derived from its name. */
juce::Array<StylePreset> makeBuiltInStylePresets();

/** The built-in presets, made by makeBuiltInStylePresets on the first call. */
const juce::Array<StylePreset>& builtInStylePresets();

/** The user preset registry, read-only; empty until the style library sets it. Message thread. */
const juce::Array<StylePreset>& userStylePresets();

/** Replaces the whole user preset registry with a copy of the list and returns it; handing the registry its own
    content does nothing. */
const juce::Array<StylePreset>& setUserStylePresets (const juce::Array<StylePreset>& presets);

/** The presets whose genre equals the text exactly: built-in ones in table order, then the user's in theirs. The
    pointers stay valid until the user presets are next replaced. */
juce::Array<const StylePreset*> stylePresetsForGenre (const juce::String& genre);

/** A copy of the built-in presets followed by the user presets. */
juce::Array<StylePreset> allStylePresets();
} // namespace riffmill
