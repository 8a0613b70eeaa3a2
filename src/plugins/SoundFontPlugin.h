#pragma once

#include "plugins/OwnPlugin.h"
#include "plugins/SoundFontSpread.h"
#include "plugins/SoundFontSynth.h"

namespace zell
{

/** The General MIDI instrument for project tracks: plays the track's MIDI through its own FluidSynth synthesiser
    on sixteen channels, channel 10 always on a drum kit of the font's percussion bank (128). The font is a chosen
    .sf2 file or, by default, "gm.sf2" beside the program. The user may force one program on every melodic channel
    and choose the drum kit.

    Threads: the setters, the preset lists and the names run on the message thread; initialise and deinitialise
    while the engine prepares or releases the graph; applyToBuffer on the audio thread. A synthesiser is replaced
    only off the audio thread, under synthLock, which the audio thread only ever tries: a block that finds it taken
    is skipped. A replaced synthesiser is deleted on the message thread. Type "soundFont". */
class SoundFontPlugin : public OwnPlugin
{
public:
    explicit SoundFontPlugin (const engine::PluginCreationInfo&);
    ~SoundFontPlugin() override;

    static constexpr const char* xmlTypeName = "soundFont";

    /** The font's file name without extension, "SoundFont" for the default font, or "SoundFont (missing gm.sf2)"
        when there is no synthesiser and no default font file. */
    juce::String getName() const override;
    juce::String getPluginType() const override { return xmlTypeName; }
    juce::String getShortName (int) const override { return "SF"; }
    juce::String getSelectableDescription() override { return "SoundFont GM Instrument"; }

    void initialise (const engine::PluginInitialisationInfo&) override;
    void deinitialise() override;
    void applyToBuffer (const engine::PluginRenderContext&) override;

    /** The upsampling delay above 96 kHz, for the rate the plugin was last initialised at. */
    double getLatencySeconds() override;

    /** Where an offline render spreads the notes (see setSynthsForOfflineRender), the plugin looks lookaheadSamples
        ahead there: the synthesisers then render that much at a time side by side rather than a block at a time. */
    double getRenderLatencySeconds() override;
    static constexpr int lookaheadSamples = 8192;

    /** [audio] Starts a render or playback afresh: nothing looked ahead at is kept. */
    void reset() override;

    int getNumOutputChannelsGivenInputs (int) override { return 2; }
    bool producesAudioWhenNoAudioInput() override { return true; }
    bool takesMidiInput() override { return true; }
    bool isSynth() override { return true; }

    /** Chooses a font file; a missing file or a folder stores an empty path, which plays the default font. The old
        synthesiser stays when no font can be had. */
    void setSoundFontFile (const juce::String& path);
    juce::String getSoundFontFile() const { return soundFontFile.get(); }

    /** The kit's preset number in the percussion bank, for channel 10. */
    void setDrumKit (int kit);
    int getDrumKit() const { return drumKit.get(); }

    /** A program forced on every channel but 10, or -1 to follow the MIDI's program changes. */
    void setInstrument (int program);
    int getInstrument() const { return instrument.get(); }

    /** [audio, or while not rendering] Releases every note, lifts the sustain pedals and centres the pitch wheels. */
    void allNotesOff() noexcept;

    /** (program number, name) pairs in ascending program number, one per number. */
    using PresetList = std::vector<std::pair<int, juce::String>>;

    /** The melodic presets (bank 0) and drum kits (bank 128) of the font the plugin plays. */
    PresetList getInstruments() const;
    PresetList getDrumKits() const;

    /** The chosen file's name with extension, or "gm.sf2 (default)". */
    juce::String getFontDisplayName() const;

    /** The chosen file, or the empty file for the default font. */
    juce::File getFontFile() const;

    /** Whether a synthesiser exists, and the rate it plays at (message thread). */
    bool hasSynth() const;
    double getSynthSampleRate() const;

    /** How many synthesisers of the font an offline render spreads the notes over: 0 (the default) for as many as
        the render thread pool has threads, at most autoRenderSynths (with more, each holds too few voices to make
        up for FluidSynth's own cost per block), and one above 96 kHz; 1 for the one synthesiser live playback
        uses; more for that many, at most maxRenderSynths. With reverb and chorus off voices add up, so the spread
        synthesisers' summed output is the one synthesiser's: a note goes to the synthesiser with the fewest voices,
        and where its voices start in slots that fade them in otherwise than one synthesiser's would (see
        SoundFontSynth::SlotKey), its first block is corrected. A channel on a preset with exclusive classes keeps
        to one synthesiser, and so, where the corrections cannot be had (while upsampling), does one on differently
        panned voices (a stereo pad). [message] */
    void setSynthsForOfflineRender (int count) noexcept { synthsForRender.store (count); }
    int getSynthsForOfflineRender() const noexcept { return synthsForRender.load(); }

    /** Of the notes an offline render spread, how many had their first block corrected, and how many needed it
        but could not have it (for tests; read after the render). */
    int getSpreadNotesCorrected() const noexcept { return spread != nullptr ? spread->getNotesCorrected() : 0; }
    int getSpreadNotesNotCorrected() const noexcept { return spread != nullptr ? spread->getNotesNotCorrected() : 0; }

    static constexpr int maxRenderSynths = SoundFontSpread::maxSynths, autoRenderSynths = SoundFontSpread::autoSynths;

    /** The synthesisers an offline render spreads over, for what setSynthsForOfflineRender was given. */
    static int synthsForOfflineRender (int wanted) noexcept;

    /** The lock held while a synthesiser is replaced; a block that finds it taken is skipped. */
    juce::SpinLock& getSwapLock() noexcept { return synthLock; }

    /** The process-wide font cache: the font for a path, or the default font. Any thread. */
    static SharedSoundFontPtr loadSharedFont (const juce::String& path);

    /** The default font, "gm.sf2" in the program's folder, loaded once per process; null when there is none. */
    static SharedSoundFontPtr getDefaultFont();

    /** The preset list of a font's bank. */
    static PresetList presetsOf (const SharedSoundFontPtr&, int bank);

private:
    static constexpr int renderChunk = 1024;

    juce::CachedValue<juce::String> soundFontFile;
    juce::String loadedPath;
    std::unique_ptr<SoundFontSynth> synth;
    double renderRate = 44100.0;
    juce::SpinLock synthLock;

    juce::CachedValue<int> drumKit;
    std::atomic<int> audioDrumKit{0};
    int appliedDrumKit = -1;
    juce::CachedValue<int> instrument;
    std::atomic<int> audioInstrument{-1};
    int appliedInstrument = -2;

    std::vector<float> renderLeft, renderRight;
    bool wasPlaying = false;

    // An offline render's spread (see setSynthsForOfflineRender): made on the render thread by the first block that
    // renders and kept until the plugin is deinitialised or its synthesiser is replaced.
    std::atomic<int> synthsForRender{0};
    std::unique_ptr<SoundFontSpread> spread;
    bool spreadFailed = false;

    double lastBlockEnd = -1.0;
    std::array<std::array<bool, 128>, 16> heldNotes{};

    // The message thread's view of what the live synthesiser plays, so names and preset lists never touch a
    // synthesiser that may be being swapped.
    mutable juce::CriticalSection fontLock;
    SharedSoundFontPtr currentFont;
    double currentRate = 0.0;

    /** Swaps a new synthesiser in and hands the old one to the message thread. */
    void installSynth (std::unique_ptr<SoundFontSynth>, const juce::String& path);

    void handleMidi (const juce::uint8* data, int size) noexcept;

    /** Every synthesiser the block plays: synth, then the spread's. */
    template <typename Fn>
    void forEachSynth (Fn&& fn) noexcept
    {
        fn (*synth);

        if (spread != nullptr)
            spread->forEachHelper (fn);
    }

    /** [render] Makes the helpers for an offline render; false when there are none to be had. */
    bool prepareSpread (int count);
    void dropSpread();
    void renderSpread (juce::AudioBuffer<float>&, int start, int numSamples, const engine::MidiMessageArray*) noexcept;
    void renderInto (juce::AudioBuffer<float>&, int start, int numSamples) noexcept;
    void renderDirect (juce::AudioBuffer<float>&, int start, int numSamples, const engine::MidiMessageArray*) noexcept;

    // Looking ahead in an offline render: the lookahead its graph was built with (0 for none), the MIDI not yet
    // rendered (stamped from renderedTo), what is rendered but not yet handed out (a ring, by sample position), and
    // the positions of the input, of what is rendered and of the output.
    std::atomic<int> renderLookahead{0};
    std::unique_ptr<engine::MidiMessageArray> aheadMidi;
    juce::AudioBuffer<float> aheadChunk;
    std::vector<float> aheadLeft, aheadRight;
    juce::int64 inputAt = 0, renderedTo = 0;
    void renderAhead (juce::AudioBuffer<float>&, int start, int numSamples, const engine::MidiMessageArray*,
                      bool spreading) noexcept;
    void followTransport (const engine::PluginRenderContext&) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontPlugin)
};

} // namespace zell
