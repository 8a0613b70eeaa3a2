/*
 * Carries out an edit's play, record, stop and locate commands by changing its own fields at once
 * and posting a numbered command to the playback context. Queries compare that number with the
 * count of commands the context has applied: until it has caught up they answer from the fields,
 * and afterwards from the context. Loop, click and record state are pushed to the context
 * together, while punch is handed over when a recording starts. The context is made on first use,
 * and freeing it stops the transport first.
 */
#include "engine/playback/TransportControl.h"

#include "engine/EngineAssert.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/EditPlaybackContext.h"

namespace engine
{

namespace
{
// Maps NaN and infinity to 0 and limits the rest: -3 gives 0 and 200000 gives 172800.
double clampPosition (double seconds)
{
    return std::isfinite (seconds) ? juce::jlimit (0.0, TransportControl::maxPosition, seconds) : 0.0;
}

constexpr int primeTimeoutMs = 100;
} // namespace

TransportControl::TransportControl (Edit& e)
    : edit (e)
    , state (e.state.getOrCreateChildWithName (IDs::TRANSPORT, nullptr))
{
    storedPosition.referTo (state, IDs::position, nullptr, 0.0);
    loopStart.referTo (state, IDs::loopStart, nullptr, 0.0);
    loopEnd.referTo (state, IDs::loopEnd, nullptr, 0.0);
    looping.referTo (state, IDs::looping, nullptr, false);
    punch.referTo (state, IDs::punch, nullptr, false);
    clickEnabled.referTo (state, IDs::clickEnabled, nullptr, false);
    clickGain.referTo (state, IDs::clickGain, nullptr, 0.6f);
    // The tree can hold a value that never passed setPosition(), hence the clamp. From here on
    // position leads and storedPosition follows.
    position = clampPosition (storedPosition.get());
}

TransportControl::~TransportControl()
{
    // Tears the context down while the fields that stop() uses still exist.
    freePlaybackContext();
}

//======================================================================================================================
void TransportControl::ensureContextAllocated (bool alwaysReallocate)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (context != nullptr && !alwaysReallocate)
        return;

    // A rebuild passes through stop(), so it ends playback and any recording; position survives
    // and is posted to the new context.
    if (context != nullptr)
        freePlaybackContext();

    // A plugin runs in one graph at a time: playing wins over a freeze that plays the same plugins.
    edit.engine.getBackgroundJobs().stopJobsForEdit (edit, true);

    context = std::make_unique<EditPlaybackContext> (*this);
    // Settings and position go in before the context is registered, so they are waiting when its
    // first block runs.
    pushSettingsToContext();
    lastCommand = context->postSetPosition (position);

    // A running device starts the context (and compiles its graph) here.
    edit.engine.getDeviceManager().addBlockRenderer (*context);
}

void TransportControl::freePlaybackContext()
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (context == nullptr)
        return;

    // The order matters: stop() needs the context for the audible position and to finish a
    // recording, and the device manager must let go of the context before it is destroyed.
    stop();
    edit.engine.getDeviceManager().removeBlockRenderer (*context);
    context.reset();
    lastCommand = 0;
}

// Sends these settings as a group, so a setter need not say which one changed. Without a context
// nothing is lost, because ensureContextAllocated() pushes them again.
void TransportControl::pushSettingsToContext()
{
    if (context == nullptr)
        return;

    context->setLoop (looping.get(), getLoopRange());
    context->setClick (clickEnabled.get(), getClickGain());
    context->setRecording (recording);
}

bool TransportControl::contextHasCaughtUp() const
{
    // If the last command posted was number 7 and 6 have been applied, the context still shows the
    // state before it and must not be asked yet.
    return context != nullptr && context->getNumCommandsApplied() >= lastCommand;
}

//======================================================================================================================
void TransportControl::playFrom (double startSeconds, bool countIn, double recordSeconds)
{
    ensureContextAllocated();
    position = startSeconds;
    lastPlayStart = recordSeconds;
    playing = true;
    // Clip data is asked for before the play command is posted, so that the first blocks find it.
    // A count-in may start below zero, where priming begins at 0 instead.
    context->primeReaders (std::max (0.0, startSeconds), primeTimeoutMs);
    lastCommand = context->postPlay (startSeconds, countIn, recordSeconds);
    edit.getAutomationRecordManager().transportStarted (startSeconds);
    sendChangeMessage();
}

void TransportControl::play (bool)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!playing)
    {
        countInRequested = false;
        playFrom (position, false, position);
    }
}

juce::Result TransportControl::record (bool, bool allowRecordingIfNoInputsArmed)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (recording)
        return juce::Result::ok();

    ensureContextAllocated();

    // The context knows which inputs are armed, so it has to exist before this check; a refusal
    // leaves it allocated.
    if (!allowRecordingIfNoInputsArmed && !context->hasArmedInputs())
        return juce::Result::fail ("Nothing to record: no inputs are armed.");

    // Recording started during playback gets no count-in and begins at the audible position; from
    // a stop it begins at position.
    const auto bars = playing ? 0 : edit.engine.getCountInMode();
    const auto recordPoint = playing ? clampPosition (getPosition()) : position;

    EditPlaybackContext::RecordingSettings settings;
    settings.recordSeconds = recordPoint;
    settings.punch = isPunchEnabled();
    settings.loopRange = getLoopRange();
    settings.loopRecording = isLooping() && settings.loopRange.getLength() >= 0.0001;

    // Comes before recording is set, so a failed start leaves the transport's flags as they were.
    if (auto started = context->startRecording (settings); started.failed())
        return started;

    recording = true;

    // The playhead is already running, so only the record flag is pushed and no play command is
    // posted.
    if (playing)
    {
        pushSettingsToContext();
        sendChangeMessage();
        return juce::Result::ok();
    }

    auto start = recordPoint;

    if (bars > 0)
    {
        const auto map = edit.tempoSequence.getTempoMap();
        const auto barBeats = map->getTimeSigSectionAt (recordPoint).barLengthBeats;
        // Two bars of 4/4 at 120 BPM are 2 * 4 / 2 = 4 s, so recording at 10 s starts playback at
        // 6 s, and recording at 1 s starts it at -3 s. The tempo and bar length at the record
        // point are used for the whole count-in.
        start = recordPoint - bars * barBeats / map->getBeatsPerSecondAt (recordPoint);
    }

    pushSettingsToContext();
    countInRequested = bars > 0;
    playFrom (start, countInRequested, recordPoint);
    return juce::Result::ok();
}

void TransportControl::stop (bool discardRecordings, bool clearDevices, bool)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    const bool wasActive = playing || recording;

    // A stop() right after setPosition (5) keeps 5, because the context may still report the old
    // place. Stopping during a count-in at -1.5 s parks the playhead at 0.
    if (playing && contextHasCaughtUp())
        position = clampPosition (context->getAudiblePosition());

    if (wasActive)
        edit.getAutomationRecordManager().transportStopped (position);

    // Must be cleared before writePositionToState() below, which writes nothing while playing is
    // set.
    playing = recording = countInRequested = false;

    if (context != nullptr)
    {
        // The stop is posted first and the position second, so the context ends up where position
        // says. Keeping the later number makes contextHasCaughtUp() wait for both.
        lastCommand = context->postStop();
        lastCommand = context->postSetPosition (position);
        context->setRecording (false);
        context->stopRecording (discardRecordings);
    }

    if (clearDevices)
        for (auto* track : edit.getAudioTracks())
            track->getLiveMidiFifo().clear();

    if (wasActive)
    {
        writePositionToState();
        sendChangeMessage();
    }
}

void TransportControl::writePositionToState()
{
    // Only a real change is written, so a flush of an untouched edit leaves its tree alone.
    if (!playing && storedPosition.get() != position)
        storedPosition = position;
}

bool TransportControl::isCountingIn() const
{
    if (!playing || !countInRequested || context == nullptr)
        return false;

    // Until the audio thread has taken the command, the command says how it is.
    return !contextHasCaughtUp() || context->isCountingIn();
}

double TransportControl::getPosition() const
{
    // A command still on its way, or a context that is not playing, leaves position as the answer.
    if (playing && contextHasCaughtUp() && context->isPlaying())
        return context->getAudiblePosition();

    return position;
}

void TransportControl::setPosition (double seconds)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    position = clampPosition (seconds);

    if (context != nullptr)
    {
        // A jump while playing finds the clips there loaded.
        if (playing)
            context->primeReaders (position, primeTimeoutMs);

        lastCommand = context->postSetPosition (position);
    }

    // Written during playback too, unlike in writePositionToState().
    if (storedPosition.get() != position)
        storedPosition = position;
}

//======================================================================================================================
TimeRange TransportControl::getLoopRange() const
{
    // Clamped and ordered on reading as well, since the tree may hold values that did not come
    // through setLoopRange().
    return TimeRange::between (clampPosition (loopStart.get()), clampPosition (loopEnd.get()));
}

void TransportControl::setLoopRange (TimeRange range)
{
    const auto ordered = TimeRange::between (clampPosition (range.start), clampPosition (range.end));
    loopStart = ordered.start;
    loopEnd = ordered.end;
    pushSettingsToContext();
}

bool TransportControl::isLooping() const
{
    return looping.get();
}

void TransportControl::setLooping (bool shouldLoop)
{
    looping = shouldLoop;
    pushSettingsToContext();
}

bool TransportControl::isPunchEnabled() const
{
    return punch.get();
}

void TransportControl::setPunchEnabled (bool shouldPunch)
{
    // Not pushed like the loop and click settings; record() passes the value on when a recording
    // starts.
    punch = shouldPunch;
}

bool TransportControl::isClickEnabled() const
{
    return clickEnabled.get();
}

void TransportControl::setClickEnabled (bool enabled)
{
    clickEnabled = enabled;
    pushSettingsToContext();
}

float TransportControl::getClickGain() const
{
    const auto g = clickGain.get();
    return std::isfinite (g) ? juce::jlimit (0.0f, 1.0f, g) : 0.6f;
}

void TransportControl::setClickGain (float gain)
{
    if (!std::isfinite (gain))
        return;

    clickGain = juce::jlimit (0.0f, 1.0f, gain);
    // Reads the gain back through getClickGain(), so the engine remembers the limited value: 1.5
    // is kept as 1.
    edit.engine.setLastClickLevel (getClickGain());
    pushSettingsToContext();
}

PlayheadSnapshot TransportControl::getPlayheadSnapshot() const noexcept
{
    if (auto* c = context.get())
        return c->getPlayheadSnapshot();

    PlayheadSnapshot s;
    // Both times get the parked position, so a caller may use either one.
    s.renderTime = s.audibleTime = position;
    return s;
}

void TransportControl::stopAllTransports (Engine& engine, bool discardRecordings, bool clearDevices)
{
    // An edit that is already idle sends no change message from this, though its context, if it
    // has one, still gets the stop.
    for (auto* e : engine.getActiveEdits())
        e->getTransport().stop (discardRecordings, clearDevices);
}

} // namespace engine
