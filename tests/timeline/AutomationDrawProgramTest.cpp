#include "../app/MenuClicks.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "../tracks/WaveformTestSupport.h"
#include "TimelineProgramSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/plugins/AutomationCurve.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelineGeometry.h"

// Automation drawn with the mouse in the real program and heard: with the automation lanes on and Draw chosen in
// the transport bar's automation menu, a stroke draws a falling volume line over 2 s of a steady sine; the saved
// curve follows the stroke, and the edit rendered with zellbox-render-edit rises and falls with it (numpy). With
// Draw off a drag on the line moves it, and one Ctrl+Z takes the drag back.
namespace
{
using namespace programtest;
using AutomationDrawProgramFixture = cliptest::ClipFixture;

constexpr int rowHeight = 400; // tall, so a pixel is a fine step in dB

/** The volume points of the saved project's only track, "t:v" apart by blanks. */
juce::String volumePoints (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
points = []
for plugin in edit.iter('PLUGIN'):
    if plugin.get('type') == 'volume':
        for curve in plugin.iter('AUTOMATIONCURVE'):
            if curve.get('paramID') == 'volume':
                points += ['%.4f:%.5f' % (float(p.get('t')), float(p.get('v'))) for p in curve.iter('POINT')]
print(' '.join(points))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}

std::vector<engine::AutomationPoint> parsePoints (const juce::String& text)
{
    std::vector<engine::AutomationPoint> points;

    for (const auto& pair : juce::StringArray::fromTokens (text, " ", {}))
        points.push_back ({pair.upToFirstOccurrenceOf (":", false, false).getDoubleValue(),
                           pair.fromFirstOccurrenceOf (":", false, false).getFloatValue(), 0.0f});

    return points;
}

/** The fader position's level in dB (0 dB at exp(-0.3)). */
double dbOf (float position)
{
    return 20.0 * std::log ((double)position) + 6.0;
}

/** The level of the rendered sine at five times, against the level before the curve starts, as numpy measures it
    over 40 ms: "t:dB" apart by blanks. */
juce::String renderedLevels (const juce::File& wav, double reference, const std::vector<double>& times)
{
    juce::StringArray args{wav.getFullPathName(), juce::String (reference)};

    for (auto t : times)
        args.add (juce::String (t));

    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1], 'rb')
rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, width)
if width == 3:
    ints = raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16)
    ints = np.where(ints >= 1 << 23, ints - (1 << 24), ints) / float(1 << 23)
else:
    ints = raw.copy().view('<i2').reshape(-1) / 32768.0
left = ints.reshape(-1, channels)[:, 0]
def rms(t):
    i = int(t * rate)
    part = left[i - int(0.02 * rate):i + int(0.02 * rate)]
    return np.sqrt(np.mean(part * part))
ref = rms(float(sys.argv[2]))
print(' '.join('%s:%.3f' % (t, 20 * np.log10(rms(float(t)) / ref)) for t in sys.argv[3:]))
)",
                                        args, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST_F (AutomationDrawProgramFixture, DrawnVolumeIsHeardAndASegmentDragIsOneUndo)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager)) << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "draw", {"gridAutomation=1"});
    ASSERT_NE (project, juce::File());

    // A steady 440 Hz sine at half scale over 0-4 s on a tall row.
    const auto wav = screen.home.getChildFile ("songs").getChildFile ("sine.wav");
    ASSERT_TRUE (waveformtest::writeWav (
        wav, 1, 4.0, [] (int, double t) { return 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * 440.0 * t); },
        48000.0));
    track->setName ("One");
    track->insertWaveClip ("sine", wav.getFullPathName(), {{0.0, 4.0}, 0.0});
    track->state.setProperty (zell::trackHeightProperty, rowHeight, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " +
                                       screen.home.getChildFile ("go").getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^draw  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    ASSERT_TRUE (screen.home.getChildFile ("go").create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Transport automation: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();

    const auto info = windowInfo (screen, id);
    const auto origin = juce::Point<int> (info.x, info.y);
    const auto panel = juce::Rectangle<int>::fromString (nthLogValue (log, "Timeline bounds: ", 0)) + origin;
    const auto automationButton =
        juce::Rectangle<int>::fromString (nthLogValue (log, "Transport automation: ", 0)) + origin;
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + 10 + (int)std::lround (seconds * 100.0); };
    const auto rowTop = panel.getY() + zell::TimelineGeometry::rulerHeight;
    const auto yOfDb = [&] (double db)
    { return zell::automationValueToY ((float)std::exp ((db - 6.0) / 20.0), rowTop, rowHeight, false, 0.0f, 1.0f); };
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, screen.home.getChildFile ("zellbox-" + name + ".png")); };

    // Draw freehand, from the transport bar's automation menu.
    MenuBarOnScreen menus (screen, id, shoot);
    const auto toggleDraw = [&]
    {
        const auto menu = menus.openBy (
            [&]
            {
                screen.x ({"xdotool", "mousemove", juce::String (automationButton.getCentreX()),
                           juce::String (automationButton.getCentreY()), "click", "1"});
            });
        const auto rows = menus.rowsOf (menu, 5, "automation-menu");
        return rows.size() >= 5 && menus.clickRow (menu, rows[1]);
    };
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    ASSERT_TRUE (toggleDraw()) << log.loadFileAsString();

    // A stroke from 0 dB at 0.5 s falling to -12 dB at 2.5 s, the pointer moving every 5 pixels.
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    at (xOf (0.5), yOfDb (0.0));
    screen.x ({"xdotool", "mousedown", "1"});

    for (int step = 1; step <= 40; ++step)
    {
        juce::Thread::sleep (15);
        at (xOf (0.5) + 5 * step, yOfDb (-12.0 * step / 40.0));
    }

    screen.x ({"xdotool", "mouseup", "1"});
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    EXPECT_TRUE (shoot ("root", "automation-drawn").isValid());

    const auto drawnText = volumePoints (project);
    const auto drawn = parsePoints (drawnText);
    ASSERT_GE (drawn.size(), 2u) << drawnText;
    EXPECT_NEAR (drawn.front().time, 0.5, 0.02) << drawnText;
    EXPECT_NEAR (drawn.back().time, 2.5, 0.02) << drawnText;

    const auto curveDb = [&drawn] (double t)
    { return dbOf (engine::AutomationCurve::valueAt (drawn.data(), drawn.size(), t)); };

    // The saved curve follows the stroke; the render follows the curve within 0.5 dB at five points.
    const std::vector<double> times{0.9, 1.2, 1.5, 1.8, 2.1};

    for (auto t : times)
        EXPECT_NEAR (curveDb (t), -12.0 * (t - 0.5) / 2.0, 1.0) << t << ": " << drawnText;

    const auto rendered = screen.home.getChildFile ("draw.wav");
    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray{ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(),
                                                 rendered.getFullPathName()}));
    const auto renderOutput = render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u) << renderOutput;

    const auto levels = renderedLevels (rendered, 0.25, times);
    const auto measured = juce::StringArray::fromTokens (levels, " ", {});
    ASSERT_EQ (measured.size(), (int)times.size()) << levels;

    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR (measured[(int)i].fromFirstOccurrenceOf (":", false, false).getDoubleValue(),
                     curveDb (times[i]) - curveDb (0.25), 0.5)
            << times[i] << ": " << levels << " | " << drawnText;

    // Draw off: a drag on the line halfway between the two points furthest apart moves both down 60 pixels; one
    // Ctrl+Z takes the whole drag back.
    ASSERT_TRUE (toggleDraw()) << log.loadFileAsString();
    size_t left = 0;

    for (size_t i = 1; i + 1 < drawn.size(); ++i)
        if (drawn[i + 1].time - drawn[i].time > drawn[left + 1].time - drawn[left].time)
            left = i;

    const auto pressTime = (drawn[left].time + drawn[left + 1].time) / 2.0;
    ASSERT_GT (drawn[left + 1].time - drawn[left].time, 0.3) << "room for a press away from the points: " << drawnText;
    const auto yOfValue = [&] (float v) { return zell::automationValueToY (v, rowTop, rowHeight, false, 0.0f, 1.0f); };
    const auto lineY = yOfValue (engine::AutomationCurve::valueAt (drawn.data(), drawn.size(), pressTime));
    at (xOf (pressTime), lineY);
    screen.x ({"xdotool", "mousedown", "1"});

    for (int step = 1; step <= 6; ++step)
    {
        juce::Thread::sleep (30);
        at (xOf (pressTime), lineY + 10 * step);
    }

    screen.x ({"xdotool", "mouseup", "1"});
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    EXPECT_TRUE (shoot ("root", "automation-segment-dragged").isValid());
    const auto draggedText = volumePoints (project);
    const auto dragged = parsePoints (draggedText);
    ASSERT_EQ (dragged.size(), drawn.size()) << draggedText;

    // Both neighbours went down by the drag, the other points stayed.
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_NEAR (yOfValue (dragged[i].value) - yOfValue (drawn[i].value), i == left || i == left + 1 ? 60 : 0, 1)
            << i << ": " << draggedText << " | " << drawnText;

    screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
    ASSERT_TRUE (waitFor (
        [&]
        {
            timelinetest::saveWithCtrlS (screen, id, project);
            return volumePoints (project) == drawnText;
        },
        20000))
        << volumePoints (project) << " | " << drawnText;
}
