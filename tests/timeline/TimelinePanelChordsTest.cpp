#include "../engine/EngineTestSupport.h"
#include "../plugins/OwnPluginTestSupport.h"

#include "app/Toast.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/model/TempoSequence.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// The chord track's commands on a real panel: copy and paste at the playhead in beats, chord text replacing the
// track (read back from the saved file), chords to a MIDI track (heard in an offline render), the chart sent to
// Riffmill; each command one undo step of its own through the edit's idle undo boundary.
namespace
{
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct ChordsFixture : protected GuiFirst, public zell::test::OwnPluginFixture
{
    ChordsFixture()
    {
        panel.setSize (1000, 500);
        panel.setEdit (&edit);
        zell::Toast::host() = &panel;
    }

    ~ChordsFixture() override
    {
        zell::Toast::deleteAllLiveToasts();
        zell::Toast::host() = nullptr;
        panel.setEdit (nullptr);
    }

    /** Long enough for the edit's idle undo boundary to end the transaction of what came before. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (engine::UndoBoundaryTimer::idleMilliseconds * 3); }

    juce::String lastToast() const
    {
        const auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? juce::String() : toasts.getLast()->getText();
    }

    /** "NAME@START-END" per chord clip in beats, in the track's order. */
    juce::String chordsInBeats() const
    {
        juce::StringArray found;

        if (auto* track = edit.getChordTrack())
            for (auto* clip : track->getClips())
                if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
                {
                    const auto time = chord->getPosition().time;
                    found.add (zell::chordClipName (*chord) + "@"
                               + juce::String (edit.tempoSequence.toBeats (time.start), 3) + "-"
                               + juce::String (edit.tempoSequence.toBeats (time.end), 3));
                }

        return found.joinIntoString (" ");
    }

    engine::ChordClip* addChord (const juce::String& name, double beat, double beats)
    {
        auto& tempo = edit.tempoSequence;
        auto clip = edit.ensureChordTrack().insertNewClip (engine::ClipType::chord, name,
                                                           {tempo.toTime (beat), tempo.toTime (beat + beats)});
        auto* chord = dynamic_cast<engine::ChordClip*> (clip.get());
        zell::setChordClipName (*chord, name);
        return chord;
    }

    /** The saved file's text, without the time of the save that every save writes anew. */
    juce::String savedBytes (const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".zellbox");
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());
        const auto text = file.loadFileAsString();
        const juce::String key ("lastSignificantChange=\"");
        const auto stamp = text.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\"", false, false);
        EXPECT_TRUE (stamp.isNotEmpty());
        return text.replace (key + stamp + "\"", {});
    }

    engine::Edit& edit = createEdit();
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    juce::File folder = getTempFolder ("timeline-chords");
};

const juce::String progressionText = "| C | Am | F  G | C |";
} // namespace

// Chords at beats 8, 10 and 14 keep their spacing in beats when pasted at beat 32 across a tempo change; the toasts
// count the chords; the pasted chords become the selection, and the paste is one undo step of its own.
TEST_F (ChordsFixture, CopiedChordsPasteAtThePlayheadInBeats)
{
    edit.tempoSequence.insertTempo (20.0, 90.0, 1.0f);
    auto* first = addChord ("C", 8, 2);
    auto* middle = addChord ("Dm", 10, 2);
    auto* last = addChord ("G7", 14, 1);
    addChord ("Am", 0, 4);
    settle();

    panel.copySelectedChords();
    EXPECT_EQ (lastToast(), "Select one or more chords first.");

    panel.setChordSelection ({last, first, middle});
    panel.copySelectedChords();
    EXPECT_EQ (lastToast(), "Copied 3 chords.");

    edit.getTransport().setPosition (edit.tempoSequence.toTime (32.0));
    panel.pasteChordsAtPlayhead();
    EXPECT_EQ (lastToast(), "Pasted 3 chords at the playhead.");
    EXPECT_EQ (chordsInBeats(), "Am@0.000-4.000 C@8.000-10.000 Dm@10.000-12.000 G7@14.000-15.000 "
                                "C@32.000-34.000 Dm@34.000-36.000 G7@38.000-39.000");
    ASSERT_EQ (panel.getSelectedChordClips().size(), 3);
    EXPECT_EQ (panel.getSelectedChordClips()[0], edit.getChordTrack()->getClips()[4]);
    EXPECT_FALSE (panel.isChordSelected (first));
    settle();

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (chordsInBeats(), "Am@0.000-4.000 C@8.000-10.000 Dm@10.000-12.000 G7@14.000-15.000");

    // One chord: " chord." when copied, still " chords at the playhead." when pasted.
    panel.setChordSelection ({first});
    panel.copySelectedChords();
    EXPECT_EQ (lastToast(), "Copied 1 chord.");
    panel.pasteChordsAtPlayhead();
    EXPECT_EQ (lastToast(), "Pasted 1 chords at the playhead.");
}

// An empty clipboard says so, and copying clips empties the chord clipboard; another edit keeps it.
TEST_F (ChordsFixture, PasteNeedsCopiedChordsAndTheClipboardOutlivesTheEdit)
{
    panel.pasteChordsAtPlayhead();
    EXPECT_EQ (lastToast(), "Copy some chords first.");
    EXPECT_EQ (edit.getChordTrack(), nullptr);

    panel.setChordSelection ({addChord ("E", 4, 2)});
    panel.copySelectedChords();

    auto& next = createEdit();
    panel.setEdit (&next);
    EXPECT_TRUE (panel.getSelectedChordClips().isEmpty());
    panel.pasteChordsAtPlayhead();
    ASSERT_NE (next.getChordTrack(), nullptr);
    ASSERT_EQ (next.getChordTrack()->getClips().size(), 1);
    EXPECT_EQ (zell::chordClipName (*dynamic_cast<engine::ChordClip*> (next.getChordTrack()->getClips()[0])), "E");

    panel.copySelectedClips();
    EXPECT_TRUE (panel.getChordClipboard().empty());
    panel.setEdit (&edit);
}

// A selected chord that undo took away is no longer selected, and never matches the chord pasted after it.
TEST_F (ChordsFixture, AChordUndoneAwayNeverMatchesANewOne)
{
    addChord ("A", 0, 4);
    settle();
    const engine::Clip::Ptr gone (addChord ("B", 4, 4));
    panel.setChordSelection ({gone.get()});
    settle();

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_FALSE (gone->isPartOfEdit());
    EXPECT_FALSE (panel.isChordSelected (gone.get()));
    EXPECT_TRUE (panel.getSelectedChordClips().isEmpty());

    panel.copySelectedChords();
    EXPECT_EQ (lastToast(), "Select one or more chords first.");

    auto* fresh = addChord ("C", 4, 4);
    EXPECT_FALSE (panel.isChordSelected (fresh));
    panel.deleteSelectedChords();
    EXPECT_EQ (chordsInBeats(), "A@0.000-4.000 C@4.000-8.000");
}

// "| C | Am | F  G | C |" at 120 BPM in 4/4 becomes five chord clips at 0, 2, 4, 5 and 6 s, as python's xml.etree
// reads the saved project; one undo gives back the file as it was, byte for byte but for the time of the save,
// without taking the chord added before; a second paste replaces every chord, also those after its text's end.
TEST_F (ChordsFixture, ChordTextReplacesTheChordTrackAsOneStep)
{
    addChord ("Em", 20, 4);
    settle();
    const auto before = savedBytes ("before");

    panel.pasteChordTextAnswered (1, "  " + progressionText + "\n");
    EXPECT_EQ (lastToast(), "Pasted 5 chords onto the chord track.");
    EXPECT_TRUE (panel.isChordLaneShown());
    settle();
    savedBytes ("pasted");

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for clip in root.iter('CHORDCLIP'):
    item = clip.find('PATTERNGENERATOR/PROGRESSION/PROGRESSIONITEM')
    # An item that carries only "name" is read by the engine as that chord.
    print('%s %.3f %.3f %s' % (clip.get('name'), float(clip.get('start')), float(clip.get('length')),
                               item.get('chordName', item.get('name')) if item is not None else '-'))
)",
                                        {folder.getChildFile ("pasted.zellbox").getFullPathName()}, output),
              0)
        << output;
    EXPECT_EQ (output.trim(), "C 0.000 2.000 C\nAm 2.000 2.000 Am\nF 4.000 1.000 F\nG 5.000 1.000 G\nC 6.000 2.000 C");

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (savedBytes ("undone"), before);
    EXPECT_EQ (chordsInBeats(), "Em@20.000-24.000");

    ASSERT_TRUE (edit.getUndoManager().redo());
    panel.pasteChordTextAnswered (1, "| D | E |");
    EXPECT_EQ (chordsInBeats(), "D@0.000-4.000 E@4.000-8.000");
}

// The bar is the first signature's quarter notes in whole beats: 3 in 6/8, 4 in 7/8; text without chords, Cancel
// and an empty text change nothing.
TEST_F (ChordsFixture, ChordTextFollowsTheFirstTimeSignature)
{
    auto* signature = edit.tempoSequence.getTimeSig (0);

    for (const auto& [meter, chords] : {std::pair{"6/8", "C@0.000-3.000 Am@3.000-6.000"},
                                        {"7/8", "C@0.000-4.000 Am@4.000-8.000"},
                                        {"5/8", "C@0.000-2.000 Am@2.000-4.000"}})
    {
        ASSERT_TRUE (signature->setStringTimeSig (meter));
        panel.pasteChordTextAnswered (1, "| C | Am |");
        EXPECT_EQ (chordsInBeats(), chords) << meter;
    }

    const auto kept = chordsInBeats();
    panel.pasteChordTextAnswered (1, "% N.C. x2");
    EXPECT_EQ (lastToast(), "No chords recognised in that text.");
    panel.pasteChordTextAnswered (0, "| D |");
    panel.pasteChordTextAnswered (1, "   ");
    EXPECT_EQ (chordsInBeats(), kept);
}

// Chords to MIDI: a new selected track "Chords (MIDI)" with the chords from note 48, velocity 90, as one undo step.
TEST_F (ChordsFixture, ChordsBecomeAMidiTrack)
{
    panel.chordsToMidiTrack();
    EXPECT_EQ (lastToast(), "No chords on the chord track.");

    panel.pasteChordTextAnswered (1, progressionText);
    settle();
    const auto tracksBefore = edit.getAudioTracks().size();
    panel.chordsToMidiTrack();
    EXPECT_EQ (lastToast(), "Chords -> MIDI on a new track (5 chords). Add a guitar/piano VSTi to it.");

    const auto tracks = edit.getAudioTracks();
    ASSERT_EQ (tracks.size(), tracksBefore + 1);
    auto* track = tracks.getLast();
    EXPECT_EQ (track->getName(), "Chords (MIDI)");
    EXPECT_TRUE (panel.getSelectedTracks().contains (track));
    ASSERT_EQ (track->getClips().size(), 1);
    auto* clip = dynamic_cast<engine::MidiClip*> (track->getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getPosition().time.end, 8.0, 1e-9);

    juce::StringArray am;

    for (auto* note : clip->getSequence().getNotesSorted())
        if (std::abs (note->getStartBeat() - 4.0) < 1e-9)
            am.add (juce::String (note->getNoteNumber()) + "/" + juce::String (note->getVelocity()));

    EXPECT_EQ (am.joinIntoString (" "), "57/90 60/90 64/90");
    EXPECT_EQ (clip->getSequence().getNotesSorted().size(), 15);
    settle();

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (edit.getAudioTracks().size(), tracksBefore);
    EXPECT_EQ (chordsInBeats().upToFirstOccurrenceOf (" ", false, false), "C@0.000-4.000");
}

// The chord track as text on the clipboard, and the chart, tempo and meter that Riffmill is sent.
TEST_F (ChordsFixture, ChordsGoOutAsTextAndAsAChart)
{
    juce::StringArray names, lines;
    int tempo = 0, beatsPerBar = 0;
    bool compound = true;
    int calls = 0;

    panel.sendChordsToRiffmill(); // no receiver: nothing
    EXPECT_EQ (lastToast(), "");

    panel.onSendToRiffmill = [&] (const juce::StringArray& n, const juce::StringArray& l, int t, int b, bool c)
    {
        ++calls;
        names = n;
        lines = l;
        tempo = t;
        beatsPerBar = b;
        compound = c;
    };

    panel.copyChordTrackToClipboard();
    EXPECT_EQ (lastToast(), "No chords on the chord track.");
    edit.ensureChordTrack();
    panel.sendChordsToRiffmill();
    EXPECT_EQ (lastToast(), "No chords on the chord track to send.");
    EXPECT_EQ (calls, 0);

    panel.pasteChordTextAnswered (1, progressionText);
    edit.tempoSequence.getTempo (0)->setBpm (96.5);
    auto& markers = edit.getMarkerManager();
    markers.createMarker (markers.getNextUniqueID(), edit.tempoSequence.toTime (8.0))->setName ("Chorus");

    panel.copyChordTrackToClipboard();
    EXPECT_EQ (lastToast(), "Copied 5 chords to the clipboard.");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "C Am F G C");

    panel.sendChordsToRiffmill();
    ASSERT_EQ (calls, 1);
    EXPECT_EQ (names, juce::StringArray ({"Verse", "Chorus"}));
    EXPECT_EQ (lines, juce::StringArray ({"C / / / | Am / / /", "F / G / | C / / /"}));
    EXPECT_EQ (tempo, 96);
    EXPECT_EQ (beatsPerBar, 4);
    EXPECT_FALSE (compound);

    ASSERT_TRUE (edit.tempoSequence.getTimeSig (0)->setStringTimeSig ("6/8"));
    panel.pasteChordTextAnswered (1, "| C | Am |");
    panel.sendChordsToRiffmill();
    EXPECT_EQ (lines, juce::StringArray ({"C / / / / / | Am / / / / /"}));
    EXPECT_EQ (beatsPerBar, 3);
    EXPECT_TRUE (compound);
}

// The chords written as MIDI sound: zellbox-render-edit renders the new track through the SoundFont instrument, and
// numpy finds C3, E3 and G3 in the first two seconds and A3, C4 and E4 in the next two.
TEST_F (ChordsFixture, ChordsToMidiSoundTheirNotes)
{
#ifndef ZELLBOX_RENDER_EDIT_PATH
    GTEST_SKIP() << "zellbox-render-edit is not built";
#else
    panel.pasteChordTextAnswered (1, progressionText);
    panel.chordsToMidiTrack();
    auto* track = edit.getAudioTracks().getLast();
    auto instrument = edit.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {});
    ASSERT_NE (instrument, nullptr);
    track->pluginList.insertPlugin (instrument, 0);

    const auto project = folder.getChildFile ("chords-midi.zellbox"), wav = folder.getChildFile ("chords-midi.wav");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), wav.getFullPathName()},
                                         output, 240000),
               0)
        << output;

    ASSERT_EQ (engine::test::runPython (R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
rate, ch, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
raw = w.readframes(w.getnframes())
if width == 3:
    a = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3)
    s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))
    s = np.where(s >= 1 << 23, s - (1 << 24), s) / float(1 << 23)
else:
    s = np.frombuffer(raw, dtype=np.int16) / 32768.0
s = s.reshape(-1, ch).mean(axis=1)
def found(start, want):
    seg = s[int((start + 0.1) * rate):int((start + 1.9) * rate)]
    n = 1 << 20
    spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), n))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    out = []
    for f in want:
        band = (freqs > f * 0.97) & (freqs < f * 1.03)
        k = np.flatnonzero(band)[np.argmax(spectrum[band])]
        strong = spectrum[band].max() > 20 * np.median(spectrum[(freqs > 80) & (freqs < 1000)])
        out.append('%s%.1f' % ('' if strong else 'weak:', freqs[k]))
    return ' '.join(out)
print(found(0.0, [130.8, 164.8, 196.0]))
print(found(2.0, [220.0, 261.6, 329.6]))
)",
                                        {wav.getFullPathName()}, output),
              0)
        << output;

    const auto rows = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (rows.size(), 2) << output;
    const double wanted[2][3] = {{130.8, 164.8, 196.0}, {220.0, 261.6, 329.6}};

    for (int row = 0; row < 2; ++row)
    {
        const auto heard = juce::StringArray::fromTokens (rows[row], " ", {});
        ASSERT_EQ (heard.size(), 3) << rows[row];

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE (heard[i].startsWith ("weak:")) << rows[row];
            EXPECT_NEAR (heard[i].fromLastOccurrenceOf (":", false, false).getDoubleValue(), wanted[row][i],
                         wanted[row][i] * 0.01)
                << rows[row];
        }
    }
#endif
}

// The "Paste chords" window as the lane's menu opens it: its one multi-line editor "chords" in its
// colours, Paste and Cancel; Paste with a text replaces the chords, Cancel leaves them.
TEST_F (ChordsFixture, ThePasteChordsWindowTakesTheText)
{
    const auto answer = [this] (const juce::String& text, int result)
    {
        panel.pasteChordsToChordTrack();
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (window, nullptr);

        if (window == nullptr)
            return;

        EXPECT_EQ (window->getName(), "Paste chords");
        auto* editor = window->getTextEditor ("chords");
        EXPECT_NE (editor, nullptr);

        if (editor == nullptr)
            return;

        EXPECT_TRUE (editor->isMultiLine());
        EXPECT_EQ (editor->getFont().getHeight(), 18.0f);
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xfff2f2f4));
        EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xff888c96));
        EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xff12b48f));
        EXPECT_EQ (editor->getWidth(), 420);
        EXPECT_EQ (editor->getHeight(), 90);
        juce::StringArray buttons;

        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button->getButtonText());

        EXPECT_EQ (buttons, juce::StringArray ({"Paste", "Cancel"}));
        editor->setText (text);
        window->exitModalState (result);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };

    answer ("| D | Bm |", 0);
    EXPECT_EQ (chordsInBeats(), "");
    answer ("| D | Bm |", 1);
    EXPECT_EQ (chordsInBeats(), "D@0.000-4.000 Bm@4.000-8.000");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
