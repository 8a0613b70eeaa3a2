/*
 * Sorts incoming MIDI on the input thread in stages: forwarding and timing first, then capture,
 * pad learning, pad matching, the lead zone and last the held chord keys; from capture on, a stage
 * that takes a message ends its path. Results for the message thread wait in heldNotes and in
 * lists under mappingLock until triggerAsyncUpdate brings handleAsyncUpdate, which empties the
 * lists and names the chord from the keys still down. Naming compares 12-bit masks of the
 * intervals above each candidate root with a table, then falls back to looser tests above the
 * lowest note.
 */
#include "riffmill/band/ChordInputListener.h"

#include "platform/CallSlot.h"
#include "riffmill/model/ChordNames.h"

namespace
{
struct ChordTemplate
{
    const char* suffix;
    // Semitones above the root; -1 fills the unused fourth place of a triad, and count keeps it
    // from being read.
    int intervals[4];
    int count;
    int priority;
};

// In match order: the first template whose tones equal the held ones names the root.
constexpr ChordTemplate chordTemplates[] = {
    {"maj7", {0, 4, 7, 11}, 4, 6}, {"7", {0, 4, 7, 10}, 4, 6},    {"m7", {0, 3, 7, 10}, 4, 6},
    {"", {0, 4, 7, -1}, 3, 5},     {"m", {0, 3, 7, -1}, 3, 5},    {"dim", {0, 3, 6, -1}, 3, 4},
    {"aug", {0, 4, 8, -1}, 3, 2},  {"sus4", {0, 5, 7, -1}, 3, 3}, {"sus2", {0, 2, 7, -1}, 3, 3},
};

// Sets one bit per interval, so {0, 4, 7} becomes 1 + 16 + 128 = 145. Stopping at count matters: a
// shift by the filler -1 would be undefined.
int maskOf (const ChordTemplate& t)
{
    int mask = 0;

    for (int i = 0; i < t.count; ++i)
        mask |= 1 << t.intervals[i];

    return mask;
}

int intervalMask (const std::vector<int>& notes, int root)
{
    int mask = 0;

    // Notes below the root leave a negative remainder, hence the second fold: note 60 over root 64
    // gives -4, then 8. Octave doublings land on the same bit, and root 0 yields the plain pitch
    // classes.
    for (const auto note : notes)
        mask |= 1 << (((note - root) % 12 + 12) % 12);

    return mask;
}

/** The suffix named from the intervals above the lowest note when no root fits a template, or nothing. */
std::optional<juce::String> fallbackSuffix (int mask)
{
    const auto has = [mask] (int interval) { return (mask & (1 << interval)) != 0; };

    // Extra tones are ignored here, unlike in the template match: C D E G fits no template on any
    // root, but has 4 and 7 above C and becomes plain "C". An empty suffix therefore means major,
    // while nullopt means no chord.
    if (has (4) && has (7))
        return juce::String (has (11) ? "maj7" : has (10) ? "7" : "");

    if (has (3))
    {
        if (has (7))
            return juce::String (has (10) ? "m7" : "m");

        if (has (6))
            return juce::String ("dim");
    }

    if (has (4) && has (8))
        return juce::String ("aug");

    if (has (5) && has (7))
        return juce::String ("sus4");

    if (has (2) && has (7))
        return juce::String ("sus2");

    // Without a fifth, a third alone is enough: C E gives "C" and C E Bb gives "C7". A bare fifth
    // such as C G passes none of the tests and stays unnamed.
    if (has (4))
        return juce::String (has (10) ? "7" : "");

    if (has (3))
        return juce::String (has (10) ? "m7" : "m");

    return std::nullopt;
}

bool isForwarded (const juce::MidiMessage& message)
{
    return message.isNoteOnOrOff() || message.isController() || message.isPitchWheel() || message.isChannelPressure() ||
           message.isAftertouch();
}
} // namespace

ChordInputListener::~ChordInputListener()
{
    listening.store (false);
    cancelPendingUpdate();

    for (auto* input : inputs)
        input->stop();

    inputs.clear();
}

//==============================================================================
void ChordInputListener::openInputs()
{
    for (const auto& device : juce::MidiInput::getAvailableDevices())
    {
        // Compared by identifier rather than name, so two devices sharing a name can both open.
        // startListening comes through here on each call, which picks up newly connected devices
        // and leaves the open ones alone.
        const auto alreadyOpen =
            std::any_of (inputs.begin(), inputs.end(),
                         [&device] (juce::MidiInput* input) { return input->getIdentifier() == device.identifier; });

        if (alreadyOpen)
            continue;

        if (auto input = juce::MidiInput::openDevice (device.identifier, this))
        {
            input->start();
            inputs.add (input.release());
        }
    }
}

void ChordInputListener::startListening()
{
    openInputs();
    listening.store (true);
}

void ChordInputListener::stopListening()
{
    listening.store (false);

    for (auto& note : heldNotes)
        note.store (0);

    chordName.clear();
}

void ChordInputListener::clearChord()
{
    chordName.clear();
}

void ChordInputListener::setForwardTarget (juce::MidiMessageCollector* target)
{
    // The MIDI thread holds the lock while it queues: once this has it, no message is on its way to the old one.
    const juce::SpinLock::ScopedLockType lock (forwardLock);
    forwardTarget = target;
}

//==============================================================================
juce::String ChordInputListener::getPadMapText() const
{
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    return padmap::toText (mappings);
}

void ChordInputListener::setPadMapText (const juce::String& text)
{
    // The text is parsed before the lock is taken, and the old list, swapped into read, is freed
    // after the lock is released, so the MIDI thread spins only for the length of a swap.
    auto read = padmap::fromText (text);
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    mappings.swap (read);
}

std::optional<PadMapping> ChordInputListener::findMapping (int action) const
{
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    return padmap::find (mappings, action);
}

void ChordInputListener::clearMapping (int action)
{
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    padmap::clearAction (mappings, action);
}

void ChordInputListener::clearAllMappings()
{
    std::vector<PadMapping> none;
    const juce::SpinLock::ScopedLockType lock (mappingLock);
    mappings.swap (none);
}

//==============================================================================
void ChordInputListener::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    {
        const juce::SpinLock::ScopedLockType lock (forwardLock);

        // Comes before any of the mode flags is looked at, so an attached target is played even
        // while listening is off.
        if (forwardTarget != nullptr && isForwarded (message))
            forwardTarget->addMessageToQueue (message);
    }

    // A note-on with velocity 0 is a release in MIDI: isNoteOnOrOff accepts it but isNoteOn does
    // not, so it takes the note-off path below.
    const auto isNote = message.isNoteOnOrOff();
    const auto isNoteOn = message.isNoteOn();

    if (timeNotes.load() && isNoteOn)
        zell::callSlot (onNoteOnTime, juce::Time::getMillisecondCounterHiRes());

    // Only notes end here; a controller still goes on to learning and pad matching.
    if (captureNotes.load() && isNote)
    {
        zell::callSlot (onCapturedNote, message.getNoteNumber(), (int)message.getVelocity(), isNoteOn);
        return;
    }

    if (!listening.load())
        return;

    const auto note = isNote ? message.getNoteNumber() : -1;
    const auto split = splitNote.load();
    // The split note itself belongs to the lead: with a split of 60, key 60 is a lead key and 59 a
    // chord key.
    const auto inLeadZone = isNote && split > 0 && note >= split;

    // A chord key's release always counts, even when a pad mapping swallows it or a pad is being learned:
    // otherwise the key would stay held and every later chord name would be wrong.
    if (isNote && !isNoteOn && !inLeadZone)
    {
        heldNotes[(size_t)note].store (0);
        triggerAsyncUpdate();
    }

    if (const auto action = learnAction.load(); action >= 0)
    {
        // Messages that teach no pad are swallowed as well, so no mapped pad fires while one is
        // being learned.
        learnFrom (message, action);
        return;
    }

    padmap::Match matched;
    {
        const juce::SpinLock::ScopedLockType lock (mappingLock);
        matched = padmap::match (mappings, message);

        if (matched.fires)
            queuedActions.push_back (matched.action);
    }

    // A message can match a mapping without firing it; it is still kept from the lead and the
    // chord keys.
    if (matched.matched)
    {
        if (matched.fires)
            triggerAsyncUpdate();

        return;
    }

    if (!isNote)
        return;

    if (inLeadZone)
    {
        if (!leadEnabled.load())
            return;

        if (isNoteOn)
            zell::callSlot (onLeadNoteOn, note, (int)message.getVelocity());
        else
            zell::callSlot (onLeadNoteOff, note);

        return;
    }

    heldNotes[(size_t)note].store (isNoteOn ? 1 : 0);
    // Triggers that arrive before the message thread gets round to it merge into one update, so
    // keys struck close together can be named as one chord.
    triggerAsyncUpdate();
}

void ChordInputListener::learnFrom (const juce::MidiMessage& message, int action)
{
    // A message that teaches no pad leaves learnAction set, and learning waits for the next one.
    // The exchange also lets just one input thread win when two pads are hit at once.
    const auto pad = padmap::padTaughtBy (message, action);

    // Learning cancelled meanwhile on the message thread: the pad is not taken.
    if (!pad.has_value() || !learnAction.compare_exchange_strong (action, -1))
        return;

    {
        const juce::SpinLock::ScopedLockType lock (mappingLock);
        padmap::learn (mappings, *pad);
        learnedEvents.push_back ({pad->action, pad->kind, pad->number});
    }

    triggerAsyncUpdate();
}

void ChordInputListener::handleAsyncUpdate()
{
    std::vector<LearnedEvent> learned;
    std::vector<int> actions;
    {
        // Both lists are swapped out first because the callbacks may call back into methods such
        // as clearMapping, which take this same non-reentrant lock.
        const juce::SpinLock::ScopedLockType lock (mappingLock);
        learned.swap (learnedEvents);
        actions.swap (queuedActions);
    }

    for (const auto& event : learned)
        zell::callSlot (onPadLearned, event.action, event.kind, event.number);

    for (const auto action : actions)
        zell::callSlot (onPadAction, action);

    nameHeldChord();
}

void ChordInputListener::nameHeldChord()
{
    std::vector<int> held;

    // Counting upwards gives the rising order nameChord relies on: the front is the bass and the
    // back the highest key.
    for (int note = 0; note < 128; ++note)
        if (heldNotes[(size_t)note].load() != 0)
            held.push_back (note);

    if (held.empty())
    {
        // With releaseClears off the last name stays after the keys go up, so striking the same
        // chord again announces nothing.
        if (releaseClears.load() && chordName.isNotEmpty())
        {
            chordName.clear();
            zell::callSlot (onChordCleared);
        }

        return;
    }

    const auto name = nameChord (held, oneFinger.load(), slashBass.load());

    if (name.isNotEmpty() && name != chordName)
    {
        chordName = name;
        zell::callSlot (onChordChanged, name);
    }
}

//==============================================================================
juce::String ChordInputListener::nameChord (const std::vector<int>& heldRising, bool oneFingerMode, bool slashForm)
{
    if (heldRising.size() < (oneFingerMode ? 1u : 2u))
        return {};

    if (oneFingerMode)
        return oneFingerChord (heldRising);

    const auto bass = ((heldRising.front() % 12) + 12) % 12;
    // Only pitch classes that are actually held are tried as roots.
    const auto present = intervalMask (heldRising, 0);
    int bestRoot = -1, bestPriority = 0;
    const char* bestSuffix = nullptr;

    for (int root = 0; root < 12; ++root)
    {
        if ((present & (1 << root)) == 0)
            continue;

        const auto mask = intervalMask (heldRising, root);

        for (const auto& t : chordTemplates)
        {
            // The masks must be equal, so one foreign tone rules a template out, while octave
            // doublings do not.
            if (maskOf (t) != mask)
                continue;

            const auto onBass = root == bass, bestOnBass = bestRoot == bass;

            // A root on the bass wins, then the higher priority; a full tie keeps the root met
            // first. G C F with G lowest fits both Csus4 and Fsus2 at priority 3, neither on the
            // bass, so C, tried before F, gives "Csus4".
            if (bestRoot < 0 || (onBass && !bestOnBass) || (onBass == bestOnBass && t.priority > bestPriority))
            {
                bestRoot = root;
                bestPriority = t.priority;
                bestSuffix = t.suffix;
            }

            // No two templates share a mask, so a root can fit only one.
            break;
        }
    }

    if (bestRoot >= 0)
    {
        const auto name = pitchClassName (bestRoot) + bestSuffix;
        return slashForm && bestRoot != bass ? name + "/" + pitchClassName (bass) : name;
    }

    // Here the lowest note is itself the root, so a slash form has nothing to add.
    if (const auto suffix = fallbackSuffix (intervalMask (heldRising, heldRising.front())))
        return pitchClassName (bass) + *suffix;

    return {};
}

juce::String ChordInputListener::oneFingerChord (const std::vector<int>& heldRising)
{
    if (heldRising.empty())
        return {};

    const auto root = heldRising.back();
    const auto isHeld = [&heldRising] (int note)
    { return std::find (heldRising.begin(), heldRising.end(), note) != heldRising.end(); };
    // Looks for the exact neighbouring keys, not their octaves: 60 with 59 is "C7", with 58 "Cm",
    // with both "Cm7", and 60 with 55 just "C".
    const auto seventh = isHeld (root - 1), minor = isHeld (root - 2);
    return pitchClassName (root) + (seventh && minor ? "m7" : seventh ? "7" : minor ? "m" : "");
}

juce::String ChordInputListener::pitchClassName (int pitchClass)
{
    return riffmill::noteNames[((pitchClass % 12) + 12) % 12];
}
