#include "plugins/SoundFontSynth.h"

#include <fluidsynth.h>

#include <dlfcn.h>

namespace zell
{

namespace
{
/** FluidSynth reads the font through these, from the shared font's memory rather than from its file. */
struct MemoryHandle
{
    SharedSoundFontPtr font;
    fluid_long_long_t position = 0;
};

void* openFont (const char* filename)
{
    if (auto font = SoundFontCache::findByLoaderName (filename))
        return new MemoryHandle{std::move (font), 0};

    return nullptr;
}

int readFont (void* buffer, fluid_long_long_t count, void* handle)
{
    auto& h = *static_cast<MemoryHandle*> (handle);
    const auto size = (fluid_long_long_t)h.font->data.getSize();

    if (count < 0 || h.position + count > size)
        return FLUID_FAILED;

    std::memcpy (buffer, static_cast<const char*> (h.font->data.getData()) + h.position, (size_t)count);
    h.position += count;
    return FLUID_OK;
}

int seekFont (void* handle, fluid_long_long_t offset, int origin)
{
    auto& h = *static_cast<MemoryHandle*> (handle);
    const auto size = (fluid_long_long_t)h.font->data.getSize();
    const auto base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h.position : size;
    const auto target = base + offset;

    if (target < 0 || target > size)
        return FLUID_FAILED;

    h.position = target;
    return FLUID_OK;
}

fluid_long_long_t tellFont (void* handle)
{
    return static_cast<MemoryHandle*> (handle)->position;
}

int closeFont (void* handle)
{
    delete static_cast<MemoryHandle*> (handle);
    return FLUID_OK;
}

/** FluidSynth would log from the audio thread (a missing preset is a warning), so it logs nowhere. */
void silenceFluidSynthLog()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
                            fluid_set_log_function (level, nullptr, nullptr);
                    });
}

/** FluidSynth loads a font's samples in an OpenMP parallel region, whose worker threads then spin for a good part
    of a second: many synthesisers are made one after another (and side by side for a render), so each thread that
    makes one keeps OpenMP to itself. OpenMP's thread count is a setting of the calling thread. */
void holdOpenMPToOneThread()
{
    thread_local bool held = false;

    if (held)
        return;

    held = true;

    using SetNumThreads = void (*) (int);

    if (auto* setNumThreads = reinterpret_cast<SetNumThreads> (dlsym (RTLD_DEFAULT, "omp_set_num_threads")))
        setNumThreads (1);
}

constexpr double lowestRate = 8000.0, highestRate = 96000.0;
} // namespace

int SoundFontSynth::upsamplingFactor (double rate) noexcept
{
    return rate > 2.0 * highestRate ? 4 : rate > highestRate ? 2 : 1;
}

double SoundFontSynth::playableRate (double rate) noexcept
{
    return juce::jlimit (lowestRate, highestRate, rate > 0.0 ? rate / upsamplingFactor (rate) : 44100.0);
}

int SoundFontSynth::latencySamplesAt (double rate) noexcept
{
    return SoundFontUpsampler::latencyFor (upsamplingFactor (rate));
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::create (SharedSoundFontPtr font, double rate)
{
    if (font == nullptr)
        return {};

    silenceFluidSynthLog();
    holdOpenMPToOneThread();

    std::unique_ptr<SoundFontSynth> s (new SoundFontSynth());
    s->font = std::move (font);
    s->sampleRate = playableRate (rate);

    if (const auto factor = upsamplingFactor (rate); factor > 1)
    {
        s->upsampler = std::make_unique<SoundFontUpsampler> (factor);
        s->synthLeft.assign ((size_t)synthChunk, 0.0f);
        s->synthRight.assign ((size_t)synthChunk, 0.0f);
        s->upLeft.assign ((size_t)(synthChunk * factor), 0.0f);
        s->upRight.assign ((size_t)(synthChunk * factor), 0.0f);
    }

    s->settings = new_fluid_settings();

    if (s->settings == nullptr)
        return {};

    fluid_settings_setnum (s->settings, "synth.sample-rate", s->sampleRate);
    fluid_settings_setnum (s->settings, "synth.gain", outputGain);
    fluid_settings_setint (s->settings, "synth.reverb.active", 0);
    fluid_settings_setint (s->settings, "synth.chorus.active", 0);
    fluid_settings_setint (s->settings, "synth.threadsafe-api", 0);
    fluid_settings_setint (s->settings, "synth.cpu-cores", 1);
    fluid_settings_setint (s->settings, "synth.midi-channels", 16);
    fluid_settings_setint (s->settings, "synth.audio-channels", 1);
    fluid_settings_setint (s->settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setint (s->settings, "synth.lock-memory", 0);

    s->synth = new_fluid_synth (s->settings);

    if (s->synth == nullptr)
        return {};

    auto* loader = new_fluid_defsfloader (s->settings);

    if (loader == nullptr)
        return {};

    fluid_sfloader_set_callbacks (loader, openFont, readFont, seekFont, tellFont, closeFont);
    fluid_synth_add_sfloader (s->synth, loader); // the synthesiser owns it from here

    s->fontID = fluid_synth_sfload (s->synth, s->font->loaderName.toRawUTF8(), 1);

    if (s->fontID == FLUID_FAILED)
        return {};

    s->warmVoiceSlots();
    return s;
}

SoundFontSynth::~SoundFontSynth()
{
    if (synth != nullptr)
        delete_fluid_synth (synth);

    if (settings != nullptr)
        delete_fluid_settings (settings);
}

void SoundFontSynth::noteOn (int channel, int key, int velocity) noexcept
{
    fluid_synth_noteon (synth, channel, key, velocity);
}

void SoundFontSynth::noteOff (int channel, int key) noexcept
{
    fluid_synth_noteoff (synth, channel, key);
}

void SoundFontSynth::controller (int channel, int number, int value) noexcept
{
    fluid_synth_cc (synth, channel, number, value);
}

void SoundFontSynth::pitchWheel (int channel, int value) noexcept
{
    fluid_synth_pitch_bend (synth, channel, value);
}

void SoundFontSynth::programChange (int channel, int program) noexcept
{
    fluid_synth_program_change (synth, channel, program);
}

void SoundFontSynth::selectMelodicProgram (int channel, int program) noexcept
{
    fluid_synth_bank_select (synth, channel, 0);
    fluid_synth_program_change (synth, channel, program);
}

void SoundFontSynth::releaseNotes (int channel) noexcept
{
    fluid_synth_all_notes_off (synth, channel);
}

void SoundFontSynth::soundsOff (int channel) noexcept
{
    fluid_synth_all_sounds_off (synth, channel);
}

void SoundFontSynth::systemReset() noexcept
{
    fluid_synth_system_reset (synth);
}

void SoundFontSynth::warmVoiceSlots()
{
    int bank = -1, program = -1;
    forEachPreset (
        [&] (int b, int p, const char*)
        {
            if (bank < 0 && b < 128)
            {
                bank = b;
                program = p;
            }
        });

    if (bank < 0)
        return;

    fluid_synth_bank_select (synth, 0, bank);
    fluid_synth_program_change (synth, 0, program);
    const auto polyphony = fluid_synth_get_polyphony (synth);

    for (int i = 0; i < 4 * 128 && fluid_synth_get_active_voice_count (synth) < polyphony; ++i)
    {
        fluid_synth_noteoff (synth, 0, i % 128);
        fluid_synth_noteon (synth, 0, i % 128, 127);
    }

    // Whole blocks of FluidSynth's, so that what is played next starts where a new synthesiser's would.
    float left[64], right[64];
    fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
    fluid_synth_all_sounds_off (synth, -1);
    fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
    fluid_synth_system_reset (synth);
    fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
}

void SoundFontSynth::render (float* left, float* right, int numFrames) noexcept
{
    if (upsampler != nullptr)
        renderUpsampled (left, right, numFrames);
    else
        fluid_synth_write_float (synth, numFrames, left, 0, 1, right, 0, 1);
}

void SoundFontSynth::renderUpsampled (float* left, float* right, int numFrames) noexcept
{
    const auto factor = upsampler->getFactor();

    while (numFrames > 0)
    {
        if (pendingStart == pendingEnd)
        {
            // Only as many of FluidSynth's frames as this call needs, so that events keep their time.
            const auto frames = std::min (synthChunk, (numFrames + factor - 1) / factor);
            fluid_synth_write_float (synth, frames, synthLeft.data(), 0, 1, synthRight.data(), 0, 1);
            upsampler->process (synthLeft.data(), synthRight.data(), frames, upLeft.data(), upRight.data());
            pendingStart = 0;
            pendingEnd = frames * factor;
        }

        const auto n = std::min (numFrames, pendingEnd - pendingStart);
        std::copy_n (upLeft.data() + pendingStart, n, left);
        std::copy_n (upRight.data() + pendingStart, n, right);
        pendingStart += n;
        left += n;
        right += n;
        numFrames -= n;
    }
}

void SoundFontSynth::forEachPreset (const std::function<void (int, int, const char*)>& callback) const
{
    auto* sfont = fluid_synth_get_sfont_by_id (synth, fontID);

    if (sfont == nullptr)
        return;

    fluid_sfont_iteration_start (sfont);

    while (auto* preset = fluid_sfont_iteration_next (sfont))
        callback (fluid_preset_get_banknum (preset), fluid_preset_get_num (preset), fluid_preset_get_name (preset));
}

bool SoundFontSynth::presetNeedsOneSynth (int bank, int program) noexcept
{
    fluid_synth_bank_select (synth, 0, bank);
    fluid_synth_program_change (synth, 0, program);
    constexpr int keysAtOnce = 16, maxVoices = 128;
    fluid_voice_t* voices[maxVoices]{};
    bool exclusive = false, panned = false, anyPan = false;
    float firstPan = 0.0f;

    // Zones split by key and by velocity, so every key is played soft, medium and hard.
    for (int step = 0; step < 3 * 128 && !exclusive && !panned; step += keysAtOnce)
    {
        for (int key = step % 128; key < step % 128 + keysAtOnce; ++key)
            fluid_synth_noteon (synth, 0, key, 1 + 63 * (step / 128));

        std::fill (std::begin (voices), std::end (voices), nullptr);
        fluid_synth_get_voicelist (synth, voices, maxVoices, -1);

        for (auto* v : voices)
        {
            if (v == nullptr)
                continue;

            exclusive = exclusive || fluid_voice_gen_get (v, GEN_EXCLUSIVECLASS) != 0.0f;
            const auto pan = fluid_voice_gen_get (v, GEN_PAN);
            panned = panned || (anyPan && pan != firstPan);
            firstPan = anyPan ? firstPan : pan;
            anyPan = true;
        }

        fluid_synth_all_sounds_off (synth, 0);
    }

    return exclusive || panned;
}

int SoundFontSynth::getActiveVoiceCount() const noexcept
{
    return fluid_synth_get_active_voice_count (synth);
}

} // namespace zell
