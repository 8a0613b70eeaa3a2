/*
 * Works out where a track header's controls go and switches a track's mono sum. The layout is cut
 * from the right edge inwards and from the top down, each row taking its height from what the
 * earlier ones left, so a small header loses its lower rows first. The mono switch scans the
 * track's plugin list once, then either deletes what it found or inserts one plugin.
 */
#include "tracks/TrackHeaderRules.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/MonoPlugin.h"

namespace zell
{
TrackHeaderLayout layoutTrackHeader (int w, int h, bool takesShown, bool monoShown)
{
    using R = juce::Rectangle<int>;
    using juce::jmax;
    using juce::jmin;
    TrackHeaderLayout layout;

    const auto g = jmin (h, 5);
    layout.grip = {0, h - g, w, g};

    const auto W = w <= 4 ? 0 : jmax (w - 8, 0);
    const auto H = jmax (h - 4, 0);

    // Six pixels are given up, then up to 12 go to the meter and 3 to a gap; rest is the width the
    // rows share. For w = 200 the steps are 192, 186, 174 and finally 171.
    const auto W1 = W - jmin (W, 6);
    const auto mw = jmin (W1, 12);
    auto rest = W1 - mw;
    layout.meter = {rest + 7, 2, jmax (mw - 2, 0), H};
    rest -= jmin (rest, 3);

    // Row 1: the name, then the MONO tag and the takes button from the right.
    const auto n = jmin (H, 18);
    auto left = rest;

    if (takesShown)
    {
        const auto tw = jmin (rest, 62);
        layout.takes = {rest - tw + 7, 3, jmax (tw - 2, 0), jmax (n - 2, 0)};
        left = rest - tw;
    }

    if (monoShown)
    {
        const auto mt = jmin (left, 40);
        layout.mono = {6 + left - mt, 2, mt, n};
        left -= mt;
    }

    layout.name = {6, 2, left, n};

    // Row 2: M, S, R and FX in four slots.
    const auto b = jmin (H - n, 22);
    const auto buttonHeight = jmax (b - 2, 0);
    // The last slot takes what the division leaves over: a rest of 171 gives slots of 42, 42, 42
    // and 45.
    const auto q = rest / 4;
    const auto sM = jmin (rest, q);
    const auto sS = jmin (q, rest - sM);
    const auto sR = jmin (q, rest - sM - sS);
    const auto sF = rest - sM - sS - sR;
    auto x = 7;

    for (auto [slot, bounds] :
         {std::pair<int, R*>{sM, &layout.mute}, {sS, &layout.solo}, {sR, &layout.arm}, {sF, &layout.effects}})
    {
        *bounds = {x, n + 3, jmax (slot - 2, 0), buttonHeight};
        x += slot;
    }

    // Row 3: the volume slider.
    const auto r = H - n - b;

    // At h = 56, r is 12 and the slider is 10 high; below that the header ends with the buttons.
    if (r < 12)
        return layout;

    layout.volumeShown = true;
    layout.volume = {6, n + b + 4, rest, r - 2 >= 16 ? 16 : r - 2};

    // Row 4: pan, In1 and Mon.
    const auto e = r - 18;

    // Row four needs an r of at least 44, which a height of 88 just reaches.
    if (r - 2 < 16 || e < 26)
        return layout;

    layout.rowFourShown = true;
    const auto d = jmin (e, 2);
    const auto y4 = n + b + 18 + d;
    const auto k = jmin (e - d, 28);
    const auto monitorSlot = jmin (rest, 40);
    layout.monitor = {rest - monitorSlot + 7, y4 + 5, jmax (monitorSlot - 2, 0), jmax (k - 6, 0)};
    auto rest2 = rest - monitorSlot;
    rest2 -= jmin (rest2, 3);
    const auto inputSlot = jmin (rest2, 40);
    layout.input = {rest2 - inputSlot + 7, y4 + 5, jmax (inputSlot - 2, 0), jmax (k - 6, 0)};
    auto rest3 = rest2 - inputSlot;
    rest3 -= jmin (rest3, 6);
    layout.pan = {8, y4 + 8, jmax (rest3 - 4, 0), jmax (k - 12, 0)};
    return layout;
}

void setTrackMono (engine::AudioTrack& track, bool on)
{
    auto* list = track.getPluginList();

    if (list == nullptr)
        return;

    juce::Array<engine::Plugin*> monos;
    int insertAt = 0;
    const auto plugins = list->getPlugins();

    for (int i = 0; i < plugins.size(); ++i)
    {
        auto* plugin = plugins.getUnchecked (i);

        if (dynamic_cast<MonoPlugin*> (plugin) != nullptr)
            monos.add (plugin);

        // The last synth wins: with synths at 0 and 2 the mono plugin goes in at 3.
        if (plugin->isSynth())
            insertAt = i + 1;
    }

    if (!on)
    {
        for (auto* mono : monos)
            mono->deleteFromParent();

        return;
    }

    // A mono plugin that is already there stays where it is, even if a synth now comes after it.
    if (!monos.isEmpty() || !list->canInsertPlugin())
        return;

    if (auto plugin = track.edit.getPluginCache().createNewPlugin (MonoPlugin::xmlTypeName, {}))
        list->insertPlugin (plugin, insertAt);
}

juce::Array<TrackColourChoice> trackColourChoices()
{
    static const std::pair<const char*, juce::uint32> choices[]{
        {"Teal", 0xff1abc9c}, {"Green", 0xff2ecc71},  {"Blue", 0xff3498db},   {"Purple", 0xff9b59b6},
        {"Red", 0xffe74c3c},  {"Orange", 0xffe67e22}, {"Yellow", 0xfff1c40f}, {"Cyan", 0xff16a3bc},
        {"Pink", 0xffd96b9a}, {"Grey", 0xff7f8c8d}};
    juce::Array<TrackColourChoice> list;

    for (const auto& [name, argb] : choices)
        list.add ({name, juce::Colour (argb)});

    return list;
}
} // namespace zell
