#pragma once

#include "../../app/ProgramOnDisplay.h"

#include "riffmill/model/Song.h"
#include "riffmill/ui/RiffmillPanelLayout.h"

namespace programtest
{
/** The Riffmill window of a running program, and where its section rows stand on the screen. */
struct RiffmillOnScreen
{
    juce::String id;
    juce::Rectangle<int> sections;
};

/** Waits for the Riffmill window at its first size and brings it to the front; an empty id when it did not show.
    The song is the one it shows, which decides the panel's layout. */
inline RiffmillOnScreen waitForRiffmill (const DisplayWithWindowManager& screen, const riffmill::Song& song)
{
    const auto riffmillWindow = [&screen] { return screen.mainWindow ("^Riffmill$"); };

    if (!waitFor ([&] { return riffmillWindow().isNotEmpty(); }, 30000))
        return {};

    const auto id = riffmillWindow();

    if (!waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000))
        return {};

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    juce::Thread::sleep (500);

    const auto info = windowInfo (screen, id);
    riffmill::PanelLayoutInput input;
    input.width = info.width;
    input.height = info.height;
    input.featureRowsWanted = riffmill::wantedFeatureRows (song);
    return {id, riffmill::layoutPanel (input).viewport + juce::Point<int> (info.x, info.y)};
}
} // namespace programtest
