/*
 * Draws a fixed-size start-up window: the constructor sets the size, show centres that size on the
 * desktop, and paint lays three texts over a gradient. The static text helpers give the same
 * strings without a window.
 */
#include "app/SplashWindow.h"

SplashWindow::SplashWindow (const juce::String& versionText) : version (versionText)
{
    setOpaque (true);
    setSize (440, 240);
}

juce::String SplashWindow::loadingText (const juce::String& versionText)
{
    return "Loading...   v" + versionText;
}

juce::String SplashWindow::plainTexts (const juce::String& versionText)
{
    // Joined with no separator, as the result serves for its characters, not for reading.
    return loadingText (versionText) + credit;
}

void SplashWindow::show()
{
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

void SplashWindow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff20c9a6), 0.0f, juce::Colour (0xff0c7a61),
                                                       static_cast<float> (bounds.getHeight())));
    g.fillAll();

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (42.0f, juce::Font::bold));
    // The title sits on the bottom edge of the top 155 pixels; at height 240 the loading text
    // starts at 240 - 80 = 160, so 5 pixels part their boxes.
    g.drawText (title, bounds.withHeight (juce::jmin (155, bounds.getHeight())), juce::Justification::centredBottom,
                true);

    g.setColour (juce::Colour (0xd9ffffff));
    g.setFont (juce::Font (15.0f));
    g.drawText (loadingText (version), bounds.withTrimmedTop (bounds.getHeight() - 80),
                juce::Justification::centredTop, true);

    // The program's engine is its own, built on JUCE.
    g.setColour (juce::Colour (0xbfffffff));
    g.setFont (juce::Font (12.5f));
    g.drawText (credit, bounds.withTrimmedTop (bounds.getHeight() - 30), juce::Justification::centred, true);
}
