/*
 * Checks how the song reader and the name lookups tell melody patterns from user drum grooves. The
 * fixture installs the engine's lookups before each test and puts the previous ones back
 * afterwards, since they are shared state that outlives a test. One test reads songs from JSON
 * values, the other asks the lookups directly.
 */
#include "UserRegistryGuard.h"

#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/PatternNameLookups.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/model/SongPatternLookups.h"

namespace
{
using namespace riffmill;

/** Clean user registries, with the engine's answers installed for the song reader. */
class PatternNameLookupsTest : public test::UserRegistryTest
{
protected:
    void SetUp() override
    {
        UserRegistryTest::SetUp();
        // Setting empty lookups returns the ones in force, which are kept for TearDown. This has
        // to come before the install call, or the saved value would be the engine's own lookups.
        before = setSongPatternLookups ({});
        installSongPatternLookups();
    }

    void TearDown() override
    {
        // Undoes the steps of SetUp in reverse order.
        setSongPatternLookups (before);
        UserRegistryTest::TearDown();
    }

    SongPatternLookups before;
};

TEST_F (PatternNameLookupsTest, SongMelodyNamingAUserDrumGrooveIsDropped)
{
    UserDrumPattern groove, both;
    groove.name = "myGroove";
    both.name = "shared";
    UserMelodyPattern melody;
    melody.name = "shared";
    // The name "shared" is registered as both a drum groove and a melody, while "myGroove" is only
    // a groove.
    setUserDrumPatterns ({groove, both});
    setUserMelodyPatterns ({melody});

    struct Case
    {
        const char* written;
        const char* read;
    };

    // Only a name known as a user groove and not as a melody is emptied. Unknown names are kept,
    // and "MyGroove" counts as unknown because case matters.
    const Case cases[] = {{"myGroove", ""}, {"shared", "shared"},   {"off", "off"},
                          {"hook", "hook"}, {"unknown", "unknown"}, {"MyGroove", "MyGroove"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);
        auto* object = new juce::DynamicObject();
        // The var shares ownership of the object by reference count, so the raw pointer stays
        // usable while value lives and must not be deleted.
        juce::var value (object);
        object->setProperty ("ovSongMelody", c.written);
        object->setProperty ("ovSongDrums", c.written);

        Song song;
        ASSERT_TRUE (songFromVar (value, song));
        EXPECT_EQ (song.songLanePatterns.melody, c.read);
        // The same name in the drum field must survive in every case, so the dropping is limited
        // to the melody.
        EXPECT_EQ (song.songLanePatterns.drums, c.written);
    }
}

TEST_F (PatternNameLookupsTest, BuiltInMotifsAreMelodyPatternsByExactName)
{
    for (const auto& id : melodyMotifIds())
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (isMelodyPatternName (id));
        // This relies on each id having at least one lower-case letter; otherwise the upper-case
        // form would be the same name.
        EXPECT_FALSE (isMelodyPatternName (id.toUpperCase()));
        EXPECT_FALSE (isUserDrumPatternName (id));
    }
}
} // namespace
