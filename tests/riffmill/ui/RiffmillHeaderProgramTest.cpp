#include "RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/SectionRowLayout.h"

#include <iostream>
#include <optional>

using namespace programtest;

namespace
{
riffmill::Chord chord (const char* root, const char* bass = "")
{
    riffmill::Chord c;
    c.note = root;
    c.bass = bass;
    return c;
}

/** The share of pixels of an area that differ between two screenshots. */
double changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    int changed = 0, all = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4, ++all)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y);

    return all == 0 ? 0.0 : (double)changed / all;
}

/** The peak of a WAV that jack_rec wrote, or -1 when it holds no samples. */
const char* const peakOf = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2') / 32768.0
print(np.max(np.abs(a)) if len(a) else -1)
)";

/** The share of pixels of an area in the reddish colour of a lit Mute button (shaded, so not one exact colour). */
double litShare (const juce::Image& image, juce::Rectangle<int> area)
{
    int lit = 0, all = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2, ++all)
        {
            const auto c = image.getPixelAt (x, y);
            lit += c.getRed() > c.getBlue() + 20;
        }

    return all == 0 ? 0.0 : (double)lit / all;
}
} // namespace

// In the running program, a C major sketch at 100 BPM playing: the six lane Mute buttons and Drums' again, D in the
// Key box, T tapped four times half a second apart and a row's Patterns call-out, then Stop, Play, Stop. On a JACK
// server the outputs go silent with every lane muted and sound again with the drums; closing the window keeps the
// sketch's new key, chords, mutes and tempo.
TEST (RiffmillHeaderProgram, MutesKeyTapTempoAndTheSectionPatternsCallOut)
{
    // Without a JACK server the controls are still driven; only the sound goes unheard.
    const auto withJack = engine::test::jackServerAnswers();
    std::optional<engine::test::ScopedJackTestLock> jackLock;

    if (withJack)
        jackLock.emplace();
    else
        std::cout << "No JACK server answers: the band's outputs are not recorded." << std::endl;

    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    riffmill::Song song;
    song.key = "C";
    song.bpm = 100;
    riffmill::Section verse, chorus;
    verse.id = "Verse";
    verse.chords.addArray ({chord ("C"), chord ("F"), chord ("G", "B"), chord ("A")});
    verse.chords.getReference (3).quality = "min";
    chorus.id = "Chorus";
    chorus.chords.addArray ({chord ("F"), chord ("C")});
    song.sections.addArray ({verse, chorus});
    const auto sketch = data.getChildFile ("scratch_sketch.json");
    ASSERT_TRUE (riffmill::writeSketchFile (sketch, riffmill::sketchJsonText (song, {}, {}, {})));

    const auto portsBefore = engine::test::portsBeforeOpening();
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    const auto riffmillWindow = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (riffmillWindow.id.isNotEmpty());
    const auto& id = riffmillWindow.id;
    const auto& layout = riffmillWindow.layout;
    const auto origin = riffmillWindow.origin();

    const auto shot = [&] (const juce::String& name) { return screenshot (screen, name); };
    const auto click = [&] (juce::Rectangle<int> area)
    {
        const auto p = area.getCentre() + origin;
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"});
        juce::Thread::sleep (250);
    };

    const auto outputs = withJack ? engine::test::waitForNewOutputPorts (portsBefore) : juce::StringArray();

    if (withJack)
        ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

    // The peak of the outputs over the next seconds; 0 without a server.
    int take = 0;
    const auto peakOver = [&] (double seconds)
    {
        if (!withJack)
            return 0.0;

        const auto recording = screen.home.getChildFile ("take" + juce::String (++take) + ".wav");
        engine::test::runTool ({"jack_rec", "-f", recording.getFullPathName(), "-d", juce::String (seconds, 1), "-b",
                                "16", outputs[0], outputs[1]});
        juce::String output;
        EXPECT_EQ (engine::test::runPython (peakOf, {recording.getFullPathName()}, output), 0) << output;
        const auto peak = output.trim().getDoubleValue();
        EXPECT_GE (peak, 0.0) << "jack_rec wrote no samples";
        return peak;
    };
    // jack_rec on a busy server now and then records a port it has not yet connected as silence: another take of
    // a playing band is fair.
    const auto soundOver = [&] (double seconds)
    {
        auto peak = peakOver (seconds);

        for (int retry = 0; retry < 2 && peak < 0.01; ++retry)
            peak = peakOver (seconds);

        return peak;
    };
    const auto silence = 1.0e-3; // -60 dBFS
    const auto barSeconds = 4 * 60.0 / song.bpm;

    click (layout.loop);
    click (layout.play);
    juce::Thread::sleep (1000);

    if (withJack)
        EXPECT_GT (soundOver (1.0), 0.01) << "the band plays at first";

    for (int lane = 0; lane < 6; ++lane)
        click (layout.lanes[(size_t)lane].mute);

    juce::Thread::sleep (2000);

    if (withJack)
        EXPECT_LT (peakOver (1.0), silence) << "every lane muted";

    // Muting every lane silences the band but does not stop it: Play stays lit (its face shaded around the accent).
    const juce::Colour accent (0xff1abc9cu);
    const auto playFace = (layout.play + origin).reduced (6);
    const auto allMuted = shot ("zellbox-riffmill-all-muted.png");
    ASSERT_TRUE (allMuted.isValid());
    EXPECT_GT (shareNear (allMuted, playFace, accent, 48), 0.5)
        << "Play lit with every lane muted: see zellbox-riffmill-all-muted.png in the temporary folder";
    EXPECT_LT (shareNear (allMuted, (layout.stop + origin).reduced (6), accent, 48), 0.1);

    click (layout.lanes[5].mute);

    if (withJack)
        EXPECT_GT (peakOver (barSeconds), 0.01) << "the drums again within a bar";

    const auto muteArea = [&] (int lane) { return layout.lanes[(size_t)lane].mute.reduced (3) + origin; };
    const auto mutesShown = [&] (const juce::Image& image)
    {
        juce::String lit;

        for (int lane = 0; lane < 6; ++lane)
            lit << (litShare (image, muteArea (lane)) > 0.5 ? "M" : "-");

        return lit;
    };
    EXPECT_TRUE (waitFor ([&] { return mutesShown (shot ("zellbox-riffmill-mutes.png")) == "MMMMM-"; }, 5000))
        << mutesShown (shot ("zellbox-riffmill-mutes.png"));

    // The Key box's list opens below it with C at the top, one item per box height less two; D is the third.
    click (layout.key);
    juce::Thread::sleep (700);
    const auto itemHeight = layout.key.getHeight() - 2;
    click (juce::Rectangle<int> (layout.key.getX() + 10, layout.key.getBottom() + 2 + 2 * itemHeight, 20, itemHeight));
    juce::Thread::sleep (500);

    // One xdotool run keeps the taps half a second apart.
    screen.x ({"xdotool", "key", "--delay", "500", "t", "t", "t", "t"});
    juce::Thread::sleep (300);

    // The header with its Auto captions, and the Looseness value shown while the pointer rests on the slider.
    const auto looseness = layout.looseness.getCentre() + origin;
    screen.x ({"xdotool", "mousemove", juce::String (looseness.x), juce::String (looseness.y)});
    juce::Thread::sleep (800);
    const auto header = shot ("zellbox-riffmill-header.png");
    ASSERT_TRUE (header.isValid());

    // The first row's Patterns button opens the call-out over the section area.
    const auto rowBounds = riffmill::layoutSectionRow (layout.viewport.getWidth() - 18, verse.chords.size());
    const auto patternsButton = rowBounds.patterns + layout.viewport.getPosition();
    click (patternsButton);
    juce::Thread::sleep (800);
    const auto callOut = shot ("zellbox-riffmill-patterns-callout.png");
    ASSERT_TRUE (callOut.isValid());
    const auto around = juce::Rectangle<int> (0, 0, 560, 300).withCentre (patternsButton.getCentre() + origin);
    const auto aboveOrBelow = around.translated (0, -200).getUnion (around.translated (0, 200));
    EXPECT_GT (changedShare (header, callOut, aboveOrBelow.getIntersection ({0, 0, 1600, 1000})), 0.2)
        << "no call-out in the screenshot zellbox-riffmill-patterns-callout.png";

    screen.x ({"xdotool", "key", "Escape"});
    juce::Thread::sleep (400);

    click (layout.stop);
    click (layout.play);
    juce::Thread::sleep (500);
    click (layout.stop);
    juce::Thread::sleep (2000);

    if (withJack)
        EXPECT_LT (peakOver (1.0), silence) << "stopped";
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));

    const auto saved = [&]
    {
        return run ({"/usr/bin/python3", "-c",
                     "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                     "roots = [c['note'] + ('/' + c['bass'] if c.get('bass') else '') for s in d['sections'] "
                     "for c in s['chords']]\n"
                     "muted = [l for l in ('Pad', 'Bass', 'Piano', 'Guitar', 'Melody', 'Drums') if d['mute' + l]]\n"
                     "print(d['key'], ','.join(roots), ','.join(muted), d['bpm'], end='')",
                     sketch.getFullPathName()});
    };
    juce::String text;
    EXPECT_TRUE (waitFor ([&] { return (text = saved()).startsWith ("D "); }, 10000)) << text;
    const auto fields = juce::StringArray::fromTokens (text, " ", {});
    ASSERT_EQ (fields.size(), 4) << text;
    EXPECT_EQ (fields[1], "D,G,A/C#,B,G,D");
    EXPECT_EQ (fields[2], "Pad,Bass,Piano,Guitar,Melody");
    EXPECT_NEAR (fields[3].getIntValue(), 120, 3) << text;
}
