/*
 * Tests SoundFont loading at three levels: the cache that shares one font per path, the loader
 * that refuses damaged files, and the preset lists the plugin makes from a font. The file tests
 * start from one installed font, which they copy or damage in temporary folders. Fonts are handed
 * on as shared pointers, from the cache or loader to the synthesiser, so comparing pointers shows
 * whether two loads gave the same font.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontPlugin.h"
#include "plugins/SoundFontSynth.h"

#include <functional>
#include <string_view>

namespace zell::test
{

namespace
{
// Has to be installed on the machine: the tests that copy or read it stop at an ASSERT when it is
// missing.
const juce::File timGM ("/usr/share/sounds/sf2/TimGM6mb.sf2");
} // namespace

using SoundFontCacheTest = OwnPluginFixture;

TEST_F (SoundFontCacheTest, APathLoadsOnceAndUnusablePathsFallBackWithoutBeingRemembered)
{
    const auto folder = getTempFolder ("font-cache");
    const auto upper = folder.getChildFile ("Font.sf2"), lower = folder.getChildFile ("font.sf2");
    const auto notAFont = folder.getChildFile ("notes.sf2"), later = folder.getChildFile ("later.sf2");
    // The same bytes under two names, so two different fonts from load can only come from the
    // different paths.
    ASSERT_TRUE (timGM.copyFileTo (upper) && timGM.copyFileTo (lower));
    notAFont.replaceWithText ("RIFF but not a SoundFont");
    // A file left by an earlier run would make the "missing" case load a real font.
    later.deleteFile();

    SoundFontCache cache (timGM);
    const auto defaultFont = cache.getDefaultFont();
    ASSERT_NE (defaultFont, nullptr);
    EXPECT_EQ (cache.getDefaultFont(), defaultFont); // loaded once

    const auto a = cache.load (upper.getFullPathName());
    ASSERT_NE (a, nullptr);
    EXPECT_NE (a, defaultFont);
    EXPECT_EQ (cache.load (upper.getFullPathName()), a);
    EXPECT_NE (cache.load (lower.getFullPathName()), a); // letter case counts

    struct Case
    {
        const char* name;
        juce::String path;
    };

    // For each of these paths load must return the very object getDefaultFont gives, not null and
    // not a second copy.
    const Case fallbacks[] = {
        {"empty", {}},
        {"missing", later.getFullPathName()},
        {"a folder", folder.getFullPathName()},
        {"not a SoundFont", notAFont.getFullPathName()},
        {"relative", "TimGM6mb.sf2"},
    };

    for (const auto& c : fallbacks)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (cache.load (c.path), defaultFont);
    }

    // The failure was not remembered: the file is tried again once it is there.
    ASSERT_TRUE (timGM.copyFileTo (later));
    const auto loadedLater = cache.load (later.getFullPathName());
    EXPECT_NE (loadedLater, defaultFont);

    // A loaded file keeps the contents it had, even when the file changes or goes.
    later.replaceWithText ("gone");
    EXPECT_EQ (cache.load (later.getFullPathName()), loadedLater);
    later.deleteFile();
    // The file is gone by now, yet the remembered font is still enough to build a synthesiser.
    auto synth = SoundFontSynth::create (cache.load (later.getFullPathName()), 44100.0);
    EXPECT_NE (synth, nullptr);

    // With no default font there is nothing to fall back on, so load returns null and its callers
    // must expect that.
    SoundFontCache withoutDefault (folder.getChildFile ("gm.sf2"));
    EXPECT_EQ (withoutDefault.getDefaultFont(), nullptr);
    EXPECT_EQ (withoutDefault.load ({}), nullptr);
    EXPECT_EQ (withoutDefault.load (notAFont.getFullPathName()), nullptr);
}

TEST_F (SoundFontCacheTest, DamagedFontsAreRefusedAndAGoodOneListsThePresetsItPlays)
{
    juce::MemoryBlock good;
    ASSERT_TRUE (timGM.loadFileAsData (good));
    // A view on good, not a copy, so good must stay unchanged while offsetOf is in use. The cases
    // damage copies of it.
    const std::string_view bytes (static_cast<const char*> (good.getData()), good.getSize());
    const auto offsetOf = [&] (const char* id) { return bytes.find (id); };
    ASSERT_NE (offsetOf ("smpl"), std::string_view::npos);
    ASSERT_NE (offsetOf ("phdr"), std::string_view::npos);

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
        bool refused;
    };

    const Case cases[] = {
        {"cut in its samples", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); }, true},
        {"cut in its preset data", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 40); }, true},
        {"only its header", [] (juce::MemoryBlock& b) { b.setSize (12); }, true},
        {"preset headers renamed", [&] (juce::MemoryBlock& b) { b.copyFrom ("xxxx", (int)offsetOf ("phdr"), 4); },
         true},
        {"samples longer than the file",
         [&] (juce::MemoryBlock& b)
         {
             // A RIFF chunk is a four-byte id followed by its size, lowest byte first, so the
             // offset plus 4 hits the size of "smpl". These bytes make 0x7ffffff0, just under 2
             // GiB and still positive as a signed 32-bit number.
             const char huge[] = {'\xf0', '\xff', '\xff', '\x7f'};
             b.copyFrom (huge, (int)offsetOf ("smpl") + 4, 4);
         },
         true},
        {"whole", [] (juce::MemoryBlock&) {}, false},
    };

    const auto folder = getTempFolder ("damaged-fonts");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = good;
        c.damage (data);
        const auto file = folder.getChildFile ("font.sf2");
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        // Loads the file directly and not through a cache object, since every case writes to the
        // same path.
        const auto font = SoundFontCache::loadFile (file);
        EXPECT_EQ (font == nullptr, c.refused);

        if (font == nullptr)
            continue;

        // The presets listed without reading the samples are those a synthesiser that plays the font has.
        const auto player = SoundFontSynth::create (font, 44100.0);
        ASSERT_NE (player, nullptr);
        std::vector<SharedSoundFont::Preset> played;
        player->forEachPreset (
            [&] (int bank, int program, const char* name) {
                played.push_back ({bank, program, juce::String::fromUTF8 (name)});
            });
        // The loop below indexes both lists by position, so their lengths must agree first, and
        // their order has to match as well.
        ASSERT_EQ (played.size(), font->presets.size());
        EXPECT_GT (played.size(), 128u);

        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_TRUE (played[i].bank == font->presets[i].bank && played[i].program == font->presets[i].program &&
                         played[i].name == font->presets[i].name)
                << i;

        // And it still sounds.
        player->noteOn (0, 60, 100);
        // Both buffers start at zero, so a synthesiser that renders nothing fails the check. 4096
        // samples are about 93 ms at 44.1 kHz.
        std::vector<float> left (4096), right (4096);
        player->render (left.data(), right.data(), (int)left.size());
        EXPECT_GT (juce::FloatVectorOperations::findMaximum (left.data(), (int)left.size()), 0.01f);
    }
}

TEST_F (SoundFontCacheTest, PresetListsTakeOneTrimmedPresetPerNumberOfTheBank)
{
    auto font = std::make_shared<SharedSoundFont>();
    // Made by hand without sample data, as the lists need only the presets. For bank 0, program 5
    // appears twice and the first entry wins, with its spaces trimmed. Program 1 comes out before
    // 5 although it is listed later. Program 200 is left out of bank 128.
    font->presets = {{0, 5, "  Electric Piano  "}, {0, 1, "Bright"},    {0, 5, "Second Five"},
                     {128, 0, "Standard"},         {8, 5, "Variation"}, {128, 200, "Out of range"}};

    const SoundFontPlugin::PresetList melodic{{1, "Bright"}, {5, "Electric Piano"}};
    const SoundFontPlugin::PresetList kits{{0, "Standard"}};
    EXPECT_EQ (SoundFontPlugin::presetsOf (font, 0), melodic);
    EXPECT_EQ (SoundFontPlugin::presetsOf (font, 128), kits);
    EXPECT_TRUE (SoundFontPlugin::presetsOf (font, 1).empty());
    EXPECT_TRUE (SoundFontPlugin::presetsOf (nullptr, 0).empty());

    // The General MIDI font beside the program: all 128 programs and its kits.
    auto& edit = createEdit();
    auto plugin = makePlugin<SoundFontPlugin> (edit);
    const auto instruments = plugin->getInstruments();
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ (instruments.size(), 128u);
    EXPECT_EQ (instruments.front().first, 0);
    EXPECT_FALSE (instruments.front().second.isEmpty());
    EXPECT_FALSE (plugin->getDrumKits().empty());
    EXPECT_EQ (plugin->getDrumKits().front().first, 0);
}

} // namespace zell::test
