/*
 * Converts item ids to and from text, with 0 standing for a part that did not parse.
 */
#include "engine/ProjectItemID.h"

namespace engine
{

namespace
{
int parsePositive (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 10 || !text.containsOnly ("0123456789"))
        return 0;

    const auto value = text.getLargeIntValue();
    return value > 0 && value <= std::numeric_limits<int>::max() ? (int)value : 0;
}
} // namespace

ProjectItemID ProjectItemID::fromString (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto underscore = trimmed.indexOfChar ('_');

    // No underscore, or one in front, leaves no project part. The split is at the first one, so
    // 1_2_3 fails on its second half, 2_3.
    if (underscore <= 0)
        return {};

    ProjectItemID id{parsePositive (trimmed.substring (0, underscore)),
                     parsePositive (trimmed.substring (underscore + 1))};
    // 5_0 would leave a half-filled id; a failure in either part returns {0, 0} instead.
    return id.isValid() ? id : ProjectItemID();
}

juce::String ProjectItemID::toString() const
{
    return juce::String (projectID) + "_" + juce::String (itemID);
}

} // namespace engine
