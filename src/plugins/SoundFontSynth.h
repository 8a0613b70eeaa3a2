#pragma once

#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontUpsampler.h"

#include <functional>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_voice_t fluid_voice_t;
typedef struct _fluid_sample_t fluid_sample_t;

namespace zell
{

/** One FluidSynth synthesiser playing a shared SoundFont: its own voices and channels, the font's samples shared
    with every other synthesiser of the same font. Its reverb and chorus are off and its output gain is fixed.
    FluidSynth plays at 96 kHz at most, so above that it runs at a half or a quarter of the requested rate and its
    output is upsampled to the requested rate (with a short, fixed delay: latencySamplesAt).
    Made and deleted off the audio thread; once live only one audio thread uses it, through the calls marked
    [audio], which are FluidSynth's real-time calls (its thread-safe API is off: no locks). */
class SoundFontSynth
{
public:
    /** What a synthesiser is made for. One made only to check a font and list its presets reads none of the
        font's samples and plays nothing. */
    enum class Use
    {
        playing,
        listingPresets,
        correcting // playing, and renderFirstBlock too
    };

    /** Null when FluidSynth refuses the font or the settings. */
    static std::unique_ptr<SoundFontSynth> create (SharedSoundFontPtr, double sampleRate, Use = Use::playing);

    /** Loads FluidSynth's library once for the process, if not yet loaded; false when it cannot be used. */
    static bool loadLibrary();
    ~SoundFontSynth();

    /** The synthesiser's fixed master gain (FluidSynth's own default is 0.2). With TimGM6mb a full-velocity piano
        note (middle C) then peaks near -12.8 dBFS, and the six lanes of a full band, each on its own instrument,
        peak near -1 dBFS together, below full scale. */
    static constexpr float outputGain = 1.1f;

    /** The MIDI channel index (0-based) that always plays the percussion bank. */
    static constexpr int drumChannel = 9;

    /** The rate FluidSynth plays at for a requested rate: FluidSynth's range is 8 to 96 kHz. */
    static double playableRate (double requestedRate) noexcept;

    /** How many output samples one of FluidSynth's frames makes at a requested rate: 1, or 2 or 4 above 96 kHz. */
    static int upsamplingFactor (double requestedRate) noexcept;

    /** The delay the upsampling adds at a requested rate, in samples of that rate (0 at 96 kHz and below). */
    static int latencySamplesAt (double requestedRate) noexcept;

    const SharedSoundFontPtr& getFont() const noexcept { return font; }

    /** The rate FluidSynth plays at. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** How many output samples render writes for each frame FluidSynth plays. */
    int getUpsamplingFactor() const noexcept { return upsampler != nullptr ? upsampler->getFactor() : 1; }

    // [audio] Channels are 0..15.
    void noteOn (int channel, int key, int velocity) noexcept;
    void noteOff (int channel, int key) noexcept;
    void controller (int channel, int number, int value) noexcept;
    void pitchWheel (int channel, int value) noexcept;
    void programChange (int channel, int program) noexcept;

    /** [audio] Selects a melodic program from bank 0, whatever bank the channel had. */
    void selectMelodicProgram (int channel, int program) noexcept;

    struct Program
    {
        int bank = 0, program = 0;
        bool operator== (const Program&) const noexcept = default;
    };

    /** [audio] The bank and program a channel plays, and a controller's value (0..127). */
    Program getProgram (int channel) const noexcept;
    int getController (int channel, int number) const noexcept;

    /** [render] Sets every channel's program, controllers and pitch wheel to another synthesiser's. */
    void copyChannelsFrom (const SoundFontSynth&) noexcept;

    /** [audio] Releases the voices of a channel, or of every channel for -1; the sustain pedal still holds. */
    void releaseNotes (int channel) noexcept;

    /** [audio] Ends the voices of a channel, or of every channel for -1, at once, without their release. */
    void soundsOff (int channel) noexcept;

    /** [audio] A MIDI system reset: every voice ends at once and every channel is back at its power-on state
        (programs, controllers, pitch wheels; channel 10 on the first drum kit). */
    void systemReset() noexcept;

    /** [audio] Renders frames of stereo at the requested rate, replacing the contents of left and right. When
        upsampling, an event takes effect at the next of FluidSynth's own frames. */
    void render (float* left, float* right, int numFrames) noexcept;

    /** Calls back with the bank, program number and name of every preset of the loaded font, in its order. */
    void forEachPreset (const std::function<void (int bank, int program, const char* name)>&) const;

    /** [render] Whether a preset's notes must stay in one synthesiser to sound as they do there: when any note
        starts a voice with an exclusive class (those notes cut one another within a synthesiser), or, when
        pannedApart is asked about, its voices are panned differently (FluidSynth fades a voice's first block in
        from the gains of the voice its slot held before, see SlotKey, and with voices of several pans the slots of
        spread synthesisers seldom all match one synthesiser's). Plays every key on channel 1 and silences it again:
        for a synthesiser kept for asking. */
    bool presetNeedsOneSynth (int bank, int program, bool pannedApart) noexcept;

    /** [render] How many voices a note starts on a preset. Plays it on channel 1 and silences it again: for a
        synthesiser kept for asking. */
    int countVoicesOfNote (int bank, int program, int key, int velocity) noexcept;

    /** What a voice slot last held, as far as the next voice's start depends on it: FluidSynth starts a voice in
        the lowest free slot and fades its first block in from the output gains of the voice the slot held before,
        which its pan and balance give. */
    struct SlotKey
    {
        float pan = 0.0f, balance = 0.0f;
        int panController = -1, balanceController = -1;

        bool operator== (const SlotKey&) const noexcept = default;
    };

    /** Whether this synthesiser's voice slots are followed (every slot was told apart when it was made). */
    bool followsVoiceSlots() const noexcept { return !slotVoices.empty(); }

    int getNumVoiceSlots() const noexcept { return (int)slotVoices.size(); }
    int getBusySlotCount() const noexcept { return busySlots; }
    bool isSlotBusy (int slot) const noexcept { return slotBusy[(size_t)slot] != 0; }
    const SlotKey& getSlotKey (int slot) const noexcept { return slotKeys[(size_t)slot]; }

    /** [render] Frees the slots whose voices have ended since the last call, writing up to maxSlots of them to
        ended; returns how many ended. */
    int updateVoiceSlots (int* ended, int maxSlots) noexcept;

    /** [render] Takes the slots whose voices started since the last call (a note-on's), in slot order, writing up
        to maxSlots of them; returns how many started. */
    int takeStartedVoiceSlots (int* started, int maxSlots) noexcept;

    /** [render] The lowest free slots, up to count of them; returns how many were free. */
    int lowestFreeSlots (int* slots, int count) const noexcept;

    /** FluidSynth renders in blocks of this many frames; a note played between two starts with the next block. */
    static constexpr int blockFrames = 64;

    /** How many frames of FluidSynth's current block the output has had (0 at a block's start): a note played now
        starts sounding blockFrames - phase frames on (none when 0). -1 while upsampling. */
    int getBlockPhase() const noexcept { return upsampler != nullptr ? -1 : blockPhase; }

    /** [render] For a synthesiser made for correcting (and not upsampling), whose channels are set as the ones
        the note would play on: renders the note's first block (blockFrames frames) as FluidSynth starts it in voice
        slots that last held the given keys, one for each of its voices in slot order, and leaves nothing sounding.
        False, with nothing written, when the keys' controllers differ or the keys cannot be set. */
    bool renderFirstBlock (int channel, int key, int velocity, const SlotKey* keys, int numKeys, float* left,
                           float* right) noexcept;

    /** Voices sounding now (for tests). */
    int getActiveVoiceCount() const noexcept;

private:
    SoundFontSynth() = default;

    SharedSoundFontPtr font;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int fontID = -1;
    double sampleRate = 44100.0;

    // Only when upsampling: FluidSynth's frames before upsampling, and the output of the last frame not yet
    // handed out.
    static constexpr int synthChunk = 256;
    std::unique_ptr<SoundFontUpsampler> upsampler;
    std::vector<float> synthLeft, synthRight, upLeft, upRight;
    int pendingStart = 0, pendingEnd = 0;

    // The voice slots in FluidSynth's order, whether each holds a voice, that voice's id and its key.
    std::vector<fluid_voice_t*> slotVoices;
    std::vector<char> slotBusy;
    std::vector<unsigned int> slotIds;
    std::vector<SlotKey> slotKeys;
    int busySlots = 0;

    SlotKey keyOf (fluid_voice_t*) const noexcept;

    int blockPhase = 0;

    // A correcting synthesiser's primer: the sample of the voices that set a slot's gains.
    std::vector<short> primerData;
    fluid_sample_t* primer = nullptr;
    bool makePrimer();

    /** Plays a voice of the font's first preset in every voice slot once: FluidSynth ramps a voice's gain over its
        first block from the last gain of its slot, so a new synthesiser's empty slots would fade notes in that a
        used one's would not. */
    void warmVoiceSlots();
    void renderUpsampled (float* left, float* right, int numFrames) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontSynth)
};

} // namespace zell
