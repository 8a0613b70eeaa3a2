/*
 * Drives plugin lists, plugin parameters and automation curves through a real edit and checks what
 * each call leaves behind. Plugins come from the edit's cache, or from a tree when one is pasted,
 * and move between track, master and clip lists. Undo steps are split by explicit transactions or
 * by parameter gestures, so the place where a step begins decides what one undo takes back. The
 * curve test reuses a single pan curve and clears it between its parts.
 */
#include "EngineTestSupport.h"

#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/ReverbPlugin.h"

using namespace engine;

using EnginePluginLists = test::EngineFixture;

namespace
{
juce::StringArray typesOf (const PluginList& list)
{
    juce::StringArray types;

    for (auto* p : list.getPlugins())
        types.add (p->getPluginType());

    return types;
}
} // namespace

TEST_F (EnginePluginLists, InsertAtAnIndexAppendRemoveAndMove)
{
    auto& edit = createEdit();
    auto& cache = edit.getPluginCache();
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertMIDIClip ({0, 1});
    auto& list = track->pluginList;

    // The track starts with volume and level. Index 1 puts reverb between them, index 0 puts delay
    // in front, and both -1 and 99, which is past the end, append.
    list.insertPlugin (cache.createNewPlugin ("reverb", {}), 1);
    list.insertPlugin (cache.createNewPlugin ("delay", {}), 0);
    list.insertPlugin (cache.createNewPlugin ("chorus", {}), -1);
    list.insertPlugin (cache.createNewPlugin ("phaser", {}), 99);
    EXPECT_EQ (typesOf (list), juce::StringArray ({"delay", "volume", "reverb", "level", "chorus", "phaser"}));

    // The chain stays ahead of the clips in the tree.
    EXPECT_EQ (track->state.indexOf (clip->state), 6);

    // A move inside the list.
    list.insertPlugin (list[4], 0);
    // Inserting a plugin the list already holds moves it: chorus leaves slot 4 for slot 0, and the
    // list still has six entries.
    EXPECT_EQ (typesOf (list), juce::StringArray ({"chorus", "delay", "volume", "reverb", "level", "phaser"}));

    // Held by a Ptr because the plugin is still questioned after it has left the list.
    Plugin::Ptr reverb = list[3];
    EXPECT_EQ (reverb->getOwnerTrack(), track.get());
    EXPECT_EQ (reverb->getOwnerList(), &list);
    reverb->deleteFromParent();
    EXPECT_FALSE (reverb->isPartOfEdit());
    EXPECT_EQ (reverb->getOwnerList(), nullptr);
    EXPECT_EQ (list.indexOf (reverb.get()), -1);

    // To the master and to a clip.
    auto& master = edit.getMasterPluginList();
    Plugin::Ptr chorus = list[0];
    EXPECT_EQ (master.insertPlugin (chorus, -1), chorus);
    // Inserting chorus into the master took it out of this list, so six plugins less reverb and
    // chorus leaves four.
    EXPECT_EQ (list.size(), 4);
    EXPECT_EQ (typesOf (master), juce::StringArray ({"chorus"}));
    EXPECT_TRUE (master.isMasterList());
    EXPECT_EQ (master[0]->getOwnerTrack(), nullptr);
    auto onClip = clip->getPluginList()->insertPlugin (cache.createNewPlugin ("lowpass", {}), 0);
    EXPECT_EQ (onClip->getOwnerClip(), clip.get());
    EXPECT_EQ (onClip->getOwnerList(), clip->getPluginList());
    EXPECT_EQ (clip->getPluginList()->getMaximumNumPlugins(), 5);
}

TEST_F (EnginePluginLists, ReinsertionKeepsTheInstanceAndItsUnsavedSettings)
{
    auto& edit = createEdit();
    auto& cache = edit.getPluginCache();
    auto a = edit.insertNewAudioTrack ({});
    auto b = edit.insertNewAudioTrack ({});

    Plugin::Ptr reverb = a->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 0);
    // Initialised before the cut, so that isInitialised() after the paste shows the running
    // instance was kept and not rebuilt from its tree.
    reverb->initialise ({48000.0, 512, 0.0});
    const auto id = reverb->itemID;

    // Cut, then paste a copy of its tree (as a clipboard holds it) on another track.
    auto clipboard = reverb->state.createCopy();
    // Only the copy is given 0.9. Finding that value on the live object later shows that a paste
    // also applies the settings of the pasted tree.
    clipboard.setProperty (IDs::roomSize, 0.9, nullptr);
    reverb->deleteFromParent();
    auto pasted = b->pluginList.insertPlugin (clipboard, 0);
    EXPECT_EQ (pasted, reverb) << "the live object comes back";
    EXPECT_TRUE (reverb->isInitialised());
    EXPECT_EQ (reverb->itemID, id);
    EXPECT_FLOAT_EQ (reverb->getAutomatableParameterByID ("room size")->getCurrentValue(), 0.9f);

    // Pasting again while it is in the edit makes a second plugin with its own id.
    auto second = a->pluginList.insertPlugin (reverb->state, 0);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, reverb);
    EXPECT_NE (second->itemID, id);

    // Undo of a removal gives back the same object, and its list sees it.
    edit.getUndoManager().beginNewTransaction();
    // The new transaction holds just this removal, so the single undo below leaves the earlier
    // pastes in place.
    reverb->deleteFromParent();
    edit.getUndoManager().undo();
    EXPECT_TRUE (reverb->isPartOfEdit());
    EXPECT_EQ (b->pluginList.indexOf (reverb.get()), 0);

    // A plugin inside a deleted track stays with that track, so undoing the delete still finds it.
    edit.getUndoManager().beginNewTransaction();
    edit.deleteTrack (b.get());
    // The reverb's tree still has track b's tree as its parent, although b has left the edit.
    // Inserting it elsewhere therefore makes a second plugin; moving it would leave b without its
    // reverb once the delete is undone.
    auto copyOut = a->pluginList.insertPlugin (reverb, -1);
    ASSERT_NE (copyOut, nullptr);
    EXPECT_NE (copyOut, reverb);
    EXPECT_EQ (reverb->state.getParent(), b->state);
}

TEST_F (EnginePluginLists, ParametersFollowTheirPropertyThroughUndoAndGestures)
{
    auto& edit = createEdit();
    auto& um = edit.getUndoManager();
    auto track = edit.insertNewAudioTrack ({});
    auto* volume = track->getVolumePlugin();
    um.clearUndoHistory();

    struct DbCase
    {
        float db, position;
    };

    // 0 dB sits at exp (-0.3), about 0.741, and 6 dB at the top of the range. 12 dB is held at 1,
    // while -100 dB and anything lower give 0, which converts back to -100 dB.
    for (const auto& c : {DbCase{0.0f, std::exp (-0.3f)}, DbCase{6.0f, 1.0f}, DbCase{12.0f, 1.0f},
                          DbCase{-100.0f, 0.0f}, DbCase{-200.0f, 0.0f}})
    {
        SCOPED_TRACE (c.db);
        volume->setVolumeDb (c.db);
        EXPECT_NEAR (volume->volParam->getCurrentValue(), c.position, 1e-6);
    }

    EXPECT_NEAR (VolumeAndPanPlugin::positionToDb (std::exp (-0.3f)), 0.0f, 1e-5);
    EXPECT_EQ (VolumeAndPanPlugin::positionToDb (0.0f), -100.0f);

    // One drag is one step, named after the parameter.
    um.clearUndoHistory();
    // Set before the gesture begins, so it stays out of the drag's undo step and is the value the
    // second undo must return to.
    volume->setVolumeDb (0.0f);
    volume->volParam->parameterChangeGestureBegin();

    for (int i = 1; i <= 10; ++i)
        volume->volParam->setParameter (0.05f * (float)i, juce::sendNotification);

    volume->volParam->parameterChangeGestureEnd();
    // The gesture has ended, so this write lands in an unnamed step of its own. The first undo
    // takes back only the pan and uncovers the "Volume" step; the second takes back all ten moves
    // at once.
    volume->setPan (0.5f);
    EXPECT_EQ (um.getUndoDescription(), "");
    um.undo();
    EXPECT_FLOAT_EQ (volume->getPan(), 0.0f);
    EXPECT_EQ (um.getUndoDescription(), "Volume");
    um.undo();
    EXPECT_NEAR (volume->volParam->getCurrentValue(), std::exp (-0.3f), 1e-6) << "undo updates the parameter";

    // A write straight into the tree (a preset restore) reaches the parameter too, clamped.
    volume->state.setProperty (IDs::pan, -7.0, nullptr);
    EXPECT_EQ (volume->getPan(), -1.0f);
    // Every ordered comparison with NaN is false, so a range check alone can let it through. The
    // parameter must still hold a number afterwards.
    volume->volParam->setParameter (std::nan (""), juce::sendNotification);
    EXPECT_FALSE (std::isnan (volume->volParam->getCurrentValue()));

    // Text in and out.
    EXPECT_EQ (volume->panParam->valueToString (0.25f), "0.25");
    // The leading number counts and the text after it is ignored; text without a number reads as
    // 0.
    EXPECT_FLOAT_EQ (volume->panParam->stringToValue ("-0.5 L"), -0.5f);
    EXPECT_FLOAT_EQ (volume->panParam->stringToValue ("left"), 0.0f);

    // Aux send mute remembers its level; the patch bay keeps its 17 entries.
    auto send = dynamic_cast<AuxSendPlugin*> (
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("auxsend", {}), -1).get());
    send->setGainDb (-12.0f);
    send->setMute (true);
    EXPECT_TRUE (send->isMute());
    send->setMute (false);
    EXPECT_NEAR (send->getGainDb(), -12.0f, 1e-4);
    // Bus indices start at 0 but the fallback names at 1, so bus 0 is "Bus #1" until it is given a
    // name.
    EXPECT_EQ (send->getBusName(), "Bus #1");
    edit.setAuxBusName (0, "Verb");
    EXPECT_EQ (send->getBusName(), "Verb");

    auto bay = dynamic_cast<MidiPatchBayPlugin*> (
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("midipatchbay", {}), -1).get());
    EXPECT_EQ (bay->getMapping(), MidiPatchBayPlugin::getIdentityMapping());
    bay->blockAll();
    bay->connect (10, 1);
    auto mapping = bay->getMapping();
    EXPECT_EQ (mapping[10], 1);
    EXPECT_EQ (mapping[9], 0);
    // Entry n holds the target of channel n, and 0 blocks it. Index 10 is the eleventh number in
    // the text.
    EXPECT_EQ (bay->state[IDs::mappings].toString(), "0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0");
    // An entry that is no usable channel falls back to its own index: "x" at 2 gives 2 and 99 at 3
    // gives 3, while the valid 3 at index 1 is kept.
    bay->state.setProperty (IDs::mappings, "junk,3,x,99", nullptr);
    mapping = bay->getMapping();
    EXPECT_EQ (mapping[1], 3);
    EXPECT_EQ (mapping[2], 2);
    EXPECT_EQ (mapping[3], 3);
}

TEST_F (EnginePluginLists, AutomationCurvesShapeSimplifyAndCut)
{
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto track = edit.insertNewAudioTrack ({});
    auto* param = track->getVolumePlugin()->panParam;
    auto& curve = param->getCurve();

    EXPECT_FALSE (param->isAutomationActive());
    EXPECT_EQ (curve.getValueAt (3.0), param->getCurrentValue()) << "no points: the current value";

    // The points go in out of time order and the curve sorts them, so index 0 is the one at 0.0
    // and index 4 the clamped one at 8.0.
    curve.addPoint (2.0, 1.0f, 1.0f, um);  // holds, then steps
    curve.addPoint (0.0, -1.0f, 0.0f, um); // a straight line
    curve.addPoint (4.0, 0.0f, 0.5f, um);  // a glide
    curve.addPoint (6.0, 1.0f, 0.0f, um);
    curve.addPoint (8.0, 5.0f, 0.0f, um); // clamped to the range
    EXPECT_TRUE (param->isAutomationActive());
    EXPECT_EQ (curve.getNumPoints(), 5);
    EXPECT_EQ (curve.getPoint (0).time, 0.0);
    EXPECT_EQ (curve.getPoint (4).value, 1.0f);

    struct ValueCase
    {
        double time;
        float expected;
    };

    // Halfway from 0 at 4.0 to 1 at 6.0 with a curve of 0.5: (e^1.5 - 1) / (e^3 - 1) is about
    // 0.18, where a straight line would give 0.5.
    const double glide = (std::exp (6.0 * 0.5 * 0.5) - 1.0) / (std::exp (6.0 * 0.5) - 1.0);

    // Times outside the points take the value of the nearest end. The hold from 2.0 lasts until
    // just before 4.0, so 3.999 still gives 1 and 4.0 gives 0.
    for (const auto& c :
         {ValueCase{-1.0, -1.0f}, ValueCase{1.0, 0.0f}, ValueCase{2.0, 1.0f}, ValueCase{3.0, 1.0f},
          ValueCase{3.999, 1.0f}, ValueCase{4.0, 0.0f}, ValueCase{5.0, (float)glide}, ValueCase{100.0, 1.0f}})
    {
        SCOPED_TRACE (c.time);
        EXPECT_NEAR (curve.getValueAt (c.time), c.expected, 1e-5);
    }

    // The result is the point's new index. With 0.0 gone, 2.0 and 4.0 come before 5.0, hence 2.
    EXPECT_EQ (curve.movePoint (0, 5.0, 0.25f, um), 2) << "kept in time order";
    EXPECT_EQ (curve.getPoint (2).time, 5.0);
    curve.removePoint (2, um);

    // Points along a straight line go; the corners stay.
    curve.clear (um);

    for (int i = 0; i <= 10; ++i)
        curve.addPoint (i * 0.1, (float)i * 0.1f, 0.0f, um);

    curve.addPoint (2.0, -1.0f, 0.0f, um);
    curve.simplify ({0.0, 10.0}, 0.03, 0.001f, um);
    // The two ends of the rising line and the point at 2.0 remain.
    EXPECT_EQ (curve.getNumPoints(), 3);

    // A gentle bend keeps enough points that every point taken away still lies within the tolerance.
    curve.clear (um);
    std::vector<engine::AutomationPoint> bend;

    for (int i = 0; i <= 40; ++i)
        bend.push_back ({i * 0.05, (float)std::exp (-0.03 * i), 0.0f});

    for (const auto& p : bend)
        curve.addPoint (p.time, p.value, 0.0f, um);

    curve.simplify ({0.0, 10.0}, 0.03, 0.01f, um);
    EXPECT_LT (curve.getNumPoints(), 20);

    // Compares all 41 original points with the thinned curve, so small errors that add up over
    // successive removals would show.
    for (const auto& p : bend)
        EXPECT_NEAR (curve.getValueAt (p.time), p.value, 0.01f) << p.time;

    // A cut keeps the values at its edges; closing the gap pulls later points in.
    curve.clear (um);
    curve.addPoint (0.0, 0.0f, 0.0f, um);
    curve.addPoint (4.0, 1.0f, 0.0f, um);
    curve.addPoint (8.0, -1.0f, 0.0f, um);
    // The curve is 0.5 at 2.0 and 0 at 6.0. Closing the 4 s gap brings both edges together at 2.0
    // and moves the last point from 8.0 to 4.0.
    curve.removeRegion ({2.0, 6.0}, true, um);
    EXPECT_NEAR (curve.getValueAt (1.0), 0.25f, 1e-6);
    EXPECT_NEAR (curve.getValueAt (4.0), -1.0f, 1e-6);
    EXPECT_EQ (curve.getPoint (curve.getNumPoints() - 1).time, 4.0);

    curve.insertSpace (1.0, 2.0, um);
    EXPECT_EQ (curve.getPoint (curve.getNumPoints() - 1).time, 6.0);

    um->beginNewTransaction();
    curve.removeAutomation (um);
    EXPECT_FALSE (param->isAutomationActive());
    um->undo();
    EXPECT_TRUE (param->isAutomationActive());
}
