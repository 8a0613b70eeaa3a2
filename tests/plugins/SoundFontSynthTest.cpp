#include "plugins/SoundFontPlugin.h"
#include "plugins/SoundFontSynth.h"

#include <gtest/gtest.h>

#include <set>

namespace zell::test
{

TEST (SoundFontSynth, SoundsOffAndSystemResetEndVoicesAtOnceWhereReleasingLetsThemRing)
{
    auto font = SoundFontCache::getInstance().getDefaultFont();
    ASSERT_NE (font, nullptr) << "gm.sf2 beside the tests";
    auto synth = SoundFontSynth::create (font, 48000.0);
    ASSERT_NE (synth, nullptr);
    std::vector<float> left (256), right (256);
    const auto renderBlock = [&] { synth->render (left.data(), right.data(), 256); };

    struct Case
    {
        const char* name;
        std::function<void()> stop;
        bool ringsOn;
    };

    const Case cases[] = {
        {"release one channel", [&] { synth->releaseNotes (0); }, true},
        {"sounds off on one channel", [&] { synth->soundsOff (0); }, false},
        {"sounds off everywhere", [&] { synth->soundsOff (-1); }, false},
        {"system reset", [&] { synth->systemReset(); }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        synth->systemReset();
        renderBlock();
        synth->selectMelodicProgram (0, 48); // strings: a long release
        synth->noteOn (0, 60, 110);
        renderBlock();
        ASSERT_GT (synth->getActiveVoiceCount(), 0);
        c.stop();
        renderBlock();
        EXPECT_EQ (synth->getActiveVoiceCount() > 0, c.ringsOn);
    }

    // The reset also brings channel 10 back to the drum kit: a kick sounds there after it.
    synth->systemReset();
    synth->noteOn (SoundFontSynth::drumChannel, 36, 120);
    renderBlock();
    EXPECT_GT (synth->getActiveVoiceCount(), 0);
}

// FluidSynth ramps a voice's gain over its first block from the gain its slot last had, so a note in a slot used
// before must start as it does in a new synthesiser: that is what lets notes spread over several add up to one.
TEST (SoundFontSynthTest, ANoteInAUsedVoiceSlotSoundsAsInANewSynthesiser)
{
    const auto font = SoundFontPlugin::loadSharedFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_NE (font, nullptr);
    auto used = SoundFontSynth::create (font, 44100.0);
    auto fresh = SoundFontSynth::create (font, 44100.0);
    ASSERT_NE (used, nullptr);
    ASSERT_NE (fresh, nullptr);

    constexpr int length = 44100 * 4, bassProgram = 33;
    std::vector<float> usedLeft (length), usedRight (length), freshLeft (length), freshRight (length);
    used->programChange (0, bassProgram);
    fresh->programChange (0, bassProgram);

    // One note played out to silence in one synthesiser, while the other plays nothing.
    used->noteOn (0, 40, 100);
    used->render (usedLeft.data(), usedRight.data(), 22050);
    used->noteOff (0, 40);
    int done = 22050;

    while (used->getActiveVoiceCount() > 0 && done < 3 * 44100)
    {
        used->render (usedLeft.data() + done, usedRight.data() + done, 64);
        done += 64;
    }

    ASSERT_EQ (used->getActiveVoiceCount(), 0);
    fresh->render (freshLeft.data(), freshRight.data(), done);

    used->noteOn (0, 45, 100);
    fresh->noteOn (0, 45, 100);
    used->render (usedLeft.data() + done, usedRight.data() + done, 4096);
    fresh->render (freshLeft.data() + done, freshRight.data() + done, 4096);
    float worst = 0.0f, peak = 0.0f;

    for (int i = done; i < done + 4096; ++i)
    {
        worst = std::max ({worst, std::abs (usedLeft[(size_t)i] - freshLeft[(size_t)i]),
                           std::abs (usedRight[(size_t)i] - freshRight[(size_t)i])});
        peak = std::max (peak, std::abs (freshLeft[(size_t)i]));
    }

    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (juce::Decibels::gainToDecibels (worst, -200.0f), -100.0f);
}

// Spread notes are placed by what each synthesiser's voice slots hold, so the slots followed must be FluidSynth's:
// a note takes the lowest free ones, in order, and an ended voice frees its slot with the pan it had.
TEST (SoundFontSynthTest, VoiceSlotsFollowWhereFluidSynthPlaysEachVoice)
{
    const auto font = SoundFontPlugin::loadSharedFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_NE (font, nullptr);
    auto synth = SoundFontSynth::create (font, 44100.0);
    ASSERT_NE (synth, nullptr);
    ASSERT_TRUE (synth->followsVoiceSlots());
    ASSERT_EQ (synth->getNumVoiceSlots(), 256);
    std::vector<float> left (512), right (512);
    std::vector<int> slots (256);

    // A stereo pad's note starts voices of several pans.
    synth->selectMelodicProgram (0, 48);
    const auto voices = synth->countVoicesOfNote (0, 48, 60, 100);
    ASSERT_GT (voices, 1);
    EXPECT_EQ (synth->getActiveVoiceCount(), 0) << "counting plays nothing that stays";

    synth->noteOn (0, 60, 100);
    ASSERT_EQ (synth->takeStartedVoiceSlots (slots.data(), 256), voices);

    for (int i = 0; i < voices; ++i)
        EXPECT_EQ (slots[(size_t)i], i);

    const auto firstKey = synth->getSlotKey (0);
    EXPECT_EQ (synth->getBusySlotCount(), voices);
    EXPECT_EQ (synth->takeStartedVoiceSlots (slots.data(), 256), 0) << "each voice is taken once";

    synth->noteOn (0, 64, 100);
    ASSERT_EQ (synth->takeStartedVoiceSlots (slots.data(), 256), voices);
    EXPECT_EQ (slots[0], voices);

    // Cut the first note: its slots are free again, the lowest ones, with the pans its voices had.
    synth->render (left.data(), right.data(), 512);
    synth->noteOff (0, 60);
    synth->soundsOff (0);
    synth->render (left.data(), right.data(), 512);
    ASSERT_EQ (synth->updateVoiceSlots (slots.data(), 256), 2 * voices);
    EXPECT_EQ (synth->getBusySlotCount(), 0);
    ASSERT_EQ (synth->lowestFreeSlots (slots.data(), 3), 3);
    EXPECT_EQ (slots[0], 0);
    EXPECT_TRUE (synth->getSlotKey (0) == firstKey);

    std::set<float> pans;

    for (int i = 0; i < voices; ++i)
        pans.insert (synth->getSlotKey (i).pan);

    EXPECT_GT (pans.size(), 1u) << "the pad's voices are panned apart";
}

} // namespace zell::test
