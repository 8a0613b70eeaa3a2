#include "TimelineMouseTestSupport.h"

#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/TimelineDrawing.h"

// The automation lanes under the mouse, driven with made-up events on the panel: drawing, point and segment
// drags, a click near the line, a right click, the double-click's 0 dB and the undo steps each leaves.
namespace
{
struct AutomationMouseFixture : public mousetest::MouseFixture
{
    AutomationMouseFixture()
    {
        panel.setSnapToGrid (false);
        panel.setAutomationMode (true);
    }

    engine::AutomatableParameter& volumeOf (engine::AudioTrack& t) { return *t.getVolumePlugin()->volParam; }
    engine::AutomationCurve& curve() { return volumeOf (*track).getCurve(); }

    // The first row spans y 32..132.
    static int yOf (float value) { return zell::automationValueToY (value, 32, 100, false, 0.0f, 1.0f); }
    static float valueAt (int y) { return zell::yToAutomationValue (y, 32, 100, false, 0.0f, 1.0f); }

    const juce::ModifierKeys left{juce::ModifierKeys::leftButtonModifier};

    /** A press, drags every 5 pixels to the end point (y going linearly), and the release. */
    void stroke (juce::Point<int> from, juce::Point<int> to)
    {
        panel.mouseDown (mouse (from.x, from.y));
        const auto steps = juce::jmax (1, std::abs (to.x - from.x) / 5);

        for (int i = 1; i <= steps; ++i)
        {
            const auto x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
            panel.mouseDrag (mouse (x, y, left, 1, from));
        }

        panel.mouseUp (mouse (to.x, to.y, left, 1, from));
    }

    std::vector<double> pointTimes()
    {
        std::vector<double> out;

        for (const auto& p : curve().getPoints())
            out.push_back (p.time);

        return out;
    }

    void addPoints (std::initializer_list<std::pair<double, float>> points)
    {
        for (auto [t, v] : points)
            curve().addPoint (t, v, 0.0f, nullptr);

        edit.getUndoManager().clearUndoHistory();
    }
};
} // namespace

// A stroke in Draw mode lays a line that follows the mouse as one undo step; a level stroke is simplified to its
// two ends.
TEST_F (AutomationMouseFixture, DrawingLaysTheLineAndOneUndoTakesItBack)
{
    panel.setAutomationDraw (true);
    stroke ({xAt (1.0), yOf (1.0f)}, {xAt (3.0), yOf (0.3f)});

    const auto points = curve().getPoints();
    ASSERT_GE (points.size(), 2u);
    EXPECT_NEAR (points.front().time, 1.0, 0.011);
    EXPECT_NEAR (points.back().time, 3.0, 0.011);

    // Halfway the curve lies halfway between the ends' y.
    EXPECT_NEAR (yOf (curve().getValueAt (2.0)), (yOf (1.0f) + yOf (0.3f)) / 2, 2);

    edit.getUndoManager().undo();
    EXPECT_EQ (curve().getNumPoints(), 0);

    stroke ({xAt (1.0), yOf (0.5f)}, {xAt (3.0), yOf (0.5f)}); // 41 points drawn
    ASSERT_EQ (curve().getNumPoints(), 2);
    EXPECT_DOUBLE_EQ (curve().getPoint (0).time, 1.0);
    EXPECT_DOUBLE_EQ (curve().getPoint (1).time, 3.0);
}

// Drawing back over a stroke only adds points; drawing forward removes the points it passes.
TEST_F (AutomationMouseFixture, DrawingBackAddsAndDrawingForwardReplaces)
{
    panel.setAutomationDraw (true);
    addPoints ({{1.0, 0.5f}, {1.5, 0.9f}, {2.0, 0.5f}, {2.5, 0.9f}});

    stroke ({xAt (2.22), yOf (0.2f)}, {xAt (1.22), yOf (0.2f)}); // never on an earlier point's time
    const auto back = pointTimes();

    for (auto t : {1.0, 1.5, 2.0, 2.5})
        EXPECT_EQ (std::count (back.begin(), back.end(), t), 1) << t;

    EXPECT_GT (back.size(), 4u);

    edit.getUndoManager().undo();
    stroke ({xAt (1.22), yOf (0.2f)}, {xAt (2.22), yOf (0.2f)});
    const auto times = pointTimes();
    EXPECT_EQ (std::count (times.begin(), times.end(), 1.5), 0);
    EXPECT_EQ (std::count (times.begin(), times.end(), 2.0), 0);
    EXPECT_EQ (std::count (times.begin(), times.end(), 1.0), 1); // before the stroke
    EXPECT_EQ (std::count (times.begin(), times.end(), 2.5), 1); // after it
}

// A drag on the line between two points moves both by the same pixels, and one Ctrl+Z (undo) takes it back
// without bringing back values older than the drag.
TEST_F (AutomationMouseFixture, ASegmentDragMovesBothPointsAsOneStep)
{
    addPoints ({{1.0, 0.6f}, {3.0, 0.6f}});
    const auto lineY = yOf (0.6f);

    edit.getUndoManager().beginNewTransaction ("Earlier");
    curve().addPoint (5.0, 0.2f, 0.0f, &edit.getUndoManager());

    const juce::Point<int> from{xAt (2.0), lineY + 3};
    panel.mouseDown (mouse (from.x, from.y));
    panel.mouseDrag (mouse (from.x, from.y + 10, left, 1, from));
    panel.mouseDrag (mouse (from.x, from.y + 20, left, 1, from));
    panel.mouseUp (mouse (from.x, from.y + 20, left, 1, from));

    ASSERT_EQ (curve().getNumPoints(), 3);
    EXPECT_FLOAT_EQ (curve().getPoint (0).value, valueAt (lineY + 20));
    EXPECT_FLOAT_EQ (curve().getPoint (1).value, valueAt (lineY + 20));

    edit.getUndoManager().undo();
    ASSERT_EQ (curve().getNumPoints(), 3);
    EXPECT_FLOAT_EQ (curve().getPoint (0).value, 0.6f);
    EXPECT_FLOAT_EQ (curve().getPoint (1).value, 0.6f);

    edit.getUndoManager().undo(); // the step before
    EXPECT_EQ (curve().getNumPoints(), 2);
    EXPECT_FLOAT_EQ (curve().getPoint (1).value, 0.6f);
}

// Presses in the lane: near the line a click adds a point at the snapped time; on a point a drag moves it; away
// from the line a press adds a point and drags it; a right click removes a point, the last one leaving the
// parameter at its value.
TEST_F (AutomationMouseFixture, PressesAddMoveAndRemovePoints)
{
    panel.setSnapToGrid (true);
    addPoints ({{1.0, 0.6f}, {3.0, 0.6f}});

    panel.mouseDown (mouse (xAt (2.1), yOf (0.6f) + 4));
    panel.mouseUp (mouse (xAt (2.1), yOf (0.6f) + 4));
    ASSERT_EQ (curve().getNumPoints(), 3);
    EXPECT_DOUBLE_EQ (curve().getPoint (1).time, 2.0);
    EXPECT_FLOAT_EQ (curve().getPoint (1).value, valueAt (yOf (0.6f) + 4));

    const juce::Point<int> on{xAt (3.0), yOf (0.6f)};
    panel.mouseDown (mouse (on.x, on.y));
    panel.mouseDrag (mouse (xAt (4.0), yOf (0.3f), left, 1, on));
    panel.mouseUp (mouse (xAt (4.0), yOf (0.3f), left, 1, on));
    EXPECT_NEAR (curve().getPoint (2).time, 4.0, 0.011);
    EXPECT_FLOAT_EQ (curve().getPoint (2).value, valueAt (yOf (0.3f)));

    const juce::Point<int> away{xAt (6.2), 40};
    panel.mouseDown (mouse (away.x, away.y));
    panel.mouseDrag (mouse (xAt (7.0), 100, left, 1, away));
    panel.mouseUp (mouse (xAt (7.0), 100, left, 1, away));
    ASSERT_EQ (curve().getNumPoints(), 4);
    EXPECT_NEAR (curve().getPoint (3).time, 7.0, 0.011);
    EXPECT_FLOAT_EQ (curve().getPoint (3).value, valueAt (100));

    const auto valueBefore = volumeOf (*track).getCurrentValue();

    for (int i = 4; --i >= 0;)
    {
        const auto p = curve().getPoint (i);
        panel.mouseDown (mouse (panel.getGeometry().timeToX (p.time), yOf (p.value), right));
        panel.mouseUp (mouse (panel.getGeometry().timeToX (p.time), yOf (p.value), right));
        EXPECT_EQ (curve().getNumPoints(), i);
    }

    EXPECT_FLOAT_EQ (volumeOf (*track).getCurrentValue(), valueBefore); // the fader does not jump
}

// A double-click on a point sets it to 0 dB for volume (exp(-0.3)) and to the middle for pan; the second row is
// the second track's, through the rows the panel shows (a hidden track before it has none).
TEST_F (AutomationMouseFixture, ADoubleClickOnAPointSetsItsDefaultOnTheRowsTrack)
{
    auto hidden = edit.insertNewAudioTrack ({nullptr, track.get()});
    hidden->setHidden (true);
    panel.rebuildComponents();
    addPoints ({{2.0, 0.2f}});
    volumeOf (*second).getCurve().addPoint (2.0, 0.2f, 0.0f, nullptr);
    volumeOf (*hidden).getCurve().addPoint (2.0, 0.2f, 0.0f, nullptr);

    panel.mouseDoubleClick (mouse (xAt (2.0), yOf (0.2f) + 100, left, 2));
    EXPECT_FLOAT_EQ (volumeOf (*second).getCurve().getPoint (0).value, (float)std::exp (-0.3));
    EXPECT_FLOAT_EQ (volumeOf (*hidden).getCurve().getPoint (0).value, 0.2f);
    EXPECT_FLOAT_EQ (curve().getPoint (0).value, 0.2f);

    panel.mouseDoubleClick (mouse (xAt (5.0), yOf (0.2f), left, 2)); // no point there
    EXPECT_FLOAT_EQ (curve().getPoint (0).value, 0.2f);

    panel.setAutomationShowsPan (true);
    auto& pan = track->getVolumePlugin()->panParam->getCurve();
    pan.addPoint (2.0, -1.0f, 0.0f, nullptr);
    panel.mouseDoubleClick (mouse (xAt (2.0), zell::automationValueToY (-1.0f, 32, 100, true, -1.0f, 1.0f), left, 2));
    EXPECT_FLOAT_EQ (pan.getPoint (0).value, 0.0f);
}
