/*
 * Plays one MIDI stream on several synthesisers of one font, whose outputs are meant to be summed.
 * Messages become timed events in a queue, and renderTo plays that queue out up to a frame, giving
 * an event to its target synthesiser or to all of them. A note-on is not queued: startNote renders
 * up to its frame first, so that the choice of synthesiser and the slots the note takes rest on
 * voices as they stand then. Where those slots differ from the modelled slots of one synthesiser,
 * a correction goes into a buffer that render adds to the first output. Messages are ignored until
 * prepare has succeeded.
 */
#include "plugins/SoundFontSpread.h"

#include "engine/RenderThreadPool.h"

namespace zell
{

SoundFontSpread::~SoundFontSpread() = default;

int SoundFontSpread::countFor (int wanted) noexcept
{
    // A wish above zero is taken up to maxSynths, so 40 gives 16. Zero or less follows the pool:
    // 12 threads give 6 and 4 give 4. A result of 1 is possible, which prepare would raise to 2.
    if (wanted > 0)
        return std::min (wanted, maxSynths);

    return juce::jlimit (1, autoSynths, engine::RenderThreadPool::getInstance().getConcurrency());
}

bool SoundFontSpread::prepare (SoundFontSynth& firstSynth, HeldNotes& held, int count, int maxFrames, double sampleRate)
{
    drop();
    // At least one helper is made, since isPrepared goes by the helpers alone.
    count = juce::jlimit (2, maxSynths, count);
    first = &firstSynth;
    heldNotes = &held;
    // Sized before the parallel loop, so that each job writes an element of its own and nothing
    // moves meanwhile.
    helpers.resize ((size_t)(count - 1));
    const auto font = first->getFont();

    // Each load of the font takes a while, so the helpers are made side by side.
    engine::RenderThreadPool::getInstance().parallelFor (
        count - 1, [&] (int i) { helpers[(size_t)i] = SoundFontSynth::create (font, sampleRate); });

    // The probe plays presets only to look at their voices, so it is kept apart from the helpers,
    // whose sound reaches the outputs.
    probe = SoundFontSynth::create (font, sampleRate);
    corrector = SoundFontSynth::create (font, sampleRate, SoundFontSynth::Use::correcting);

    // A missing corrector is not a failure: the notes are then spread without corrections.
    if (probe == nullptr || std::any_of (helpers.begin(), helpers.end(), [] (const auto& h) { return h == nullptr; }))
    {
        drop();
        return false;
    }

    // They play on from where the first is: its programs, controllers and pitch wheels.
    forEachHelper ([this] (SoundFontSynth& s) { s.copyChannelsFrom (*first); });

    // Banks 0 to 128 by 128 programs, found at bank * 128 + program, so bank 128 with program 0 is
    // entry 16384.
    presetNeedsOne.assign (129 * 128, -1);
    channelOwner.fill (-1);

    for (int channel = 0; channel < 16; ++channel)
    {
        const auto program = first->getProgram (channel);
        // Later messages tell only of changes, so what the first already plays has to be read
        // here.
        channelBank[(size_t)channel] = program.bank;
        channelProgram[(size_t)channel] = program.program;
        pedalDown[(size_t)channel] = first->getController (channel, 64) >= 64;
    }

    outputs.resize ((size_t)count);

    for (auto& out : outputs)
    {
        out.left.assign ((size_t)maxFrames, 0.0f);
        out.right.assign ((size_t)maxFrames, 0.0f);
    }

    events.clear();
    // push plays the list out when it is full, so the vector does not grow during a render.
    events.reserve (16384);
    done = 0;
    // A note at the last frame sounds less than a block later and its first block lasts one block,
    // so two blocks past the longest render are enough.
    correctionLeft.assign ((size_t)maxFrames + 2 * SoundFontSynth::blockFrames, 0.0f);
    correctionRight.assign ((size_t)maxFrames + 2 * SoundFontSynth::blockFrames, 0.0f);
    notesCorrected = notesNotCorrected = 0;

    // The helpers start their blocks where the first is in its, so that a note starts at the same frame whichever
    // plays it.
    if (const auto phase = first->getBlockPhase(); phase > 0)
        for (auto& h : helpers)
            h->render (outputs.front().left.data(), outputs.front().right.data(), phase);

    // Off a block boundary the corrector would refuse every note. Without it correctsFirstBlocks
    // is false, and channels of differently panned voices keep to one synthesiser.
    if (corrector != nullptr && (first->getBlockPhase() < 0 || corrector->getBlockPhase() != 0))
        corrector.reset();

    // As an event's target -1 means every synthesiser, so a note-off for a key that no spread note
    // has played yet still reaches the note wherever it sounds.
    for (auto& channel : keyOwner)
        channel.fill (-1);

    // One synthesiser's slots start as every synthesiser's do after it is made.
    const auto slots = first->getNumVoiceSlots();
    // One synthesiser whose slots are not followed, or differ in number, leaves the lists below
    // empty, and that turns the corrections off.
    bool followed = first->followsVoiceSlots();
    forEachHelper ([&] (SoundFontSynth& s)
                   { followed = followed && s.followsVoiceSlots() && s.getNumVoiceSlots() == slots; });
    oneSynthOwner.clear();
    oneSynthKeys.clear();
    standsFor.clear();

    if (followed)
    {
        oneSynthOwner.assign ((size_t)slots, -1);
        oneSynthKeys.resize ((size_t)slots);
        standsFor.assign ((size_t)count, std::vector<int> ((size_t)slots, -1));
        slotScratch.assign ((size_t)slots, 0);

        // Clears out voices that ended earlier. No slot stands for another yet, so the reported
        // ones are not looked at.
        first->updateVoiceSlots (slotScratch.data(), (int)slotScratch.size());
        forEachHelper ([this] (SoundFontSynth& s)
                       { s.updateVoiceSlots (slotScratch.data(), (int)slotScratch.size()); });

        // What the first still sounds (playing it alone does not follow its slots) stands for itself.
        first->takeStartedVoiceSlots (slotScratch.data(), (int)slotScratch.size());

        for (int i = 0; i < slots; ++i)
        {
            // Free slots get their key too, because the next note to take one fades in from what
            // it last held.
            oneSynthKeys[(size_t)i] = first->getSlotKey (i);

            if (first->isSlotBusy (i))
            {
                oneSynthOwner[(size_t)i] = 0;
                standsFor[0][(size_t)i] = i;
            }
        }
    }

    return true;
}

// The correction buffers, the slot lists and the pointer to the first stay as they are until the
// next prepare replaces them.
void SoundFontSpread::drop()
{
    helpers.clear();
    probe.reset();
    corrector.reset();
    outputs.clear();
    events.clear();
    done = 0;
}

void SoundFontSpread::clearCorrections() noexcept
{
    std::fill (correctionLeft.begin(), correctionLeft.end(), 0.0f);
    std::fill (correctionRight.begin(), correctionRight.end(), 0.0f);
}

// The answer is kept for each bank and program, as the probe may have to play 128 keys at three
// velocities to find it.
bool SoundFontSpread::channelKeepsToOneSynth (int channel) noexcept
{
    const auto forced = forcedProgram >= 0 && channel != SoundFontSynth::drumChannel;
    // A forced program counts as bank 0, whatever bank the channel last chose.
    const auto bank = forced ? 0 : juce::jlimit (0, 128, channelBank[(size_t)channel]);
    const auto program = forced ? forcedProgram : juce::jlimit (0, 127, channelProgram[(size_t)channel]);
    auto& known = presetNeedsOne[(size_t)(bank * 128 + program)];

    // Whether differing pans matter depends on correctsFirstBlocks, which stays the same from one
    // prepare to the next, so the answer can be kept that long.
    if (known < 0)
        known = probe->presetNeedsOneSynth (bank, program, !correctsFirstBlocks()) ? 1 : 0;

    return known == 1;
}

void SoundFontSpread::apply (SoundFontSynth& s, const Event& e) noexcept
{
    const auto channel = e.data[0] & 0x0f;
    const int a = e.data[1], b = e.data[2];

    // Caught before the switch, which would mask 0xff to 0xf0 and ignore it.
    if (e.data[0] == 0xff)
        return s.systemReset();

    switch (e.data[0] & 0xf0)
    {
    case 0x90:
        if (e.restartsNote)
            s.noteOff (channel, a);

        s.noteOn (channel, a, b);
        break;
    case 0x80:
        s.noteOff (channel, a);
        break;
    case 0xb0:
        // Controller 120 arrives here in two meanings. From addSoundsOff it has cuts set and ends
        // the voices at once; from the stream it releases the notes, as 123 does.
        if (e.cuts)
            s.soundsOff (channel);
        else if (a == 123 || a == 120)
            s.releaseNotes (channel);
        else
            s.controller (channel, a, b);
        break;
    case 0xc0:
        s.programChange (channel, a);
        break;
    case 0xe0:
        // The second data byte holds the upper seven bits: 0 and 64 give 8192, the wheel's centre.
        s.pitchWheel (channel, b * 128 + a);
        break;
    default:
        break;
    }
}

// Each synthesiser walks the whole event list by itself and skips what is aimed at another, so
// they can run side by side: each writes only its own output.
void SoundFontSpread::renderTo (int frame) noexcept
{
    const auto count = getNumSynths();
    const auto from = done;

    const auto renderOne = [this, from, frame] (int index)
    {
        auto& s = synthAt (index);
        auto* left = outputs[(size_t)index].left.data();
        auto* right = outputs[(size_t)index].right.data();
        int at = from;

        for (const auto& e : events)
        {
            // An event past the frame is pulled back to it. From 0 to frame 100 with two events at
            // 30, 30 frames are rendered, both events are applied, and the last 70 frames follow.
            if (const auto eventAt = std::min (e.at, frame); eventAt > at)
            {
                s.render (left + at, right + at, eventAt - at);
                at = eventAt;
            }

            if (e.target < 0 || e.target == index)
                apply (s, e);
        }

        if (frame > at)
            s.render (left + at, right + at, frame - at);
    };

    // Handing work to the pool costs more than an idle synthesiser's silence, so only the synthesisers at work go
    // to it, and only when there are two of them.
    std::array<int, maxSynths> busy{};
    int numBusy = 0;

    for (int i = 0; i < count; ++i)
    {
        // Only events aimed at this synthesiser count as work; those for every one would make all
        // of them busy.
        const auto targeted =
            std::any_of (events.begin(), events.end(), [i] (const Event& e) { return e.target == i; });

        if (synthAt (i).getActiveVoiceCount() > 0 || targeted)
            busy[(size_t)numBusy++] = i;
    }

    if (numBusy >= 2 && frame - from >= minParallelFrames)
    {
        engine::RenderThreadPool::getInstance().parallelFor (numBusy, [&] (int i) { renderOne (busy[(size_t)i]); });

        // busy is in rising order, so one walk finds the synthesisers missing from it. They still
        // render, to fill their outputs and keep their blocks in step.
        for (int i = 0, b = 0; i < count; ++i)
            if (b < numBusy && busy[(size_t)b] == i)
                ++b;
            else
                renderOne (i);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            renderOne (i);
    }

    // The corrector plays nothing between its corrections, but its channels follow every synthesiser's.
    if (corrector != nullptr)
        for (const auto& e : events)
            if (const auto type = e.data[0] & 0xf0; type == 0xb0 || type == 0xc0 || type == 0xe0 || e.data[0] == 0xff)
                apply (*corrector, e);

    events.clear();
    done = frame;
}

// Frees the modelled synthesiser's slot for each voice that has ended, and leaves there the key
// the voice ended with, for the next note to be compared against.
void SoundFontSpread::followEndedVoices() noexcept
{
    if (oneSynthOwner.empty())
        return;

    auto* ended = slotScratch.data();
    const auto room = (int)slotScratch.size();

    for (int index = 0; index < getNumSynths(); ++index)
    {
        auto& s = synthAt (index);
        auto& map = standsFor[(size_t)index];
        const auto numEnded = s.updateVoiceSlots (ended, room);

        for (int i = 0; i < numEnded; ++i)
        {
            const auto slot = ended[i];

            // A voice that started when the model had no free slot stands for none, and its end
            // changes nothing there.
            if (const auto one = map[(size_t)slot]; one >= 0)
            {
                oneSynthOwner[(size_t)one] = -1;
                oneSynthKeys[(size_t)one] = s.getSlotKey (slot);
                map[(size_t)slot] = -1;
            }
        }
    }
}

int SoundFontSpread::chooseSynthForNote (int channel, int key) noexcept
{
    const auto count = getNumSynths();
    const auto busyOf = [this] (int i) { return synthAt (i).getBusySlotCount(); };
    auto& owner = keyOwner[(size_t)channel][(size_t)key];

    // Drums all on the first, so that their exclusive classes cut one another as in one synthesiser; a held or
    // sustained key where its note is, since the new note ends that one.
    if (channel == SoundFontSynth::drumChannel)
        return 0;

    // Once the key is up and the pedal too, its next note is free to go to another synthesiser.
    if (owner >= 0 && ((*heldNotes)[(size_t)channel][(size_t)key] || pedalDown[(size_t)channel]))
        return owner;

    if (channelKeepsToOneSynth (channel))
    {
        // Chosen when the channel first needs it and kept until a reset or the next prepare, even
        // when the program changes.
        auto& whole = channelOwner[(size_t)channel];

        if (whole < 0)
            for (int i = whole = 0; i < count; ++i)
                if (busyOf (i) < busyOf (whole))
                    whole = (juce::int8)i;

        return whole;
    }

    // Ties go to the lowest index: busy counts of 5, 3 and 3 choose synthesiser 1.
    int least = 0;

    for (int i = 1; i < count; ++i)
        if (busyOf (i) < busyOf (least))
            least = i;

    // Where no correction can be had, a channel of differently panned voices keeps to one (channelKeepsToOneSynth).
    return least;
}

// The order is fixed: render up to the note, free the ended slots, choose, read the free slots'
// keys, and only then start the note, which overwrites those keys.
void SoundFontSpread::startNote (const Event& e) noexcept
{
    renderTo (e.at);
    followEndedVoices();
    const auto channel = e.data[0] & 0x0f;
    const auto target = chooseSynthForNote (channel, e.data[1]);
    auto& s = synthAt (target);
    keyOwner[(size_t)channel][e.data[1]] = (juce::int8)target;

    // What the slots the note will take last held, in this synthesiser and in one playing every note.
    constexpr int maxVoices = 32;
    std::array<int, maxVoices> freeSlots{};
    std::array<SoundFontSynth::SlotKey, maxVoices> spreadKeys, oneKeys;
    // At most 32 slots are read, so a note of more voices cannot be matched and counts as not
    // corrected.
    const auto numFree = oneSynthOwner.empty() ? 0 : s.lowestFreeSlots (freeSlots.data(), maxVoices);

    for (int i = 0; i < numFree; ++i)
        spreadKeys[(size_t)i] = s.getSlotKey (freeSlots[(size_t)i]);

    apply (s, e);

    if (oneSynthOwner.empty())
        return;

    // The new voices take one synthesiser's lowest free slots, in order.
    auto* started = slotScratch.data();
    const auto numStarted = s.takeStartedVoiceSlots (started, (int)slotScratch.size());
    auto& map = standsFor[(size_t)target];
    size_t one = 0;
    // More voices than listed slots means that some voice took a slot whose earlier key was not
    // read.
    bool followed = numStarted <= numFree;
    bool same = true;

    for (int i = 0; i < numStarted; ++i)
    {
        // The search only moves forward: with slots 0 and 2 taken, two voices get 1 and 3.
        while (one < oneSynthOwner.size() && oneSynthOwner[one] >= 0)
            ++one;

        // One synthesiser would have no slot left for this voice, and what it would do then is not
        // modelled.
        if (one == oneSynthOwner.size())
        {
            followed = false;
            break;
        }

        if (i < maxVoices)
        {
            oneKeys[(size_t)i] = oneSynthKeys[one];
            // A key belongs to the slot it was read from, so the voices must have started in just
            // the listed slots, in that order.
            followed = followed && started[i] == freeSlots[(size_t)i];
            same = same && !(followed && spreadKeys[(size_t)i] != oneKeys[(size_t)i]);
        }

        oneSynthOwner[one] = (juce::int8)target;
        oneSynthKeys[one] = s.getSlotKey (started[i]);
        map[(size_t)started[i]] = (int)one;
    }

    // The voices fade in as one synthesiser's would, so neither counter moves.
    if (followed && same)
        return;

    if (followed && correctsFirstBlocks())
        correctFirstBlock (target, e, spreadKeys.data(), oneKeys.data(), numStarted);
    else
        ++notesNotCorrected;
}

void SoundFontSpread::correctFirstBlock (int target, const Event& e, const SoundFontSynth::SlotKey* spreadKeys,
                                         const SoundFontSynth::SlotKey* oneKeys, int numVoices) noexcept
{
    const auto& s = synthAt (target);
    const auto channel = e.data[0] & 0x0f;
    constexpr auto block = SoundFontSynth::blockFrames;
    float asSpread[2][block], asOne[2][block];

    if (!corrector->renderFirstBlock (channel, e.data[1], e.data[2], spreadKeys, numVoices, asSpread[0], asSpread[1]) ||
        !corrector->renderFirstBlock (channel, e.data[1], e.data[2], oneKeys, numVoices, asOne[0], asOne[1]))
    {
        ++notesNotCorrected;
        return;
    }

    // The note sounds from the synthesiser's next block on.
    const auto from = e.at + (block - s.getBlockPhase()) % block;

    // With blocks of 64, a note at 100 and a phase of 10 give 154, while a phase of 0 gives 100
    // itself. A block that would not fit is left out whole.
    if (from + block > (int)correctionLeft.size())
    {
        ++notesNotCorrected;
        return;
    }

    for (int i = 0; i < block; ++i)
    {
        // Added rather than stored, since the first blocks of several notes can overlap. The
        // difference takes out the fade the note got and puts in the one it would have had.
        correctionLeft[(size_t)(from + i)] += asOne[0][i] - asSpread[0][i];
        correctionRight[(size_t)(from + i)] += asOne[1][i] - asSpread[1][i];
    }

    ++notesCorrected;
}

void SoundFontSpread::push (const Event& e) noexcept
{
    // A full list is played out up to here first, so no message is lost.
    if (events.size() == events.capacity())
        renderTo (e.at);

    events.push_back (e);
}

// Held keys, pedal, bank and program are updated as a message comes in, not when it is played,
// because the choice for the next note reads them.
void SoundFontSpread::add (int at, const juce::uint8* data, int size) noexcept
{
    // System messages and stray data bytes are left out here; a 0xff let through would be taken
    // for a reset by apply.
    if (size < 1 || data[0] >= 0xf0 || data[0] < 0x80 || !isPrepared())
        return;

    Event e;
    // Frames already rendered cannot change, so a message for frame 50 that follows a note at 80
    // is played at 80.
    e.at = std::max (done, juce::jlimit (0, getMaxFrames(), at));
    e.data[0] = data[0];
    e.data[1] = size > 1 ? (juce::uint8) (data[1] & 0x7f) : 0;
    e.data[2] = size > 2 ? (juce::uint8) (data[2] & 0x7f) : 0;
    const auto channel = e.data[0] & 0x0f;
    auto& held = (*heldNotes)[(size_t)channel][e.data[1]];

    // Every synthesiser hears everything but the notes.
    switch (e.data[0] & 0xf0)
    {
    case 0x90:
        if (e.data[2] > 0)
        {
            // Read before it is set below: it tells whether the key was down before this note.
            e.restartsNote = held;
            startNote (e);
            held = true;
            return;
        }

        // A note-on of velocity 0 is a note-off in MIDI, and a missing velocity byte counts as 0
        // too.
        e.data[0] = (juce::uint8) (0x80 | channel);
        [[fallthrough]];

    case 0x80:
        held = false;
        e.target = keyOwner[(size_t)channel][e.data[1]];
        break;

    case 0xb0:
        // Bank selects on the drum channel go no further, while controller 32 on other channels is
        // passed on without being recorded.
        if (e.data[1] == 123 || e.data[1] == 120)
            (*heldNotes)[(size_t)channel] = {};
        else if (channel == SoundFontSynth::drumChannel && (e.data[1] == 0 || e.data[1] == 32))
            return;
        else if (e.data[1] == 0)
            channelBank[(size_t)channel] = e.data[2];
        else if (e.data[1] == 64)
            pedalDown[(size_t)channel] = e.data[2] >= 64;
        break;

    case 0xc0:
        // Left before channelProgram is written, so that it does not take a program the
        // synthesisers are not sent.
        if (channel == SoundFontSynth::drumChannel || forcedProgram >= 0)
            return;

        channelProgram[(size_t)channel] = e.data[1];
        break;

    case 0xe0:
        break;

    default:
        return;
    }

    push (e);
}

void SoundFontSpread::addSoundsOff (int at, int channel) noexcept
{
    if (!isPrepared())
        return;

    for (int ch = 0; ch < 16; ++ch)
    {
        if (channel >= 0 && ch != channel)
            continue;

        Event e;
        e.at = std::max (done, juce::jlimit (0, getMaxFrames(), at));
        // apply takes the channel from the status byte, so -1 queues sixteen events, one for each
        // channel.
        e.data[0] = (juce::uint8) (0xb0 | ch);
        e.data[1] = 120;
        e.cuts = true;
        (*heldNotes)[(size_t)ch] = {};
        push (e);
    }
}

void SoundFontSpread::addReset (int at) noexcept
{
    if (!isPrepared())
        return;

    Event e;
    e.at = std::max (done, juce::jlimit (0, getMaxFrames(), at));
    e.data[0] = 0xff;
    *heldNotes = {};
    channelBank.fill (0);
    channelProgram.fill (0);
    channelOwner.fill (-1);
    pedalDown = {};
    push (e);
}

void SoundFontSpread::render (int numFrames) noexcept
{
    const auto n = juce::jlimit (0, getMaxFrames(), numFrames);
    renderTo (n);

    // The first blocks corrected: what falls in this render is added to the first synthesiser's output, and the
    // rest moves to the front for the next.
    if (!correctionLeft.empty() && n > 0)
    {
        auto* left = outputs.front().left.data();
        auto* right = outputs.front().right.data();
        const auto rest = (int)correctionLeft.size() - n;

        for (int i = 0; i < n; ++i)
        {
            left[i] += correctionLeft[(size_t)i];
            right[i] += correctionRight[(size_t)i];
        }

        // With 640 values and a render of 512, the last 128 move to the front and the 512 after
        // them are cleared. The target lies before the source, so a forward copy is right even
        // where they overlap.
        std::copy (correctionLeft.begin() + n, correctionLeft.end(), correctionLeft.begin());
        std::copy (correctionRight.begin() + n, correctionRight.end(), correctionRight.begin());
        std::fill (correctionLeft.begin() + rest, correctionLeft.end(), 0.0f);
        std::fill (correctionRight.begin() + rest, correctionRight.end(), 0.0f);
    }

    // add holds messages back to done, so a value left here would make the next render's messages
    // late.
    done = 0;
}

} // namespace zell
