#include "../plugins/OwnPluginTestSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/TempoSequence.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "timeline/ChordPicker.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A timeline on an edit with a chord track, the program's own plugins registered. */
struct PianoRollsFixture : protected GuiFirst, public zell::test::OwnPluginFixture
{
    PianoRollsFixture()
    {
        panel.setSize (1000, 500);
        panel.setEdit (&edit);
        edit.ensureChordTrack();
    }

    ~PianoRollsFixture() override
    {
        panel.pianoRollWindows.clear();
        panel.setEdit (nullptr);
    }

    /** Long enough for the edit's idle undo boundary to end the transaction of what came before. */
    static void settle (int ms = (int)engine::UndoBoundaryTimer::idleMilliseconds * 3)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    juce::Array<engine::ChordClip*> chords() const
    {
        juce::Array<engine::ChordClip*> found;

        for (auto* clip : edit.getChordTrack()->getClips())
            if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
                found.add (chord);

        return found;
    }

    engine::MidiClip& midiClip (double beats)
    {
        auto track = addTrack (edit);
        track->setName ("Keys");
        return *track->insertMIDIClip ({0.0, edit.tempoSequence.toTime (beats)});
    }

    engine::Edit& edit = createEdit();
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// 228 chords in twelve submenus of nineteen, C major first and B 7sus4 last; other ids pick nothing.
TEST (ChordPicker, OffersEveryRootAndKindByMenuId)
{
    const auto& names = zell::chordPickerNames();
    ASSERT_EQ (names.size(), 228);
    EXPECT_EQ (zell::chordPickerAnswer (1), "C");
    EXPECT_EQ (zell::chordPickerAnswer (9 * 19 + 2), "Am");
    EXPECT_EQ (zell::chordPickerAnswer (16), "C6/9");
    EXPECT_EQ (zell::chordPickerAnswer (228), "B7sus4");

    for (const int outside : {0, -1, 229})
        EXPECT_EQ (zell::chordPickerAnswer (outside), "") << outside;

    juce::StringArray roots, aItems;
    const auto menu = zell::chordPickerMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& root = it.getItem();
        ASSERT_NE (root.subMenu, nullptr);
        roots.add (root.text);

        if (root.text == "A")
            for (juce::PopupMenu::MenuItemIterator kind (*root.subMenu); kind.next();)
                aItems.add (juce::String (kind.getItem().itemID) + " " + kind.getItem().text);
    }

    EXPECT_EQ (roots.joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
    ASSERT_EQ (aItems.size(), 19);
    EXPECT_EQ (aItems[0], "172 A (major)");
    EXPECT_EQ (aItems[1], "173 Am (minor)");
    EXPECT_EQ (aItems[15], "187 A6/9 (six-nine)");
}

// An added chord lasts two beats where it starts: a second at 120 BPM, two at 60. It opens no transaction: the
// idle undo boundary makes it one step, apart from what came before.
TEST_F (PianoRollsFixture, AnAddedChordSpansTwoBeatsAndIsOneStep)
{
    struct Case
    {
        double bpm, seconds;
    };

    for (const auto& c : {Case{120.0, 1.0}, Case{60.0, 2.0}})
    {
        SCOPED_TRACE (c.bpm);
        edit.tempoSequence.getTempo (0)->setBpm (c.bpm);
        auto earlier = addTrack (edit);
        settle();

        panel.addChordNamed (3.0, "Am");
        ASSERT_EQ (chords().size(), 1);
        auto* chord = chords().getFirst();
        EXPECT_DOUBLE_EQ (chord->getPosition().getStart(), 3.0);
        EXPECT_NEAR (chord->getPosition().getLength(), c.seconds, 1.0e-9);
        EXPECT_EQ (zell::chordClipName (*chord), "Am");

        settle();
        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_TRUE (chords().isEmpty());
        EXPECT_TRUE (edit.getAudioTracks().contains (earlier.get())) << "the step before stays";
    }
}

// A rename writes both copies, the clip's name and its first chord, and clears the chord's pitches; an empty
// progression gets a first item that carries only the name. Read back from the saved project with xml.etree.
TEST_F (PianoRollsFixture, ARenameWritesBothCopiesOfTheChord)
{
    panel.addChordNamed (0.0, "C");
    auto* first = chords().getFirst();
    ASSERT_NE (first, nullptr);
    auto item = first->getPatternGenerator()->getProgressionItems().getFirst();
    ASSERT_NE (item, nullptr);
    item->state.setProperty (engine::IDs::pitches, "60,64,67", nullptr);
    zell::setChordClipName (*first, "Dm7");

    // An empty progression, with another child of the generator already there.
    auto bare = edit.getChordTrack()->insertNewClip (engine::ClipType::chord, "old", {4.0, 6.0});
    auto* second = dynamic_cast<engine::ChordClip*> (bare.get());
    ASSERT_NE (second, nullptr);
    auto progression = second->getPatternGenerator()->state.getChildWithName (engine::IDs::PROGRESSION);
    progression.appendChild (juce::ValueTree ("NOTE_PATTERN"), nullptr);
    zell::setChordClipName (*second, "G7");
    EXPECT_EQ (zell::chordClipName (*second), "G7");

    const auto file = getTempFolder ("chord-rename").getChildFile ("song.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for clip in root.iter('CHORDCLIP'):
    children = list(clip.find('PATTERNGENERATOR').find('PROGRESSION'))
    first = children[0]
    print(clip.get('name'), first.tag, sorted(first.attrib.items()))
)",
                                        {file.getFullPathName()}, output),
               0)
        << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 2) << output;
    EXPECT_TRUE (lines[0].startsWith ("Dm7 PROGRESSIONITEM [('chordName', 'Dm7')")) << lines[0];
    EXPECT_FALSE (lines[0].contains ("pitches")) << lines[0];
    EXPECT_EQ (lines[1], "G7 PROGRESSIONITEM [('name', 'G7')]");
}

// A rename opens no transaction either: after the idle boundary one undo gives both copies the old name back.
TEST_F (PianoRollsFixture, ARenameIsOneStepOfItsOwn)
{
    panel.addChordNamed (2.0, "C");
    settle();
    ASSERT_EQ (chords().size(), 1);
    auto* chord = chords().getFirst();
    zell::setChordClipName (*chord, "Em");
    settle();

    ASSERT_TRUE (edit.getUndoManager().undo());
    ASSERT_EQ (chords().size(), 1);
    EXPECT_EQ (chords().getFirst()->getName(), "C");
    EXPECT_EQ (chords().getFirst()->getPatternGenerator()->getProgressionItems().getFirst()->getChordName(), "C");
}

// The roll's chord hooks: delete is one "Delete chord" step, undone whole; a picker dismissed adds or renames
// nothing.
TEST_F (PianoRollsFixture, TheRollsChordHooksDeleteInOneStepAndADismissedPickerDoesNothing)
{
    auto& clip = midiClip (16.0);
    PianoRollComponent roll (clip);
    panel.wirePianoRollEditor (roll);
    ASSERT_TRUE (roll.onAddChord && roll.onEditChord && roll.onDeleteChord);

    panel.addChordNamed (1.0, "F");
    settle();
    ASSERT_EQ (chords().size(), 1);

    roll.onEditChord (*chords().getFirst(), {200, 200});
    juce::PopupMenu::dismissAllActiveMenus();
    roll.onAddChord (5.0, {200, 200});
    juce::PopupMenu::dismissAllActiveMenus();
    settle (200);
    ASSERT_EQ (chords().size(), 1);
    EXPECT_EQ (zell::chordClipName (*chords().getFirst()), "F");
    EXPECT_FALSE (edit.getUndoManager().canRedo());

    roll.onDeleteChord (*chords().getFirst());
    EXPECT_TRUE (chords().isEmpty());
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Delete chord");
    ASSERT_TRUE (edit.getUndoManager().undo());
    ASSERT_EQ (chords().size(), 1);
    EXPECT_EQ (zell::chordClipName (*chords().getFirst()), "F");
}

// A double-click at a place in the clip shows that place a quarter into the roll, at the roll's own zoom; a clip
// the roll shows whole stays at its start. The same clip again brings the same window back.
TEST_F (PianoRollsFixture, TheRollOpensWhereTheClipWasClicked)
{
    auto& whole = midiClip (16.0);
    panel.openPianoRollFor (whole, 0.5);
    ASSERT_EQ (panel.pianoRollWindows.size(), 1);
    auto& shortRoll = panel.pianoRollWindows.getFirst()->getContent()->getPianoRollComponent();
    EXPECT_GE (shortRoll.geometry().visibleBeats(), 16.0 - 1.0e-9);
    EXPECT_DOUBLE_EQ (shortRoll.getScroll(), 0.0);

    auto& longClip = midiClip (64.0);
    panel.openPianoRollFor (longClip, 0.5);
    ASSERT_EQ (panel.pianoRollWindows.size(), 2);
    auto& longRoll = panel.pianoRollWindows[1]->getContent()->getPianoRollComponent();
    const auto visible = longRoll.geometry().visibleBeats();
    ASSERT_GT (visible, 4.0);
    ASSERT_LT (visible, 32.0);
    EXPECT_NEAR (longRoll.getScroll(), 32.0 - visible * 0.25, 1.0e-6);

    panel.openPianoRollFor (whole, 0.9);
    EXPECT_EQ (panel.pianoRollWindows.size(), 2);
    EXPECT_DOUBLE_EQ (shortRoll.getScroll(), 0.0);
}
