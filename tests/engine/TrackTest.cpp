/*
 * Builds small edits through the engine fixture and checks how tracks are inserted, moved,
 * deleted, routed and named. Each test creates its own edit, drives it through the public calls,
 * then reads the result back from the track objects and often from the state tree beneath them.
 * The state is checked because defaults are stored as a missing property, not as an empty value.
 * Several tests also depend on where undo transactions begin, since one undo takes back everything
 * since the last boundary.
 */
#include "EngineTestSupport.h"

#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"

using namespace engine;

using EngineTracks = test::EngineFixture;

TEST_F (EngineTracks, InsertNamesOrdersAndNestsTracks)
{
    auto& edit = createEdit();
    // An insert point is a parent and the track to follow. An empty one means the front of the top
    // level, which is why the third track made ends up ahead of the first.
    auto a = edit.insertNewAudioTrack ({});
    auto b = edit.insertNewAudioTrack ({nullptr, a.get()});
    auto first = edit.insertNewAudioTrack ({});
    auto folder = edit.insertNewFolderTrack ({nullptr, b.get()}, true);
    auto inner = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto innerFolder = edit.insertNewFolderTrack ({folder.get(), inner.get()}, false);
    auto deepest = edit.insertNewAudioTrack ({innerFolder.get(), nullptr});
    auto& markers = edit.ensureMarkerTrack();
    auto& chords = edit.ensureChordTrack();

    // Default names count audio tracks as they are made, not as they stand: the third one is
    // "Track 3" although it now comes first.
    EXPECT_EQ (a->getName(), "Track 1");
    EXPECT_EQ (b->getName(), "Track 2");
    EXPECT_EQ (first->getName(), "Track 3");
    EXPECT_EQ (&edit.ensureChordTrack(), &chords) << "at most one";
    EXPECT_EQ (chords.getName(), "Chord");
    EXPECT_EQ (markers.getName(), "Markers");

    // Depth-first, folders before their tracks, the fixed tracks where their elements stand.
    const juce::Array<Track*> expected{&markers,     &chords,     first.get(),       a.get(),      b.get(),
                                       folder.get(), inner.get(), innerFolder.get(), deepest.get()};
    EXPECT_EQ (edit.getAllTracks(), expected);
    EXPECT_EQ (edit.getAudioTracks(),
               juce::Array<AudioTrack*> ({first.get(), a.get(), b.get(), inner.get(), deepest.get()}));
    EXPECT_EQ (deepest->getParentTrack(), innerFolder.get());
    EXPECT_EQ (innerFolder->getParentTrack(), folder.get());
    // Nine tracks are listed, and the marker and chord tracks don't count as content, which leaves
    // seven.
    EXPECT_EQ (edit.getNumContentTracks(), 7);

    // Default plugins: a fader then a meter.
    ASSERT_EQ (a->pluginList.size(), 2);
    EXPECT_EQ (a->pluginList[0]->getPluginType(), "volume");
    EXPECT_EQ (a->pluginList[1]->getPluginType(), "level");
    EXPECT_EQ (a->getVolumePlugin(), a->pluginList[0]);
    EXPECT_EQ (a->getLevelMeterPlugin(), a->pluginList[1]);
    // Passing false leaves out the fader and the meter. This track also goes in at the front and
    // stays there, which shifts the numbering checked further down.
    EXPECT_TRUE (edit.insertNewAudioTrack ({}, false)->pluginList.getPlugins().isEmpty());

    // Names are trimmed and cut to 64 characters; an empty name reads as the default.
    a->setName ("  " + juce::String::repeatedString ("x", 80) + "  ");
    EXPECT_EQ (a->getName(), juce::String::repeatedString ("x", 64));
    a->setName ("");
    EXPECT_EQ (a->getName(), "Track 3") << "its place among the audio tracks, the one just added first included";

    // Moves, into and out of folders, keep the objects.
    Track::Ptr keep (a.get());
    // The insert point names both the folder and the track to follow, so this lands at the nested
    // level right after the deepest track.
    edit.moveTrack (a, {innerFolder.get(), deepest.get()});
    EXPECT_EQ (a->getParentTrack(), innerFolder.get());
    EXPECT_TRUE (a->isPartOfEdit());
    EXPECT_EQ (edit.findTrackForID (a->itemID), a.get());
    edit.moveTrack (folder, {innerFolder.get(), nullptr}); // not into itself
    EXPECT_EQ (folder->getParentTrack(), nullptr);

    // Opens a transaction so that the undo below takes back the deletion alone and not the moves
    // and renames before it.
    edit.getUndoManager().beginNewTransaction();
    edit.deleteTrack (folder.get());
    EXPECT_FALSE (folder->isPartOfEdit());
    // Deleting a folder detaches everything below it, here a track two levels down.
    EXPECT_FALSE (deepest->isPartOfEdit());
    EXPECT_EQ (edit.findTrackForID (deepest->itemID), nullptr);
    folder->setName ("ignored");
    EXPECT_EQ (folder->getName(), "Folder") << "a detached track's mutators do nothing";

    edit.getUndoManager().undo();
    EXPECT_EQ (edit.findTrackForID (deepest->itemID), deepest.get()) << "undo brings back the same object";
}

// Four hundred tracks fit in one edit. After that both kinds of insert return null, and the
// unchanged count shows that a refused insert leaves nothing behind.
TEST_F (EngineTracks, TheTrackLimitHolds)
{
    auto& edit = createEdit();

    for (int i = 0; i < 400; ++i)
        ASSERT_NE (edit.insertNewAudioTrack ({}, false), nullptr) << i;

    EXPECT_EQ (edit.insertNewAudioTrack ({}, false), nullptr);
    EXPECT_EQ (edit.insertNewFolderTrack ({}, false), nullptr);
    EXPECT_EQ (edit.getAudioTracks().size(), 400);
}

// One edit holds every kind of link that can carry mute or solo: an output routed to another
// track, a folder with a child, and an aux send with its return. A table then sets one flag at a
// time and looks at a track on the other end of the link.
TEST_F (EngineTracks, MuteSoloAndOutputRouting)
{
    auto& edit = createEdit();
    auto bus = edit.insertNewAudioTrack ({});
    auto source = edit.insertNewAudioTrack ({});
    auto folder = edit.insertNewFolderTrack ({}, true);
    auto child = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto fx = edit.insertNewAudioTrack ({});
    auto other = edit.insertNewAudioTrack ({});

    EXPECT_TRUE (source->getOutput().setOutputToTrack (bus.get()));
    // The source already feeds the bus, so routing the bus back would close a loop. Both refused
    // calls leave the bus on the default output, as the destination names below confirm.
    EXPECT_FALSE (bus->getOutput().setOutputToTrack (source.get())) << "no cycles";
    EXPECT_FALSE (bus->getOutput().setOutputToTrack (bus.get()));
    EXPECT_EQ (source->getOutput().getDestinationName(), bus->getName());
    EXPECT_EQ (bus->getOutput().getDestinationName(), "(default audio output)");

    auto send = source->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("auxsend", {}), -1);
    // The send and the return are tied only by sharing bus number 3; no output routing joins their
    // two tracks.
    dynamic_cast<AuxSendPlugin*> (send.get())->setBusNumber (3);
    auto ret = fx->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("auxreturn", {}), 0);
    dynamic_cast<AuxReturnPlugin*> (ret.get())->setBusNumber (3);

    // The set-up changes flags on some tracks, and the named track is the one examined, often a
    // different one. Both expected values are effective states, with the influence of linked
    // tracks counted in.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        Track* track;
        bool muted, soloed;
    };

    // The cases share one edit, so flags left over from one would leak into the next. For example,
    // a bus still muted would make the source read as muted in the solo cases.
    const auto reset = [&]
    {
        for (auto* t : edit.getAllTracks())
        {
            t->setMute (false);
            t->setSolo (false);
        }
    };

    // Each row gives both flags, so a mute that wrongly showed up as a solo, or the reverse, would
    // fail too.
    const Case cases[] = {
        {"muted destination mutes its source", [&] { bus->setMute (true); }, source.get(), true, false},
        {"muted folder mutes its child", [&] { folder->setMute (true); }, child.get(), true, false},
        {"soloed destination solos its source", [&] { bus->setSolo (true); }, source.get(), false, true},
        {"soloed source solos its destination", [&] { source->setSolo (true); }, bus.get(), false, true},
        {"soloed source solos its aux return", [&] { source->setSolo (true); }, fx.get(), false, true},
        {"soloed folder solos its child", [&] { folder->setSolo (true); }, child.get(), false, true},
        {"soloed child solos its submix", [&] { child->setSolo (true); }, folder.get(), false, true},
        {"an unrelated track stays",
         [&]
         {
             source->setSolo (true);
             bus->setMute (true);
         },
         other.get(), false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reset();
        c.setUp();
        // True asks for the effective state, including what comes from folders and destinations;
        // false, used below, asks for the track's own flag.
        EXPECT_EQ (c.track->isMuted (true), c.muted);
        EXPECT_EQ (c.track->isSolo (true), c.soloed);
        // A track muted only through another must not report a mute of its own: if its own flag
        // reads true, the stored property has to be true as well.
        EXPECT_FALSE (c.track->isMuted (false) && !c.track->state[IDs::mute]);
    }

    source->getOutput().setOutputToDefaultDevice();
    EXPECT_EQ (source->getOutput().getDestinationTrack(), nullptr);
    // Going back to the default removes the property, so a default output is recognised by its
    // absence.
    EXPECT_FALSE (source->state.hasProperty (IDs::outputTrack));
}

// A MIDI output device and a destination track exclude each other; each change is undone on its own.
TEST_F (EngineTracks, AnOutputDeviceReplacesTheDestinationTrackThroughUndo)
{
    auto& edit = createEdit();
    auto bus = edit.insertNewAudioTrack ({});
    auto source = edit.insertNewAudioTrack ({});
    auto& output = source->getOutput();
    auto& undo = edit.getUndoManager();
    // Packs both destinations into one text, the device before the bar and the track after it:
    // "Synth Port|-" is a device and no track, "|bus" the reverse.
    const auto where = [&]
    { return output.getDestinationDeviceName() + "|" + (output.getDestinationTrack() == bus.get() ? "bus" : "-"); };

    ASSERT_TRUE (output.setOutputToTrack (bus.get()));
    // The first routing stays in an earlier transaction. The three undo steps at the end therefore
    // stop at "|bus" and never reach the unrouted state.
    undo.beginNewTransaction();
    output.setOutputToDevice ("Synth Port");
    EXPECT_EQ (where(), "Synth Port|-");
    EXPECT_FALSE (source->state.hasProperty (IDs::outputTrack));
    undo.beginNewTransaction();
    ASSERT_TRUE (output.setOutputToTrack (bus.get()));
    EXPECT_EQ (where(), "|bus");
    EXPECT_FALSE (source->state.hasProperty (IDs::outputDevice));
    undo.beginNewTransaction();
    output.setOutputToDefaultDevice();
    EXPECT_EQ (where(), "|-");

    // Walks back from "|-" one transaction at a time. The middle step has to restore the device
    // and remove the track together, since the change being undone touched both.
    for (const auto* expected : {"|bus", "Synth Port|-", "|bus"})
    {
        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (where(), expected);
    }
}

TEST_F (EngineTracks, ColourHiddenAutomationModeAndAuxBusNames)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    // A track without a colour of its own reads as fully transparent, and setting a transparent
    // colour removes the property again.
    EXPECT_EQ (track->getColour().getAlpha(), 0);
    track->setColour (juce::Colour (0xff3498db));
    EXPECT_EQ (track->state[IDs::colour].toString(), "ff3498db");
    EXPECT_EQ (track->getColour(), juce::Colour (0xff3498db));
    track->setColour (juce::Colours::transparentBlack);
    EXPECT_FALSE (track->state.hasProperty (IDs::colour));

    // The colour changes above can be undone, so the history is emptied first; otherwise the check
    // below would see them instead of the hidden flag.
    edit.getUndoManager().clearUndoHistory();
    track->setHidden (true, nullptr);
    EXPECT_TRUE (track->isHidden());
    EXPECT_FALSE (edit.getUndoManager().canUndo()) << "written without undo";

    for (auto mode : {AutomationMode::touch, AutomationMode::latch, AutomationMode::write, AutomationMode::read})
    {
        track->setAutomationMode (mode);
        EXPECT_EQ (track->getAutomationMode(), mode);
    }

    // Writes the state directly, as a damaged or foreign edit might hold it. Text that names no
    // mode reads as the read mode.
    track->state.setProperty (IDs::automationMode, "sideways", nullptr);
    EXPECT_EQ (track->getAutomationMode(), AutomationMode::read);

    edit.setAuxBusName (2, "  A name that is far too long for a bus  ");
    // Spaces at the ends are trimmed before the cut to 20 characters, so the leading blanks don't
    // use up any of the length.
    EXPECT_EQ (edit.getAuxBusName (2), "A name that is far t");
    EXPECT_EQ (edit.getAuxBusName (3), "");
    edit.setAuxBusName (32, "out of range");
    // Only bus 2 has an entry: reading the name of bus 3 stored nothing, and index 32 was refused.
    EXPECT_EQ (edit.state.getChildWithName (IDs::AUXBUSNAMES).getNumProperties(), 1);
}
