#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  Small pieces the Riffmill panel and its tool windows build their controls from. Message thread only. */

namespace riffmill
{
/** Appends the sixteen General MIDI families as sub-menus of their eight programs each; program p gets the item id
    firstId + p and a tick when it is tickedProgram (-1 ticks none). */
void addGeneralMidiPrograms (juce::PopupMenu& menu, int firstId, int tickedProgram);

/** Gives a label its text, font height (bold or plain) and colour, and shows it on the parent. */
void addToolLabel (juce::Component& parent, juce::Label& label, const juce::String& text, float height,
                   juce::Colour colour, bool bold = false);

/** Opens a chooser for one existing file in the last browsed folder, kept in holder (replacing an older one). A
    chosen file's folder is remembered and the file handed to chosen, unless owner has gone by then; a dismissed
    chooser does nothing. */
void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, juce::Component& owner, const juce::String& title,
                       const juce::String& patterns, std::function<void (const juce::File&)> chosen);
} // namespace riffmill
