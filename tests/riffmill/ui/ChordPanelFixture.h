#pragma once

#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/ChordButton.h"
#include "riffmill/ui/ChordEditor.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace chordtest
{
/** A chord of a root and quality. */
inline riffmill::Chord chord (const juce::String& note, const juce::String& quality = "maj")
{
    riffmill::Chord c;
    c.note = note;
    c.quality = quality;
    return c;
}

/** A section of one major chord per root. */
inline riffmill::Section section (const juce::String& name, const juce::StringArray& roots)
{
    riffmill::Section s;
    s.id = name;

    for (const auto& root : roots)
        s.chords.add (chord (root));

    return s;
}

/** The bass alone over four bars of chords at 90 BPM. */
inline riffmill::Song bassOnlySong()
{
    riffmill::Song song;
    song.bpm = 90;
    song.mutePad = song.mutePiano = song.muteGuitar = song.muteMelody = song.muteDrums = true;
    song.sections.add (section ("Verse", {"C", "F", "G", "C"}));
    return song;
}

/** A panel over a fresh data folder, its alerts gathered. */
class ChordPanelTest : public ::testing::Test
{
protected:
    ChordPanelTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        panel->setSize (1120, 900);
        panel->showInfoAlert = [this] (const juce::String& title, const juce::String& message)
        { alerts.add (title + ": " + message); };
    }

    ~ChordPanelTest() override
    {
        panel->closeChordEditor();
        juce::PopupMenu::dismissAllActiveMenus();
        panel.reset();
        settle();
    }

    void show (juce::Array<riffmill::Section> sections, const juce::String& key = "C",
               const juce::String& mode = "major")
    {
        panel->getState().song = {};
        panel->getState().song.key = key;
        panel->getState().song.mode = mode;
        panel->getState().song.sections = sections;
        panel->rebuildFromSong();
        panel->clearUndoHistory();
    }

    RiffmillNativePanel::SectionRow& row (int index) { return *panel->getSectionRows()[index]; }

    /** The roots of a row's chords, joined. */
    juce::String roots (int rowIndex)
    {
        juce::StringArray names;

        for (const auto& c : row (rowIndex).section.chords)
            names.add (c.note);

        return names.joinIntoString (" ");
    }

    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong()), true); }

    /** Runs the message loop briefly, for posted calls and closing call-outs. */
    static void settle (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** A mouse event on a component, pressed at down and now at at. */
    static juce::MouseEvent mouse (juce::Component& on, juce::Point<int> down, juce::Point<int> at, bool dragged,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now,
                                 down.toFloat(), now, 1, dragged);
    }

    /** Presses a chord button, moves it through the points and lets go; the button may be gone afterwards. */
    static void pressMoveRelease (RiffmillNativePanel::ChordButton& button, juce::Point<int> down,
                                  std::initializer_list<juce::Point<int>> moves,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        button.mouseDown (mouse (button, down, down, false, mods));
        auto last = down;

        for (auto at : moves)
        {
            button.mouseDrag (mouse (button, down, at, true, mods));
            last = at;
        }

        button.mouseUp (mouse (button, down, last, moves.size() > 0, mods));
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray alerts;
};
} // namespace chordtest
