/*
 * Checks an engine's policy hooks, its plugin registry and its cleanup of temporary folders and
 * removed plugins. The tests run on the shared fixture, whose engine opens no audio device by
 * itself. Where a hook has to differ, a test builds a further local engine with its own limits or
 * storage folder. The registry tests depend on order: types a program adds go in before the first
 * edit, because creating an edit registers the engine's own. The deletion tests follow a plugin
 * from its track, through the undo history and the cache, to the deleter that finally frees it.
 */
#include "EngineTestSupport.h"

#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/PlaceholderPlugin.h"

using namespace engine;

using EngineHooks = test::EngineFixture;

namespace
{
// Limits small enough to hit within a few inserts. The values stand in the order the first test
// reads them: 3 tracks, 2 clips in a track, 1 plugin on a clip, 3 plugins on a track, 2 master
// plugins.
struct SmallLimits : public test::HeadlessBehaviour
{
    EditLimits getEditLimits() override { return {3, 2, 1, 3, 2}; }
};

// Keeps an engine's files below one given folder, so two engines built on the same folder share
// their settings while the fixture's own engine stays apart.
struct TempStorage : public PropertyStorage
{
    explicit TempStorage (juce::File f)
        : folder (f)
    {
    }
    juce::File getAppCacheFolder() override { return folder.getChildFile ("cache"); }
    juce::File getAppPrefsFolder() override { return folder.getChildFile ("prefs"); }
    juce::File folder;
};
} // namespace

TEST_F (EngineHooks, DefaultHooksAndTheLimitsAnEditObeys)
{
    // The fixture overrides only the device start, so these are the engine's defaults.
    const auto limits = engine.getEngineBehaviour().getEditLimits();
    EXPECT_EQ (limits.maxNumTracks, 400);
    EXPECT_EQ (limits.maxClipsInTrack, 1500);
    EXPECT_EQ (limits.maxPluginsOnClip, 5);
    EXPECT_EQ (limits.maxPluginsOnTrack, 16);
    EXPECT_EQ (limits.maxNumMasterPlugins, 16);
    EXPECT_EQ (engine.getPropertyStorage().getApplicationName(), "Zellbox");
    EXPECT_FALSE (engine.getEngineBehaviour().lengthOfOneBeatDependsOnTimeSignature());

    // A program's own limits reach every list.
    Engine small (nullptr, nullptr, std::make_unique<SmallLimits>());
    Edit::Options options{small, Edit::createEmptyEditState ("1"), {}};
    auto edit = Edit::createEdit (options);

    // Folder tracks count towards the same limit as audio tracks: audio, folder and audio make 3,
    // so the fourth insert returns null and the count stays at 3.
    EXPECT_NE (edit->insertNewAudioTrack ({}, false), nullptr);
    EXPECT_NE (edit->insertNewFolderTrack ({}, false), nullptr);
    auto track = edit->insertNewAudioTrack ({}, true);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (edit->insertNewAudioTrack ({}), nullptr);
    EXPECT_EQ (edit->getNumContentTracks(), 3);

    EXPECT_NE (track->insertMIDIClip ({0, 1}), nullptr);
    auto clip = track->insertMIDIClip ({1, 2});
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (track->insertMIDIClip ({2, 3}), nullptr);

    auto& cache = edit->getPluginCache();
    // The track limit is 3, yet the second insert already fails: a new audio track starts with two
    // plugins that count, so 2 + 1 fills it.
    EXPECT_NE (track->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 0), nullptr);
    EXPECT_EQ (track->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 0), nullptr);
    EXPECT_NE (clip->getPluginList()->insertPlugin (cache.createNewPlugin ("delay", {}), 0), nullptr);
    EXPECT_EQ (clip->getPluginList()->insertPlugin (cache.createNewPlugin ("delay", {}), 0), nullptr);
    // The master list starts empty as far as its limit goes: two inserts fit and the third returns
    // null.
    EXPECT_NE (edit->getMasterPluginList().insertPlugin (cache.createNewPlugin ("4bandEq", {}), -1), nullptr);
    EXPECT_NE (edit->getMasterPluginList().insertPlugin (cache.createNewPlugin ("4bandEq", {}), -1), nullptr);
    EXPECT_EQ (edit->getMasterPluginList().insertPlugin (cache.createNewPlugin ("4bandEq", {}), -1), nullptr);
}

TEST_F (EngineHooks, PropertyStorageKeepsSettingsXmlAcrossEngines)
{
    const auto folder = getTempFolder ("EngineHooksStorage");
    // Removes what an earlier run left, so the settings found below can only come from this run.
    // The storage then has to create its folders itself.
    folder.deleteRecursively();

    {
        // The inner scope ends this engine before the file is looked for and before the second
        // engine opens the same folder.
        Engine first (std::make_unique<TempStorage> (folder), nullptr, std::make_unique<test::HeadlessBehaviour>());
        first.setCountInMode (2);
        first.setLastClickLevel (0.25f);
        first.setCountInMode (7); // clamped
        juce::XmlElement devices ("DEVICESETUP");
        devices.setAttribute ("deviceType", "JACK");
        first.getPropertyStorage().setXmlProperty (SettingID::audiosettings, devices);
    }

    EXPECT_TRUE (folder.getChildFile ("prefs/Settings.xml").existsAsFile());

    Engine second (std::make_unique<TempStorage> (folder), nullptr, std::make_unique<test::HeadlessBehaviour>());
    // The 7 was not kept: 2 is the highest value left standing after both calls.
    EXPECT_EQ (second.getCountInMode(), 2);
    EXPECT_FLOAT_EQ (second.getLastClickLevel(), 0.25f);
    auto devices = second.getPropertyStorage().getXmlProperty (SettingID::audiosettings);
    ASSERT_NE (devices, nullptr);
    EXPECT_EQ (devices->getStringAttribute ("deviceType"), "JACK");

    second.getPropertyStorage().removeProperty (SettingID::audiosettings);
    EXPECT_EQ (second.getPropertyStorage().getXmlProperty (SettingID::audiosettings), nullptr);

    // The defaults need no file of their own.
    UIBehaviour ui;
    // A job that asks to be run again until its fifth call. The count goes up before the test, so
    // calls 1 to 4 return jobNeedsRunningAgain and call 5 returns jobHasFinished, with progress
    // going from 0.2 to 1.0.
    struct Steps : public ThreadPoolJobWithProgress
    {
        Steps()
            : ThreadPoolJobWithProgress ("steps")
        {
        }
        JobStatus runJob() override { return ++done < 5 ? jobNeedsRunningAgain : jobHasFinished; }
        float getCurrentTaskProgress() override { return (float)done / 5.0f; }
        int done = 0;
    } job;
    // The call has to block until the job is finished, since the count is read straight after it
    // and the job lives on this stack.
    ui.runTaskWithProgressBar (job);
    EXPECT_EQ (job.done, 5);
}

//======================================================================================================================
using EnginePluginRegistry = test::EngineFixture;

TEST_F (EnginePluginRegistry, EveryBuiltInTypeIsMadeByNameWithItsParameters)
{
    // One expected type. The params are compared as an ordered list, so moving a parameter within
    // a plugin fails the test just as renaming one does.
    struct Case
    {
        const char* type;
        const char* name;
        std::vector<const char*> params;
    };

    // A new built-in type needs a row here, because the table's size is checked against the
    // registry. The total of 18 in the next test then changes too.
    const Case cases[] = {
        {"volume", "Volume & Pan", {"volume", "pan"}},
        {"level", "Level Meter", {}},
        {"4bandEq",
         "Equaliser",
         {"Low-pass freq", "Low-pass gain", "Low-pass Q", "Mid freq 1", "Mid gain 1", "Mid Q 1", "Mid freq 2",
          "Mid gain 2", "Mid Q 2", "High-pass freq", "High-pass gain", "High-pass Q"}},
        {"compressor", "Compressor", {"threshold", "ratio", "attack", "release", "output gain", "input gain"}},
        {"reverb", "Reverb", {"room size", "damping", "wet level", "dry level", "width", "mode"}},
        {"delay", "Delay", {"feedback", "mix proportion"}},
        {"chorus", "Chorus", {}},
        {"phaser", "Phaser", {}},
        {"lowpass", "Low/High-pass Filter", {"frequency"}},
        {"auxsend", "Aux Send", {"gain"}},
        {"auxreturn", "Aux Return", {}},
        {"midipatchbay", "MIDI Patch Bay", {}},
        {"4osc", "4OSC", {"level", "attack", "decay", "sustain", "release", "filterFreq", "filterRes"}},
        {"airwindows_drive", "Distortion (drive)", {"drive", "highpass", "outlevel", "dry level", "wet level"}},
        {"airwindows_totape5",
         "Tape (warmth)",
         {"louder", "softer", "fatter", "flutter", "output", "dry level", "wet level"}},
        {"airwindows_deess", "De-esser (vocals)", {"intense", "maxds", "freq", "dry level", "wet level"}},
    };

    // The edit comes first because creating it registers the engine's types; the names are read
    // only after that.
    auto& edit = createEdit();
    auto& manager = engine.getPluginManager();
    auto names = manager.getBuiltInTypeNames();
    // This type cannot be made from its name alone, as it needs a plugin description, so the table
    // leaves it out.
    names.removeString ("vst");
    EXPECT_EQ (names.size(), (int)std::size (cases));

    for (const auto& c : cases)
    {
        // Adds the type to any failure message in this round of the loop. A failing ASSERT still
        // leaves the whole test, so later rows are then not tried.
        SCOPED_TRACE (c.type);
        auto plugin = edit.getPluginCache().createNewPlugin (c.type, {});
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginType(), c.type);
        EXPECT_EQ (plugin->getName(), c.name);
        EXPECT_FALSE (plugin->isMissing());
        EXPECT_TRUE (plugin->itemID.isValid());

        juce::StringArray ids;

        for (auto* p : plugin->getAutomatableParameters())
        {
            ids.add (p->paramID);
            EXPECT_EQ (p->getCurrentValue(), p->getDefaultValue()) << p->paramID;

            // Every backing property is a name an XML attribute can carry.
            EXPECT_TRUE (p->getBackingProperty().toString().containsOnly (
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        }

        juce::StringArray expected;

        for (auto* p : c.params)
            expected.add (p);

        // Rows with an empty list also check something: those plugins must expose no automatable
        // parameters at all.
        EXPECT_EQ (ids, expected);

        // The same type from a PLUGIN tree, as a file holds it.
        juce::ValueTree state (IDs::PLUGIN);
        state.setProperty (IDs::type, c.type, nullptr);
        auto fromTree = edit.getPluginCache().createNewPlugin (state);
        ASSERT_NE (fromTree, nullptr);
        EXPECT_EQ (fromTree->getName(), c.name);
    }

    // Stored values reach the parameters; a param and its prop are one value.
    juce::ValueTree delayState (IDs::PLUGIN);
    delayState.setProperty (IDs::type, "delay", nullptr);
    delayState.setProperty (IDs::mix, 0.75, nullptr);
    // Far above the range on purpose: the delay must come out at 2000 ms rather than 99999.
    delayState.setProperty (IDs::length, 99999, nullptr);
    // The Ptr returned here is a temporary, so the raw pointer is usable afterwards only while
    // something else still owns the plugin.
    auto delay = dynamic_cast<DelayPlugin*> (edit.getPluginCache().createNewPlugin (delayState).get());
    ASSERT_NE (delay, nullptr);
    EXPECT_FLOAT_EQ (delay->mixParam->getCurrentValue(), 0.75f);
    EXPECT_EQ (delay->getLengthMs(), 2000);
}

TEST_F (EnginePluginRegistry, UnknownTypesDuplicatesAndOrder)
{
    auto& manager = engine.getPluginManager();
    // The first registration of a name wins; a second one with the same name and one with an empty
    // name are refused with false.
    EXPECT_TRUE (manager.createBuiltInType (
        {"soundFont", [] (const PluginCreationInfo& i) { return Plugin::Ptr (new PlaceholderPlugin (i)); }}));
    EXPECT_FALSE (manager.createBuiltInType (
        {"soundFont", [] (const PluginCreationInfo& i) { return Plugin::Ptr (new PlaceholderPlugin (i)); }}));
    EXPECT_FALSE (manager.createBuiltInType ({"", nullptr}));

    auto& edit = createEdit(); // registers the engine's types after the program's
    // Registering again must add nothing. The 18 names are soundFont, the 16 types in the table
    // above and vst.
    manager.registerEngineBuiltInTypes();
    const auto names = manager.getBuiltInTypeNames();
    EXPECT_EQ (names[0], "soundFont");
    EXPECT_EQ (names[1], "volume");
    EXPECT_EQ (names.size(), 18);

    juce::ValueTree unknown (IDs::PLUGIN);
    unknown.setProperty (IDs::type, "fromTheFuture", nullptr);
    unknown.setProperty ("knob", "0.5", nullptr);
    const auto before = test::EngineFixture::toXml (unknown);
    // A tree with an unknown type still gives a plugin, which keeps the type name and reports
    // itself missing. Asking for an unknown type by name gives null instead, as checked below.
    auto placeholder = edit.getPluginCache().createNewPlugin (unknown);
    ASSERT_NE (placeholder, nullptr);
    EXPECT_TRUE (placeholder->isMissing());
    EXPECT_EQ (placeholder->getPluginType(), "fromTheFuture");

    EXPECT_EQ (edit.getPluginCache().createNewPlugin ("noSuchType", {}), nullptr);
    EXPECT_EQ (edit.getPluginCache().createNewPlugin ("vst", {}), nullptr)
        << "an external plugin needs its description";

    juce::PluginDescription description;
    description.name = "Band-in-a-Box VST";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/biab.vst3";
    description.uniqueId = 0x1234;
    description.isInstrument = true;
    // A description that is not in the known list still makes a plugin object. It reports itself
    // missing and names the plugin in its error, but can already say that it is a synth.
    auto external = dynamic_cast<ExternalPlugin*> (edit.getPluginCache().createNewPlugin ("vst", description).get());
    ASSERT_NE (external, nullptr);
    EXPECT_TRUE (external->isMissing());
    EXPECT_TRUE (external->isSynth());
    EXPECT_TRUE (external->getLoadError().contains ("Band-in-a-Box VST"));

    // The same object stops being missing once its description is known, so the state must not be
    // fixed at creation.
    manager.knownPluginList.addType (description);
    EXPECT_FALSE (external->isMissing());
    EXPECT_EQ (external->getPluginDescription().createIdentifierString(), description.createIdentifierString());
}

TEST_F (EnginePluginRegistry, ActiveEditsTempFoldersAndTheDeleter)
{
    auto& a = createEdit();
    auto& b = createEdit();
    // The order of creation matters in this comparison.
    EXPECT_EQ (engine.getActiveEdits(), juce::Array<Edit*> ({&a, &b}));
    EXPECT_NE (a.editItemID, b.editItemID);

    auto& temp = engine.getTemporaryFileManager();
    const auto folderA = temp.getTempFolderForEdit (a);
    EXPECT_TRUE (folderA.isDirectory());
    EXPECT_EQ (folderA.getFileName(), "edit_" + a.editItemID.toString());
    EXPECT_EQ (folderA.getParentDirectory(), temp.getTempDirectory());
    EXPECT_EQ (temp.getTempDirectory().getFileName(), "Temporary");

    // Just over a day, which the purge must treat as old; folders made moments ago must stay.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (25);
    auto orphanOld = temp.getTempDirectory().getChildFile ("edit_111");
    auto orphanNew = temp.getTempDirectory().getChildFile ("edit_222");
    auto notOurs = temp.getTempDirectory().getChildFile ("other_333");

    for (auto f : {orphanOld, orphanNew, notOurs})
    {
        f.createDirectory();
        f.getChildFile ("proxy.wav").replaceWithText ("x");
    }

    // The old orphan's file is dated back along with its folder, so neither looks recent. The open
    // edit's folder and the foreign one are dated back too, so their own dates are not what spares
    // them.
    for (auto f : {orphanOld, orphanOld.getChildFile ("proxy.wav"), folderA, notOurs})
        f.setLastModificationTime (old);

    // The result is the number of folders removed: of the four present, only edit_111 is old,
    // named like an edit's folder and without an open edit.
    EXPECT_EQ (temp.purgeOrphanEditTempFolders(), 1);
    EXPECT_FALSE (orphanOld.exists());
    EXPECT_TRUE (orphanNew.exists()) << "recent";
    EXPECT_TRUE (folderA.exists()) << "belongs to an open edit";
    EXPECT_TRUE (notOurs.exists());

    // Only a name is handed out; creating the file is left to the caller.
    auto unique = temp.getUniqueTempFile ("render_", "wav");
    EXPECT_FALSE (unique.exists());
    EXPECT_EQ (unique.getFileExtension(), ".wav");

    // A removed plugin is released by the deleter once nothing else holds it.
    auto track = a.insertNewAudioTrack ({});
    // Declared outside the block below because it must outlive the plugin that will notify it.
    struct Watcher : public Selectable::Listener
    {
        void selectableObjectChanged (Selectable*) override {}
        void selectableObjectAboutToBeDeleted (Selectable*) override { deleted = true; }
        bool deleted = false;
    } watcher;

    {
        // Three holders have to let go before the plugin is unused: the track's list, the undo
        // history that could bring it back, and this Ptr at the end of the block.
        Plugin::Ptr reverb = track->pluginList.insertPlugin (a.getPluginCache().createNewPlugin ("reverb", {}), 0);
        reverb->addSelectableListener (&watcher);
        reverb->deleteFromParent();
        a.getUndoManager().clearUndoHistory();
    }

    // Hands the plugin over to the deleter instead of destroying it on the spot.
    a.getPluginCache().releaseUnusedPlugins();
    EXPECT_FALSE (watcher.deleted) << "not deleted where the last reference went";
    EXPECT_TRUE (engine.getPluginDeleter().areAnyPluginsWaitingToBeDeleted());

    // The test runs no message loop here, so it makes the timer's calls itself until nothing is
    // waiting.
    while (engine.getPluginDeleter().areAnyPluginsWaitingToBeDeleted())
        engine.getPluginDeleter().timerCallback();

    EXPECT_TRUE (watcher.deleted);

    // Destroys both edits, so the references a and b must not be used after this.
    edits.clear();
    EXPECT_TRUE (engine.getActiveEdits().isEmpty());
}

// Draining the deleter releases at once more waiting plugins than one of its steps takes.
TEST_F (EnginePluginRegistry, DrainingTheDeleterReleasesEveryWaitingPlugin)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    struct Watcher : public Selectable::Listener
    {
        void selectableObjectChanged (Selectable*) override {}
        void selectableObjectAboutToBeDeleted (Selectable*) override { ++deleted; }
        int deleted = 0;
    } watcher;
    // One more than two full steps, so a single step cannot empty the queue: with 4 per step this
    // would be 9 plugins and take three steps.
    constexpr int count = AsyncPluginDeleter::pluginsPerTick * 2 + 1;

    // Each plugin leaves the track before the next goes in, so the track's plugin limit is not
    // reached however large the count is.
    for (int i = 0; i < count; ++i)
    {
        Plugin::Ptr reverb = track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("reverb", {}), 0);
        reverb->addSelectableListener (&watcher);
        reverb->deleteFromParent();
    }

    // Cleared once after the loop, so that the removed plugins become unused together and wait in
    // one batch.
    edit.getUndoManager().clearUndoHistory();
    edit.getPluginCache().releaseUnusedPlugins();
    auto& deleter = engine.getPluginDeleter();
    ASSERT_TRUE (deleter.areAnyPluginsWaitingToBeDeleted());
    EXPECT_EQ (watcher.deleted, 0);

    // Unlike the timer's steps in the test above, one call must empty the whole queue before it
    // returns.
    deleter.drain();
    EXPECT_FALSE (deleter.areAnyPluginsWaitingToBeDeleted());
    EXPECT_EQ (watcher.deleted, count);
}
