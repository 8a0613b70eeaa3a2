#pragma once

#include "plugins/SoundFontSynth.h"

#include <array>
#include <memory>
#include <vector>

namespace zell
{

/** Several synthesisers of one font playing one stream of MIDI as the first of them alone would, side by side on
    the render pool: for offline renders, where one synthesiser's voices would take the longest of any job.

    With reverb and chorus off voices add up, so the synthesisers' summed output is the one synthesiser's: a note
    goes to the synthesiser with the fewest voices, and where its voices start in slots that fade them in otherwise
    than one synthesiser's would (see SoundFontSynth::SlotKey), a corrector renders its first block both ways and
    the difference is added. Drums stay on the first synthesiser; a channel on a preset with exclusive classes keeps
    to one synthesiser, and so, where the corrections cannot be had (while upsampling), does one on differently
    panned voices (a stereo pad). A held or sustained key stays where its note is.

    Threads: the render thread that plays the first synthesiser (offline: prepare allocates and loads the font). */
class SoundFontSpread
{
public:
    static constexpr int maxSynths = 16, autoSynths = 6;

    /** How many synthesisers to spread over for what was asked: 0 for as many as the render thread pool has
        threads, at most autoSynths (with more, each holds too few voices to make up for FluidSynth's own cost per
        block); otherwise that many, at most maxSynths. */
    static int countFor (int wanted) noexcept;

    /** Which keys of each channel sound, shared with the user's own playing of the first synthesiser. */
    using HeldNotes = std::array<std::array<bool, 128>, 16>;

    SoundFontSpread() = default;
    ~SoundFontSpread();

    /** Makes count - 1 helpers of first's font (count 2..maxSynths) for renders of up to maxFrames frames at once,
        their channels set as first's are; false, with nothing made, when they cannot be had. */
    bool prepare (SoundFontSynth& first, HeldNotes& held, int count, int maxFrames, double sampleRate);

    /** Lets the helpers go; the counters stay. */
    void drop();

    bool isPrepared() const noexcept { return !helpers.empty(); }
    const SoundFontSynth* getFirstSynth() const noexcept { return first; }
    int getNumSynths() const noexcept { return (int)helpers.size() + 1; }
    int getMaxFrames() const noexcept { return outputs.empty() ? 0 : (int)outputs.front().left.size(); }

    /** A program forced on every channel but the drums (-1 for none): program changes are then not followed. */
    void setForcedProgram (int program) noexcept { forcedProgram = program; }

    /** Calls fn for every synthesiser besides the first: the helpers, then the corrector. */
    template <typename Fn>
    void forEachHelper (Fn&& fn) noexcept
    {
        for (auto& h : helpers)
            fn (*h);

        if (corrector != nullptr)
            fn (*corrector);
    }

    /** A MIDI message at a frame of the next render, in order. A note-on renders every synthesiser up to it, so
        that its choice sees which voices have ended. */
    void add (int at, const juce::uint8* data, int size) noexcept;

    /** A channel's voices (every channel's for -1) ended at once, or a system reset, at a frame of the next render. */
    void addSoundsOff (int at, int channel) noexcept;
    void addReset (int at) noexcept;

    /** Renders numFrames (at most getMaxFrames()) through what was added, with the first blocks corrected; then
        getOutput gives each synthesiser's frames (their sum is the sound) and the next render starts at frame 0. */
    void render (int numFrames) noexcept;

    struct Output
    {
        std::vector<float> left, right;
    };

    const std::vector<Output>& getOutputs() const noexcept { return outputs; }

    /** Of the notes spread, how many had their first block corrected, and how many needed it but could not have it
        (for tests; counted from the last prepare). */
    int getNotesCorrected() const noexcept { return notesCorrected; }
    int getNotesNotCorrected() const noexcept { return notesNotCorrected; }

    /** Drops the corrections still to come (a render starting afresh). */
    void clearCorrections() noexcept;

private:
    struct Event
    {
        int at = 0;
        juce::int8 target = -1; // a synthesiser, or -1 for every one
        juce::uint8 data[3]{};
        bool restartsNote = false, cuts = false;
    };

    // A stretch shorter than one of FluidSynth's own blocks is not worth handing to the pool.
    static constexpr int minParallelFrames = 64;

    SoundFontSynth* first = nullptr;
    HeldNotes* heldNotes = nullptr;
    std::vector<std::unique_ptr<SoundFontSynth>> helpers;
    std::vector<Output> outputs;
    std::vector<Event> events;
    std::array<std::array<juce::int8, 128>, 16> keyOwner{};
    int done = 0, forcedProgram = -1;

    // The voice slots one synthesiser playing every note would have (which spread synthesiser's slot holds each
    // one's voice, or -1, and what each last held) and, for each spread synthesiser's slot, the one it stands for.
    // Empty when some synthesiser's slots are not followed.
    std::vector<juce::int8> oneSynthOwner;
    std::vector<SoundFontSynth::SlotKey> oneSynthKeys;
    std::vector<std::vector<int>> standsFor;
    std::vector<int> slotScratch;
    std::array<bool, 16> pedalDown{};

    // The corrector, a synthesiser whose channels hear what every spread one hears, renders a note's first block
    // both ways; the corrections not yet handed out, from the render's first frame on.
    std::unique_ptr<SoundFontSynth> corrector;
    std::vector<float> correctionLeft, correctionRight;
    int notesCorrected = 0, notesNotCorrected = 0;

    // What each channel plays, and what a synthesiser kept for asking found for each bank and program (-1 not yet
    // asked).
    std::unique_ptr<SoundFontSynth> probe;
    std::vector<juce::int8> presetNeedsOne;
    std::array<int, 16> channelBank{}, channelProgram{};
    std::array<juce::int8, 16> channelOwner{};

    SoundFontSynth& synthAt (int index) const noexcept { return index == 0 ? *first : *helpers[(size_t)(index - 1)]; }
    bool correctsFirstBlocks() const noexcept { return corrector != nullptr && !oneSynthOwner.empty(); }
    bool channelKeepsToOneSynth (int channel) noexcept;
    void push (const Event&) noexcept;
    void renderTo (int frame) noexcept;
    void followEndedVoices() noexcept;
    int chooseSynthForNote (int channel, int key) noexcept;
    void startNote (const Event&) noexcept;
    void correctFirstBlock (int target, const Event&, const SoundFontSynth::SlotKey* spreadKeys,
                            const SoundFontSynth::SlotKey* oneKeys, int numVoices) noexcept;
    static void apply (SoundFontSynth&, const Event&) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontSpread)
};

} // namespace zell
