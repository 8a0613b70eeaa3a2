/*
 * Wraps one FluidSynth synthesiser that plays a shared font from memory, with the library itself
 * loaded at run time. create makes the settings, the synthesiser and a font loader that reads
 * through the callbacks here, then plays every voice once to learn which voice sits in which slot.
 * MIDI calls pass straight to FluidSynth, and render writes its output directly or, at rates above
 * 96 kHz, through an upsampler. The slot methods tell which voices started or ended since the last
 * call and what panning each slot last held; renderFirstBlock takes such records to render how a
 * note fades in over them.
 */
#include "plugins/SoundFontSynth.h"

#include <fluidsynth.h>

#include <dlfcn.h>

#include <type_traits>

namespace zell
{

namespace
{
/** FluidSynth's functions, taken from the library by the first synthesiser (the start-up's font load makes one on a
    thread of its own). Linked in, FluidSynth and the sixty-odd libraries it pulls in would be loaded before main(),
    on the way to the first window. */
struct FluidSynth
{
    // decltype takes the types from fluidsynth.h without using the functions, so nothing here
    // needs them at link time.
    decltype (&::delete_fluid_sample) delete_fluid_sample = nullptr;
    decltype (&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype (&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype (&::fluid_preset_get_banknum) fluid_preset_get_banknum = nullptr;
    decltype (&::fluid_preset_get_name) fluid_preset_get_name = nullptr;
    decltype (&::fluid_preset_get_num) fluid_preset_get_num = nullptr;
    decltype (&::fluid_set_log_function) fluid_set_log_function = nullptr;
    decltype (&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype (&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype (&::fluid_sfloader_set_callbacks) fluid_sfloader_set_callbacks = nullptr;
    decltype (&::fluid_sfont_iteration_next) fluid_sfont_iteration_next = nullptr;
    decltype (&::fluid_sfont_iteration_start) fluid_sfont_iteration_start = nullptr;
    decltype (&::fluid_sample_set_sound_data) fluid_sample_set_sound_data = nullptr;
    decltype (&::fluid_synth_add_sfloader) fluid_synth_add_sfloader = nullptr;
    decltype (&::fluid_synth_alloc_voice) fluid_synth_alloc_voice = nullptr;
    decltype (&::fluid_synth_all_notes_off) fluid_synth_all_notes_off = nullptr;
    decltype (&::fluid_synth_all_sounds_off) fluid_synth_all_sounds_off = nullptr;
    decltype (&::fluid_synth_bank_select) fluid_synth_bank_select = nullptr;
    decltype (&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype (&::fluid_synth_get_active_voice_count) fluid_synth_get_active_voice_count = nullptr;
    decltype (&::fluid_synth_get_cc) fluid_synth_get_cc = nullptr;
    decltype (&::fluid_synth_get_pitch_bend) fluid_synth_get_pitch_bend = nullptr;
    decltype (&::fluid_synth_get_polyphony) fluid_synth_get_polyphony = nullptr;
    decltype (&::fluid_synth_get_program) fluid_synth_get_program = nullptr;
    decltype (&::fluid_synth_get_sfont_by_id) fluid_synth_get_sfont_by_id = nullptr;
    decltype (&::fluid_synth_get_voicelist) fluid_synth_get_voicelist = nullptr;
    decltype (&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
    decltype (&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype (&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
    decltype (&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype (&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype (&::fluid_synth_system_reset) fluid_synth_system_reset = nullptr;
    decltype (&::fluid_synth_start_voice) fluid_synth_start_voice = nullptr;
    decltype (&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
    decltype (&::fluid_voice_gen_get) fluid_voice_gen_get = nullptr;
    decltype (&::fluid_voice_gen_set) fluid_voice_gen_set = nullptr;
    decltype (&::fluid_voice_get_channel) fluid_voice_get_channel = nullptr;
    decltype (&::fluid_voice_get_id) fluid_voice_get_id = nullptr;
    decltype (&::fluid_voice_is_playing) fluid_voice_is_playing = nullptr;
    decltype (&::new_fluid_defsfloader) new_fluid_defsfloader = nullptr;
    decltype (&::new_fluid_sample) new_fluid_sample = nullptr;
    decltype (&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype (&::new_fluid_synth) new_fluid_synth = nullptr;
    // Kept after loading because holdOpenMPToOneThread looks up one more function through it.
    void* handle = nullptr;
    // create checks this before it calls through any of the pointers.
    bool loaded = false;
};

/** Loaded once for the process and never unloaded; when the library or a function is missing, loaded is false. */
const FluidSynth& fluid()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait for it.
    static const FluidSynth library = []
    {
        FluidSynth functions;
        // RTLD_NOW resolves every symbol here, so a library that lacks something fails now and not
        // in the middle of a render. RTLD_LOCAL keeps its symbols out of other lookups, hence the
        // handle.
        functions.handle = dlopen ("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);

        if (functions.handle == nullptr)
        {
            const auto* reason = dlerror();
            juce::Logger::writeToLog ("SoundFonts are silent: libfluidsynth.so.3 could not be loaded (" +
                                      juce::String::fromUTF8 (reason != nullptr ? reason : "no reason given") + ").");
            return functions;
        }

        const auto take = [handle = functions.handle] (auto& function, const char* name)
        {
            // function is a reference here, and the reference has to come off to leave the pointer
            // type for the cast.
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            return function != nullptr;
        };

        // The chain stops at the first name that is not found. The pointers after it stay null,
        // and loaded is false for the whole set.
        functions.loaded = take (functions.delete_fluid_sample, "delete_fluid_sample") &&
                           take (functions.delete_fluid_settings, "delete_fluid_settings") &&
                           take (functions.delete_fluid_synth, "delete_fluid_synth") &&
                           take (functions.fluid_preset_get_banknum, "fluid_preset_get_banknum") &&
                           take (functions.fluid_preset_get_name, "fluid_preset_get_name") &&
                           take (functions.fluid_preset_get_num, "fluid_preset_get_num") &&
                           take (functions.fluid_set_log_function, "fluid_set_log_function") &&
                           take (functions.fluid_settings_setint, "fluid_settings_setint") &&
                           take (functions.fluid_settings_setnum, "fluid_settings_setnum") &&
                           take (functions.fluid_sfloader_set_callbacks, "fluid_sfloader_set_callbacks") &&
                           take (functions.fluid_sfont_iteration_next, "fluid_sfont_iteration_next") &&
                           take (functions.fluid_sfont_iteration_start, "fluid_sfont_iteration_start") &&
                           take (functions.fluid_sample_set_sound_data, "fluid_sample_set_sound_data") &&
                           take (functions.fluid_synth_add_sfloader, "fluid_synth_add_sfloader") &&
                           take (functions.fluid_synth_alloc_voice, "fluid_synth_alloc_voice") &&
                           take (functions.fluid_synth_all_notes_off, "fluid_synth_all_notes_off") &&
                           take (functions.fluid_synth_all_sounds_off, "fluid_synth_all_sounds_off") &&
                           take (functions.fluid_synth_bank_select, "fluid_synth_bank_select") &&
                           take (functions.fluid_synth_cc, "fluid_synth_cc") &&
                           take (functions.fluid_synth_get_active_voice_count, "fluid_synth_get_active_voice_count") &&
                           take (functions.fluid_synth_get_cc, "fluid_synth_get_cc") &&
                           take (functions.fluid_synth_get_pitch_bend, "fluid_synth_get_pitch_bend") &&
                           take (functions.fluid_synth_get_polyphony, "fluid_synth_get_polyphony") &&
                           take (functions.fluid_synth_get_program, "fluid_synth_get_program") &&
                           take (functions.fluid_synth_get_sfont_by_id, "fluid_synth_get_sfont_by_id") &&
                           take (functions.fluid_synth_get_voicelist, "fluid_synth_get_voicelist") &&
                           take (functions.fluid_synth_noteoff, "fluid_synth_noteoff") &&
                           take (functions.fluid_synth_noteon, "fluid_synth_noteon") &&
                           take (functions.fluid_synth_pitch_bend, "fluid_synth_pitch_bend") &&
                           take (functions.fluid_synth_program_change, "fluid_synth_program_change") &&
                           take (functions.fluid_synth_sfload, "fluid_synth_sfload") &&
                           take (functions.fluid_synth_system_reset, "fluid_synth_system_reset") &&
                           take (functions.fluid_synth_start_voice, "fluid_synth_start_voice") &&
                           take (functions.fluid_synth_write_float, "fluid_synth_write_float") &&
                           take (functions.fluid_voice_gen_get, "fluid_voice_gen_get") &&
                           take (functions.fluid_voice_gen_set, "fluid_voice_gen_set") &&
                           take (functions.fluid_voice_get_channel, "fluid_voice_get_channel") &&
                           take (functions.fluid_voice_get_id, "fluid_voice_get_id") &&
                           take (functions.fluid_voice_is_playing, "fluid_voice_is_playing") &&
                           take (functions.new_fluid_defsfloader, "new_fluid_defsfloader") &&
                           take (functions.new_fluid_sample, "new_fluid_sample") &&
                           take (functions.new_fluid_settings, "new_fluid_settings") &&
                           take (functions.new_fluid_synth, "new_fluid_synth");
        return functions;
    }();

    return library;
}

/** FluidSynth reads the font through these, from the shared font's memory rather than from its file. */
struct MemoryHandle
{
    // Shares ownership, so the font's memory outlives its place in the cache for as long as
    // FluidSynth has it open.
    SharedSoundFontPtr font;
    fluid_long_long_t position = 0;
};

void* openFont (const char* filename)
{
    // The name is the loaderName that create passes to fluid_synth_sfload, not a path. A null
    // handle tells FluidSynth that the font could not be opened.
    if (auto font = SoundFontCache::findByLoaderName (filename))
        return new MemoryHandle{std::move (font), 0};

    return nullptr;
}

int readFont (void* buffer, fluid_long_long_t count, void* handle)
{
    auto& h = *static_cast<MemoryHandle*> (handle);
    const auto size = (fluid_long_long_t)h.font->data.getSize();

    // A read that would pass the end fails whole and leaves the position alone: at 90 of 100
    // bytes, a count of 10 is served and 11 is not.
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
    // As with fseek, the offset counts from the start, from the position or, for the remaining
    // origin, from the end. With 100 bytes, -20 from the end gives 80.
    const auto base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h.position : size;
    const auto target = base + offset;

    // The end itself is a valid target, so seeking there and calling tellFont gives the size.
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
    // Lets go of this handle's share of the font as well.
    delete static_cast<MemoryHandle*> (handle);
    return FLUID_OK;
}

/** FluidSynth would log from the audio thread (a missing preset is a warning), so it logs nowhere. */
void silenceFluidSynthLog()
{
    // The log functions belong to the library, not to one synthesiser, so setting them once serves
    // the whole process.
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
                            fluid().fluid_set_log_function (level, nullptr, nullptr);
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

    // Set before the lookup, so that a thread does not search again when the function is not
    // there.
    held = true;

    using SetNumThreads = void (*) (int);

    // FluidSynth's OpenMP is among the libraries it brought, which only its own handle finds.
    if (auto* setNumThreads = reinterpret_cast<SetNumThreads> (dlsym (fluid().handle, "omp_set_num_threads")))
        setNumThreads (1);
}

// The rates FluidSynth is run at. Output rates above the upper one are reached by upsampling.
constexpr double lowestRate = 8000.0, highestRate = 96000.0;
} // namespace

int SoundFontSynth::upsamplingFactor (double rate) noexcept
{
    // 96000 is played directly, 176400 and 192000 get a factor of 2, and 384000 gets 4.
    return rate > 2.0 * highestRate ? 4 : rate > highestRate ? 2 : 1;
}

double SoundFontSynth::playableRate (double rate) noexcept
{
    // The factor is divided out before the limits apply: 192000 / 2 gives 96000, and 4000 is
    // raised to 8000. A rate of zero or less stands for 44100.
    return juce::jlimit (lowestRate, highestRate, rate > 0.0 ? rate / upsamplingFactor (rate) : 44100.0);
}

int SoundFontSynth::latencySamplesAt (double rate) noexcept
{
    return SoundFontUpsampler::latencyFor (upsamplingFactor (rate));
}

bool SoundFontSynth::loadLibrary()
{
    // The first call does the loading, so an early one takes that wait away from the first create.
    return fluid().loaded;
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::create (SharedSoundFontPtr font, double rate, Use use)
{
    if (font == nullptr || !fluid().loaded)
        return {};

    silenceFluidSynthLog();
    holdOpenMPToOneThread();

    // From here on every early return runs the destructor, which frees whatever has been made so
    // far, so the steps below need no clean-up of their own.
    std::unique_ptr<SoundFontSynth> s (new SoundFontSynth());
    s->font = std::move (font);
    s->sampleRate = playableRate (rate);

    if (const auto factor = upsamplingFactor (rate); factor > 1)
    {
        // renderUpsampled asks for at most synthChunk frames at a time, so the buffers made here
        // are large enough and a render need not allocate.
        s->upsampler = std::make_unique<SoundFontUpsampler> (factor);
        s->synthLeft.assign ((size_t)synthChunk, 0.0f);
        s->synthRight.assign ((size_t)synthChunk, 0.0f);
        s->upLeft.assign ((size_t)(synthChunk * factor), 0.0f);
        s->upRight.assign ((size_t)(synthChunk * factor), 0.0f);
    }

    s->settings = fluid().new_fluid_settings();

    if (s->settings == nullptr)
        return {};

    // All of these come before new_fluid_synth, which takes its set-up from them.
    fluid().fluid_settings_setnum (s->settings, "synth.sample-rate", s->sampleRate);
    fluid().fluid_settings_setnum (s->settings, "synth.gain", outputGain);
    // Without reverb and chorus the voices simply add up, and SoundFontSpread depends on that to
    // split them over several synthesisers.
    fluid().fluid_settings_setint (s->settings, "synth.reverb.active", 0);
    fluid().fluid_settings_setint (s->settings, "synth.chorus.active", 0);
    // This turns off FluidSynth's own locking, so one synthesiser must not be called from two
    // threads at once.
    fluid().fluid_settings_setint (s->settings, "synth.threadsafe-api", 0);
    fluid().fluid_settings_setint (s->settings, "synth.cpu-cores", 1);
    fluid().fluid_settings_setint (s->settings, "synth.midi-channels", 16);
    fluid().fluid_settings_setint (s->settings, "synth.audio-channels", 1);
    // A listing synthesiser parses the whole font but reads its samples only for a preset it plays (none).
    const bool listing = use == Use::listingPresets;
    fluid().fluid_settings_setint (s->settings, "synth.dynamic-sample-loading", listing ? 1 : 0);

    // One voice is enough for a synthesiser that plays nothing.
    if (listing)
        fluid().fluid_settings_setint (s->settings, "synth.polyphony", 1);

    fluid().fluid_settings_setint (s->settings, "synth.lock-memory", 0);

    s->synth = fluid().new_fluid_synth (s->settings);

    if (s->synth == nullptr)
        return {};

    auto* loader = fluid().new_fluid_defsfloader (s->settings);

    if (loader == nullptr)
        return {};

    // Set before the font is loaded, because fluid_synth_sfload already opens and reads it through
    // them.
    fluid().fluid_sfloader_set_callbacks (loader, openFont, readFont, seekFont, tellFont, closeFont);
    fluid().fluid_synth_add_sfloader (s->synth, loader); // the synthesiser owns it from here

    // Selecting the presets on the channels would read their samples.
    s->fontID = fluid().fluid_synth_sfload (s->synth, s->font->loaderName.toRawUTF8(), listing ? 0 : 1);

    // A font that cannot be loaded gives no synthesiser at all, rather than a silent one.
    if (s->fontID == FLUID_FAILED)
        return {};

    // Warming plays notes, which would make a listing synthesiser read the samples it is meant to
    // leave alone.
    if (!listing)
        s->warmVoiceSlots();

    // Without its primer a corrector would refuse every note, so none is handed out.
    if (use == Use::correcting && !s->makePrimer())
        return {};

    return s;
}

SoundFontSynth::~SoundFontSynth()
{
    if (synth != nullptr)
        fluid().delete_fluid_synth (synth);

    // After the synthesiser: its voices may still point at the sample.
    if (primer != nullptr)
        fluid().delete_fluid_sample (primer);

    // Last of all, since the synthesiser was made from the settings and they must outlive it.
    if (settings != nullptr)
        fluid().delete_fluid_settings (settings);
}

void SoundFontSynth::noteOn (int channel, int key, int velocity) noexcept
{
    fluid().fluid_synth_noteon (synth, channel, key, velocity);
}

void SoundFontSynth::noteOff (int channel, int key) noexcept
{
    fluid().fluid_synth_noteoff (synth, channel, key);
}

void SoundFontSynth::controller (int channel, int number, int value) noexcept
{
    fluid().fluid_synth_cc (synth, channel, number, value);
}

void SoundFontSynth::pitchWheel (int channel, int value) noexcept
{
    fluid().fluid_synth_pitch_bend (synth, channel, value);
}

void SoundFontSynth::programChange (int channel, int program) noexcept
{
    fluid().fluid_synth_program_change (synth, channel, program);
}

void SoundFontSynth::selectMelodicProgram (int channel, int program) noexcept
{
    // A bank select takes effect with the next program change, so it has to come first.
    fluid().fluid_synth_bank_select (synth, channel, 0);
    fluid().fluid_synth_program_change (synth, channel, program);
}

SoundFontSynth::Program SoundFontSynth::getProgram (int channel) const noexcept
{
    int fontId = 0, bank = 0, program = 0;

    // A channel whose program cannot be read gives the default Program.
    if (fluid().fluid_synth_get_program (synth, channel, &fontId, &bank, &program) != FLUID_OK)
        return {};

    return {bank, program};
}

int SoundFontSynth::getController (int channel, int number) const noexcept
{
    int value = 0;
    // A controller that cannot be read looks the same as one set to 0.
    return fluid().fluid_synth_get_cc (synth, channel, number, &value) == FLUID_OK ? value : 0;
}

void SoundFontSynth::copyChannelsFrom (const SoundFontSynth& other) noexcept
{
    const auto& f = fluid();

    for (int channel = 0; channel < 16; ++channel)
    {
        // Bank selects wait for the next program change, data entry acts on the parameter chosen, and 120 to 127
        // are commands rather than settings.
        for (int number = 0; number < 120; ++number)
        {
            // Sending one of these as a plain value would not restore a setting: a data entry, for
            // instance, would change whichever parameter happens to be chosen.
            if (number == 0 || number == 32 || number == 6 || number == 38 || (number >= 96 && number <= 101))
                continue;

            // Only differences are sent, so two synthesisers fresh from create need no controller
            // calls.
            if (const auto value = other.getController (channel, number); value != getController (channel, number))
                f.fluid_synth_cc (synth, channel, number, value);
        }

        // Bank and program are compared together, so the right program in the wrong bank is set
        // again too.
        if (const auto program = other.getProgram (channel); !(program == getProgram (channel)))
        {
            // The drum channel keeps to the percussion bank.
            if (channel != drumChannel)
                f.fluid_synth_bank_select (synth, channel, program.bank);

            f.fluid_synth_program_change (synth, channel, program.program);
        }

        // The wheel's centre, which stands if the other synthesiser's value cannot be read.
        int bend = 8192;
        f.fluid_synth_get_pitch_bend (other.synth, channel, &bend);
        f.fluid_synth_pitch_bend (synth, channel, bend);
    }
}

void SoundFontSynth::releaseNotes (int channel) noexcept
{
    // The notes still sound through their release, whereas soundsOff ends them at once.
    fluid().fluid_synth_all_notes_off (synth, channel);
}

void SoundFontSynth::soundsOff (int channel) noexcept
{
    fluid().fluid_synth_all_sounds_off (synth, channel);
}

void SoundFontSynth::systemReset() noexcept
{
    fluid().fluid_synth_system_reset (synth);
}

// Fills every voice of a new synthesiser with notes, records which voice is in which slot, then
// silences and resets it. It belongs before any channel is set up, since the reset would undo
// that.
void SoundFontSynth::warmVoiceSlots()
{
    int bank = -1, program = -1;
    forEachPreset (
        [&] (int b, int p, const char*)
        {
            // Takes the first preset outside bank 128, the percussion bank, as the notes are
            // played on channel 0.
            if (bank < 0 && b < 128)
            {
                bank = b;
                program = p;
            }
        });

    // A font with percussion alone leaves slotVoices empty, and the slot methods then report
    // nothing.
    if (bank < 0)
        return;

    fluid().fluid_synth_bank_select (synth, 0, bank);
    fluid().fluid_synth_program_change (synth, 0, program);
    const auto polyphony = fluid().fluid_synth_get_polyphony (synth);

    // A key may start several voices or none, so the voice count decides when to stop. A preset
    // that leaves too many keys silent ends the loop after 512 notes.
    for (int i = 0; i < 4 * 128 && fluid().fluid_synth_get_active_voice_count (synth) < polyphony; ++i)
    {
        // Each key comes round up to four times (key 5 at 5, 133, 261 and 389) and is let go
        // before it is struck again. No block is rendered in between, so the released voices have
        // no time to end and still fill their slots.
        fluid().fluid_synth_noteoff (synth, 0, i % 128);
        fluid().fluid_synth_noteon (synth, 0, i % 128, 127);
    }

    // With every slot playing, the voice list is the slots in their order.
    if (fluid().fluid_synth_get_active_voice_count (synth) == polyphony && polyphony > 0)
    {
        // Only a full list can be read this way: one free slot would be missing from it, and every
        // later voice would appear a place too low.
        slotVoices.assign ((size_t)polyphony, nullptr);
        fluid().fluid_synth_get_voicelist (synth, slotVoices.data(), polyphony, -1);
        // The slots are marked free because the notes are cut below. Their keys stay, since a
        // slot's last panning is what the next voice there starts from.
        slotBusy.assign ((size_t)polyphony, 0);
        slotIds.assign ((size_t)polyphony, 0);
        slotKeys.resize ((size_t)polyphony);

        for (size_t i = 0; i < slotVoices.size(); ++i)
            slotKeys[i] = keyOf (slotVoices[i]);

        // One empty place makes the order doubtful, so the whole mapping is given up rather than
        // used in part.
        if (std::any_of (slotVoices.begin(), slotVoices.end(), [] (auto* v) { return v == nullptr; }))
            slotVoices.clear();
    }

    // Whole blocks of FluidSynth's, so that what is played next starts where a new synthesiser's would.
    float left[64], right[64];
    // One block sounds the notes, one after the cut hands the slots back, and one follows the
    // reset; all three are thrown away. They bypass render, and being whole blocks they leave
    // blockPhase right without counting them.
    fluid().fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
    fluid().fluid_synth_all_sounds_off (synth, -1);
    fluid().fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
    fluid().fluid_synth_system_reset (synth);
    fluid().fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
}

void SoundFontSynth::render (float* left, float* right, int numFrames) noexcept
{
    if (upsampler != nullptr)
    {
        // blockPhase is not counted on this path, and renderFirstBlock turns away a synthesiser
        // that upsamples.
        renderUpsampled (left, right, numFrames);
        return;
    }

    fluid().fluid_synth_write_float (synth, numFrames, left, 0, 1, right, 0, 1);
    // Tells how far into one of its blocks FluidSynth stands. With blocks of 64, renders of 100
    // and then 30 frames leave it at 36 and then 2.
    blockPhase = (blockPhase + std::max (0, numFrames)) % blockFrames;
}

bool SoundFontSynth::makePrimer()
{
    // Any sound does: a primer's block is never heard, it only leaves its gains in its slot.
    primerData.assign (4 * blockFrames, 8192);
    primer = fluid().new_fluid_sample();

    // The last argument, 0, makes FluidSynth use primerData in place instead of copying it, so the
    // data must stay put and unchanged while the primer exists.
    return primer != nullptr &&
           fluid().fluid_sample_set_sound_data (primer, primerData.data(), nullptr, (unsigned int)primerData.size(),
                                                (unsigned int)sampleRate, 0) == FLUID_OK;
}

// Renders the first block of a note as it sounds in slots that last held the given keys. Primers
// with those pans go through the slots first and are cut, and then the note takes the same slots.
// Afterwards nothing sounds and FluidSynth is at a block boundary again, so a second call can
// follow at once.
bool SoundFontSynth::renderFirstBlock (int channel, int key, int velocity, const SlotKey* keys, int numKeys,
                                       float* left, float* right) noexcept
{
    // From the middle of a block each write below would cover parts of two blocks, and the result
    // would not be the note's first block.
    if (primer == nullptr || upsampler != nullptr || numKeys <= 0 || blockPhase != 0)
        return false;

    // One channel's controllers at a time: the primers all sound on the note's channel.
    for (int i = 1; i < numKeys; ++i)
        if (keys[i].panController != keys[0].panController || keys[i].balanceController != keys[0].balanceController)
            return false;

    const auto& f = fluid();
    // The channel's own pan (10) and balance (8), to be put back later. A value that cannot be
    // read stays at -1, which setController leaves out.
    int pan = -1, balance = -1;
    f.fluid_synth_get_cc (synth, channel, 10, &pan);
    f.fluid_synth_get_cc (synth, channel, 8, &balance);
    const auto setController = [&] (int number, int value)
    {
        if (value >= 0)
            f.fluid_synth_cc (synth, channel, number, value);
    };

    // A primer's gains come from the channel's controllers together with its own pan and balance,
    // so both are set as the key had them.
    setController (10, keys[0].panController);
    setController (8, keys[0].balanceController);
    bool primed = true;

    // Every slot is free here, so the primers take the lowest ones in order, as the note's voices will after them.
    for (int v = 0; v < numKeys && primed; ++v)
    {
        auto* voice = f.fluid_synth_alloc_voice (synth, primer, channel, 60, 127);
        // A failure ends the loop but not the method: the blocks below still clear the primers
        // that did start, and the controllers are put back before it returns false.
        primed = voice != nullptr;

        if (primed)
        {
            // Set between allocating and starting, so that the voice has its panning from its very
            // first block.
            f.fluid_voice_gen_set (voice, GEN_PAN, keys[v].pan);
            f.fluid_voice_gen_set (voice, GEN_CUSTOM_BALANCE, keys[v].balance);
            f.fluid_synth_start_voice (synth, voice);
        }
    }

    // A block leaves each primer's gains in its slot, and a block after the cut hands the slots back.
    float scratchLeft[blockFrames], scratchRight[blockFrames];
    f.fluid_synth_write_float (synth, blockFrames, scratchLeft, 0, 1, scratchRight, 0, 1);
    f.fluid_synth_all_sounds_off (synth, channel);
    f.fluid_synth_write_float (synth, blockFrames, scratchLeft, 0, 1, scratchRight, 0, 1);
    // Put back before the note starts: its own panning follows the channel's present settings, and
    // only the fade towards it begins at the primers' gains.
    setController (10, pan);
    setController (8, balance);

    if (!primed)
        return false;

    f.fluid_synth_noteon (synth, channel, key, velocity);
    f.fluid_synth_write_float (synth, blockFrames, left, 0, 1, right, 0, 1);
    // The cut and one more block free the note's slots, because the next call counts on every slot
    // being free.
    f.fluid_synth_all_sounds_off (synth, channel);
    f.fluid_synth_write_float (synth, blockFrames, scratchLeft, 0, 1, scratchRight, 0, 1);
    return true;
}

void SoundFontSynth::renderUpsampled (float* left, float* right, int numFrames) noexcept
{
    const auto factor = upsampler->getFactor();

    while (numFrames > 0)
    {
        // Frames left from the last call are used up before FluidSynth renders more, since one of
        // its frames can yield more than a call wants.
        if (pendingStart == pendingEnd)
        {
            // Only as many of FluidSynth's frames as this call needs, so that events keep their time.
            const auto frames = std::min (synthChunk, (numFrames + factor - 1) / factor);
            // With a factor of 2, a call for 5 frames renders (5 + 1) / 2 = 3, which become 6; the
            // sixth waits for the next call. synthChunk only splits long calls into several
            // rounds.
            fluid().fluid_synth_write_float (synth, frames, synthLeft.data(), 0, 1, synthRight.data(), 0, 1);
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
    auto* sfont = fluid().fluid_synth_get_sfont_by_id (synth, fontID);

    if (sfont == nullptr)
        return;

    // The place in the list is kept in the font itself, so a callback must not begin another
    // iteration over the same font.
    fluid().fluid_sfont_iteration_start (sfont);

    while (auto* preset = fluid().fluid_sfont_iteration_next (sfont))
        callback (fluid().fluid_preset_get_banknum (preset), fluid().fluid_preset_get_num (preset),
                  fluid().fluid_preset_get_name (preset));
}

bool SoundFontSynth::presetNeedsOneSynth (int bank, int program, bool pannedApart) noexcept
{
    // Channel 0 is left on this preset and its voices are cut, so this suits a synthesiser kept
    // for asking, not one that is playing.
    fluid().fluid_synth_bank_select (synth, 0, bank);
    fluid().fluid_synth_program_change (synth, 0, program);
    constexpr int keysAtOnce = 16, maxVoices = 128;
    fluid_voice_t* voices[maxVoices]{};
    bool exclusive = false, panned = false, anyPan = false;
    float firstPan = 0.0f;

    // Zones split by key and by velocity, so every key is played soft, medium and hard.
    for (int step = 0; step < 3 * 128 && !exclusive && !(pannedApart && panned); step += keysAtOnce)
    {
        // step / 128 picks the velocity (1, 64 or 127) and step % 128 the first of 16 keys: step
        // 144 plays keys 16 to 31 at 64.
        for (int key = step % 128; key < step % 128 + keysAtOnce; ++key)
            fluid().fluid_synth_noteon (synth, 0, key, 1 + 63 * (step / 128));

        // A round with fewer voices than the one before would otherwise leave old pointers at the
        // end of the list.
        std::fill (std::begin (voices), std::end (voices), nullptr);
        fluid().fluid_synth_get_voicelist (synth, voices, maxVoices, -1);

        for (auto* v : voices)
        {
            if (v == nullptr)
                continue;

            // Class 0 means that the voice belongs to no exclusive class.
            exclusive = exclusive || fluid().fluid_voice_gen_get (v, GEN_EXCLUSIVECLASS) != 0.0f;
            const auto pan = fluid().fluid_voice_gen_get (v, GEN_PAN);
            // firstPan is kept across all keys and velocities, so a preset that places low keys
            // left and high keys right counts as panned, just like a stereo pair on one key.
            panned = panned || (anyPan && pan != firstPan);
            firstPan = anyPan ? firstPan : pan;
            anyPan = true;
        }

        fluid().fluid_synth_all_sounds_off (synth, 0);
    }

    // Exclusive classes count in any case, because a voice can cut another only within its own
    // synthesiser. Differing pans count only where the caller asks.
    return exclusive || (pannedApart && panned);
}

int SoundFontSynth::countVoicesOfNote (int bank, int program, int key, int velocity) noexcept
{
    // Channel 0 is left on this preset, and anything else sounding there is cut along with the
    // note.
    fluid().fluid_synth_bank_select (synth, 0, bank);
    fluid().fluid_synth_program_change (synth, 0, program);
    // Voices already playing are taken off, so that only what the note adds is counted.
    const auto before = fluid().fluid_synth_get_active_voice_count (synth);
    fluid().fluid_synth_noteon (synth, 0, key, velocity);
    const auto count = fluid().fluid_synth_get_active_voice_count (synth) - before;
    fluid().fluid_synth_all_sounds_off (synth, 0);

    // A block hands the silenced voices back to their slots.
    float left[64], right[64];
    fluid().fluid_synth_write_float (synth, 64, left, 0, 1, right, 0, 1);
    // A note can also end other voices as it starts, which could bring the difference below zero.
    return std::max (0, count);
}

// Gathers what decides a voice's left and right gains: its own pan and balance, and controllers 10
// and 8 of its channel as they stand at this moment.
SoundFontSynth::SlotKey SoundFontSynth::keyOf (fluid_voice_t* voice) const noexcept
{
    SlotKey key;
    key.pan = fluid().fluid_voice_gen_get (voice, GEN_PAN);
    key.balance = fluid().fluid_voice_gen_get (voice, GEN_CUSTOM_BALANCE);
    const auto channel = fluid().fluid_voice_get_channel (voice);
    fluid().fluid_synth_get_cc (synth, channel, 10, &key.panController);
    fluid().fluid_synth_get_cc (synth, channel, 8, &key.balanceController);
    return key;
}

// Lists, in rising order, the slots whose recorded voice has ended since the last call, and
// refreshes the keys of those still playing.
int SoundFontSynth::updateVoiceSlots (int* ended, int maxSlots) noexcept
{
    // FluidSynth settles the state of the voices that the last render ended when a call of its API returns.
    fluid().fluid_synth_get_active_voice_count (synth);
    int count = 0;

    // With no busy slot the walk ends at once, which keeps an idle synthesiser cheap.
    for (size_t i = 0; i < slotVoices.size() && busySlots > 0; ++i)
    {
        if (slotBusy[i] == 0)
            continue;

        auto* voice = slotVoices[i];

        // FluidSynth uses its voices again for later notes, so one that plays under another id
        // means that the recorded one has ended. takeStartedVoiceSlots will then report the new
        // one.
        if (fluid().fluid_voice_is_playing (voice) && fluid().fluid_voice_get_id (voice) == slotIds[i])
        {
            slotKeys[i] = keyOf (voice); // a pan change while it plays is where its gains end
            continue;
        }

        // The key is left as last refreshed, so getSlotKey can still tell what the slot held when
        // its voice ended.
        slotBusy[i] = 0;
        --busySlots;

        // The slot is freed before this check, so a list that is too short loses its number but
        // not the change of state.
        if (count < maxSlots)
            ended[count++] = (int)i;
    }

    return count;
}

// Lists, in rising order, the slots with a voice not yet reported, and records its id and key so
// that the next call passes it over.
int SoundFontSynth::takeStartedVoiceSlots (int* started, int maxSlots) noexcept
{
    int count = 0;

    for (size_t i = 0; i < slotVoices.size(); ++i)
    {
        auto* voice = slotVoices[i];

        if (!fluid().fluid_voice_is_playing (voice))
            continue;

        const auto id = fluid().fluid_voice_get_id (voice);

        // A known id was reported before. Another id in a busy slot means that the voice was
        // replaced before its end was seen, and the slot is reported as started again.
        if (slotBusy[i] != 0 && slotIds[i] == id)
            continue;

        // A slot taken over while still marked busy is already in the count, so only a free one
        // adds to it.
        busySlots += slotBusy[i] == 0 ? 1 : 0;
        slotBusy[i] = 1;
        slotIds[i] = id;
        slotKeys[i] = keyOf (voice);

        if (count < maxSlots)
            started[count++] = (int)i;
    }

    return count;
}

// Goes by the marks of the last update: a voice that has ended since then still holds its slot
// until updateVoiceSlots runs.
int SoundFontSynth::lowestFreeSlots (int* slots, int count) const noexcept
{
    int found = 0;

    for (size_t i = 0; i < slotBusy.size() && found < count; ++i)
        if (slotBusy[i] == 0)
            slots[found++] = (int)i;

    return found;
}

int SoundFontSynth::getActiveVoiceCount() const noexcept
{
    return fluid().fluid_synth_get_active_voice_count (synth);
}

} // namespace zell
