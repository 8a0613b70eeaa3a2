/*
 * Connects the riffmill model to the zell shell through zell::connectSongModel() and checks that
 * the two then share state: the model's sketch paths lie in the shell's data folder, and a setting
 * written on either side reads back on the other.
 */
#include <gtest/gtest.h>

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "app/SongModelConnection.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongPatternLookups.h"

namespace
{
TEST (SongModelConnection, TheModelUsesTheShellsDataFolderSettingsAndPatternLibraries)
{
    // Both setters hand back what was installed before, kept so that the last two lines can
    // restore it for later tests.
    auto* hostBefore = riffmill::setModelHost (nullptr);
    auto lookupsBefore = riffmill::setSongPatternLookups ({});
    EXPECT_FALSE (riffmill::isMelodyPatternName ("hook"));

    zell::connectSongModel();

    EXPECT_EQ (riffmill::sketchesFolder(), zell::dataFolder().getChildFile ("Sketches"));
    EXPECT_EQ (riffmill::scratchSketchFile(), zell::dataFolder().getChildFile ("scratch_sketch.json"));

    riffmill::modelHost().setSetting ("rmLastSketch", "From the model");
    EXPECT_EQ (zell::settings::getString ("rmLastSketch", {}), "From the model");
    zell::settings::setString ("rmLastSketch", "From the shell");
    EXPECT_EQ (riffmill::modelHost().getSetting ("rmLastSketch", {}), "From the shell");

    EXPECT_TRUE (riffmill::isMelodyPatternName ("hook"));
    EXPECT_FALSE (riffmill::isUserDrumPatternName ("hook"));

    riffmill::setModelHost (hostBefore);
    riffmill::setSongPatternLookups (std::move (lookupsBefore));
}
} // namespace
