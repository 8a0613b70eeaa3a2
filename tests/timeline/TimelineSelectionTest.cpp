#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "timeline/TimelineClipGestures.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
using Area = zell::TimelineClipGestures::ClipArea;
using IDs = juce::Array<engine::EditItemID>;

const auto a = engine::EditItemID::fromRawID (1), b = engine::EditItemID::fromRawID (2),
           c = engine::EditItemID::fromRawID (3);

struct TimelineSelectionFixture : public cliptest::ClipFixture
{
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};

    TimelineSelectionFixture()
    {
        panel.setSize (1200, 500);
        panel.setEdit (&edit);
        panel.setView (100.0, 0.0, 100, 0.0);
    }

    ~TimelineSelectionFixture() override { panel.setEdit (nullptr); }

    ClipComponent& componentOf (const engine::Clip& clip)
    {
        for (auto* component : panel.getClipComponents())
            if (&component->getClip() == &clip)
                return *component;

        ADD_FAILURE() << "no component for " << clip.getName();
        return *panel.getClipComponents().getFirst();
    }
};
} // namespace

// Shift or Ctrl toggles the clicked clip; a plain click makes an unselected clip the selection and keeps the
// selection around a selected one, and only a plain click lets the track selection follow.
TEST (TimelineClipGestures, AClickTogglesOrReplacesTheSelection)
{
    struct Case
    {
        const char* name;
        engine::EditItemID clicked;
        juce::ModifierKeys modifiers;
        IDs expected;
        bool plain;
    };
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);

    for (const auto& k : {Case{"plain on unselected", c, {}, {c}, true}, Case{"plain on selected", b, {}, {a, b}, true},
                          Case{"shift adds", c, shift, {a, b, c}, false}, Case{"ctrl removes", a, ctrl, {b}, false}})
    {
        SCOPED_TRACE (k.name);
        zell::TimelineSelection selection;
        zell::TimelineClipGestures gestures{selection};
        selection.selectOnly (a);
        selection.add (b);

        EXPECT_EQ (gestures.clickClip (k.clicked, k.modifiers), k.plain);
        EXPECT_EQ (selection.getClipIDs(), k.expected);
    }
}

// The band selects what it touches on top of what was selected before it began, follows each move, and once it
// ends leaves the selection; a new band starts from that selection. Touching needs an overlap of two areas.
TEST (TimelineClipGestures, TheRubberBandAddsWhatItTouchesToTheSelectionBefore)
{
    zell::TimelineSelection selection;
    zell::TimelineClipGestures gestures{selection};
    const juce::Array<Area> clips{Area{a, {0, 0, 100, 50}}, Area{b, {200, 0, 100, 50}}, Area{c, {400, 0, 100, 50}}};
    selection.selectOnly (a);

    gestures.setClipMarquee ({250, 10, 20, 20}, clips);
    EXPECT_TRUE (gestures.isClipMarqueeActive());
    EXPECT_EQ (selection.getClipIDs(), (IDs{a, b}));
    EXPECT_EQ (selection.getClipIDsBeforeMarquee(), (IDs{a}));

    gestures.setClipMarquee ({450, 10, 20, 20}, clips);
    EXPECT_EQ (selection.getClipIDs(), (IDs{a, c}));

    gestures.endClipMarquee();
    EXPECT_FALSE (gestures.isClipMarqueeActive());
    EXPECT_EQ (selection.getClipIDs(), (IDs{a, c}));
    EXPECT_TRUE (selection.getClipIDsBeforeMarquee().isEmpty());

    gestures.setClipMarquee ({250, 10, 20, 20}, clips);
    EXPECT_EQ (selection.getClipIDs(), (IDs{a, c, b}));

    struct Case
    {
        const char* name;
        juce::Rectangle<int> marquee, clip;
        bool touches;
    };

    for (const auto& k : {Case{"overlap", {90, 40, 20, 20}, {0, 0, 100, 50}, true},
                          Case{"inside", {10, 10, 5, 5}, {0, 0, 100, 50}, true},
                          Case{"edge to edge", {100, 0, 20, 50}, {0, 0, 100, 50}, false},
                          Case{"below", {0, 50, 100, 10}, {0, 0, 100, 50}, false},
                          Case{"a line", {50, 0, 0, 50}, {0, 0, 100, 50}, false},
                          Case{"no clip area", {0, 0, 100, 50}, {10, 10, 0, 20}, false}})
    {
        SCOPED_TRACE (k.name);
        EXPECT_EQ (zell::TimelineClipGestures::marqueeTouches (k.marquee, k.clip), k.touches);
    }
}

// Held by id, the selection hands out only clips of the edit: a deleted clip drops out, and the clip its undo brings
// back is selected again; a chord clip an undo removes is gone from the chord selection.
TEST_F (TimelineSelectionFixture, TheSelectionFindsItsClipsInTheEdit)
{
    auto first = track->insertMIDIClip ({0.0, 1.0});
    const auto secondID = track->insertMIDIClip ({2.0, 3.0})->itemID;
    auto& chords = edit.ensureChordTrack();
    auto kept = chords.insertNewClip (engine::ClipType::chord, "C", {0.0, 2.0});
    zell::TimelineSelection selection;
    selection.selectOnly (first->itemID);
    selection.add (secondID);
    edit.getUndoManager().beginNewTransaction();

    edit.findClipForID (secondID)->removeFromParent();
    EXPECT_EQ (selection.getClips (edit), (juce::Array<engine::Clip*>{first.get()}));
    EXPECT_TRUE (selection.isClipSelected (secondID)) << "the id stays, only the lookup fails";

    edit.getUndoManager().undo();
    ASSERT_EQ (selection.getClips (edit).size(), 2);
    EXPECT_EQ (selection.getClips (edit)[1]->itemID, secondID);

    edit.getUndoManager().beginNewTransaction();
    selection.setChordClips ({kept.get(), chords.insertNewClip (engine::ClipType::chord, "G", {2.0, 4.0}).get()});
    ASSERT_EQ (selection.getChordClips (edit).size(), 2);
    edit.getUndoManager().undo();
    EXPECT_EQ (selection.getChordClips (edit), (juce::Array<engine::Clip*>{kept.get()}));
    EXPECT_TRUE (selection.isChordClipSelected (*kept));
}

// A rubber band under way while the rows are rebuilt (their clip components deleted) and a chord edit is undone
// (its chord clip deleted): the next move of the band selects the clips it had before it from the edit, and the
// selection holds nothing that was freed.
TEST_F (TimelineSelectionFixture, ARebuildAndAnUndoDuringARubberBandLeaveNoFreedClip)
{
    auto first = track->insertMIDIClip ({0.5, 1.5});
    auto second = track->insertMIDIClip ({3.0, 4.0});
    auto third = track->insertMIDIClip ({6.0, 7.0});
    auto& chords = edit.ensureChordTrack();
    auto kept = chords.insertNewClip (engine::ClipType::chord, "C", {0.0, 2.0});
    panel.rebuildComponents();
    panel.selectClip (componentOf (*first), {});

    panel.beginClipMarquee();
    panel.setClipMarquee (componentOf (*second).getBounds().reduced (10));
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{first.get(), second.get()}));

    edit.getUndoManager().beginNewTransaction ("Add chord");
    panel.setChordSelection ({kept.get(), chords.insertNewClip (engine::ClipType::chord, "G", {2.0, 4.0}).get()});
    ASSERT_EQ (panel.getSelectedChordClips().size(), 2);

    panel.rebuildComponents();
    edit.getUndoManager().undo();
    ASSERT_EQ (chords.getClips().size(), 1);

    panel.setClipMarquee (componentOf (*third).getBounds().reduced (10));
    const auto selected = panel.getSelectedClips();

    for (auto* clip : selected)
        EXPECT_TRUE (clip->isPartOfEdit()) << clip->getName();

    EXPECT_EQ (selected, (juce::Array<engine::Clip*>{first.get(), third.get()}));
    EXPECT_TRUE (componentOf (*first).isSelected()) << "the new component shows the clip selected before the band";
    EXPECT_FALSE (componentOf (*second).isSelected());

    for (auto* clip : panel.getSelectedChordClips())
        EXPECT_TRUE (clip->isPartOfEdit()) << clip->getName();

    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{kept.get()}));
    panel.endClipMarquee();
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{first.get(), third.get()}));
}
