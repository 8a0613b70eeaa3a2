/*
 * Checks the chord editor from its plain rules up to its life inside the panel. The layout and
 * item tests call free functions with numbers. The next group builds an editor directly on a chord
 * and compares controls and chord fields in both directions. The last group opens editors through
 * the panel and follows undo, stepping, splitting, deleting and rows that vanish under an open
 * editor. An editor reaches its chord through a function that is asked again when needed and may
 * return null. Steps to another chord are posted, so settle() must run before the next editor is
 * looked up.
 */
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/ui/ChordEditorLayout.h"

#include "ChordPanelFixture.h"

#include <stdexcept>

using namespace chordtest;
using Editor = RiffmillNativePanel::ChordEditor;

namespace
{
/** An editor on one chord, built without a call-out. */
std::unique_ptr<Editor> editorOn (riffmill::Chord& c, const juce::String& key = "C", const juce::String& mode = "major",
                                  bool chordsFollow = true)
{
    // The lambda holds the chord by reference, so the chord must outlive the editor. The three
    // strings are the section's piano, guitar and drums patterns: empty, "off" and "rock8".
    return std::make_unique<Editor> ([&c] { return &c; }, riffmill::noteNames(), riffmill::chordQualityChoices(), key,
                                     mode, juce::StringArray{"", "off", "rock8"}, chordsFollow);
}

/** The key chord buttons as "text(family)" in order. */
juce::String keyButtons (const Editor& editor)
{
    juce::StringArray texts;

    // keyChordButtons and keyChordFamilies run in parallel: entry i of one describes entry i of
    // the other. The colour check sits in this helper, so a listing of the buttons also proves
    // that each one wears its family's colour.
    for (int i = 0; i < editor.keyChordButtons.size(); ++i)
    {
        const auto* button = editor.keyChordButtons[i];
        const auto family = editor.keyChordFamilies[i];
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (Editor::familyArgb[family]));
        texts.add (button->getButtonText() + "(" + juce::String (family) + ")");
    }

    return texts.joinIntoString (" ");
}
} // namespace

TEST (ChordEditorLayout, HeightFollowsTheFamiliesAndTheRestSitsBelowTension)
{
    struct Case
    {
        int core, borrowed, tension, height;
    };

    // Four buttons fit in a row. A fifth tension chord starts another row and adds 34, a button of
    // 28 and a gap of 6 (751 to 785). With no tension chords their single row goes, which takes
    // away 28 (751 to 723).
    for (const auto& c : {Case{7, 4, 4, 751}, Case{7, 4, 0, 723}, Case{7, 4, 5, 785}})
    {
        SCOPED_TRACE (juce::String (c.core) + " " + juce::String (c.borrowed) + " " + juce::String (c.tension));
        const int sizes[3] = {c.core, c.borrowed, c.tension};
        EXPECT_EQ (riffmill::layoutChordEditor (312, sizes).height, c.height);
    }

    // Every key offers seven, four and four chords.
    for (const auto* mode : {"major", "minor"})
        for (const auto& key : riffmill::noteNames())
        {
            SCOPED_TRACE (key + " " + mode);
            int families[3] = {0, 0, 0};

            // The family is used as an array index, so the clamp to 0..2 keeps an odd value from
            // writing outside the counters.
            for (const auto& option : riffmill::chordOptionsForKey (key, mode))
                ++families[juce::jlimit (0, 2, option.family)];

            EXPECT_EQ (riffmill::layoutChordEditor (312, families).height, 751);
        }

    const int sizes[3] = {7, 0, 4};
    const auto b = riffmill::layoutChordEditor (312, sizes);
    // The columns are 64 apart, 58 wide with a gap of 6: the fourth starts at 12 + 3 * 64 = 204,
    // and the fifth button wraps to the left edge 34 lower.
    EXPECT_EQ (b.familyButtons[0][3], juce::Rectangle<int> (204, 30, 58, 28));
    EXPECT_EQ (b.familyButtons[0][4], juce::Rectangle<int> (12, 64, 58, 28));
    // An empty family shows its heading alone, the next heading 28 lower.
    EXPECT_EQ (b.familyHeadings[1].getY(), 102);
    EXPECT_EQ (b.familyHeadings[2].getY(), 130);
    EXPECT_EQ (b.familyButtons[2][0].getY(), 148);
    // The expected positions are written as offsets from 148, the top of the tension buttons,
    // since everything below moves with that row. Right-hand controls end at 300, 12 short of the
    // width: 159 + 141 here and 208 + 92 for the third lane box.
    EXPECT_EQ (b.inversion, juce::Rectangle<int> (159, 148 + 326, 141, 28));
    EXPECT_EQ (b.next, juce::Rectangle<int> (159, 148 + 463, 141, 30));
    EXPECT_EQ (b.laneBoxes[2], juce::Rectangle<int> (12 + 2 * (92 + 6), 148 + 395, 92, 28));
    EXPECT_EQ (b.height, 148 + 575);
}

TEST (ChordEditorLayout, LengthFillHitAndInversionItems)
{
    struct Case
    {
        double barFraction;
        bool split;
        int item;
    };

    // The items are 1 whole, 2 half, 3 third, 4 quarter, 5 three quarters and 6 two thirds. 0.29
    // is 0.040 from a quarter and 0.043 from a third, so it gives 4, while 0.3 already gives 3.
    // 0.875 lies midway between three quarters and a whole bar and counts as whole.
    for (const auto& c : {Case{0.0, false, 1}, Case{0.0, true, 2}, Case{0.74, false, 5}, Case{0.62, false, 6},
                          Case{0.2, false, 4}, Case{0.875, false, 1}, Case{0.29, false, 4}, Case{0.3, false, 3}})
    {
        SCOPED_TRACE (c.barFraction);
        riffmill::Chord chord;
        chord.barFraction = c.barFraction;
        chord.split = c.split;
        EXPECT_EQ (riffmill::chordLengthItemFor (chord), c.item);
    }

    riffmill::Chord fill;
    const juce::StringArray ids{"tomRoll", "snareRoll"};
    // Item 1 is no fill and item 2 a fill without a known name; the listed ids start at item 3, so
    // "snareRoll" at index 1 is item 4. A name that is no longer listed falls back to 2, and the
    // chord still shows that it has a fill.
    EXPECT_EQ (riffmill::chordFillItemFor (fill, ids), 1);
    fill.fill = true;
    EXPECT_EQ (riffmill::chordFillItemFor (fill, ids), 2);
    fill.fillName = "gone";
    EXPECT_EQ (riffmill::chordFillItemFor (fill, ids), 2);
    fill.fillName = "snareRoll";
    EXPECT_EQ (riffmill::chordFillItemFor (fill, ids), 4);

    // The hit is clamped to 0..3 and shifted by one, because a combo box uses id 0 for no
    // selection: -2 becomes item 1 and 9 becomes item 4.
    EXPECT_EQ (riffmill::chordHitItemFor (-2), 1);
    EXPECT_EQ (riffmill::chordHitItemFor (2), 3);
    EXPECT_EQ (riffmill::chordHitItemFor (9), 4);
    // Inversions run from -1 to 3 and sit two items higher, so 1 is item 3. The way back subtracts
    // two and clamps as well: item 0, meaning nothing selected, gives -1, and item 9 gives 3.
    EXPECT_EQ (riffmill::chordInversionItemFor (-5), 1);
    EXPECT_EQ (riffmill::chordInversionItemFor (1), 3);
    EXPECT_EQ (riffmill::chordInversionItemFor (7), 5);
    EXPECT_EQ (riffmill::chordInversionForItem (0), -1);
    EXPECT_EQ (riffmill::chordInversionForItem (1), -1);
    EXPECT_EQ (riffmill::chordInversionForItem (5), 3);
    EXPECT_EQ (riffmill::chordInversionForItem (9), 3);
}

//==============================================================================
class ChordEditorTest : public ::testing::Test
{
protected:
    riffmill::test::ModelTestHost host;
    // Components and posted clicks need JUCE's message manager, which lives as long as this
    // member. Declared second, it starts after the host and is gone before it.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (ChordEditorTest, TheKeysChordsInOrderAndInTheirFamilyColours)
{
    auto c = chord ("C");
    const auto major = editorOn (c);
    EXPECT_EQ (keyButtons (*major), "C(0) Dm(0) Em(0) F(0) G(0) Am(0) Bdim(0) Fm(1) G#(1) A#(1) D#(1) "
                                    "G7(2) D7(2) A7(2) C#(2)");
    // The tooltip names the chord's degree in the key, here the seventh, with its diminished sign
    // in UTF-8.
    EXPECT_EQ (major->keyChordButtons[6]->getTooltip(), juce::String::fromUTF8 ("vii\xc2\xb0"));
    EXPECT_EQ (major->getWidth(), 312);
    EXPECT_EQ (major->getHeight(), 751);

    const auto minor = editorOn (c, "A", "minor");
    EXPECT_EQ (keyButtons (*minor), "Am(0) Bdim(0) C(0) Dm(0) Em(0) F(0) G(0) E(1) D(1) A(1) Bm7b5(1) "
                                    "E7(2) G#dim(2) A#(2) F#7(2)");
    EXPECT_EQ (minor->getHeight(), 751);

    // Headings and buttons of the other controls.
    EXPECT_EQ (major->familyHeadings[2].findColour (juce::Label::textColourId), juce::Colour (0xffcc8a3cu));
    EXPECT_EQ (major->nextButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff138b73u));
    EXPECT_EQ (major->lengthHeading.findColour (juce::Label::textColourId), juce::Colour (0xff97a0abu));
}

TEST_F (ChordEditorTest, ControlsWriteTheChordAndShowItsFields)
{
    // The chord starts with values no control offers, a hit of 7 and an inversion of 9. The editor
    // has to show the nearest item, the last one in both lists, instead of an empty box.
    auto c = chord ("D", "min");
    c.bass = "F";
    c.split = true;
    c.punch = 7;
    c.inversion = 9;
    c.pianoPat = "goneAway";
    auto editor = editorOn (c);
    int changes = 0;
    editor->onChange = [&changes] { ++changes; };

    EXPECT_EQ (editor->rootBox.getText(), "D");
    EXPECT_EQ (editor->qualityBox.getText(), "min");
    EXPECT_EQ (editor->slashBox.getText(), "/ F");
    EXPECT_EQ (editor->lengthBox.getText(), "1/2 bar");
    EXPECT_EQ (editor->hitBox.getSelectedId(), 4);
    EXPECT_EQ (editor->inversionBox.getSelectedId(), 5);
    // A pattern no longer in the library is shown and selected as an extra item.
    EXPECT_EQ (editor->laneBoxes[0].getText(), "Gone Away");
    // Item ids start at 1 and laneIds at 0, hence the subtraction.
    EXPECT_EQ (editor->laneIds[0][editor->laneBoxes[0].getSelectedId() - 1], "goneAway");
    EXPECT_TRUE (editor->laneBoxes[1].getTooltip().contains ("Section's = off (the section has no guitar)"));
    EXPECT_TRUE (editor->laneBoxes[2].getTooltip().startsWith ("Drums on this chord only. Section's = Rock8."));
    // Filling the controls must not look like an edit, or opening an editor would already change
    // the song.
    EXPECT_EQ (changes, 0);

    // A key chord clears the slash bass and shows itself in the boxes.
    editor->keyChordButtons[4]->triggerClick();
    // triggerClick() posts the click, so the message loop must run before the chord has changed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (c.note, "G");
    EXPECT_EQ (c.quality, "maj");
    EXPECT_TRUE (c.bass.isEmpty());
    EXPECT_EQ (editor->rootBox.getText(), "G");
    EXPECT_EQ (editor->slashBox.getSelectedId(), 1);

    // The chord's own root as its slash bass stores none; another note stores it.
    editor->slashBox.setSelectedId (2 + riffmill::noteIndex ("G"), juce::sendNotificationSync);
    EXPECT_TRUE (c.bass.isEmpty());
    editor->slashBox.setSelectedId (2 + riffmill::noteIndex ("B"), juce::sendNotificationSync);
    EXPECT_EQ (c.bass, "B");

    // The whole bar must clear split too; with split still set, a share of 0.0 would read as half
    // a bar.
    editor->lengthBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (c.barFraction, 0.0);
    EXPECT_FALSE (c.split);
    editor->lengthBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (c.barFraction, 2.0 / 3.0);

    editor->fillBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (c.fill);
    // Item 3 is the first named fill, so it stores fillIds[0]. Going back to item 1 clears both
    // the flag and the name.
    EXPECT_EQ (c.fillName, editor->fillIds[0]);
    editor->fillBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (c.fill);
    EXPECT_TRUE (c.fillName.isEmpty());

    editor->hitBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (c.punch, 1);
    editor->inversionBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (c.inversion, -1);
    editor->voicingBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (c.voicing, "shell");
    editor->qualityBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (c.quality, "maj7");
    // In a lane box, item 2 silences the lane on this chord and item 1 returns it to the section's
    // pattern, stored as an empty string.
    editor->laneBoxes[0].setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (c.pianoPat, "off");
    editor->laneBoxes[0].setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (c.pianoPat.isEmpty());
    // One call for each of the 13 control actions since the editor was built. The slash bass equal
    // to the root counts as well, although it stored nothing.
    EXPECT_EQ (changes, 13);
}

TEST_F (ChordEditorTest, UserPatternsComeFirstAndTheBuiltInsLeaveThemOut)
{
    juce::Array<riffmill::UserPianoPattern> own;
    own.add ({});
    own.getReference (0).name = "My Keys";
    // The registry is shared by the whole process. It is filled before the editor is built and
    // emptied at the end, so the pattern does not show up in other tests.
    riffmill::setUserPianoPatterns (own);

    auto c = chord ("C");
    c.pianoPat = "My Keys";
    const auto editor = editorOn (c);
    const auto& ids = editor->laneIds[0];
    // Indexes 0 and 1 are the section's pattern and "off", so the first user pattern sits at 2 and
    // has item id 3. The search from index 3 shows that it is not listed a second time, neither
    // among the built-ins nor as an extra item.
    EXPECT_EQ (ids[2], "My Keys");
    EXPECT_EQ (ids.indexOf ("My Keys", false, 3), -1);
    EXPECT_EQ (editor->laneBoxes[0].getSelectedId(), 3);
    EXPECT_GT (ids.size(), 4);

    riffmill::setUserPianoPatterns ({});
}

TEST_F (ChordEditorTest, AnEditorWhoseChordIsGoneIgnoresItsControls)
{
    riffmill::Chord* target = nullptr;
    auto c = chord ("E");
    target = &c;
    // The getter reads target on each call, so setting it to null later acts like the chord being
    // deleted. The chord itself stays alive, and a write through a remembered pointer would show
    // up in its root.
    Editor editor ([&target] { return target; }, riffmill::noteNames(), riffmill::chordQualityChoices(), "C", "major",
                   {"", "", ""}, false);
    int changes = 0;
    editor.onChange = [&changes] { ++changes; };
    // The last constructor argument says whether chords follow this one; without any there is
    // nothing to carry patterns to.
    EXPECT_FALSE (editor.useToEndButton.isEnabled());

    target = nullptr;
    editor.rootBox.setSelectedId (3, juce::sendNotificationSync);
    editor.keyChordButtons[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (c.note, "E");
}

//==============================================================================
class ChordEditingTest : public ChordPanelTest
{
protected:
    /** Opens the editor on a chord as a click on its button does. */
    Editor& open (int rowIndex, int chordIndex)
    {
        auto& r = row (rowIndex);
        panel->editChord (r, chordIndex, r.chordButtons[chordIndex]);

        // The method returns a reference and so cannot use ASSERT, which needs a void function.
        // googletest reports the exception as a failure of the running test. The reference holds
        // until that editor is closed or replaced.
        if (panel->getOpenChordEditor() == nullptr)
            throw std::runtime_error ("no chord editor opened");

        return *panel->getOpenChordEditor();
    }
};

TEST_F (ChordEditingTest, OneOpeningIsOneUndoStepAndASplitIsItsOwn)
{
    show ({section ("Verse", {"C", "D", "E"})});
    const auto before = songJson();

    int rePreviews = 0;
    // Replaces the panel's hook with a counter, so requests for a new preview can be counted
    // without playing anything.
    panel->getSketchHooks().scheduleRePreview = [&rePreviews] { ++rePreviews; };

    auto& editor = open (0, 1);
    editor.qualityBox.setSelectedId (2, juce::sendNotificationSync);
    // An edit while nothing plays marks the song as changed but asks for no new preview; the same
    // kind of edit during playback asks for one.
    EXPECT_EQ (rePreviews, 0);
    EXPECT_TRUE (panel->getState().scratchHasWork);
    panel->getPreviewState().playing = true;
    editor.hitBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rePreviews, 1);
    panel->getPreviewState().playing = false;
    EXPECT_EQ (row (0).chordButtons[1]->getButtonText(), "Dm S");
    // Two controls were changed, but a single undo brings back the state from before the editor
    // opened.
    panel->undo();
    EXPECT_EQ (songJson(), before);
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    // Start new section here: the chords from this one on go to a new row below, one undo step of its own.
    auto s = section ("Verse", {"C", "D", "E"});
    s.repeats = 2;
    s.lanePatterns.drums = "rock8";
    // The second row already holds the id "Section", so the row made by the split has to take
    // "Section 2".
    show ({s, section ("Section", {"A"})});
    const auto unsplit = songJson();
    open (0, 1).onStartSectionHere();
    ASSERT_EQ (panel->getSectionRows().size(), 3);
    EXPECT_EQ (roots (0), "C");
    EXPECT_EQ (roots (1), "D E");
    EXPECT_EQ (row (1).section.id, "Section 2");
    // The new row inherits the repeats and lane patterns, so the moved chords are still played the
    // same way.
    EXPECT_EQ (row (1).section.repeats, 2);
    EXPECT_EQ (row (1).section.lanePatterns.drums, "rock8");
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);
    panel->undo();
    EXPECT_EQ (songJson(), unsplit);
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    // On the first chord it only closes.
    open (0, 0).onStartSectionHere();
    EXPECT_EQ (panel->getSectionRows().size(), 2);
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);
    EXPECT_FALSE (panel->getSongState().history.canUndo());
}

TEST_F (ChordEditingTest, NavigationAddsACopyWithoutFillOrHitAndStepsOnIt)
{
    auto s = section ("Verse", {"C", "D", "E"});
    // A reference into the section's array, filled in before show() gets the section.
    auto& last = s.chords.getReference (2);
    last.quality = "min7";
    last.fill = true;
    last.fillName = "tomRoll";
    last.punch = 2;
    last.pianoPat = "popStrum";
    show ({s});

    auto& first = open (0, 0);
    // The buttons follow the chord's place: the first chord has no previous one, and the last has
    // nothing to carry patterns to and offers to add a chord instead.
    EXPECT_FALSE (first.previousButton.isEnabled());
    EXPECT_TRUE (first.useToEndButton.isEnabled());
    EXPECT_EQ (first.nextButton.getButtonText(), juce::String::fromUTF8 ("Next chord \xe2\x80\xba"));

    auto& onLast = open (0, 2);
    EXPECT_TRUE (onLast.previousButton.isEnabled());
    EXPECT_FALSE (onLast.useToEndButton.isEnabled());
    EXPECT_EQ (onLast.nextButton.getButtonText(), juce::String::fromUTF8 ("Add next chord \xe2\x80\xba"));

    onLast.onNext();
    ASSERT_EQ (row (0).section.chords.size(), 4);
    // The new chord keeps quality and patterns, but a fill or a hit belongs to one place in the
    // song and is dropped.
    const auto& added = row (0).section.chords[3];
    EXPECT_EQ (added.quality, "min7");
    EXPECT_EQ (added.pianoPat, "popStrum");
    EXPECT_FALSE (added.fill);
    EXPECT_TRUE (added.fillName.isEmpty());
    EXPECT_EQ (added.punch, 0);
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);

    // The old editor closes at once and the one on the added chord opens from a posted message, so
    // none exists until the loop has run.
    settle();
    ASSERT_NE (panel->getOpenChordEditor(), nullptr);
    EXPECT_EQ (panel->getSongState().editingChordIndex, 3);
    // The box shows the label "m7" while the chord stores "min7".
    EXPECT_EQ (panel->getOpenChordEditor()->qualityBox.getText(), "m7");

    // Patterns to the end of the section, from the second chord.
    auto& second = open (0, 1);
    second.laneBoxes[1].setSelectedId (2, juce::sendNotificationSync);
    second.onUsePatternsToEnd();
    EXPECT_EQ (row (0).section.chords[3].guitarPat, "off");
    // The added chord had "popStrum" from its source. The empty piano pattern of the second chord
    // overwrites it: all lanes are carried over, not just the one that was changed. Chords before
    // it keep theirs.
    EXPECT_EQ (row (0).section.chords[3].pianoPat, "");
    EXPECT_EQ (row (0).section.chords[0].guitarPat, "");

    panel->getOpenChordEditor()->onPrevious();
    settle();
    ASSERT_NE (panel->getOpenChordEditor(), nullptr);
    EXPECT_EQ (panel->getSongState().editingChordIndex, 0);
}

TEST_F (ChordEditingTest, AClickOnTheOpenChordOnlyClosesAndDeleteRemovesIt)
{
    show ({section ("Verse", {"C", "D", "E"})});
    open (0, 1);

    // The press went to the open call-out and closed it; the release reaches the button.
    auto& button = *row (0).chordButtons[1];
    panel->closeChordEditor();
    // A release without a press on this button stands for the tail of the click that closed the
    // editor. If it counted as a click, the editor would reopen at once and could not be closed
    // from its own button.
    button.mouseUp (mouse (button, {10, 10}, {10, 10}, false));
    EXPECT_TRUE (button.releasedWithoutPress);
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);
    EXPECT_EQ (panel->getSongState().editingChordIndex, -1);

    // The next click, pressed on the button, opens it again.
    pressMoveRelease (button, {10, 10}, {});
    ASSERT_NE (panel->getOpenChordEditor(), nullptr);
    panel->getOpenChordEditor()->onDeleteChord();
    EXPECT_EQ (roots (0), "C E");
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);
    panel->undo();
    EXPECT_EQ (roots (0), "C D E");
}

TEST_F (ChordEditingTest, RowsRebuiltOrRemovedUnderAnOpenEditorAreNotWritten)
{
    show ({section ("Verse", {"C", "D", "E"}), section ("Chorus", {"F"})});

    // Every callback and control of an editor whose row a set-list switch rebuilt.
    const juce::Component::SafePointer<Editor> editor (&open (0, 1));
    panel->getState().song.sections = {section ("Other", {"G", "A"})};
    panel->rebuildFromSong();
    ASSERT_NE (editor, nullptr); // the call-out frees it later
    editor->qualityBox.setSelectedId (2, juce::sendNotificationSync);
    editor->keyChordButtons[0]->triggerClick();
    // A short wait lets the posted key click run while the old editor may still exist; the check
    // that follows covers the case that it is gone.
    settle (10);

    if (editor != nullptr)
        for (auto* callback : {&editor->onUsePatternsToEnd, &editor->onDeleteChord, &editor->onStartSectionHere,
                               &editor->onNext, &editor->onPrevious, &editor->onChange})
            if (auto handler = *callback)
                handler();

    settle();
    EXPECT_EQ (roots (0), "G A");
    EXPECT_EQ (panel->getSectionRows().size(), 1);
    // Nothing was written to the new row, and no empty undo step was left behind either.
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    // A step posted towards a row that is removed before it runs opens nothing.
    show ({section ("Verse", {"C", "D"}), section ("Chorus", {"F"})});
    // The step is just posted here; the row is deleted before settle() lets it run, so it must
    // notice the loss itself.
    panel->stepChordEditor (&row (1), 0);
    panel->removeSectionRow (row (1));
    settle();
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);

    // A chord list grown under the open editor: it writes its own chord, found anew.
    auto& grown = open (0, 1);
    // Adding 40 chords makes the array move its contents to new memory. A pointer kept from the
    // opening would be stale, so the write must find the chord again by row and index.
    for (int i = 0; i < 40; ++i)
        row (0).section.chords.add (chord ("B"));
    grown.rootBox.setSelectedId (1 + riffmill::noteIndex ("A"), juce::sendNotificationSync);
    EXPECT_EQ (row (0).section.chords[1].note, "A");
}
