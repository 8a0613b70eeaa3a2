#include "../plugins/OwnPluginTestSupport.h"

#include "app/Toast.h"
#include "engine/model/MidiClip.h"
#include "engine/model/TempoSequence.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/ClickTrack.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A timeline on an edit of the test's, the program's own plugins registered. */
struct ClickTrackFixture : protected GuiFirst, public zell::test::OwnPluginFixture
{
    engine::Edit& editInMeter (const juce::String& meter, double bpm = 120.0)
    {
        auto& edit = createEdit();
        edit.tempoSequence.getTimeSig (0)->setStringTimeSig (meter);
        edit.tempoSequence.getTempo (0)->setBpm (bpm);
        panel.setEdit (&edit);
        return edit;
    }

    static engine::AudioTrack* findTrack (engine::Edit& edit, const juce::String& name)
    {
        for (auto* track : edit.getAudioTracks())
            if (track->getName() == name)
                return track;

        return nullptr;
    }

    /** The click clip's notes as "beat:pitch/velocity", each 0.1 beat long. */
    static juce::StringArray notesOf (engine::MidiClip& clip)
    {
        juce::StringArray lines;

        for (auto* note : clip.getSequence().getNotes())
        {
            EXPECT_NEAR (note->getLengthBeats(), 0.1, 1.0e-9);
            lines.add (juce::String (note->getStartBeat(), 2) + ":" + juce::String (note->getNoteNumber()) + "/" +
                       juce::String (note->getVelocity()));
        }

        return lines;
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// Eight bars for a song shorter than a bar; otherwise the song rounded up to a whole beat. The high block falls on
// every bar's first step, also in compound metres whose step is a dotted quarter.
TEST (ClickTrackPlan, StepsDownbeatsAndLength)
{
    struct Case
    {
        const char* name;
        double songEnd, bar, step, length;
        int count;
        std::vector<int> downbeats; // note indexes with the high block, up to the first few
    };

    const Case cases[] = {
        {"empty 4/4", 0.0, 4.0, 1.0, 32.0, 32, {0, 4, 8, 12, 16, 20, 24, 28}},
        {"empty 6/8", 0.0, 3.0, 1.5, 24.0, 16, {0, 2, 4, 6, 8, 10, 12, 14}},
        {"3/4 ending at 10.2", 10.2, 3.0, 1.0, 11.0, 11, {0, 3, 6, 9}},
        {"4/4 ending on beat 12", 12.0, 4.0, 1.0, 12.0, 12, {0, 4, 8}},
        {"shorter than a bar", 2.5, 4.0, 1.0, 32.0, 32, {0, 4, 8, 12, 16, 20, 24, 28}},
        {"5/8 keeps eighths", 0.0, 2.5, 0.5, 20.0, 40, {0, 5, 10, 15, 20, 25, 30, 35}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = zell::planClickTrack (c.songEnd, c.bar, c.step);
        EXPECT_DOUBLE_EQ (plan.lengthBeats, c.length);
        ASSERT_EQ ((int)plan.notes.size(), c.count);
        std::vector<int> downbeats;

        for (size_t i = 0; i < plan.notes.size(); ++i)
        {
            const auto& note = plan.notes[i];
            EXPECT_DOUBLE_EQ (note.beat, (double)i * c.step);
            const auto high = note.pitch == 76;
            EXPECT_EQ (note.velocity, high ? 110 : 80);
            EXPECT_TRUE (high || note.pitch == 77);

            if (high)
                downbeats.push_back ((int)i);
        }

        EXPECT_EQ (downbeats, c.downbeats);
    }

    EXPECT_TRUE (zell::planClickTrack (std::nan (""), 4.0, 1.0).notes.empty());
    EXPECT_TRUE (zell::planClickTrack (8.0, 4.0, 0.0).notes.empty());
}

// The timeline's command reads the metre and the song's end from the edit and lays the track out as the plan says.
TEST_F (ClickTrackFixture, TheClickTrackFollowsTheSongsMetreAndEnd)
{
    struct Case
    {
        const char* meter;
        double lastClipEndBeats; // below 0: no clip
        double lengthBeats;
        int notes, firstNotesDownbeatEvery;
    };

    const Case cases[] = {
        {"4/4", -1.0, 32.0, 32, 4},
        {"6/8", -1.0, 24.0, 16, 2},
        {"3/4", 10.2, 11.0, 11, 3},
        {"4/4", 10.3, 11.0, 11, 4},
        {"4/4", 12.0, 12.0, 12, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter) + " " + juce::String (c.lastClipEndBeats));
        auto& edit = editInMeter (c.meter, 100.0);
        auto first = addTrack (edit);
        first->setName ("Song");

        if (c.lastClipEndBeats >= 0.0)
            first->insertMIDIClip ({0.0, edit.tempoSequence.toTime (c.lastClipEndBeats)});

        auto fx = addTrack (edit);
        fx->setName ("Last");
        edit.getUndoManager().beginNewTransaction();
        panel.addClickTrack();

        const auto tracks = edit.getAudioTracks();
        ASSERT_EQ (tracks.size(), 3);
        EXPECT_EQ (tracks[2]->getName(), "Click") << "after the last audio track";
        const auto clips = tracks[2]->getClips();
        ASSERT_EQ (clips.size(), 1);
        auto* clip = dynamic_cast<engine::MidiClip*> (clips[0]);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->getName(), "Click");
        EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 0.0);
        EXPECT_NEAR (clip->getPosition().time.end, edit.tempoSequence.toTime (c.lengthBeats), 1.0e-9);
        EXPECT_EQ (clip->getSequence().getMidiChannel(), 10);

        const auto notes = notesOf (*clip);
        ASSERT_EQ (notes.size(), c.notes) << notes.joinIntoString (" ");

        for (int i = 0; i < notes.size(); ++i)
            EXPECT_TRUE (notes[i].endsWith (i % c.firstNotesDownbeatEvery == 0 ? ":76/110" : ":77/80")) << notes[i];

        const auto plugins = tracks[2]->pluginList.getPlugins();
        ASSERT_FALSE (plugins.isEmpty());
        EXPECT_EQ (plugins.getFirst()->getPluginType(), "soundFont");

        // One step takes the whole track back.
        edit.getUndoManager().undo();
        EXPECT_EQ (findTrack (edit, "Click"), nullptr);
        EXPECT_EQ (edit.getAudioTracks().size(), 2);
        panel.setEdit (nullptr);
    }

    // Without an edit nothing happens.
    panel.addClickTrack();
}

// Rendered offline through the track's own SoundFont instrument (TimGM6mb beside the tests), numpy finds a click
// within 1 ms of every beat of 120 BPM and each bar's first one louder than the others of its bar.
TEST_F (ClickTrackFixture, TheRenderedClickSoundsOnEveryBeatAndLouderOnTheBar)
{
    auto& edit = editInMeter ("4/4");
    panel.addClickTrack();
    auto* click = findTrack (edit, "Click");
    ASSERT_NE (click, nullptr);
    ASSERT_NE (dynamic_cast<zell::SoundFontPlugin*> (click->pluginList.getPlugins().getFirst()), nullptr);

    // 48 kHz puts every beat on the synthesiser's 64-sample steps.
    constexpr double renderRate = 48000.0;
    const auto rendered = renderOffline (edit, {0.0, 16.5}, renderRate);
    ASSERT_EQ (rendered.getNumSamples(), (int)(16.5 * renderRate));
    const auto wav = getTempFolder ("renders").getChildFile ("click-track.wav");
    ASSERT_TRUE (writeWav (rendered, wav, renderRate));

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
rate, ch = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))
s = (np.where(s >= 1 << 23, s - (1 << 24), s) / float(1 << 23)).reshape(-1, ch)
m = np.abs(s).max(axis=1)
threshold = 0.02 * m.max()
late, peaks = [], []
for k in range(32):
    at = int(round(k * 0.5 * rate))
    window = m[max(0, at - int(0.05 * rate)):at + int(0.4 * rate)]
    over = np.flatnonzero(window > threshold)
    onset = (max(0, at - int(0.05 * rate)) + over[0]) if len(over) else -10**9
    late.append(abs(onset - at) / rate * 1000.0)
    peaks.append(window.max())
bars_louder = all(peaks[b] > max(peaks[b + 1:b + 4]) * 1.1 for b in range(0, 32, 4))
print('%.3f' % max(late), 'louder' if bars_louder else 'not-louder', ' '.join('%.3f' % p for p in peaks[:8]))
)",
                                        {wav.getFullPathName()}, output),
               0)
        << output;
    const auto words = juce::StringArray::fromTokens (output.trim(), " ", "");
    ASSERT_GE (words.size(), 2) << output;
    EXPECT_LE (words[0].getDoubleValue(), 1.0) << "the latest click in ms: " << output;
    EXPECT_EQ (words[1], "louder") << output;
}

// The command opens no transaction: after the edit's idle undo boundary it is one step of its own, and one undo
// takes the whole track away while the step before stays.
TEST_F (ClickTrackFixture, TheIdleUndoBoundaryKeepsTheClickTrackOneStep)
{
    auto& edit = editInMeter ("4/4");
    auto earlier = addTrack (edit);
    earlier->setName ("Song");
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int)engine::UndoBoundaryTimer::idleMilliseconds * 3);

    panel.addClickTrack();
    ASSERT_NE (findTrack (edit, "Click"), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int)engine::UndoBoundaryTimer::idleMilliseconds * 3);

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (findTrack (edit, "Click"), nullptr);
    EXPECT_NE (findTrack (edit, "Song"), nullptr) << "the step before is still there";
    panel.setEdit (nullptr);
}

// aubio's own onset finder hears one click per beat of 120 BPM, each within 5 ms of its beat, in the click track
// rendered through its SoundFont instrument (TimGM6mb); each bar's first click peaks above the rest of its bar.
TEST_F (ClickTrackFixture, AubioHearsOneOnsetOnEveryBeat)
{
    auto& edit = editInMeter ("4/4");
    panel.addClickTrack();
    ASSERT_NE (findTrack (edit, "Click"), nullptr);

    constexpr double renderRate = 48000.0;
    const auto rendered = renderOffline (edit, {0.0, 16.5}, renderRate);
    const auto wav = getTempFolder ("renders").getChildFile ("click-onsets.wav");
    ASSERT_TRUE (writeWav (rendered, wav, renderRate));

    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({"aubioonset", "-i", wav.getFullPathName(), "-B", "256", "-H", "64", "-M",
                                          "0.2"},
                                         output),
               0)
        << output;
    const auto onsets = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (onsets.size(), 32) << output;

    for (int beat = 0; beat < onsets.size(); ++beat)
        EXPECT_NEAR (onsets[beat].getDoubleValue(), beat * 0.5, 0.005) << "beat " << beat;

    ASSERT_EQ (engine::test::runPython (R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
rate, ch = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))
s = np.abs(np.where(s >= 1 << 23, s - (1 << 24), s)).reshape(-1, ch).max(axis=1)
peaks = [s[int(k * 0.5 * rate):int((k + 0.8) * 0.5 * rate)].max() for k in range(32)]
print('louder' if all(peaks[b] > max(peaks[b + 1:b + 4]) for b in range(0, 32, 4)) else 'not-louder')
)",
                                        {wav.getFullPathName()}, output),
              0)
        << output;
    EXPECT_EQ (output.trim(), "louder");
}
