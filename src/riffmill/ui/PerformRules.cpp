/*
 * Sorts part names into colour classes, turns sections into matching lists of names and weights,
 * and maps combo box ids to stored values, keeping no state between calls.
 */
#include "riffmill/ui/PerformRules.h"

namespace riffmill
{
PartKind partKindOf (const juce::String& name)
{
    const auto lower = name.toLowerCase();

    if (lower.contains ("chorus") || lower.contains ("hook") || lower.contains ("refrain"))
        return PartKind::chorus;

    if (lower.contains ("verse"))
        return PartKind::verse;

    if (lower.contains ("bridge") || lower.contains ("middle") || lower.startsWith ("pre"))
        return PartKind::bridge;

    return PartKind::other;
}

juce::Colour partKindColour (PartKind kind)
{
    switch (kind)
    {
    case PartKind::verse:
        return juce::Colour (0xff3a5f52u);
    case PartKind::chorus:
        return juce::Colour (0xff3f4d6bu);
    case PartKind::bridge:
        return juce::Colour (0xff6b5a35u);
    case PartKind::other:
        break;
    }

    // Reached for other and for a value outside the enum, so there is a colour in each case.
    return juce::Colour (0xff3b414du);
}

juce::StringArray performPartNames (const juce::Array<Section>& sections)
{
    juce::StringArray names{"Song"};

    for (const auto& section : sections)
        names.add (section.id);

    return names;
}

juce::Array<double> performPartLengths (const juce::Array<Section>& sections)
{
    // The leading entry keeps index j here in step with index j of performPartNames.
    juce::Array<double> lengths{0.0};

    for (const auto& section : sections)
        lengths.add (section.lengthInBars());

    return lengths;
}

int capoForId (int id)
{
    // Id 0, a combo box's answer for no selection, gives -1 and is held to 0; id 8 gives 7.
    return juce::jlimit (0, 7, id - 1);
}

int recordModeForId (int id)
{
    return juce::jlimit (0, 2, id - 1);
}
} // namespace riffmill
