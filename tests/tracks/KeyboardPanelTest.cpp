#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "tracks/KeyboardPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A panel over an edit with two audio tracks; the keys are pressed on the panel's own keyboard state, as its
    component and the computer keys do. */
struct KeyboardPanelFixture : protected GuiFirst, public engine::test::EngineFixture
{
    KeyboardPanelFixture()
    {
        first = edit.insertNewAudioTrack ({});
        second = edit.insertNewAudioTrack ({});
        panel.setSize (700, 70);
    }

    ~KeyboardPanelFixture() override { panel.setTargetTrack (nullptr); }

    /** The messages queued on a track's live MIDI, as "on|off channel note velocity", taken off the queue. */
    static juce::StringArray taken (engine::AudioTrack& track, engine::MPESourceID expectedSource)
    {
        engine::MidiMessageArray array;
        track.getLiveMidiFifo().drainInto (array, 0.0);
        juce::StringArray found;

        for (const auto& event : array)
        {
            EXPECT_TRUE (event.source == expectedSource);
            const auto* raw = event.data;
            found.add (juce::String::toHexString (raw[0]) + " " + juce::String (raw[1]) + " " + juce::String (raw[2]));
        }

        return found;
    }

    juce::StringArray takenFrom (engine::AudioTrack& track) { return taken (track, panel.getSourceID()); }

    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr first, second;
    KeyboardPanel panel;
};

using KeyboardPanelTest = KeyboardPanelFixture;
} // namespace

TEST_F (KeyboardPanelTest, KeysPlayTheTargetTrackOnlyWhileThereIsOne)
{
    auto& state = panel.getKeyboardState();

    state.noteOn (1, 60, 0.5f);
    state.noteOff (1, 60, 0.0f);
    EXPECT_TRUE (takenFrom (*first).isEmpty());
    EXPECT_TRUE (takenFrom (*second).isEmpty());

    panel.setTargetTrack (second.get());
    state.noteOn (3, 64, 0.5f);
    state.noteOff (3, 64, 0.0f);
    state.noteOn (1, 67, 1.0f);
    state.noteOff (1, 67, 0.0f);

    // 0x90 + channel - 1, velocity x 127 rounded (63.5 -> 64).
    EXPECT_EQ (takenFrom (*second), juce::StringArray ({"92 64 64", "82 64 0", "90 67 127", "80 67 0"}));
    EXPECT_TRUE (takenFrom (*first).isEmpty());
}

TEST_F (KeyboardPanelTest, TheKeyboardOffersOnlyKeysFrom36To96)
{
    auto& keyboard = panel.getKeyboard();
    EXPECT_EQ (keyboard.getRangeStart(), 36);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (2, 2, 696, 66));

    // The whole range fits 696 pixels: the keys drawn run from 36 at the left edge to 96, and nothing lies
    // beyond them to press.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
    EXPECT_FLOAT_EQ (keyboard.getKeyStartPosition (36), 0.0f);
    EXPECT_LE (keyboard.getRectangleForKey (96).getRight(), (float)keyboard.getWidth());
    EXPECT_FLOAT_EQ (keyboard.getTotalKeyboardWidth(), keyboard.getRectangleForKey (96).getRight());

    // A wide panel widens the keys until 36 to 96 fill it, with no dead band after the last key and nothing to
    // scroll.
    KeyboardPanel wide;
    wide.setSize (1600, 70);
    auto& wideKeys = wide.getKeyboard();
    EXPECT_EQ (wideKeys.getLowestVisibleKey(), 36);
    EXPECT_FLOAT_EQ (wideKeys.getKeyStartPosition (36), 0.0f);
    EXPECT_LE (wideKeys.getRectangleForKey (96).getRight(), (float)wideKeys.getWidth());
    EXPECT_GT (wideKeys.getRectangleForKey (96).getRight(), (float)wideKeys.getWidth() - 4.0f);

    // Narrower than the range, it opens on 48 and scrolls no further than the range's ends.
    KeyboardPanel narrow;
    narrow.setSize (300, 70);
    auto& small = narrow.getKeyboard();
    EXPECT_EQ (small.getLowestVisibleKey(), 48);
    small.setLowestVisibleKey (0);
    EXPECT_EQ (small.getLowestVisibleKey(), 36);
    small.setLowestVisibleKey (127);
    EXPECT_LE (small.getLowestVisibleKey(), 96);
    EXPECT_GT (small.getLowestVisibleKey(), 48);
}

TEST_F (KeyboardPanelTest, ANoteEndsOnTheTrackItStartedOnWhenTheTargetChanges)
{
    auto& state = panel.getKeyboardState();
    panel.setTargetTrack (first.get());
    state.noteOn (1, 60, 0.8f);
    state.noteOn (1, 62, 0.8f);
    state.noteOff (1, 62, 0.0f);
    EXPECT_EQ (takenFrom (*first), juce::StringArray ({"90 60 102", "90 62 102", "80 62 0"}));

    // The target moves while 60 is still held: its note-off goes to the first track at once, and the release later
    // sends nothing to either.
    panel.setTargetTrack (second.get());
    EXPECT_EQ (takenFrom (*first), juce::StringArray ({"80 60 0"}));
    state.noteOff (1, 60, 0.0f);
    EXPECT_TRUE (takenFrom (*first).isEmpty());
    EXPECT_TRUE (takenFrom (*second).isEmpty());

    // Clearing the target (the edit closing) ends held notes the same way.
    state.noteOn (1, 65, 0.8f);
    panel.setTargetTrack (nullptr);
    EXPECT_EQ (takenFrom (*second), juce::StringArray ({"90 65 102", "80 65 0"}));
    EXPECT_EQ (panel.getNumHeldNotes(), 0);
}

TEST_F (KeyboardPanelTest, DeletingTheTargetWhileAKeyIsHeldEndsTheNoteAndLeavesNoTarget)
{
    auto& state = panel.getKeyboardState();
    panel.setTargetTrack (first.get());
    state.noteOn (1, 60, 0.8f);
    takenFrom (*first);

    edit.deleteTrack (first.get());

    EXPECT_EQ (panel.getTargetTrack(), nullptr);
    EXPECT_EQ (panel.getNumHeldNotes(), 0);
    EXPECT_EQ (takenFrom (*first), juce::StringArray ({"80 60 0"}));

    // Nothing is left pointing at the track: the test lets go of it before the key comes up.
    first = nullptr;
    state.noteOff (1, 60, 0.0f);
    state.noteOn (1, 61, 0.8f);
    EXPECT_TRUE (takenFrom (*second).isEmpty());
    state.noteOff (1, 61, 0.0f);
}

TEST_F (KeyboardPanelTest, AFolderRemovedWithTheTargetInsideEndsItsNotes)
{
    auto folder = edit.insertNewFolderTrack ({}, false);
    auto inside = edit.insertNewAudioTrack ({folder.get(), nullptr});
    ASSERT_NE (inside, nullptr);
    panel.setTargetTrack (inside.get());
    panel.getKeyboardState().noteOn (1, 48, 0.8f);
    takenFrom (*inside);

    edit.deleteTrack (folder.get());

    EXPECT_EQ (panel.getNumHeldNotes(), 0);
    EXPECT_EQ (takenFrom (*inside), juce::StringArray ({"80 48 0"}));
    panel.getKeyboardState().noteOff (1, 48, 0.0f);
}
