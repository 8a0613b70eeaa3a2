/*
 * Works out a strip's texts, pan, automation mode, drop place and rack height from plain values.
 * The functions share no state and do not call one another, so each can be changed alone. Input
 * that fits no case gets a fixed answer, such as an empty text, "R" or -1.
 */
#include "mixer/MixerStripRules.h"

#include <cmath>

float zell::mixer::snapPan (float pan) noexcept
{
    // 0.004 becomes 0, 0.006 stays and 1.2 becomes 1.
    return std::abs (pan) <= 0.005f ? 0.0f : juce::jlimit (-1.0f, 1.0f, pan);
}

juce::String zell::mixer::routingText (bool busOrReturn, const juce::String& groupBusName, bool summedToMono)
{
    const auto route = busOrReturn || groupBusName.isEmpty()
                           ? juce::String()
                           : juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 ")) + groupBusName;

    if (!summedToMono)
        return route;

    return route.isEmpty() ? "MONO" : "MONO " + route;
}

zell::mixer::SendsSummary zell::mixer::summariseSends (const std::vector<SendLine>& sends)
{
    juce::StringArray active, off;

    for (const auto& s : sends)
        if (s.name.isNotEmpty())
            (s.active ? active : off).add (s.name);

    SendsSummary summary;
    summary.anyActive = !active.isEmpty();
    // FX 1 and FX 2 active with FX 3 off read "→ FX 1 +1", and the tooltip is "Sends to: FX 1, FX
    // 2.  Off: FX 3".
    const auto& shown = summary.anyActive ? active : off;

    if (shown.isEmpty())
        return summary;

    summary.text = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 ")) + shown[0];

    if (shown.size() > 1)
        summary.text << " +" << (shown.size() - 1);

    if (!active.isEmpty())
        summary.tooltip << "Sends to: " << active.joinIntoString (", ");

    if (!off.isEmpty())
        summary.tooltip << (summary.tooltip.isNotEmpty() ? ".  " : "") << "Off: " << off.joinIntoString (", ");

    return summary;
}

juce::String zell::mixer::automationLetter (const juce::String& modeText)
{
    if (modeText == "touch")
        return "T";

    if (modeText == "latch")
        return "L";

    if (modeText == "write")
        return "W";

    return "R";
}

juce::String zell::mixer::nextAutomationMode (const juce::String& modeText)
{
    if (modeText == "read")
        return "touch";

    if (modeText == "touch")
        return "latch";

    if (modeText == "latch")
        return "write";

    return "read";
}

std::optional<juce::String> zell::mixer::renamedTrackName (const juce::String& typed, const juce::String& current)
{
    const auto name = typed.trim();

    if (name.isEmpty() || name == current)
        return std::nullopt;

    return name.substring (0, 64);
}

int zell::mixer::precedingIndexForDrop (int rowSize, int movedIndex, int x)
{
    // Halves round away from zero.
    const auto slot = (int)std::round ((double)x / (double)stripPitch);

    if (slot < 0)
        return -1;

    // With 4 tracks, x 250 rounds to slot 2 and so to index 1; if that is the moved track, 0 is
    // returned, as a strip cannot follow itself.
    auto j = std::min (rowSize, slot) - 1;

    while (j >= 0 && j == movedIndex)
        --j;

    return j;
}

int zell::mixer::rackHeight (int v, int numSlots)
{
    // Four slots need 129: v 300 gives 129, v 150 gives 86 (v - 64), and v 70 gives 40 (v - 30),
    // as that limit wins over the minimum of 54.
    const auto content = 25 * numSlots + 29;
    return std::min (std::max (0, v - 30), std::min (std::max (std::min (content, 54), v - 64), content));
}
