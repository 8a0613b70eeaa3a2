#include "plugins/SoundFontCache.h"

#include "plugins/SoundFontSynth.h"
#include "platform/WholeFileReader.h"

#include <fluidsynth.h>

#include <future>

namespace zell
{

namespace
{
/** Fonts that synthesisers may be loading, by loader name. Weak, so a cache that goes frees its fonts. */
struct LoaderRegistry
{
    std::mutex mutex;
    std::map<juce::String, std::weak_ptr<const SharedSoundFont>> fonts;
    juce::int64 nextNumber = 1;

    static LoaderRegistry& get()
    {
        static LoaderRegistry registry;
        return registry;
    }
};

juce::String registerForLoading (const SharedSoundFontPtr& font, juce::String& name)
{
    auto& registry = LoaderRegistry::get();
    const std::lock_guard<std::mutex> guard (registry.mutex);

    // The sample cache knows fonts by this name, so it is never used twice in a process.
    name = "zellbox-soundfont-" + juce::String (registry.nextNumber++) + ".sf2";
    registry.fonts[name] = font;
    return name;
}

void unregister (const juce::String& name)
{
    auto& registry = LoaderRegistry::get();
    const std::lock_guard<std::mutex> guard (registry.mutex);
    registry.fonts.erase (name);
}
} // namespace

bool isUsableFontPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

SoundFontCache::SoundFontCache (juce::File defaultFontFile)
    : defaultFile (std::move (defaultFontFile))
{
}

SoundFontCache::~SoundFontCache() = default;

SoundFontCache& SoundFontCache::getInstance()
{
    static SoundFontCache instance (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("gm.sf2"));
    return instance;
}

SharedSoundFontPtr SoundFontCache::getDefaultFont()
{
    std::call_once (defaultOnce,
                    [this]
                    {
                        if (defaultFile.existsAsFile())
                            defaultFont = loadFile (defaultFile);
                    });
    return defaultFont;
}

SharedSoundFontPtr SoundFontCache::load (const juce::String& path)
{
    if (path.isEmpty())
        return getDefaultFont();

    {
        const juce::ScopedLock sl (lock);

        if (auto found = fonts.find (path); found != fonts.end())
            return found->second;

        if (isUsableFontPath (path))
            if (auto font = loadFile (juce::File (path)))
            {
                fonts[path] = font;
                return font;
            }
    }

    return getDefaultFont();
}

SharedSoundFontPtr SoundFontCache::loadFile (const juce::File& file)
{
    // FluidSynth's library takes as long to load the first time as the file takes to read: both at once.
    auto library = std::async (std::launch::async, [] { return SoundFontSynth::loadLibrary(); });

    auto font = std::make_shared<SharedSoundFont>();
    font->path = file.getFullPathName();

    if (zell::platform::readWholeFile (file, maxSoundFontBytes, font->data).failed() || font->data.getSize() < 12 ||
        !library.get())
        return {};

    registerForLoading (font, font->loaderName);

    // A synthesiser that loads it proves FluidSynth accepts the file, and gives the preset table.
    auto probe = SoundFontSynth::create (font, 44100.0, SoundFontSynth::Use::listingPresets);

    if (probe == nullptr)
    {
        unregister (font->loaderName);
        return {};
    }

    probe->forEachPreset (
        [&font] (int bank, int program, const char* name) {
            font->presets.push_back ({bank, program, juce::String::fromUTF8 (name)});
        });
    return font;
}

SharedSoundFontPtr SoundFontCache::findByLoaderName (const char* name)
{
    if (name == nullptr)
        return {};

    auto& registry = LoaderRegistry::get();
    const std::lock_guard<std::mutex> guard (registry.mutex);

    if (auto found = registry.fonts.find (juce::String::fromUTF8 (name)); found != registry.fonts.end())
        return found->second.lock();

    return {};
}

} // namespace zell
