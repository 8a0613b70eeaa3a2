#include "mixer/MixerWindow.h"

#include "platform/CallSlot.h"

namespace
{
const juce::Colour background (0xff15171c);
constexpr int sidePanelWidth = 120;
} // namespace

MixerWindow::Container::Container (juce::Component& mainPanelToShow, juce::Component* sidePanelToShow)
    : mainPanel (mainPanelToShow)
    , sidePanel (sidePanelToShow)
{
}

MixerWindow::Container::~Container() = default;

void MixerWindow::Container::adoptPanels()
{
    addAndMakeVisible (mainPanel);

    if (sidePanel != nullptr)
        addAndMakeVisible (*sidePanel);

    resized();
}

void MixerWindow::Container::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void MixerWindow::Container::resized()
{
    auto area = getLocalBounds();

    // A panel the docking layout has taken back is laid out there, not here.
    if (sidePanel != nullptr)
    {
        const auto side = area.removeFromRight (juce::jmin (area.getWidth(), sidePanelWidth));

        if (sidePanel->getParentComponent() == this)
            sidePanel->setBounds (side);
    }

    if (mainPanel.getParentComponent() == this)
        mainPanel.setBounds (area);
}

MixerWindow::MixerWindow (juce::Component& mainPanel, juce::Component* sidePanel, const juce::String& title,
                          juce::Rectangle<int> initialBounds)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false)
    , container (mainPanel, sidePanel)
{
    // Set up before the window goes on the desktop: changing these later makes the framework bring the new
    // native window to the front, which maps it although the window is hidden.
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    container.adoptPanels();
    setContentNonOwned (&container, false);
    setBounds (initialBounds);
    addToDesktop();
}

MixerWindow::~MixerWindow()
{
    clearContentComponent();
}

void MixerWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
