/*
 * Turns parameter moves made during playback into automation curve points. Gestures, value changes
 * and the transport start open a Pass for a parameter, and changes and a shared timer add timed
 * samples to it. A pass ends through finishPass when a touch gesture is released, or through
 * commitAll at stop or when writing is switched off. Both routes write the samples into the curve
 * inside an undo transaction of their own and then lift the recording override that startPass set.
 */
#include "engine/playback/AutomationRecordManager.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/Plugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

AutomationRecordManager::AutomationRecordManager (Edit& e)
    : edit (e)
    , state (e.state.getOrCreateChildWithName (IDs::TRANSPORT, nullptr))
{
    readValue.referTo (state, IDs::automationRead, nullptr, true);
    writeValue.referTo (state, IDs::automationWrite, nullptr, true);
    // The plain copies are what the rest of the class tests. They are taken from the tree once,
    // here, and afterwards the setters update copy and tree property together.
    reading = readValue.get();
    writing = writeValue.get();
}

AutomationRecordManager::~AutomationRecordManager()
{
    stopTimer();
}

void AutomationRecordManager::setReadingAutomation (bool shouldRead)
{
    if (shouldRead == reading.load())
        return;

    // The switch changes before the parameters are restored and before the message goes out, so
    // code that asks during either already gets the new answer.
    reading = shouldRead;
    readValue = shouldRead;

    // Curves stay; the parameters go back to their own values until reading is on again.
    if (!shouldRead)
        forEachChain (
            [] (Plugin& plugin, AutomationMode)
            {
                for (auto* param : plugin.getAutomatableParameters())
                    param->restoreStoredValue();
            });

    sendChangeMessage();
}

void AutomationRecordManager::setWritingAutomation (bool shouldWrite)
{
    if (shouldWrite == writing)
        return;

    // Open passes are committed first, so switching off in the middle of playback keeps what was
    // recorded up to then.
    if (!shouldWrite)
        commitAll();

    writing = shouldWrite;
    writeValue = shouldWrite;
    sendChangeMessage();
}

bool AutomationRecordManager::isRecording (const AutomatableParameter& param) const
{
    return findPass (param) != nullptr;
}

//======================================================================================================================
AutomationRecordManager::Pass* AutomationRecordManager::findPass (const AutomatableParameter& param) const
{
    for (auto& p : passes)
        if (p->param.get() == &param)
            return p.get();

    return nullptr;
}

AutomationRecordManager::Pass& AutomationRecordManager::startPass (AutomatableParameter& param, AutomationMode mode)
{
    auto pass = std::make_unique<Pass>();
    pass->param = &param;
    pass->mode = mode;
    // The override set here has to be cleared by whichever route ends the pass. commitAll and
    // finishPass both do so, and a new way of dropping a pass must do it too.
    param.setRecordingOverride (true);
    passes.push_back (std::move (pass));

    // One timer serves all passes. It starts with the first one and runs every 0.02 * 1000 = 20 ms
    // until no pass is left.
    if (!isTimerRunning())
        startTimer (juce::roundToInt (sampleIntervalSeconds * 1000.0));

    return *passes.back();
}

AutomationMode AutomationRecordManager::getModeFor (const AutomatableParameter& param) const
{
    // The owner track decides before the master chain is considered. A plugin that belongs to
    // neither counts as read mode, so its parameters aren't recorded.
    if (auto* track = param.plugin.getOwnerTrack())
        return track->getAutomationMode();

    if (edit.isOnMasterChain (param.plugin))
        return edit.getMasterAutomationMode();

    return AutomationMode::read;
}

void AutomationRecordManager::forEachChain (const std::function<void (Plugin&, AutomationMode)>& fn) const
{
    for (auto* track : edit.getAllTracks())
        if (auto* list = track->getPluginList())
            for (auto* plugin : list->getPlugins())
                fn (*plugin, track->getAutomationMode());

    const auto masterMode = edit.getMasterAutomationMode();

    for (auto* plugin : edit.getMasterPluginList().getPlugins())
        fn (*plugin, masterMode);

    // The master fader is visited apart from the master plugin list, with the same mode.
    if (auto* fader = edit.getMasterVolumePlugin())
        fn (*fader, masterMode);
}

bool AutomationRecordManager::isTransportPlaying() const
{
    return edit.getTransport().isPlaying();
}

double AutomationRecordManager::getTransportPosition() const
{
    return std::max (0.0, edit.getTransport().getPosition());
}

void AutomationRecordManager::addSample (Pass& pass, double time, float value)
{
    // Time running backwards opens a new segment, which keeps the times inside a segment
    // ascending. With a loop from 2 s to 4 s, samples at 3.98 and 4.0 followed by one at 2.01 give
    // two segments, and commit applies them one after the other.
    if (pass.segments.empty() || (!pass.segments.back().empty() && time < pass.segments.back().back().time))
        pass.segments.emplace_back();

    auto& points = pass.segments.back();

    // A second value at the same time replaces the first, so a segment holds one point per time.
    // This happens when a change and a timer tick fall on the same transport position.
    if (!points.empty() && points.back().time == time)
        points.back().value = value;
    else
        points.push_back ({time, value, 0.0f});
}

//======================================================================================================================
void AutomationRecordManager::gestureBegan (AutomatableParameter& param)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!writing || !isTransportPlaying())
        return;

    const auto mode = getModeFor (param);

    if (mode == AutomationMode::read)
        return;

    // In latch and write mode a pass outlives its first gesture, so a later gesture carries on
    // with the same pass.
    auto* pass = findPass (param);

    if (pass == nullptr)
        pass = &startPass (param, mode);

    pass->touching = true;
    // The value at the moment of touching is recorded even if the control isn't moved afterwards.
    addSample (*pass, getTransportPosition(), param.getCurrentValue());
}

void AutomationRecordManager::gestureEnded (AutomatableParameter& param)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (auto* pass = findPass (param))
    {
        pass->touching = false;

        // The closing sample carries the recording up to the release, which may fall between two
        // timer ticks.
        if (isTransportPlaying())
            addSample (*pass, getTransportPosition(), param.getCurrentValue());

        // finishPass destroys the pass, so the pointer must not be used after this. Latch and
        // write passes run on until commitAll.
        if (pass->mode == AutomationMode::touch)
            finishPass (param);
    }
}

void AutomationRecordManager::parameterValueChanged (AutomatableParameter& param, float value)
{
    if (!writing || !isTransportPlaying())
        return;

    auto* pass = findPass (param);

    // Write mode takes a move without a gesture too; touch and latch need the gesture.
    if (pass == nullptr && getModeFor (param) == AutomationMode::write)
        pass = &startPass (param, AutomationMode::write);

    if (pass != nullptr)
    {
        // This is the flag commit looks at to tell a write pass that changed something from one
        // that was just sampled.
        pass->moved = true;
        addSample (*pass, getTransportPosition(), value);
    }
}

void AutomationRecordManager::transportStarted (double startSeconds)
{
    if (!writing)
        return;

    // Write mode rewrites every automated parameter of its chains from the start of the pass.
    forEachChain (
        [this, startSeconds] (Plugin& plugin, AutomationMode mode)
        {
            if (mode == AutomationMode::write)
                for (auto* param : plugin.getAutomatableParameters())
                    if (param->isAutomationActive() && findPass (*param) == nullptr)
                        addSample (startPass (*param, AutomationMode::write), std::max (0.0, startSeconds),
                                   param->getCurrentValue());
        });
}

void AutomationRecordManager::transportStopped (double stopSeconds)
{
    // A last sample at the stop position closes the gap since the latest timer tick. It has to be
    // added before commitAll takes the passes away.
    for (auto& pass : passes)
        if (!pass->segments.empty())
            addSample (*pass, std::max (0.0, stopSeconds), pass->param->getCurrentValue());

    commitAll();
}

void AutomationRecordManager::commitAll()
{
    // The passes leave the member list before any curve is edited, so isRecording already answers
    // false for whatever runs during the commit. The local vector keeps them alive until the end.
    auto all = std::move (passes);
    passes.clear();
    stopTimer();

    if (all.empty())
        return;

    auto& um = edit.getUndoManager();
    um.beginNewTransaction ("Record automation");

    for (auto& pass : all)
    {
        commit (*pass);
        // The override is lifted after the commit, so the parameter goes back to following a curve
        // that already holds the new points.
        pass->param->setRecordingOverride (false);
    }

    // Opening another transaction here keeps the next edit out of the "Record automation" undo
    // step.
    um.beginNewTransaction();
}

void AutomationRecordManager::finishPass (const AutomatableParameter& param)
{
    auto it = std::find_if (passes.begin(), passes.end(), [&] (auto& p) { return p->param.get() == &param; });

    if (it == passes.end())
        return;

    // Ownership is taken before the erase, which would otherwise destroy the pass that is about to
    // be committed.
    auto pass = std::move (*it);
    passes.erase (it);

    if (passes.empty())
        stopTimer();

    auto& um = edit.getUndoManager();
    um.beginNewTransaction ("Record automation");
    commit (*pass);
    um.beginNewTransaction();
    pass->param->setRecordingOverride (false);
}

void AutomationRecordManager::commit (Pass& pass)
{
    auto& param = *pass.param;

    // A write pass over a parameter nobody moved leaves its curve alone.
    if (pass.mode == AutomationMode::write && !pass.moved)
        return;

    auto& curve = param.getCurve();
    auto* um = &edit.getUndoManager();
    // The tolerance is a thousandth of the parameter's range: 0.002 for a range from -1 to 1.
    const auto valueTolerance = 0.001f * (param.valueRange.end - param.valueRange.start);

    for (const auto& points : pass.segments)
    {
        if (points.empty())
            continue;

        // The old points and edge values are read before anything is removed, because removal
        // changes what getValueAt returns. They are read afresh for each segment, so a second trip
        // round a loop replaces the first where the two overlap.
        const auto t0 = points.front().time, t1 = points.back().time;
        const auto old = curve.getPoints();
        const bool pointsBefore = !old.empty() && old.front().time < t0;
        const bool pointsAfter = !old.empty() && old.back().time > t1;
        const auto oldAtStart = curve.getValueAt (t0), oldAtEnd = curve.getValueAt (t1);

        // Going backwards keeps the indices still to be visited valid after a removal.
        for (int i = curve.getNumPoints(); --i >= 0;)
            if (const auto t = curve.getPoint (i).time; t >= t0 && t <= t1)
                curve.removePoint (i, um);

        // The curve outside the pass keeps its values: a step at each edge of the recording.
        if (pointsBefore)
            curve.addPoint (t0, oldAtStart, 0.0f, um);

        for (const auto& p : points)
            curve.addPoint (p.time, p.value, 0.0f, um);

        // If the old curve had 0.3 at t1 and the recording ends on 0.8, both values are added at
        // t1 and the curve steps back to 0.3. With no later old points there is nothing to return
        // to, and the last recorded value stands.
        if (pointsAfter)
            curve.addPoint (t1, oldAtEnd, 0.0f, um);

        // Simplifying covers just the recorded stretch, so the rest of the curve keeps its points.
        // It thins out the samples the timer takes even while a control is still.
        curve.simplify ({t0, t1}, simplifyTimeTolerance, valueTolerance, um);
    }
}

void AutomationRecordManager::timerCallback()
{
    if (!isTransportPlaying())
        return;

    const auto now = getTransportPosition();

    // Latch and write passes are sampled with the control released too, so a value left standing
    // overwrites the old curve underneath it.
    for (auto& pass : passes)
        if (pass->touching || pass->mode != AutomationMode::touch)
            addSample (*pass, now, pass->param->getCurrentValue());
}

} // namespace engine
