/*
 * Plays and records parameter automation and checks the resulting curves, levels and undo history.
 * The first test renders offline; the others start a live context, step it with runBlocks and put
 * their parameter changes between a gesture's begin and end. Recorded curves are examined after
 * the transport has stopped. Where the undo step is checked, the history is cleared before
 * playback, so that the step found can only come from the recording.
 */
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/RoutingTestSupport.h"

namespace engine::test
{

struct AutomationPlaybackTest : public RoutingFixture
{
    /** Runs blocks until the transport has reached a position. */
    void runTo (TransportControl& transport, double seconds)
    {
        // The transport must be playing already, or a position still ahead is never reached. The
        // position can overshoot the target by part of a block.
        while (transport.getPosition() < seconds)
            runBlocks (1);
    }
};

TEST_F (AutomationPlaybackTest, AVolumeCurvePlaysItsEnvelopeUnlessReadingIsOff)
{
    const auto sine = makeSine ("envelope", 1000.0, 2.0);
    constexpr double offlineRate = 44100.0;

    for (const bool reading : {true, false})
    {
        SCOPED_TRACE (reading ? "reading" : "reading off");
        auto& edit = createEdit();
        auto track = addTrack (edit);
        addWaveClip (*track, sine, 0.0, 2.0);
        auto* volume = track->getVolumePlugin()->volParam;
        auto& curve = volume->getCurve();
        curve.addPoint (0.0, VolumeAndPanPlugin::dbToPosition (0.0f), 0.0f, nullptr);
        curve.addPoint (1.0, VolumeAndPanPlugin::dbToPosition (-24.0f), 0.0f, nullptr);
        edit.getAutomationRecordManager().setReadingAutomation (reading);

        const auto out = renderOffline (edit, {0.0, 1.2}, offlineRate);

        // Each window is 2 ms, two periods of the 1 kHz sine, so it holds full peaks while the
        // envelope barely moves.
        for (const double t : {0.1, 0.3, 0.5, 0.7, 0.95})
        {
            SCOPED_TRACE (t);
            // The curve holds fader positions, so the expected level is read from it and then
            // converted; interpolating between 0 and -24 dB directly would give other values. With
            // reading off, the fader's own 0 dB applies.
            const auto expected = reading ? VolumeAndPanPlugin::positionToDb (curve.getValueAt (t)) : 0.0;
            EXPECT_NEAR (toDb (peakBetween (out, offlineRate, t - 0.001, t + 0.001)), expected, 0.5);
        }

        EXPECT_EQ (curve.getNumPoints(), 2) << "reading off keeps the curve";
        edit.getAutomationRecordManager().setReadingAutomation (false);
        EXPECT_FLOAT_EQ (track->getVolumePlugin()->getVolumeDb(), 0.0f) << "the fader's own value is back";
    }
}

TEST_F (AutomationPlaybackTest, RecordingAGestureLeavesItsPointsAsOneUndoStep)
{
    struct Case
    {
        AutomationMode mode;
        // Latch keeps writing the last value after the gesture ends, so its last point is at the
        // stop at 1.5 s, while touch ends at about 1.0 s. Both end on the same value.
        double expectedEnd; // where the recorded points stop
    };

    const Case cases[] = {
        {AutomationMode::touch, 1.0}, // the gesture's end
        {AutomationMode::latch, 1.5}, // the stop
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Track::automationModeToString (c.mode).toStdString());
        auto& edit = createEdit();
        auto track = addTrack (edit);
        track->setAutomationMode (c.mode);
        auto* volume = track->getVolumePlugin()->volParam;
        auto& transport = edit.getTransport();
        auto& undo = edit.getUndoManager();
        startLive (edit);
        undo.clearUndoHistory();

        transport.play();
        runTo (transport, 0.5);
        volume->parameterChangeGestureBegin();

        // A drag from 0 dB down to -12 dB over half a second, one value per block.
        const auto from = VolumeAndPanPlugin::dbToPosition (0.0f), to = VolumeAndPanPlugin::dbToPosition (-12.0f);
        // Taken from the transport because runTo can overshoot 0.5 s. With a start at exactly 0.5,
        // position 0.75 gives x = 0.25 / 0.5 = 0.5, the middle of the drag.
        const auto gestureStart = transport.getPosition();

        while (transport.getPosition() < 1.0)
        {
            const auto x = (transport.getPosition() - gestureStart) / (1.0 - gestureStart);
            volume->setParameter ((float)(from + (to - from) * juce::jlimit (0.0, 1.0, x)), juce::sendNotification);
            runBlocks (1);
        }

        // The loop's last value was set a block before 1.0 s and so falls short of the target;
        // this sets the exact end value while the gesture is still open.
        volume->setParameter (to, juce::sendNotification);
        volume->parameterChangeGestureEnd();
        runTo (transport, 1.5);
        transport.stop();

        auto& curve = volume->getCurve();
        ASSERT_GE (curve.getNumPoints(), 2);
        const auto first = curve.getPoint (0), last = curve.getPoint (curve.getNumPoints() - 1);
        EXPECT_NEAR (first.time, 0.5, 0.02);
        EXPECT_NEAR (first.value, from, 1.0e-3);
        EXPECT_NEAR (last.time, c.expectedEnd, 0.03);
        EXPECT_NEAR (last.value, to, 1.0e-3);
        // The drag is linear in fader position, not in dB, so its middle is expected near -4.5 dB
        // and not at -6.
        EXPECT_NEAR (VolumeAndPanPlugin::positionToDb (curve.getValueAt (0.75)), -4.5, 1.5) << "the drag's middle";
        EXPECT_LT (curve.getNumPoints(), 40) << "simplified";

        // Points must be in time order, but two may share a time.
        for (int i = 1; i < curve.getNumPoints(); ++i)
            EXPECT_GE (curve.getPoint (i).time, curve.getPoint (i - 1).time);

        EXPECT_EQ (undo.getUndoDescription(), "Record automation");
        undo.undo();
        EXPECT_EQ (curve.getNumPoints(), 0) << "one step takes the whole pass";
        EXPECT_FALSE (edit.getAutomationRecordManager().isRecording (*volume));

        transport.freePlaybackContext();
    }
}

TEST_F (AutomationPlaybackTest, NothingIsRecordedInReadModeOrWithWritingOff)
{
    for (const bool writingOn : {true, false})
    {
        auto& edit = createEdit();
        auto track = addTrack (edit);
        // Each pass turns off just one of the two conditions: read mode with writing on, then
        // touch mode with writing off.
        track->setAutomationMode (writingOn ? AutomationMode::read : AutomationMode::touch);
        edit.getAutomationRecordManager().setWritingAutomation (writingOn);
        auto* volume = track->getVolumePlugin()->volParam;
        startLive (edit);
        edit.getTransport().play();
        runBlocks (20);
        volume->parameterChangeGestureBegin();
        volume->setParameter (0.2f, juce::sendNotification);
        runBlocks (20);
        volume->parameterChangeGestureEnd();
        edit.getTransport().stop();
        // The parameter began without a curve, so being inactive after a gesture that changed its
        // value shows that no points were written.
        EXPECT_FALSE (volume->isAutomationActive());
        edit.getTransport().freePlaybackContext();
    }
}

TEST_F (AutomationPlaybackTest, TheMasterChainRecordsInItsModeAndGoesBackToItsOwnValuesWhenReadingStops)
{
    auto& edit = createEdit();
    edit.setMasterAutomationMode (AutomationMode::touch);
    auto* fader = edit.getMasterVolumePlugin()->volParam;
    auto reverb = edit.getMasterPluginList().insertPlugin (edit.getPluginCache().createNewPlugin ("reverb", {}), -1);
    ASSERT_NE (reverb, nullptr);
    auto* wet = reverb->getAutomatableParameterByID ("wet level");
    wet->getCurve().addPoint (0.0, 1.0f, 0.0f, nullptr);
    wet->getCurve().addPoint (2.0, 0.8f, 0.0f, nullptr);
    // Read before playback starts, so this is the parameter's own value and not one from the
    // curve. The curve falls from 1.0 to 0.8 over 2 s, about 0.88 at 1.2 s on a straight line, and
    // the test relies on the two being different.
    const auto wetStored = wet->getCurrentValue();
    auto& transport = edit.getTransport();
    auto& undo = edit.getUndoManager();
    startLive (edit);
    undo.clearUndoHistory();

    const auto unity = VolumeAndPanPlugin::dbToPosition (0.0f), low = VolumeAndPanPlugin::dbToPosition (-12.0f);
    transport.play();
    runTo (transport, 0.5);
    fader->parameterChangeGestureBegin();

    while (transport.getPosition() < 1.0)
    {
        const auto x = (float)((transport.getPosition() - 0.5) / 0.5);
        fader->setParameter (unity + (low - unity) * juce::jlimit (0.0f, 1.0f, x), juce::sendNotification);
        runBlocks (1);
    }

    fader->setParameter (low, juce::sendNotification);
    fader->parameterChangeGestureEnd();
    runTo (transport, 1.5);
    transport.stop();

    auto& curve = fader->getCurve();
    ASSERT_GE (curve.getNumPoints(), 2) << "touch mode records the master fader";
    EXPECT_NEAR (curve.getPoint (0).time, 0.5, 0.02);
    EXPECT_NEAR (curve.getPoint (curve.getNumPoints() - 1).time, 1.0, 0.03) << "up to the gesture's end";
    EXPECT_NEAR (curve.getPoint (curve.getNumPoints() - 1).value, low, 1.0e-3);
    EXPECT_EQ (undo.getUndoDescription(), "Record automation");

    // Played back with the fader's own value at unity, the curve drives it until reading goes off.
    fader->setParameter (unity, juce::sendNotification);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the new curve's graph
    // Starts inside the recorded drag and runs past its last point, after which the curve holds
    // the low value.
    transport.setPosition (0.9);
    transport.play();
    runTo (transport, 1.2);
    EXPECT_NEAR (fader->getCurrentValue(), low, 1.0e-3);
    EXPECT_NE (wet->getCurrentValue(), wetStored);

    edit.getAutomationRecordManager().setReadingAutomation (false);
    // The transport is still running, so the values must come back without a stop. They are
    // compared exactly because a stored value is restored, not computed again.
    EXPECT_EQ (fader->getCurrentValue(), unity);
    EXPECT_EQ (wet->getCurrentValue(), wetStored);

    runBlocks (10);
    EXPECT_EQ (fader->getCurrentValue(), unity) << "nothing of the curve is written after the restore";
    EXPECT_EQ (wet->getCurrentValue(), wetStored);
    transport.stop();
    transport.freePlaybackContext();
}

} // namespace engine::test
