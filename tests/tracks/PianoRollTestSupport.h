#pragma once

#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "tracks/PianoRollComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pianorolltest
{
/** Comes first, so that the framework's GUI side outlives the engine. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** An edit at 120 BPM in 4/4 with one audio track holding a MIDI clip over the first 4 s (8 beats); the roll is
    made by roll() once the test has put its notes in, 846 x 490 so that the clip fills 800 pixels at 100 pixels a
    beat. The undo history starts empty. */
struct PianoRollFixture : protected GuiFirst, public engine::test::EngineFixture
{
    PianoRollFixture()
    {
        track = edit.insertNewAudioTrack ({});
        clip = track->insertMIDIClip ({0.0, 4.0}, "Riff");
    }

    ~PianoRollFixture() override { component.reset(); }

    engine::MidiList& sequence() const { return clip->getSequence(); }
    juce::UndoManager& undo() { return edit.getUndoManager(); }

    engine::MidiNote* note (int pitch, double start, double length, int velocity = 100)
    {
        return sequence().addNote (pitch, start, length, velocity, 0, nullptr);
    }

    PianoRollComponent& roll (int width = 846, int height = 490)
    {
        component = std::make_unique<PianoRollComponent> (*clip);
        component->setSize (width, height);
        component->stopTimer(); // tests tick it themselves
        undo().clearUndoHistory();
        return *component;
    }

    /** The middle of a pitch's row at a beat. */
    juce::Point<float> at (double beat, int pitch) const
    {
        const auto g = component->geometry();
        return {(float)g.beatToX (beat), (float)(g.rowTop (pitch) + g.rowHeight() / 2)};
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, juce::Point<float> down,
                            int clicks = 1, bool dragged = false) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, component.get(),
                                 component.get(), now, down, now, clicks, dragged);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        pressPoint = p;
        component->mouseDown (event (p, mods.withFlags (buttonOf (mods)), p, clicks));
    }

    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        component->mouseDrag (event (p, mods.withFlags (buttonOf (mods)), pressPoint, 1, true));
    }

    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        component->mouseUp (event (p, mods, pressPoint, 1, true));
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }

    bool key (int code, juce::ModifierKeys mods = {}) { return component->keyPressed (juce::KeyPress (code, mods, 0)); }

    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    static constexpr int shift = juce::ModifierKeys::shiftModifier;
    static constexpr int alt = juce::ModifierKeys::altModifier;

    /** The edit as its file holds it. */
    juce::String xml() const { return edit.state.toXmlString(); }

    /** The notes as (pitch, start, length) text in stored order, for comparisons. */
    juce::String notesText() const
    {
        juce::StringArray parts;
        for (auto* n : sequence().getNotes())
            parts.add (juce::String (n->getNoteNumber()) + "@" + juce::String (n->getStartBeat(), 4) + "+" +
                       juce::String (n->getLengthBeats(), 4));
        return parts.joinIntoString (" ");
    }

    /** Every message queued on the track's live MIDI so far, taken off the queue. */
    std::vector<engine::MidiMessageArray::Event> takeLiveMidi()
    {
        engine::MidiMessageArray array;
        track->getLiveMidiFifo().drainInto (array, 0.0);
        return {array.begin(), array.end()};
    }

    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
    engine::MidiClip::Ptr clip;
    std::unique_ptr<PianoRollComponent> component;
    juce::Point<float> pressPoint;

private:
    static int buttonOf (juce::ModifierKeys mods)
    {
        return mods.isPopupMenu() ? 0 : juce::ModifierKeys::leftButtonModifier;
    }
};
} // namespace pianorolltest
