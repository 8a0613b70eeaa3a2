/*
 * Answers the audio device's requests for samples: hands out a block already rendered ahead, or
 * takes the posted messages, turns due band events into notes, then renders and writes the sound.
 * Two players share the synthesisers and applyEvent. Block playback counts its own samples and
 * reads event times as seconds; synced playback follows a transport and reads them as beats. Both
 * rebuild the state at an arbitrary point by walking an event list from its start, so the lists
 * must be sorted by time. The logic for a device block runs before any of its sound is rendered.
 */
#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/devices/NullAudioIODevice.h"
#include "engine/model/TempoSequence.h"
#include "engine/playback/TransportControl.h"

// The audio callback: the mailbox, block playback and synced playback. Audio thread only: no lock but the one try of
// the mailbox, no allocation, no freeing (replaced lists are swapped back into the mailbox).

namespace
{
// Larger than any position in seconds or beats that playback reaches: stands for "no swap time
// left", and negated for "no earlier position".
constexpr double farAway = 1.0e18;

// Rounds a length to whole bars, with one bar as the least. With a 2 s bar, 7.9 s gives round
// (3.95) = 4 bars, so 8 s, and 0.3 s gives 2 s instead of a block with no length. Without a bar
// length (0 or less) the seconds pass through unchanged.
double snapToBars (double seconds, double bar) noexcept
{
    return bar > 0 ? std::max (1.0, std::round (seconds / bar)) * bar : seconds;
}

/** The bar index a block starts again with. The start is a bar line: a fill waiting for one starts there (-1 lets
    the bar-line step see bar 0 as new), while a queued block still waits for the next. */
template <typename Playback>
double firstBarIndex (const Playback& b) noexcept
{
    return b.fillPending ? -1.0 : 0.0;
}

// Guards the per-channel arrays and the 1 << channel shifts of the mute mask, which need 0 to 15.
bool isChannel (int channel) noexcept
{
    return channel >= 0 && channel < 16;
}
} // namespace

void SongPreviewPlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                          int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    // Without synthesisers there is nothing to render, and a work capacity of 0 would keep the
    // rendering loop below from ever advancing. The outputs are still cleared, since the device
    // plays whatever they hold.
    if (synths == nullptr || numSamples <= 0 || workCapacity <= 0)
    {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], juce::jmax (0, numSamples));

        return;
    }

    callbackCounter.fetch_add (1);
    const auto started = callbackTimes != nullptr ? juce::Time::getHighResolutionTicks() : 0;

    // A block of a stretch rendered ahead is handed out as it stands.
    if (stretchServed < stretchBlocks && numSamples == stretchBlockSize)
    {
        // The flag was kept for each block of the stretch, so it follows the block being heard and
        // not the last one rendered.
        playingFlag.store (stretchPlaying[(size_t)stretchServed]);
        writeOutput (outputs, numOutputs, 0, numSamples, stretchServed * numSamples);
        ++stretchServed;
    }
    else
    {
        // Reached when the stretch is used up or the device asks for another block size; what is
        // left of a stretch is then dropped, as its offsets are multiples of the old size.
        stretchServed = stretchBlocks = 0;
        // Decides below whether featureMix is added to the output. Left true from an earlier
        // block, it would mix that block's audio in again.
        featureMixed = false;

        // Each lane's pointer is read once, so the rest of this pass works with the same slot even
        // if another thread stores a new one. It comes before the panic, which reads blockSlots.
        for (int lane = 0; lane < numLanes; ++lane)
            blockSlots[(size_t)lane] = laneSlotPointers[(size_t)lane].load();

        if (panicRequested.exchange (false))
            panicNow();

        // If another thread holds the lock, the messages simply wait for a later callback; the
        // audio thread does not block.
        if (juce::SpinLock::ScopedTryLockType sl (mailbox.lock); sl.isLocked())
            takeMailbox();

        choosePadSpread();

        // A result above 1 renders several blocks in one go. The first is written now; with 4
        // blocks, the next three callbacks of the same size serve blocks 1 to 3 from offsets of 1,
        // 2 and 3 times numSamples. The mailbox is not looked at during those callbacks.
        if (const auto blocks = stretchLength (numSamples); blocks > 1)
        {
            renderStretch (numSamples, blocks);
            playingFlag.store (stretchPlaying[0]);
            writeOutput (outputs, numOutputs, 0, numSamples);
            stretchServed = 1;
        }
        else
        {
            // Runs once for the whole device block, whatever the number of pieces below: with 1024
            // samples and a work capacity of 512, the events of all 1024 are applied before the
            // first piece renders.
            runBlockLogic (numSamples);
            playingFlag.store (play.playing);
            // Wider than playingFlag, which reports block playback alone: rendering must also know
            // that synced playback is active.
            const auto playing = play.playing || synced.active;

            // Sound renders in pieces that fit the work lists.
            for (int done = 0; done < numSamples;)
            {
                const auto n = juce::jmin (workCapacity, numSamples - done);
                renderSources (n, playing);

                if (featureMixed)
                {
                    // featureMix covers the whole device block while the work lists start again at
                    // 0 for each piece, hence the offset on one side only.
                    juce::FloatVectorOperations::add (work[0].data(), featureMix[0].data() + done, n);
                    juce::FloatVectorOperations::add (work[1].data(), featureMix[1].data() + done, n);
                }

                writeOutput (outputs, numOutputs, done, n);
                done += n;
            }
        }
    }

    if (callbackTimes != nullptr)
        if (const auto i = numCallbackTimes.load(); i < callbackTimesCapacity)
        {
            // Stored in microseconds. Once the list is full, further callbacks are not recorded.
            callbackTimes[(size_t)i] = (float)(1.0e6 * juce::Time::highResolutionTicksToSeconds (
                                                           juce::Time::getHighResolutionTicks() - started));
            numCallbackTimes.store (i + 1);
        }
}

// Picks one player for the block. Synced playback wins over block playback when it is active and
// has an edit; active without an edit, it leaves the turn to block playback if that is playing.
void SongPreviewPlayer::runBlockLogic (int n) noexcept
{
    // Events are applied per device block.
    const auto blockPlayback = !(synced.active && syncedEdit.load() != nullptr) && play.playing;

    if (blockPlayback)
        runBlockPlayback (n);
    else if (synced.active && syncedEdit.load() != nullptr)
        runSynced (n);

    // Recordings still sounding when block playback stopped fade out.
    if (!blockPlayback)
        renderFeatureTails (n, 0, !featureMixed);

    // The take clock counts samples and moves on by whole device blocks, after the block's events
    // have been applied.
    if (capturing.load() && takeStarted.load())
        takeClock.fetch_add (n);
}

//======================================================================================================================
void SongPreviewPlayer::startDrumsAndLead() noexcept
{
    // Each resetSynths in takeMailbox is followed by this call, so the drums and the lead have
    // their programs before any event or live note reaches them. A negative lead program means no
    // lead is chosen.
    programChange (drumChannel, 0);

    if (play.leadProgram >= 0)
        programChange (leadChannel, play.leadProgram);
}

// Silences the 16 channels at once, both in the synthesisers and in the lanes that have a slot.
// Runs before the mailbox is taken, so notes posted for this same block still sound.
void SongPreviewPlayer::panicNow() noexcept
{
    for (int ch = 0; ch < 16; ++ch)
    {
        recordHeldNotesOff (ch);

        if (auto* s = synthForChannel (ch))
        {
            // Controller 64 is the sustain pedal. It is lifted as well as the sound being cut,
            // because a pedal left down would hold the notes that follow.
            synthOp (*s, opController, ch, 64, 0);
            synthOp (*s, opSoundsOff, ch);
        }

        if (const auto lane = laneForChannel (ch); lane >= 0 && blockSlots[(size_t)lane] != nullptr)
        {
            // A lane's messages go out on MIDI channel 1 whatever the band channel (JUCE counts
            // channels from 1): pedal up, then all notes off (123), then all sound off (120).
            addLaneMidi (lane, juce::MidiMessage::controllerEvent (1, 64, 0));
            addLaneMidi (lane, juce::MidiMessage::controllerEvent (1, 123, 0));
            addLaneMidi (lane, juce::MidiMessage::controllerEvent (1, 120, 0));
        }

        if (listener != nullptr)
            listener->channelSilenced (ch);
    }
}

// Applies the posted messages in a fixed order, not in the order they were posted, and must be
// called with the mailbox lock held. The order settles conflicts: new synthesisers come first so
// later resets reach them, a stop comes before the starts so a loop posted with it still plays,
// and live notes come last so they meet the new programs, mutes and volumes.
void SongPreviewPlayer::takeMailbox() noexcept
{
    auto& m = mailbox;

    if (m.synthsPending)
    {
        // The old set goes back into the slot; the message thread frees it.
        std::swap (synths, m.synths);
        m.synthsPending = false;
        padSpreading = false; // its first synthesiser has just gone back
        ++synthGeneration;
        resetSynths();
        startDrumsAndLead();
    }

    // Pending flags are cleared here, before the queued, swap and fill messages below are read, so
    // one posted together with the stop is kept.
    if (m.stop)
    {
        m.stop = false;
        play.playing = false;
        allNotesOff();
        play.queuedPending = play.queuedImmediate = play.fillPending = play.oneShotActive = play.swapPending = false;
    }

    if (m.loop.pending)
    {
        m.loop.pending = false;
        // The swap hands the old list back to the mailbox, which avoids freeing it here. An empty
        // new list leaves the player stopped.
        std::swap (play.current, m.loop.events);
        play.length = snapToBars (m.loop.length, m.loop.bar);
        play.eventIndex = 0;
        play.position = 0;
        play.playing = !play.current.empty();

        if (play.playing)
            startTakeClockIfWaiting();

        synced.active = false;
        play.barLength = m.loop.bar;
        play.barIndex = 0;
        play.queuedPending = play.queuedImmediate = play.swapPending = play.fillPending = play.oneShotActive = false;
        resetSynths();
        startDrumsAndLead();
    }

    if (m.intro.pending)
    {
        m.intro.pending = false;
        std::swap (play.current, m.intro.intro);
        // The main block waits in resume while the intro plays as a one-shot; runBlockPlayback
        // swaps it in at the intro's end. The take clock is not started here, unlike for a loop,
        // but at that later point.
        std::swap (play.resume, m.intro.main);
        play.length = snapToBars (m.intro.introLength, m.intro.bar);
        play.resumeLength = snapToBars (m.intro.mainLength, m.intro.bar);
        play.barLength = m.intro.bar;
        play.barIndex = 0;
        play.eventIndex = 0;
        play.position = 0;
        play.playing = !play.current.empty();
        play.looping = m.intro.looping;
        synced.active = false;
        play.oneShotActive = true;
        play.oneShotIsEnding = false;
        play.fillPending = play.queuedPending = play.queuedImmediate = play.swapPending = false;
        resetSynths();
        startDrumsAndLead();
    }

    // Read after the intro, so a looping value posted with it overrides the intro's own.
    if (m.looping.pending)
    {
        m.looping.pending = false;
        play.looping = m.looping.value;
    }

    if (m.queued.pending)
    {
        m.queued.pending = false;
        std::swap (play.queued, m.queued.events);
        // The length stays unrounded until the takeover, when it is snapped to the bar length in
        // force at that time.
        play.queuedLength = m.queued.length;
        play.queuedImmediate = m.queued.immediate;
        play.queuedPending = true;
    }

    if (m.swap.pending)
    {
        m.swap.pending = false;
        std::swap (play.swap, m.swap.events);
        std::swap (play.swapTimes, m.swap.times);
        play.swapLength = m.swap.length;
        // A negative time makes runBlockPlayback look up the first swap time ahead of the position
        // it has then.
        play.nextSwapTime = -1;
        play.swapPending = true;
    }

    if (m.syncedStart.pending)
    {
        m.syncedStart.pending = false;
        std::swap (synced.events, m.syncedStart.events);
        synced.transport = m.syncedStart.transport;
        synced.tempo = m.syncedStart.tempo;
        synced.loopBeats = m.syncedStart.loopBeats;
        synced.barBeats = m.syncedStart.barBeats;
        synced.index = 0;
        synced.cycleOrigin = 0;
        // Puts the previous position far in the past, so the first block counts as a new bar and
        // not as a continuation. A list already waiting in next is then taken on that first block.
        synced.lastBarStart = synced.lastPosition = synced.lastBeat = -farAway;
        synced.active = true;
        synced.started = false;
        synced.nextPending = false;
        syncedEdit.store (m.syncedStart.edit);
        play.swapPending = false;
        // Block playback gives way, and a pending swap goes with it, since it belongs to the block
        // that was playing.
        play.playing = false;
        resetSynths();
        startDrumsAndLead();
    }

    if (m.syncedNext.pending)
    {
        m.syncedNext.pending = false;
        std::swap (synced.next, m.syncedNext.events);
        synced.nextPending = true;
    }

    // Comes after the synced start, so with both set the stop has the last word. The transport,
    // tempo and edit pointers are dropped too, so later blocks no longer use them.
    if (m.syncedStop)
    {
        m.syncedStop = false;
        synced.active = false;
        synced.transport = nullptr;
        synced.tempo = nullptr;
        synced.nextPending = false;
        syncedEdit.store (nullptr);
        allNotesOff();
    }

    if (m.fill.pending)
    {
        m.fill.pending = false;
        std::swap (play.fill, m.fill.events);
        play.fillLength = m.fill.length;
        play.fillIsEnding = m.fill.ending;
        play.fillPending = true;
    }

    if (!m.mutes.empty())
    {
        auto mask = muteMask.load();

        // One bit per channel: muting channel 3 sets the value 8. Sounding notes are released when
        // muting, since applyEvent holds back only new note-ons. The mask is changed in a local
        // copy and stored once, so other threads see the whole set of changes together.
        for (const auto& [channel, muted] : m.mutes)
        {
            if (!isChannel (channel))
                continue;

            if (muted)
            {
                channelNotesOff (channel);
                mask |= 1 << channel;
            }
            else
            {
                mask &= ~(1 << channel);
            }
        }

        muteMask.store (mask);
        m.mutes.clear();
    }

    // The value goes both to the synthesiser as controller 7 (channel volume) and into
    // channelVolume, and the two must agree, as they do in applyEvent.
    for (const auto& [channel, value] : m.volumes)
        if (isChannel (channel))
        {
            controller (channel, 7, value);
            channelVolume[(size_t)channel] = (float)value;
        }

    m.volumes.clear();

    if (m.leadProgramPending)
    {
        m.leadProgramPending = false;
        play.leadProgram = m.leadProgram;

        if (play.leadProgram < 0)
            channelNotesOff (leadChannel);
        else
            programChange (leadChannel, play.leadProgram);
    }

    // Plays live notes and records them as they sound. Velocity 0 to 127 becomes 0 to 1 for the
    // synthesiser and is scaled back for the recording. Notes 35 and 36 are the two General MIDI
    // bass drums, so both count as a kick.
    const auto playLive = [this] (int channel, const std::vector<LiveNote>& notes)
    {
        for (const auto& n : notes)
        {
            if (n.on)
            {
                const auto v = (float)n.velocity / 127.0f;

                if (channel == drumChannel && (n.note == 35 || n.note == 36))
                    hitKick (v);

                noteOn (channel, n.note, v);
                recordNote (true, channel, n.note, (int)std::lround (juce::jlimit (0.0f, 1.0f, v) * 127.0f));
            }
            else
            {
                noteOff (channel, n.note);
                recordNote (false, channel, n.note, 0);
            }
        }
    };

    if (play.leadProgram >= 0)
        playLive (leadChannel, m.leadNotes);

    // Cleared even when no lead program is set, so notes played meanwhile do not sound later.
    // Clearing a vector keeps its storage, so nothing is freed.
    m.leadNotes.clear();
    playLive (drumChannel, m.drumHits);
    m.drumHits.clear();
}

//======================================================================================================================
void SongPreviewPlayer::applyEvent (const BandEvent& e) noexcept
{
    if (!isChannel (e.channel))
        return;

    switch (e.type)
    {
    case BandEvent::noteOn:
        // Mutes stop note-ons only. Note-offs, controllers and programs still pass, so held notes
        // end and the channel is up to date when it is unmuted.
        if ((muteMask.load() & (1 << e.channel)) == 0)
            playNote (e.channel, e.number, e.value);
        break;
    case BandEvent::noteOff:
        noteOff (e.channel, e.number);
        recordNote (false, e.channel, e.number, 0);
        break;
    case BandEvent::controller:
        if (e.number == 7)
            channelVolume[(size_t)e.channel] = e.value;

        controller (e.channel, e.number, (int)e.value);
        break;
    case BandEvent::programChange:
        // The drum channel keeps the program given by startDrumsAndLead; a list cannot change it.
        if (e.channel != drumChannel)
            programChange (e.channel, e.number);
        break;
    default:
        break;
    }
}

// Works out, without sounding anything, which programs, controllers and held notes the list has
// produced before t. A note on at 1.0 and off at 2.0 is held for t = 1.5 and gone for t = 2.5.
// Events exactly at t are left out: the returned index points at the first of them, for the caller
// to play from there.
size_t SongPreviewPlayer::chaseState (double t, const BandEventList& events, ChaseSet& set) noexcept
{
    set.clear();
    size_t i = 0;

    for (; i < events.size() && events[i].time < t; ++i)
    {
        const auto& e = events[i];

        if (!isChannel (e.channel) || e.number < 0 || e.number > 127)
            continue;

        if (e.type == BandEvent::programChange)
            set.program[e.channel] = e.number;
        else if (e.type == BandEvent::controller)
            set.controller[e.channel][e.number] = (int)e.value;
        else if (e.type == BandEvent::noteOn)
            set.velocity[e.channel][e.number] = e.value;
        else if (e.type == BandEvent::noteOff)
            set.velocity[e.channel][e.number] = 0.0f;
    }

    return i;
}

// Like chaseState, but sends programs and controllers to the synthesisers on the way and collects
// only the held notes in the set. The caller then decides which of those to start, by which time
// their sounds are in place.
size_t SongPreviewPlayer::walkApplying (double t, const BandEventList& events, ChaseSet& set) noexcept
{
    set.clear();
    size_t i = 0;

    for (; i < events.size() && events[i].time < t; ++i)
    {
        const auto& e = events[i];

        if (e.type == BandEvent::programChange || e.type == BandEvent::controller)
            applyEvent (e);
        else if (isChannel (e.channel) && e.number >= 0 && e.number < 128)
        {
            if (e.type == BandEvent::noteOn)
                set.velocity[e.channel][e.number] = e.value;
            else if (e.type == BandEvent::noteOff)
                set.velocity[e.channel][e.number] = 0.0f;
        }
    }

    return i;
}

//======================================================================================================================
void SongPreviewPlayer::runSynced (int n) noexcept
{
    auto& s = synced;

    if (s.transport == nullptr || s.tempo == nullptr)
        return;

    const auto head = s.transport->getPlayheadSnapshot();

    if (!head.playing)
    {
        // Notes are released once, on the first block after the transport stops. Clearing started
        // makes the next start chase the state again.
        if (s.started)
        {
            releaseAllNotes();
            s.started = false;
        }

        return;
    }

    const auto* map = s.tempo->getTempoMapForAudioThread();
    const auto b = map->toBeats (head.renderTime);
    const auto blockBeats = map->toBeats (head.renderTime + n / sampleRate) - b;
    // In stride means the transport moved forward by at most two blocks since the last pass. At
    // 120 bpm and 48 kHz, 512 samples are about 0.021 beats, so a step of up to about 0.043 beats
    // still counts; more, or a step back, is a jump.
    const auto inStride = s.started && b >= s.lastBeat - 1.0e-9 && b - s.lastBeat <= 2.0 * blockBeats + 1.0e-9;
    s.lastBeat = b;
    bool switched = false;

    if (s.barBeats > 0)
    {
        const auto barStart = std::floor (b / s.barBeats) * s.barBeats;

        // The waiting list takes over once a later bar has begun, and its beat 0 is placed on that
        // bar line: with 4-beat bars and b = 8.01, cycleOrigin becomes 8.
        if (s.nextPending && barStart > s.lastBarStart + 1.0e-6)
        {
            std::swap (s.events, s.next);
            s.nextPending = false;
            s.cycleOrigin = barStart;
            switched = true;
        }

        s.lastBarStart = barStart;
    }

    // The position within the cycle. Using floor also wraps positions before the origin, as after
    // a jump back: b = 6 with origin 8 and a 16-beat loop gives -2, then 14.
    auto p = b - s.cycleOrigin;

    if (s.loopBeats > 0)
        p -= std::floor (p / s.loopBeats) * s.loopBeats;

    // A jump either way is chased: inside a loop a jump back in the transport can land later in the loop.
    if (!s.started || switched || p < s.lastPosition - 1.0e-6 || !inStride)
    {
        releaseAllNotes();

        // A loop point or a bar-line switch met in stride: the new cycle's first events are due now, the drums'
        // downbeat among them, so they play rather than being chased (which leaves the drums out).
        if (inStride && p <= 2.0 * blockBeats + 1.0e-9)
        {
            s.index = 0;
            s.started = true;
            s.lastPosition = p;

            while (s.index < s.events.size() && s.events[s.index].time <= p)
                applyEvent (s.events[s.index++]);

            return;
        }

        auto& table = chase[0];
        // A start or a jump: programs and controllers are brought up to date, and notes that would
        // be held here are started. Drums are left out, since a past hit has nothing to hold.
        // Events exactly at p are not in the table; the loop at the end plays them.
        s.index = walkApplying (p, s.events, table);
        const auto mutes = muteMask.load();

        for (int ch = 0; ch < 16; ++ch)
            if (ch != drumChannel && (mutes & (1 << ch)) == 0)
                for (int note = 0; note < 128; ++note)
                    if (const auto v = table.velocity[ch][note]; v > 0)
                    {
                        noteOn (ch, note, v);
                        recordNote (true, ch, note, (int)std::lround (juce::jmin (v, 1.0f) * 127.0f));
                    }
    }

    s.started = true;
    s.lastPosition = p;

    while (s.index < s.events.size() && s.events[s.index].time <= p)
        applyEvent (s.events[s.index++]);
}

// Moves the held notes from one list's state to another's. A muted channel counts as having no
// notes afterwards, so its held ones are released and none start. The recorded flag decides
// whether these changes also enter the take.
void SongPreviewPlayer::switchNotes (const ChaseSet& before, const ChaseSet& after, int mutes, bool recorded) noexcept
{
    // Notes held in both go on; the lead and the drums are left alone.
    for (int ch = 0; ch < 16; ++ch)
    {
        if (ch == leadChannel || ch == drumChannel)
            continue;

        for (int note = 0; note < 128; ++note)
        {
            const auto old = before.velocity[ch][note];
            const auto now = (mutes & (1 << ch)) != 0 ? 0.0f : after.velocity[ch][note];

            if (old > 0 && now <= 0)
            {
                noteOff (ch, note);

                if (recorded)
                    recordNote (false, ch, note, 0);
            }
            else if (now > 0 && old <= 0)
            {
                noteOn (ch, note, now);

                if (recorded)
                    recordNote (true, ch, note, (int)std::lround (juce::jlimit (0.0f, 1.0f, now) * 127.0f));
            }
        }
    }
}

// Runs one device block in numbered steps whose order matters: list changes come first, so the
// events, the recordings and the end test all use the block now current. Position counts samples
// from the start of the current list.
void SongPreviewPlayer::runBlockPlayback (int n) noexcept
{
    auto& b = play;
    const auto sr = sampleRate;
    const auto pos = (double)b.position / sr;
    const auto mutes = muteMask.load();
    auto& before = chase[0];
    auto& after = chase[1];

    auto isMuted = [mutes] (int ch) { return (mutes & (1 << ch)) != 0; };

    // 1. A boundary swap, at the first listed time ahead.
    if (b.swapPending)
    {
        if (b.oneShotActive)
        {
            // During an intro or a fill the swap replaces the block that will resume. During an
            // ending nothing resumes, so the swap is dropped.
            if (!b.oneShotIsEnding)
            {
                std::swap (b.resume, b.swap);
                b.resumeLength = snapToBars (b.swapLength, b.barLength);
            }

            b.swapPending = false;
        }
        else
        {
            if (b.nextSwapTime < 0)
            {
                // If no listed time lies ahead, the swap stays pending and is made at the loop
                // point in step 8.
                b.nextSwapTime = farAway;

                for (const auto t : b.swapTimes)
                    if (t > pos)
                    {
                        b.nextSwapTime = t;
                        break;
                    }
            }

            // The swap is made up to 40 ms early, so events at the boundary already come from the
            // new list: for a time of 2.0 s, in the first block ending after 1.96 s. The position
            // is kept, as both lists share one timeline.
            if ((double)(b.position + n) / sr > b.nextSwapTime - 0.04)
            {
                chaseState (pos, b.current, before);
                const auto index = chaseState (pos, b.swap, after);

                for (int ch = 0; ch < 16; ++ch)
                {
                    if (ch == leadChannel)
                        continue;

                    // A new program stops held notes and starts them again below; otherwise they
                    // would go on with the old sound. The order is notes off, program,
                    // controllers, notes on.
                    const auto programChanged = after.program[ch] >= 0 && after.program[ch] != before.program[ch];

                    if (ch != drumChannel)
                        for (int note = 0; note < 128; ++note)
                            if (before.velocity[ch][note] > 0 && (after.velocity[ch][note] <= 0 || programChanged))
                            {
                                noteOff (ch, note);
                                recordNote (false, ch, note, 0);
                            }

                    if (programChanged && ch != drumChannel)
                        programChange (ch, after.program[ch]);

                    for (int number = 0; number < 128; ++number)
                        if (const auto v = after.controller[ch][number]; v >= 0 && v != before.controller[ch][number])
                        {
                            if (number == 7)
                                channelVolume[(size_t)ch] = (float)v;

                            controller (ch, number, v);
                        }

                    if (ch != drumChannel && !isMuted (ch))
                        for (int note = 0; note < 128; ++note)
                            if (const auto v = after.velocity[ch][note];
                                v > 0 && (before.velocity[ch][note] <= 0 || programChanged))
                            {
                                noteOn (ch, note, v);
                                recordNote (true, ch, note, (int)std::lround (juce::jlimit (0.0f, 1.0f, v) * 127.0f));
                            }
                }

                std::swap (b.current, b.swap);
                b.length = snapToBars (b.swapLength, b.barLength);
                b.eventIndex = index;
                b.swapPending = false;
            }
        }
    }

    // 2. A block queued to take over now, at the same point of its own length.
    if (b.queuedPending && b.queuedImmediate)
    {
        // Both positions are taken modulo the block's own length: 5 s into an 8 s block becomes 1
        // s in a queued 4 s block. A running intro, fill or ending is given up.
        const auto q = b.length > 0 ? std::fmod (pos, b.length) : pos;
        chaseState (q, b.current, before);
        std::swap (b.current, b.queued);
        b.length = snapToBars (b.queuedLength, b.barLength);
        b.queuedPending = b.queuedImmediate = b.oneShotActive = false;
        const auto q2 = b.length > 0 ? std::fmod (pos, b.length) : pos;
        b.eventIndex = walkApplying (q2, b.current, after);
        b.position = (juce::int64)std::llround (q2 * sr);

        switchNotes (before, after, mutes, true);

        b.barIndex = b.barLength > 0 ? std::floor (q2 / b.barLength) : 0.0;
    }

    // 3. A fill inside the bar starts at once, at the same point of its own first bar.
    auto now = (double)b.position / sr;

    if (b.barLength > 0 && b.fillPending && !b.oneShotActive && !b.fillIsEnding)
    {
        const auto r = std::fmod (now, b.barLength);

        // With a 2 s bar, a fill asked for 1.0 s into the bar starts at once from its own 1.0 s.
        // From 1.44 s on too little of the bar is left, so it waits for the bar line in step 4, as
        // endings do.
        if (r > 1.0e-4 && r < 0.72 * b.barLength)
        {
            chaseState (b.length > 0 ? std::fmod (now, b.length) : now, b.current, before);
            std::swap (b.resume, b.current); // the block resumes from its start: moved, not copied
            b.resumeLength = b.length;
            std::swap (b.current, b.fill);
            b.length = b.barLength * std::max (1.0, std::round (b.fillLength / b.barLength));
            b.fillPending = false;
            b.oneShotActive = true;
            b.oneShotIsEnding = false;
            b.position = (juce::int64)std::llround (r * sr);
            b.eventIndex = walkApplying (r, b.current, after);

            // Notes chased into a fill are not the take's.
            switchNotes (before, after, mutes, false);

            b.barIndex = std::floor (r / b.barLength);
        }
    }

    // 4. The bar line: a fill or ending, else a queued block.
    now = (double)b.position / sr;

    if (b.barLength > 0)
    {
        // The small addition keeps a position that rounding left just under a bar line from
        // counting as the bar before.
        const auto k = std::floor (now / b.barLength + 1.0e-9);

        if (k > b.barIndex)
        {
            b.barIndex = k;

            // A fill goes before a queued block, which stays pending until the fill is over and a
            // later bar line comes.
            if (b.fillPending && !b.oneShotActive)
            {
                std::swap (b.resume, b.current);
                b.resumeLength = b.length;
                std::swap (b.current, b.fill);
                b.length = snapToBars (b.fillLength, b.barLength);
                b.fillPending = false;
                b.oneShotActive = true;
                b.oneShotIsEnding = b.fillIsEnding;
                b.eventIndex = 0;
                b.position = 0;
                b.barIndex = 0;
                releaseAllNotes();
            }
            else if (b.queuedPending && !b.oneShotActive)
            {
                releaseAllNotes();
                std::swap (b.current, b.queued);
                b.length = snapToBars (b.queuedLength, b.barLength);
                b.queuedPending = false;
                b.eventIndex = 0;
                b.position = 0;
                b.barIndex = 0;
            }
        }
    }

    // 5. The events due before the end of this block.
    const auto blockEnd = (double)(b.position + n) / sr;

    while (b.eventIndex < b.current.size() && b.current[b.eventIndex].time < blockEnd)
        applyEvent (b.current[b.eventIndex++]);

    // 6, 7. The block's feature audio (the resume block's recordings kept alive), then the tails of the channels
    // that stopped.
    touchFeatures (b.resume);
    touchFeatures (b.current);
    int played = 0;

    // Relies on the feature events standing at the front of the list: the first event of another
    // type ends the search.
    for (const auto& e : b.current)
    {
        if (e.type != BandEvent::featureAudio)
            break;

        renderFeatureBlock (e, n, played);
    }

    renderFeatureTails (n, played, !featureMixed);

    // 8. The end of the block.
    const auto old = b.position;
    b.position += n;
    // A single block and an ending ring on 1.5 s (an ending even while the band loops); a loop, an intro and a
    // fill end at their length.
    const auto ringsOn = b.oneShotActive ? b.oneShotIsEnding : !b.looping;
    // For a length of 4 s, an ending stops in the block that reaches 5.5 s, while a loop starts
    // over in the block that reaches 4 s.
    const auto endTime = b.length + (ringsOn ? 1.5 : 0.0);

    if (endTime <= (double)(old + n) / sr)
    {
        if (b.oneShotActive && b.oneShotIsEnding)
        {
            allNotesOff();
            b.playing = false;
            b.oneShotActive = false;
        }
        else if (b.oneShotActive)
        {
            releaseAllNotes();
            // The resumed block starts from its beginning, and the finished intro or fill list
            // moves into resume, where its storage is kept.
            std::swap (b.current, b.resume);
            b.length = b.resumeLength;
            b.oneShotActive = false;
            b.eventIndex = 0;
            b.position = 0;
            b.barIndex = firstBarIndex (b);
            startTakeClockIfWaiting(); // an intro has ended: the song begins
        }
        else if (b.looping)
        {
            releaseAllNotes();

            // With both a swap and a queued block pending, the swap is taken here and the queued
            // block stays pending.
            if (b.swapPending)
            {
                std::swap (b.current, b.swap);
                b.length = snapToBars (b.swapLength, b.barLength);
                b.swapPending = false;
            }
            else if (b.queuedPending)
            {
                std::swap (b.current, b.queued);
                b.length = snapToBars (b.queuedLength, b.barLength);
                b.queuedPending = false;
            }

            b.eventIndex = 0;
            b.position = 0;
            b.barIndex = firstBarIndex (b);
        }
        else
        {
            b.playing = false;
            allNotesOff();
        }
    }
}
