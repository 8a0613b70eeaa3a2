/*
 * Checks the header menu as data, without opening it: a test builds the menu for a track and a
 * context, flattens it to strings and compares them, then applies an id and looks at the track,
 * its plugins or the undo history. The context says which commands and MIDI devices the header
 * has, so the same track gives different menus. Commands that belong to the header's owner go
 * through callbacks instead, and the last test follows these, including answers that arrive after
 * the header, the track or the edit has gone.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MixerIdentifiers.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackHeaderMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Holds JUCE's GUI set-up as a base class. Bases are built in the order they are listed and
// destroyed in reverse, so a fixture that names this one first has JUCE running for the whole life
// of the engine fixture.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** An entry as the tests read it: its text, "-" when disabled, "*" when ticked. */
juce::String describe (const zell::HeaderMenuEntry& entry)
{
    // A ticked and enabled entry reads "Latch *", a disabled one "Unfreeze track -", and one that
    // is both would end in " - *".
    return entry.text + (entry.enabled ? "" : " -") + (entry.ticked ? " *" : "");
}

/** The top level's entries (a submenu as "name >"), separators left out. */
juce::StringArray topLevel (const zell::HeaderMenu& menu)
{
    juce::StringArray lines;

    // Stays on the given level: a submenu yields its own line, not those of its entries. A
    // disabled one ends in "> -".
    for (const auto& entry : menu)
        if (entry.kind == zell::HeaderMenuEntry::Kind::item)
            lines.add (describe (entry));
        else if (entry.kind == zell::HeaderMenuEntry::Kind::submenu)
            lines.add (entry.text + " >" + (entry.enabled ? "" : " -"));

    return lines;
}

/** A submenu's items by name, separators left out; empty when there is no such submenu. */
juce::StringArray submenuOf (const zell::HeaderMenu& menu, const juce::String& name)
{
    juce::StringArray lines;

    // The name need only be the start of the submenu's text, so "MIDI output" finds the longer
    // label with its remark in brackets. The id stands in front of the text, as in "52 Latch *",
    // so a comparison pins both.
    for (const auto& entry : menu)
        if (entry.kind == zell::HeaderMenuEntry::Kind::submenu && entry.text.startsWith (name))
            for (const auto& inside : entry.entries)
                if (inside.kind == zell::HeaderMenuEntry::Kind::item)
                    lines.add (juce::String (inside.id) + " " + describe (inside));

    return lines;
}

// Gives each test an edit with one track named "Keys". The GUI base has to stay first in the list,
// ahead of the engine fixture.
struct TrackHeaderMenuTest : protected GuiFirst, public engine::test::EngineFixture
{
    TrackHeaderMenuTest()
    {
        // The edit exists by now, since its member initialiser runs before this body. The
        // program's own plugin types must be registered before a test asks the plugin cache for
        // one, such as the SoundFont plugin.
        zell::registerOwnPluginTypes (engine);
        track = edit.insertNewAudioTrack ({});
        track->setName ("Keys");
        // Drops the steps that made the track, so an undo in a test cannot take the track itself
        // away.
        edit.getUndoManager().clearUndoHistory();
    }

    engine::AudioTrack::Ptr addTrack (const juce::String& name)
    {
        // Inserts after the present last track, so tracks stand in the order in which a test adds
        // them.
        auto added = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        added->setName (name);
        return added;
    }

    void addPlugin (engine::AudioTrack& to, const juce::String& type)
    {
        // Index 0 puts the plugin ahead of those the track already has, such as its volume and pan
        // plugin.
        to.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (type, {}), 0);
    }

    /** Every command of the header there. */
    static zell::HeaderMenuContext allCommands()
    {
        zell::HeaderMenuContext context;
        context.canDelete = context.canFreeze = context.canBounce = context.canDuplicate = context.canInsertTrack =
            context.canInsertFile = context.canAutomate = context.canFollowTempo = context.canChooseColour = true;
        return context;
    }

    // The reference is initialised before the track pointer that the constructor fills, so this
    // order of the two members matters.
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
};

// The other commands stay at the context's defaults. A device's menu id follows from its place in
// this list: 200 for the first, 201 for the second.
zell::HeaderMenuContext withOutputs (const juce::StringArray& outputs)
{
    zell::HeaderMenuContext context;
    context.midiOutputs = outputs;
    return context;
}
} // namespace

TEST_F (TrackHeaderMenuTest, TheItemsFollowTheTrackAndTheHeader)
{
    auto context = allCommands();
    const auto plain = topLevel (zell::buildTrackHeaderMenu (*track, context));
    // A plain track has no drum kits, no audio output submenu and no automation to clear, so none
    // of these appear. The MIDI output submenu is there but disabled, as the context names no
    // device.
    EXPECT_EQ (plain.joinIntoString ("|"),
               "Delete track|Freeze track (save CPU)|Bounce track to new audio track|Duplicate track|"
               "Insert audio track below|Insert audio file at the playhead...|Mono (mix left + right)|"
               "Automate volume|Automate pan|Automation mode >|Colour >|"
               "MIDI output (external synth) (not available yet) > -");

    struct Case
    {
        int selectedCount;
        bool selected;
        int takes;
        juce::String text;
    };

    // The number of selected tracks counts when the track is itself selected and is not alone: 3
    // selected gives "Delete 3 tracks", but with the track outside that selection the text speaks
    // of this track and its takes. One take needs the singular, no takes the short text.
    const Case deletes[] = {{3, true, 0, "Delete 3 tracks"},
                            {3, false, 2, "Delete track and its 2 takes"},
                            {1, true, 1, "Delete track and its 1 take"},
                            {0, false, 0, "Delete track"}};

    for (const auto& c : deletes)
    {
        context.selectedCount = c.selectedCount;
        context.selected = c.selected;
        context.takeCount = c.takes;
        EXPECT_EQ (zell::buildTrackHeaderMenu (*track, context)[0].text, c.text);
    }

    // A frozen track: unfreeze, and no file insert or mono sum.
    track->state.setProperty (engine::IDs::frozen, true, nullptr); // as a finished freeze leaves it
    const auto frozen = topLevel (zell::buildTrackHeaderMenu (*track, allCommands()));
    EXPECT_TRUE (frozen.contains ("Unfreeze track")) << frozen.joinIntoString ("|");
    EXPECT_TRUE (frozen.contains ("Insert audio file at the playhead... -"));
    EXPECT_TRUE (frozen.contains ("Mono (mix left + right) -"));
    track->state.setProperty (engine::IDs::frozen, false, nullptr);

    // Commands the header's owner did not give say so.
    const auto bare = topLevel (zell::buildTrackHeaderMenu (*track, {}));
    EXPECT_TRUE (bare.contains ("Freeze track (save CPU) (not available yet) -")) << bare.joinIntoString ("|");

    // The automation mode's tick, the colour's.
    track->setAutomationMode (engine::AutomationMode::latch);
    track->setColour (juce::Colour (0xffe67e22));
    // Mode ids count up from 50 in the order Read, Touch, Latch, Write, so latch is 52.
    const auto menu = zell::buildTrackHeaderMenu (*track, allCommands());
    EXPECT_EQ (submenuOf (menu, "Automation mode").joinIntoString ("|"), "50 Read|51 Touch|52 Latch *|53 Write");
    EXPECT_TRUE (submenuOf (menu, "Colour").contains ("306 Orange *"));
    EXPECT_TRUE (submenuOf (menu, "Colour").contains ("300 Default"));
    // A default-constructed colour is fully transparent and stands for no colour of its own, so
    // the tick moves to "Default".
    track->setColour (juce::Colour());
    EXPECT_TRUE (submenuOf (zell::buildTrackHeaderMenu (*track, allCommands()), "Colour").contains ("300 Default *"));
}

TEST_F (TrackHeaderMenuTest, DrumKitsBusesAndSendsAreOfferedWhereTheyApply)
{
    auto drums = addTrack ("Drums");
    addPlugin (*drums, zell::SoundFontPlugin::xmlTypeName);
    auto clip = drums->insertMIDIClip ({0.0, 2.0});
    EXPECT_TRUE (submenuOf (zell::buildTrackHeaderMenu (*drums, {}), "Drum kit").isEmpty()); // channel 1: no kits

    // The kits depend on the clip's channel: the same track and plugin offered none before this
    // line.
    clip->getSequence().setMidiChannel (10, nullptr);
    const auto kits = submenuOf (zell::buildTrackHeaderMenu (*drums, {}), "Drum kit");
    EXPECT_EQ (kits.size(), 8) << kits.joinIntoString ("|"); // TimGM6mb's bank 128
    // A kit's id is 500 plus its number. Kit 0 is ticked before a choice is made, and 525 below
    // sets kit 25.
    EXPECT_TRUE (kits[0].startsWith ("500 ") && kits[0].endsWith (" *")) << kits.joinIntoString ("|");
    EXPECT_TRUE (kits.joinIntoString ("|").contains ("525 ")) << kits.joinIntoString ("|");
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*drums, 525, {}));
    EXPECT_EQ (drums->pluginList.findFirstPluginOfType<zell::SoundFontPlugin>()->getDrumKit(), 25);

    // No group bus, no audio output submenu; one, and it lists it with the master.
    EXPECT_TRUE (submenuOf (zell::buildTrackHeaderMenu (*track, {}), "Audio output").isEmpty());
    auto bus = addTrack ("Bus A");
    bus->state.setProperty (zell::IDs::zellGroupBus, true, nullptr);
    EXPECT_EQ (submenuOf (zell::buildTrackHeaderMenu (*track, {}), "Audio output").joinIntoString ("|"),
               "401 Bus A|400 Master (default) *");
    // Bus ids start at 401, right after the master's 400. The choice must change the track's
    // output, and a menu built afterwards must move the tick.
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, 401, {}));
    EXPECT_EQ (track->getOutput().getDestinationTrack(), bus.get());
    EXPECT_EQ (submenuOf (zell::buildTrackHeaderMenu (*track, {}), "Audio output").joinIntoString ("|"),
               "401 Bus A *|400 Master (default)");
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, 400, {}));
    // A null destination track is how an output to the master reads here.
    EXPECT_EQ (track->getOutput().getDestinationTrack(), nullptr);

    // MIDI goes only into a track with an instrument whose output does not lead back here.
    auto synth = addTrack ("Synth");
    addPlugin (*synth, engine::FourOscPlugin::xmlTypeName);
    auto loop = addTrack ("Loop");
    addPlugin (*loop, engine::FourOscPlugin::xmlTypeName);
    // Builds the chain Loop to Synth to Keys. Both have an instrument, yet MIDI sent from Keys to
    // either would come back to Keys as audio, so neither may be a candidate. Bus A has no
    // instrument, which leaves Drums.
    ASSERT_TRUE (loop->getOutput().setOutputToTrack (synth.get()));
    ASSERT_TRUE (synth->getOutput().setOutputToTrack (track.get()));
    const auto sends = zell::midiSendCandidates (*track);
    EXPECT_EQ (sends, juce::Array<engine::AudioTrack*> ({drums.get()})) << sends.size();
    EXPECT_TRUE (TrackHeaderComponent::hasInstrumentOrMidiInput (*synth));
    EXPECT_FALSE (TrackHeaderComponent::hasInstrumentOrMidiInput (*bus));

    // A MIDI output device by name, through undo, and off again.
    track->getOutput().setOutputToDevice ("Synth Port");
    // The device is kept by name and needs no port of that name on the machine.
    EXPECT_EQ (track->getOutput().getDestinationDeviceName(), "Synth Port");
    EXPECT_EQ (submenuOf (zell::buildTrackHeaderMenu (*track, withOutputs ({"Other", "Synth Port"})), "MIDI output")
                   .joinIntoString ("|"),
               "200 Other|201 Synth Port *|100 Off (normal audio out)");
    // Starts a new undo step, so the undo below takes back the choice of "Off" and not the setting
    // of the device before it.
    edit.getUndoManager().beginNewTransaction();
    // The device list must be the one the menu was built with, because ids for devices are
    // positions in it.
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, 100, {"Other", "Synth Port"}));
    EXPECT_EQ (track->getOutput().getDestinationDeviceName(), "");
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (track->getOutput().getDestinationDeviceName(), "Synth Port");
}

TEST_F (TrackHeaderMenuTest, ClearingAutomationIsOneStepThatKeepsTheValue)
{
    auto* volume = track->pluginList.findFirstPluginOfType<engine::VolumeAndPanPlugin>();
    ASSERT_NE (volume, nullptr);
    // With no points on the curve there is nothing to clear, so the item is left out rather than
    // disabled.
    EXPECT_FALSE (topLevel (zell::buildTrackHeaderMenu (*track, {})).contains ("Clear volume automation"));

    // The points go through the edit's undo manager, which the undo further down depends on.
    volume->volParam->getCurve().addPoint (0.0, 0.2f, 0.0f, &edit.getUndoManager());
    volume->volParam->getCurve().addPoint (4.0, 0.9f, 0.0f, &edit.getUndoManager());
    auto items = topLevel (zell::buildTrackHeaderMenu (*track, {}));
    EXPECT_TRUE (items.contains ("Clear volume automation"));
    EXPECT_FALSE (items.contains ("Clear pan automation"));
    // The combined item needs points on both curves. It appears once the pan has one too.
    EXPECT_FALSE (items.contains ("Clear all automation (volume + pan)"));

    volume->panParam->getCurve().addPoint (1.0, 0.3f, 0.0f, &edit.getUndoManager());
    EXPECT_TRUE (topLevel (zell::buildTrackHeaderMenu (*track, {})).contains ("Clear all automation (volume + pan)"));

    // Taken before clearing: without its curve the parameter must stay where it was and not jump
    // to a default.
    const auto before = volume->volParam->getCurrentValue();
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, zell::headerClearBothId, {}));
    EXPECT_EQ (volume->volParam->getCurve().getNumPoints(), 0);
    EXPECT_EQ (volume->panParam->getCurve().getNumPoints(), 0);
    EXPECT_FLOAT_EQ (volume->volParam->getCurrentValue(), before);

    // One undo must bring back both curves, 2 points and 1. If the clearing had joined the step
    // that added the points, the undo would remove those as well and leave both curves empty.
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (volume->volParam->getCurve().getNumPoints(), 2);
    EXPECT_EQ (volume->panParam->getCurve().getNumPoints(), 1);

    // The mode and the mono sum.
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, zell::headerFirstModeId + 3, {}));
    EXPECT_EQ (track->getAutomationMode(), engine::AutomationMode::write);
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*track, zell::headerMonoId, {}));
    EXPECT_TRUE (zell::hasMonoPlugin (*track));
    // False tells the caller that the choice was not handled here. Deleting goes through the
    // header's callback.
    EXPECT_FALSE (zell::applyHeaderMenuChoice (*track, zell::headerDeleteId, {})); // the callbacks' own
}

TEST_F (TrackHeaderMenuTest, AHeadersChoicesReachItsCallbacksAndNothingReachesADeletedTrack)
{
    // Works on the fixture's track, so "Keys" is the name expected in the reports.
    TrackHeaderComponent header (*track);
    juce::StringArray calls;
    header.onDeleteTrack = [&calls] (engine::AudioTrack* t) { calls.add ("delete " + t->getName()); };
    header.onToggleFreeze = [&calls] (engine::AudioTrack* t) { calls.add ("freeze " + t->getName()); };
    header.onAutomate = [&calls] (engine::AudioTrack*, bool pan) { calls.add (pan ? "pan" : "volume"); };
    header.onColourChosen = [&calls] (juce::Colour c) { calls.add ("colour " + c.toDisplayString (true)); };

    // The casts give the list one element type, which the deduction of an initializer_list needs.
    // Id 300 is the default colour and arrives as the transparent 00000000.
    for (const int id :
         {(int)zell::headerFreezeId, (int)zell::headerAutomatePanId, 305, 306, 300, (int)zell::headerDeleteId})
        header.handleMenuResult (id);

    EXPECT_EQ (calls.joinIntoString ("|"),
               "freeze Keys|pan|colour FFE74C3C|colour FFE67E22|colour 00000000|delete Keys");

    // Delete reaches the track after its header was rebuilt while the menu was open.
    calls.clear();
    {
        auto rebuilt = std::make_unique<TrackHeaderComponent> (*track);
        rebuilt->onDeleteTrack = header.onDeleteTrack;
        // The answer is a function that outlives its header. Taken before the reset, it stands for
        // a menu still open while the headers are rebuilt.
        auto answerOfGoneHeader = rebuilt->menuAnswer();
        rebuilt.reset();
        // Freeze goes nowhere once its header is gone, while delete still reports, so one line is
        // expected below.
        answerOfGoneHeader (zell::headerFreezeId);
        answerOfGoneHeader (zell::headerDeleteId);
    }
    EXPECT_EQ (calls.joinIntoString ("|"), "delete Keys");

    // The menu's answer for a track that has gone (deleted, with the header still there) does nothing at all.
    calls.clear();
    auto answer = header.menuAnswer();
    // The fixture's own pointer keeps the track object alive, so the answer has to notice that the
    // track has left the edit, not merely that the object was destroyed.
    edit.deleteTrack (track.get());
    // Copied after the deletion, so the comparison below sees just what the answers do.
    const auto after = edit.state.createCopy();

    // Runs through the id ranges used in these tests, from the modes at 50 to the kits at 500, and
    // the unused numbers between them.
    for (int id = 0; id < 800; ++id)
        answer (id);

    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString ("|");
    EXPECT_TRUE (edit.state.isEquivalentTo (after));

    // Nor once the edit itself has closed.
    auto closing = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}});
    // Declared outside the block, so that it survives the track pointer and the header. Both are
    // released there before the edit closes.
    std::function<void (int)> answerAfterClose;
    {
        auto other = closing->insertNewAudioTrack ({});
        TrackHeaderComponent otherHeader (*other);
        otherHeader.onDeleteTrack = header.onDeleteTrack;
        answerAfterClose = otherHeader.menuAnswer();
    }
    closing.reset();
    answerAfterClose (zell::headerDeleteId);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString ("|");
}
