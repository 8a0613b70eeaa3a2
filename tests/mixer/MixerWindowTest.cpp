/*
 * Drives the drag bar and the mixer window's container directly, without a real mouse or an open
 * window. The bar gets hand-made mouse events and is painted into an image whose pixels are read
 * back. The container is resized and told to adopt its panels, and the panels' parents and bounds
 * are compared after each step.
 */
#include "../app/UiTestSupport.h"

#include "mixer/MixerWindow.h"
#include "mixer/VDragBar.h"

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt)
{
    // One timestamp serves as both event and press time, and the event is flagged as dragged; the
    // tests vary only the two positions.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, pressedAt, now, 1, true);
}

TEST (VDragBar, ReportsThePressAndTheRoundedDistanceFromIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VDragBar bar;
    bar.setSize (400, 6);
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    int presses = 0;
    std::vector<int> distances;
    bar.onPress = [&] { ++presses; };
    bar.onDrag = [&] (int d) { distances.push_back (d); };

    const juce::Point<float> press (100.0f, 3.0f);
    bar.mouseDown (mouseAt (bar, press, press));
    // Distances run from the press at y = 3, not from the previous event: -3.6 gives -6.6, rounded
    // to -7 where truncation would give -6, and 40.5 gives 37.5, rounded to 38. The 30 pixels of
    // sideways movement have no effect.
    for (const auto y : {-3.6f, 2.4f, 40.5f, -120.0f})
        bar.mouseDrag (mouseAt (bar, {130.0f, y}, press));

    EXPECT_EQ (presses, 1);
    EXPECT_EQ (distances, (std::vector<int>{-7, -1, 38, -123}));

    // Without callbacks the bar only draws.
    VDragBar bare;
    bare.mouseDown (mouseAt (bare, press, press));
    bare.mouseDrag (mouseAt (bare, {0.0f, 9.0f}, press));
}

TEST (VDragBar, PaintsADarkenedBodyWithALineAndAGrip)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VDragBar bar;
    bar.setSize (100, 6);
    auto image = uitest::blankImage (100, 6);
    {
        juce::Graphics g (image);
        bar.paint (g);
    }

    EXPECT_EQ (image.getPixelAt (10, 4), juce::Colour (34, 37, 44));
    EXPECT_EQ (image.getPixelAt (10, 0), juce::Colour (0xff121317));
    // Samples one pixel into each grip mark, at 36, 43, 50, 57 and 64, which is symmetric about
    // the middle of the 100 pixel bar. The check at x = 40 falls in a gap and must show the body
    // colour.
    for (const auto x : {35, 42, 49, 56, 63})
        EXPECT_EQ (image.getPixelAt (x + 1, 2), juce::Colour (0xff121317)) << x;
    EXPECT_EQ (image.getPixelAt (40, 2), juce::Colour (34, 37, 44));
}

TEST (MixerWindowContainer, LaysOutOnlyThePanelsItHolds)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component mainPanel, sidePanel, dockingRoot;
    MixerWindow::Container container (mainPanel, &sidePanel);
    container.setSize (1000, 240);
    // The size was set before the panels were children, so adopting has to lay them out itself as
    // well as show them.
    container.adoptPanels();

    EXPECT_EQ (mainPanel.getParentComponent(), &container);
    EXPECT_TRUE (mainPanel.isVisible() && sidePanel.isVisible());
    EXPECT_EQ (mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 880, 240));
    EXPECT_EQ (sidePanel.getBounds(), juce::Rectangle<int> (880, 0, 120, 240));

    // A panel taken back by the docking layout keeps the bounds it gets there.
    dockingRoot.addAndMakeVisible (sidePanel);
    sidePanel.setBounds (5, 6, 7, 8);
    // The side panel's 120 pixels stay reserved while it is docked elsewhere, so at a width of 90
    // the main panel is clamped to 0 instead of going to -30.
    container.setSize (90, 100);
    EXPECT_EQ (sidePanel.getBounds(), juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_EQ (mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 0, 100));

    // Adopting again takes it back from wherever it is.
    container.adoptPanels();
    EXPECT_EQ (sidePanel.getParentComponent(), &container);
    // Narrower than 120, the container gives the side panel all of its 90 pixels.
    EXPECT_EQ (sidePanel.getBounds(), juce::Rectangle<int> (0, 0, 90, 100));

    // Without a side panel the main panel has the whole width.
    MixerWindow::Container single (mainPanel, nullptr);
    single.setSize (920, 120);
    single.adoptPanels();
    EXPECT_EQ (mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 920, 120));
}
} // namespace
