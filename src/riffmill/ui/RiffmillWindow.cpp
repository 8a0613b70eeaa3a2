#include "riffmill/ui/RiffmillWindow.h"

#include "app/Palette.h"
#include "app/Settings.h"
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/RiffmillWindowBounds.h"

RiffmillWindow::RiffmillWindow()
    : juce::DocumentWindow ("Riffmill", zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    menuModel = std::make_unique<RiffmillMenuBarModel> (panel);
    setMenuBar (menuModel.get(), menuBarHeight);
    restoreBounds();
    setContentNonOwned (&panel, false);
    setVisible (true);
}

RiffmillWindow::~RiffmillWindow()
{
    zell::settings::saveWindowState (stateName, getWindowStateAsString());
    setMenuBar (nullptr);
    menuModel.reset();
    clearContentComponent();
}

void RiffmillWindow::restoreBounds()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Rectangle<int> boundingBox;
    std::optional<juce::Point<int>> mainCentre;

    for (const auto& display : displays.displays)
    {
        boundingBox = boundingBox.isEmpty() ? display.totalArea : boundingBox.getUnion (display.totalArea);

        if (display.isMain)
            mainCentre = display.userArea.getCentre();
    }

    const auto placement =
        riffmill::placementFromState (zell::settings::restoreWindowState (stateName), boundingBox, mainCentre);

    if (!placement.fullScreen)
    {
        restoreWindowStateFromString (placement.stateText());

        // Told the stored frame, the framework moves a new window by it; but when the window manager reports the
        // frame while the window takes its place, the framework takes the frame off the size as well.
        if (getWidth() != placement.bounds.getWidth() || getHeight() != placement.bounds.getHeight())
            setSize (placement.bounds.getWidth(), placement.bounds.getHeight());

        return;
    }

    // The restore animations are off while the window takes the whole screen.
    zell::setWindowTransitionsEnabled (*this, false);
    restoreWindowStateFromString (placement.stateText());
    juce::Component::SafePointer<RiffmillWindow> safeThis (this);
    juce::Timer::callAfterDelay (transitionsOffMs,
                                 [safeThis]
                                 {
                                     if (safeThis != nullptr)
                                         zell::setWindowTransitionsEnabled (*safeThis, true);
                                 });
}

bool RiffmillWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers().withoutMouseButtons();
    const auto isLetter = [&key] (juce::juce_wchar upper) { return RiffmillNativePanel::isLetter (key, upper); };
    const auto onlyCtrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

    if (isLetter ('S') && mods == onlyCtrl)
    {
        zell::callSlot (panel.onSaveProject);

        return true;
    }

    if (isLetter ('S') && mods == ctrlShift)
    {
        zell::callSlot (panel.onSaveProjectAs);

        return true;
    }

    if (isLetter ('T') && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        panel.tapTempo();
        return true;
    }

    // After a menu or a dialog nothing in the panel may hold the focus; undo and redo reach it all the same.
    return panel.keyPressed (key);
}

void RiffmillWindow::closeButtonPressed()
{
    zell::callSlot (onClose, this);
}
