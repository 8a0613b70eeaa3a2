#include "../engine/EngineTestSupport.h"
#include "../engine/plugins/UnmadeTestVst3.h"

#include "app/EngineBehaviours.h"
#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/PluginCache.h"
#include "project/TurnedOffPlugins.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A plugin on the failed list (it crashed or stopped the program) loads turned off in every project: no instance
// is made of it, its settings stay as they were, and it can be turned on again and off again with undo.
namespace
{
namespace failedplugins = zell::failedplugins;

struct TurnedOffPluginsTest : public ::testing::Test
{
    TurnedOffPluginsTest()
    {
        for (const auto& file : zell::pluginScanState().getFailed())
            zell::pluginScanState().removeFailed (file);

        failedplugins::listFile().deleteFile();
    }

    ~TurnedOffPluginsTest() override
    {
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    /** A new edit with a track of that name playing the plugin; the plugin once its load has run. */
    engine::ExternalPlugin& trackWith (const juce::String& trackName, const juce::PluginDescription& description)
    {
        if (edit == nullptr)
        {
            engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
            edit = engine::Edit::createEdit (options);
        }

        auto track = edit->insertNewAudioTrack ({});
        track->setName (trackName);
        auto plugin = edit->getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, description);
        track->pluginList.insertPlugin (plugin, 0);
        auto& external = *dynamic_cast<engine::ExternalPlugin*> (plugin.get());
        external.finishLoading();
        return external;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>()};
    std::unique_ptr<engine::Edit> edit;
};
} // namespace

TEST_F (TurnedOffPluginsTest, APluginThatCrashedLoadsOffKeepingItsSettingsAndIsNamedWithWhy)
{
    const auto crash = engine::test::describeWithoutMaking ("ZellTestCrash");
    ASSERT_EQ (crash.name, "ZellTestCrash");
    engine.getPluginManager().knownPluginList.addType (crash);
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");

    // The ids read from the class table are those a scan gives.
    const auto gainUnmade = engine::test::describeWithoutMaking ("ZellTestGain");
    EXPECT_EQ (gainUnmade.uniqueId, gain.uniqueId);
    EXPECT_EQ (gainUnmade.deprecatedUid, gain.deprecatedUid);

    failedplugins::add ({crash.fileOrIdentifier, "It crashed Zellbox (SIGSEGV) on 3 Jan 2027 9:00:00am."});

    // Were it made, this process would end here.
    auto& keys = trackWith ("Keys", crash);
    keys.state.setProperty (engine::IDs::state, "c2V0dGluZ3M=", nullptr);
    auto& vox = trackWith ("Vox", gain);
    EXPECT_TRUE (keys.isDisabled());
    EXPECT_EQ (keys.getAudioPluginInstance(), nullptr);
    EXPECT_FALSE (vox.isDisabled());
    EXPECT_NE (vox.getAudioPluginInstance(), nullptr);

    keys.flushPluginStateToValueTree();
    EXPECT_EQ (keys.state[engine::IDs::state].toString(), "c2V0dGluZ3M=");
    EXPECT_EQ (keys.getOwnerTrack()->getPluginList()->indexOf (&keys), 0);

    const auto off = zell::findTurnedOffPlugins (*edit);
    ASSERT_EQ (off.size(), 1u);
    EXPECT_EQ (off[0].plugin.get(), &keys);
    EXPECT_EQ (off[0].trackName, "Keys");
    EXPECT_EQ (zell::turnedOffPluginsMessage (off).upToFirstOccurrenceOf ("\n\n", false, false),
               "This plugin is off:\n\"ZellTestCrash\" on \"Keys\": It crashed Zellbox (SIGSEGV) on 3 Jan 2027 "
               "9:00:00am.");
    failedplugins::remove (crash.fileOrIdentifier);
}

TEST_F (TurnedOffPluginsTest, TurningOnAgainIsOneStepOfUndo)
{
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    const juce::String why ("It stopped Zellbox responding on 3 Jan 2027 9:00:00am.");
    failedplugins::add ({gain.fileOrIdentifier, why});
    auto& vox = trackWith ("Vox", gain);
    ASSERT_TRUE (vox.isDisabled());
    ASSERT_EQ (vox.getAudioPluginInstance(), nullptr);

    zell::turnPluginsOnAgain (*edit, zell::findTurnedOffPlugins (*edit));
    EXPECT_FALSE (vox.isDisabled());
    EXPECT_NE (vox.getAudioPluginInstance(), nullptr);
    EXPECT_FALSE (failedplugins::isFailed (gain.fileOrIdentifier));
    EXPECT_TRUE (failedplugins::read (failedplugins::listFile()).empty());
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Turn plugins on again");

    // Undo turns it off (keeping what it loaded) and puts it back on the list with its reason; redo turns it on.
    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_TRUE (vox.isDisabled());
    EXPECT_NE (vox.getAudioPluginInstance(), nullptr);
    EXPECT_EQ (failedplugins::reasonFor (gain.fileOrIdentifier), why);
    EXPECT_EQ (failedplugins::read (failedplugins::listFile()).size(), 1u);
    EXPECT_EQ (zell::findTurnedOffPlugins (*edit).size(), 1u);

    ASSERT_TRUE (edit->getUndoManager().redo());
    EXPECT_FALSE (vox.isDisabled());
    EXPECT_TRUE (zell::findTurnedOffPlugins (*edit).empty());
}
