#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the program's own painting: the dark theme of ZellLookAndFeel with its teal accent. Toasts,
    panels, rows and monitors paint with these rather than with colours of their own. */
namespace zell::palette
{
inline const juce::Colour window { 0xff15171cu };        ///< window background
inline const juce::Colour panel { 0xff2b2f38u };         ///< panel and menu background
inline const juce::Colour card { 0xff31353fu };          ///< row or card background
inline const juce::Colour controlFill { 0xff3b414du };   ///< buttons, combo boxes, text fields
inline const juce::Colour lightFill { 0xff474e5bu };     ///< scroll-bar thumb, knob top
inline const juce::Colour outline { 0xff121317u };       ///< outlines, the deepest shade
inline const juce::Colour text { 0xffeceef2u };          ///< text
inline const juce::Colour secondaryText { 0xff97a0abu }; ///< secondary text, centre ticks
inline const juce::Colour accent { 0xff1abc9cu };        ///< teal accent
inline const juce::Colour warning { 0xfff5a623u };       ///< warnings
inline const juce::Colour error { 0xffe5534bu };         ///< errors
inline const juce::Colour white { 0xffffffffu };
inline const juce::Colour black { 0xff000000u };
} // namespace zell::palette
