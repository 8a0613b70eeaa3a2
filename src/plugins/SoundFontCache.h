#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

namespace zell
{

/** One SoundFont 2 file, read into memory once, with its preset table. Immutable after loading: every synthesiser
    that plays it loads it from this memory (FluidSynth's sample cache then shares the samples between them), so
    the file is never read again and later changes to it are not seen. Any thread. */
struct SharedSoundFont
{
    struct Preset
    {
        int bank = 0, program = 0;
        juce::String name;
    };

    juce::String path;
    juce::String loaderName; // the name synthesisers load it under; unique in the process
    juce::MemoryBlock data;
    std::vector<Preset> presets; // in the font's own order
};

using SharedSoundFontPtr = std::shared_ptr<const SharedSoundFont>;

/** SoundFont files loaded once per path and kept until the cache goes, and the default font, read on first use
    and never changed. Paths are compared exactly, letter case included. A path that is missing, a folder or not a
    loadable SoundFont gives the default font and is not remembered, so the next call tries it again. The process
    has one (getInstance) for the default "gm.sf2" beside the program; tests make their own. Any thread: loads are
    serialised by the cache's lock. */
class SoundFontCache
{
public:
    explicit SoundFontCache (juce::File defaultFontFile);
    ~SoundFontCache();

    /** The process-wide cache, whose default font is "gm.sf2" in the program's folder. */
    static SoundFontCache& getInstance();

    /** The default font's file, whether or not it exists. */
    const juce::File& getDefaultFontFile() const noexcept { return defaultFile; }

    /** The default font, or null when it could not be loaded; decided by the first call. */
    SharedSoundFontPtr getDefaultFont();

    /** The font for a path, or the default font for an empty or unusable path. */
    SharedSoundFontPtr load (const juce::String& path);

    /** A SoundFont's chunk sizes are 32-bit, so no font is larger. */
    static constexpr juce::int64 maxSoundFontBytes = 0xffffffffLL;

    /** Reads a SoundFont file into memory through the whole-file reader (a regular file within maxSoundFontBytes;
        a pipe or a device is refused at once) and checks that FluidSynth accepts it; null when it does not. */
    static SharedSoundFontPtr loadFile (const juce::File&);

    /** The font a synthesiser is loading under its loader name, or null. Used by the synthesiser's file
        callbacks. */
    static SharedSoundFontPtr findByLoaderName (const char* name);

private:
    const juce::File defaultFile;
    std::once_flag defaultOnce;
    SharedSoundFontPtr defaultFont;
    juce::CriticalSection lock;
    std::map<juce::String, SharedSoundFontPtr> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontCache)
};

/** Whether a path names an existing file that is not a folder (false for relative paths). */
bool isUsableFontPath (const juce::String& path);

} // namespace zell
