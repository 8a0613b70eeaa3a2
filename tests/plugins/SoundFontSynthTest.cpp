#include "plugins/SoundFontSynth.h"

#include <gtest/gtest.h>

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

} // namespace zell::test
