#include "riffmill/band/ChordInputListener.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
using juce::MidiMessage;

/** A listener that listens, fed from a thread of its own as a MIDI port would, its message-thread step run by
    pumping the message loop; every callback is written down as one line. */
struct ListenerFixture : public ::testing::Test
{
    ListenerFixture()
    {
        listener.listening.store (true);
        listener.onChordChanged = [this] (const juce::String& name) { add ("chord " + name); };
        listener.onChordCleared = [this] { add ("cleared"); };
        listener.onPadAction = [this] (int action) { add ("pad " + juce::String (action)); };
        listener.onPadLearned = [this] (int action, int kind, int number)
        { add ("learned " + juce::String (action) + " " + juce::String (kind) + " " + juce::String (number)); };
        listener.onLeadNoteOn = [this] (int note, int velocity)
        { add ("lead-on " + juce::String (note) + " " + juce::String (velocity)); };
        listener.onLeadNoteOff = [this] (int note) { add ("lead-off " + juce::String (note)); };
    }

    void add (const juce::String& line)
    {
        const juce::SpinLock::ScopedLockType lock (callsLock);
        calls.add (line);
    }

    /** Sends the messages from another thread, waits for it, and lets the message thread take them. */
    void send (const std::vector<MidiMessage>& messages)
    {
        std::thread port (
            [&]
            {
                for (auto m : messages)
                {
                    m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                    listener.handleIncomingMidiMessage (nullptr, m);
                }
            });
        port.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The callbacks since the last take. */
    juce::StringArray take()
    {
        const juce::SpinLock::ScopedLockType lock (callsLock);
        auto taken = calls;
        calls.clear();
        return taken;
    }

    static std::vector<MidiMessage> on (std::initializer_list<int> notes, int channel = 1)
    {
        std::vector<MidiMessage> m;

        for (auto n : notes)
            m.push_back (MidiMessage::noteOn (channel, n, (juce::uint8)100));

        return m;
    }

    static std::vector<MidiMessage> off (std::initializer_list<int> notes, int channel = 1)
    {
        std::vector<MidiMessage> m;

        for (auto n : notes)
            m.push_back (MidiMessage::noteOff (channel, n));

        return m;
    }

    /** Strikes the notes, lets them go and answers what was announced meanwhile. */
    juce::StringArray strike (std::initializer_list<int> notes)
    {
        send (on (notes));
        const auto announced = take();
        send (off (notes));
        take();
        return announced;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ChordInputListener listener;
    juce::SpinLock callsLock;
    juce::StringArray calls;
};

constexpr int C = 60, D = 62, Ds = 63, E = 64, F = 65, Fs = 66, G = 67, A = 69, As = 70, B = 71;
} // namespace

// The chord named from the keys held: bass-rooted templates first, then priority, then the lower root; the fallback
// when no root fits; the slash form only when asked for and never for the fallback.
TEST_F (ListenerFixture, NamesTheHeldChordAsThePerformerMeansIt)
{
    struct Case
    {
        std::initializer_list<int> notes;
        bool slash;
        const char* expected; ///< the announcement, or "" for none
    };
    const Case cases[] = {
        {{C, E, G}, false, "C"},
        {{E, G, C + 12}, false, "C"},
        {{E, G, C + 12}, true, "C/E"},
        {{C, E, G, A}, false, "Am7"},
        {{C, E, G, A}, true, "Am7/C"},
        {{G - 12, C, F}, false, "Csus4"},
        {{G - 12, C, F}, true, "Csus4/G"},
        {{C, E, G, D + 12}, true, "C"}, // the added ninth: no template, the fallback
        {{C, E}, true, "C"},
        {{Ds, G, C + 12}, true, "Cm/D#"},
        {{Ds, Fs, C + 12}, true, "Cdim/D#"},
        {{C, G}, false, ""},
        {{C}, false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        listener.slashBass.store (c.slash);
        listener.clearChord();
        const auto announced = strike (c.notes);
        EXPECT_EQ (announced,
                   *c.expected == 0 ? juce::StringArray() : juce::StringArray ({"chord " + juce::String (c.expected)}));
    }
}

// Every template on every root in root position, doubled an octave up too, is named root and suffix.
TEST_F (ListenerFixture, EveryRootWithEveryTemplateInRootPosition)
{
    const std::pair<const char*, std::vector<int>> templates[] = {
        {"maj7", {0, 4, 7, 11}}, {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}}, {"", {0, 4, 7}},     {"m", {0, 3, 7}},
        {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},   {"sus4", {0, 5, 7}},   {"sus2", {0, 2, 7}},
    };
    listener.slashBass.store (true);

    for (int root = 0; root < 12; ++root)
        for (const auto& [suffix, intervals] : templates)
        {
            std::vector<int> held;

            for (auto i : intervals)
                held.push_back (48 + root + i);

            held.push_back (60 + root);
            const auto expected = ChordInputListener::pitchClassName (root) + suffix;
            EXPECT_EQ (ChordInputListener::nameChord (held, false, true), expected);
        }

    EXPECT_EQ (ChordInputListener::pitchClassName (-1), "B");
    EXPECT_EQ (ChordInputListener::pitchClassName (25), "C#");
}

// 1-Finger: the top key is the root, the keys one and two below it make it a seventh, minor or minor seventh.
TEST_F (ListenerFixture, OneFingerNamesFromTheTopKey)
{
    listener.oneFinger.store (true);
    listener.slashBass.store (true);
    EXPECT_EQ (strike ({C}), juce::StringArray ({"chord C"}));
    EXPECT_EQ (strike ({B - 12, C}), juce::StringArray ({"chord C7"}));
    EXPECT_EQ (strike ({As - 12, C}), juce::StringArray ({"chord Cm"}));
    EXPECT_EQ (strike ({As - 12, B - 12, C}), juce::StringArray ({"chord Cm7"}));
    EXPECT_EQ (strike ({E, G}), juce::StringArray ({"chord G"})) << "other keys are ignored, no slash form";
}

// The same chord twice is announced once, and again after clearChord; Momentary off keeps the name when every key
// goes up, on it clears it once.
TEST_F (ListenerFixture, AnnouncesEachNewChordOnceAndClearsOnlyInMomentary)
{
    EXPECT_EQ (strike ({C, E, G}), juce::StringArray ({"chord C"}));
    EXPECT_TRUE (strike ({C, E, G}).isEmpty());
    listener.clearChord();
    EXPECT_EQ (strike ({C, E, G}), juce::StringArray ({"chord C"}));

    listener.releaseClears.store (true);
    send (on ({F, A, C + 12}));
    EXPECT_EQ (take(), juce::StringArray ({"chord F"}));
    send (off ({F, A}));
    EXPECT_TRUE (take().isEmpty()) << "one key still held";
    send (off ({C + 12}));
    EXPECT_EQ (take(), juce::StringArray ({"cleared"}));
    send (off ({C + 12}));
    EXPECT_TRUE (take().isEmpty()) << "nothing shown, nothing to clear";
}

// A key released while a pad is being learned, or swallowed by a note pad, still goes up, so the chord stays right.
TEST_F (ListenerFixture, AChordKeyReleasedWhileLearningNoLongerCountsAsHeld)
{
    send (on ({C, E, G}));
    EXPECT_EQ (take(), juce::StringArray ({"chord C"}));
    listener.learnAction.store (padFill);
    send (off ({G}));
    send ({MidiMessage::controllerEvent (2, 20, 0)});
    EXPECT_EQ (listener.learnAction.load(), padFill) << "a note-off and a value of 0 teach nothing";
    EXPECT_EQ (listener.heldNotes[(size_t)G].load(), 0);
    send ({MidiMessage::controllerEvent (2, 20, 127)});
    EXPECT_EQ (take(), juce::StringArray ({"learned 0 1 20"}));
    EXPECT_EQ (listener.getPadMapText(), "0:1:20:2;");

    // A note pad on E: its release is swallowed, yet E goes up; with A added the chord reads Am.
    listener.setPadMapText ("5:0:64:0;");
    send (off ({E}));
    send (on ({A - 12}));
    EXPECT_EQ (take(), juce::StringArray ({"chord Am"})) << "C and A held: the fallback names A minor";
    EXPECT_EQ (listener.heldNotes[(size_t)E].load(), 0);
}

// With a split, keys at or above it go to the lead sound when there is one and are dropped otherwise; everything
// but a program change is forwarded either way.
TEST_F (ListenerFixture, TheSplitSendsUpperKeysToTheLeadAndForwardsAllButProgramChanges)
{
    juce::MidiMessageCollector collector;
    collector.reset (48000.0);
    listener.setForwardTarget (&collector);
    listener.splitNote.store (60);

    send ({MidiMessage::noteOn (1, 72, (juce::uint8)90), MidiMessage::noteOff (1, 72),
           MidiMessage::programChange (1, 5), MidiMessage::pitchWheel (1, 9000),
           MidiMessage::controllerEvent (1, 64, 127), MidiMessage::channelPressureChange (1, 40),
           MidiMessage::aftertouchChange (1, 59, 30), MidiMessage::noteOn (1, 59, (juce::uint8)80),
           MidiMessage::noteOn (1, 55, (juce::uint8)80), MidiMessage::noteOn (1, 50, (juce::uint8)80)});
    EXPECT_EQ (take(), juce::StringArray ({"chord G"})) << "no lead: 72 is dropped; 59, 55 and 50 make G";
    EXPECT_EQ (listener.heldNotes[72].load(), 0);

    juce::MidiBuffer forwarded;
    collector.removeNextBlockOfMessages (forwarded, 4096);
    juce::StringArray kinds;

    for (const auto meta : forwarded)
        kinds.add (juce::String::toHexString (meta.getMessage().getRawData()[0]));

    EXPECT_EQ (kinds.joinIntoString (" "), "90 80 e0 b0 d0 a0 90 90 90");

    listener.leadEnabled.store (true);
    send ({MidiMessage::noteOn (1, 60, (juce::uint8)90), MidiMessage::noteOff (1, 60)});
    EXPECT_EQ (take(), juce::StringArray ({"lead-on 60 90", "lead-off 60"}));

    forwarded.clear();
    collector.removeNextBlockOfMessages (forwarded, 4096);
    EXPECT_EQ (forwarded.getNumEvents(), 2);
    listener.splitNote.store (0);
    listener.setForwardTarget (nullptr);
    send (on ({72}));
    forwarded.clear();
    collector.removeNextBlockOfMessages (forwarded, 4096);
    EXPECT_TRUE (forwarded.isEmpty()) << "nothing reaches a target once it is taken away";
    EXPECT_TRUE (take().isEmpty()) << "without a split, 72 joins the chord keys (G with 72 is no chord)";
}

// Capture takes every note and stops there, tap timing times note-ons; neither needs listening.
TEST_F (ListenerFixture, CaptureAndTapTimingWorkWithoutListening)
{
    listener.listening.store (false);
    std::vector<juce::String> captured;
    std::vector<double> times;
    listener.onCapturedNote = [&] (int note, int velocity, bool isOn)
    { captured.push_back (juce::String (note) + "/" + juce::String (velocity) + (isOn ? " on" : " off")); };
    listener.onNoteOnTime = [&] (double ms) { times.push_back (ms); };

    const auto before = juce::Time::getMillisecondCounterHiRes();
    listener.timeNotes.store (true);
    listener.captureNotes.store (true);
    send ({MidiMessage::noteOn (10, 36, (juce::uint8)110), MidiMessage::noteOff (10, 36, (juce::uint8)0),
           MidiMessage::controllerEvent (1, 1, 3)});
    EXPECT_EQ (captured, (std::vector<juce::String>{"36/110 on", "36/0 off"}));
    ASSERT_EQ (times.size(), 1u);
    EXPECT_GE (times[0], before);
    EXPECT_LE (times[0], juce::Time::getMillisecondCounterHiRes());

    listener.captureNotes.store (false);
    listener.listening.store (true);
    send (on ({C, E, G}));
    EXPECT_EQ (take(), juce::StringArray ({"chord C"}));
    EXPECT_EQ (times.size(), 4u);
}

// Pads: the first matching mapping decides; a note pad fires on note-on only and swallows its note-off, a
// controller pad fires above 0 and swallows 0; a channel filters unless it is 0.
TEST_F (ListenerFixture, PadsFireAndSwallowAndTheFirstMappingWins)
{
    listener.setPadMapText ("0:0:36:10;4:0:36:10;21:1:64:0;1:0:40:2;");
    send ({MidiMessage::noteOn (10, 36, (juce::uint8)100), MidiMessage::noteOff (10, 36),
           MidiMessage::controllerEvent (5, 64, 127), MidiMessage::controllerEvent (5, 64, 0),
           MidiMessage::noteOn (3, 40, (juce::uint8)100), MidiMessage::noteOn (2, 43, (juce::uint8)100),
           MidiMessage::noteOn (2, 40, (juce::uint8)100)});
    EXPECT_EQ (take(), juce::StringArray ({"pad 0", "pad 21", "pad 1", "chord Em"}))
        << "note 40 on channel 3 is no pad's: with 43 it makes E minor";
    EXPECT_EQ (listener.heldNotes[36].load(), 0) << "a pad's note is never a chord key";
    EXPECT_EQ (listener.heldNotes[40].load(), 1);

    // Learning replaces Fill's pad, moves it to the end and the other action on the old pad now fires.
    listener.learnAction.store (padFill);
    send ({MidiMessage::noteOn (1, 48, (juce::uint8)1)});
    EXPECT_EQ (take(), juce::StringArray ({"learned 0 0 48"}));
    EXPECT_EQ (listener.getPadMapText(), "4:0:36:10;21:1:64:0;1:0:40:2;0:0:48:1;");
    EXPECT_EQ (listener.learnAction.load(), -1);
    send ({MidiMessage::noteOn (10, 36, (juce::uint8)100)});
    EXPECT_EQ (take(), juce::StringArray ({"pad 4"}));

    const auto found = listener.findMapping (padFill);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (*found, (PadMapping{0, 48, 1, padFill}));
    listener.clearMapping (padStopBand);
    EXPECT_EQ (listener.getPadMapText(), "21:1:64:0;1:0:40:2;0:0:48:1;");
    listener.clearAllMappings();
    EXPECT_EQ (listener.getPadMapText(), "");
    EXPECT_FALSE (listener.findMapping (padFill).has_value());
}

// Without listening only forwarding, capture and tap timing act; stopListening forgets held keys and the name.
TEST_F (ListenerFixture, StopListeningForgetsTheKeysAndTheName)
{
    send (on ({C, E, G}));
    EXPECT_EQ (take(), juce::StringArray ({"chord C"}));
    listener.stopListening();
    EXPECT_EQ (listener.heldNotes[(size_t)C].load(), 0);
    send (on ({D, Fs, A}));
    EXPECT_TRUE (take().isEmpty());
    listener.startListening(); // no MIDI ports on this machine: nothing opens, nothing fails
    send (on ({C, E, G}));
    EXPECT_EQ (take(), juce::StringArray ({"chord C"})) << "the name was forgotten, so C is announced again";
}

// One thread plays notes and controllers while the message thread changes mappings, flags and the forward target
// and runs the naming step: run under ThreadSanitizer (ZELLBOX_SANITIZE=thread) it reports nothing, and once the
// target is taken away not one more message reaches it.
TEST_F (ListenerFixture, APortPlayingWhileTheMessageThreadChangesEverythingRacesNothing)
{
    std::atomic<bool> stop{false};
    std::atomic<int> leadNotes{0};
    listener.onLeadNoteOn = [&leadNotes] (int, int) { ++leadNotes; };
    listener.onLeadNoteOff = [] (int) {};

    std::thread port (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                const auto note = 40 + (i * 7) % 50;
                auto on = MidiMessage::noteOn (1 + i % 16, note, (juce::uint8) (1 + i % 127));
                auto off = MidiMessage::noteOff (1 + i % 16, note);
                auto controller = MidiMessage::controllerEvent (1 + i % 3, 60 + i % 8, i % 2 == 0 ? 0 : 100);

                for (auto* m : {&on, &controller, &off})
                {
                    m->setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                    listener.handleIncomingMidiMessage (nullptr, *m);
                }
            }
        });

    juce::MidiMessageCollector targets[2];
    int leftovers = 0;

    for (int round = 0; round < 200; ++round)
    {
        auto& target = targets[round % 2];
        target.reset (48000.0);
        listener.setForwardTarget (&target);
        listener.setPadMapText (round % 3 == 0 ? "0:1:61:0;4:0:47:2;" : "21:1:62;");
        listener.oneFinger.store (round % 2 == 0);
        listener.slashBass.store (round % 5 == 0);
        listener.releaseClears.store (round % 3 == 0);
        listener.splitNote.store (round % 4 == 0 ? 0 : 72);
        listener.leadEnabled.store (round % 2 == 1);
        listener.learnAction.store (round % 7 == 0 ? padPanic : -1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        listener.clearMapping (padFill);
        listener.findMapping (padStopBand);

        listener.setForwardTarget (nullptr);
        juce::MidiBuffer drained;
        target.removeNextBlockOfMessages (drained, 4096);
        juce::Thread::sleep (1);
        drained.clear();
        target.removeNextBlockOfMessages (drained, 4096);
        leftovers += drained.getNumEvents();
        listener.clearAllMappings();
        take();
    }

    stop.store (true);
    port.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (leftovers, 0) << "messages reached a target after it was taken away";
    EXPECT_GT (leadNotes.load(), 0);
}
