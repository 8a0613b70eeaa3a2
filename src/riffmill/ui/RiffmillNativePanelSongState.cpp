#include "riffmill/ui/RiffmillNativePanelSongState.h"

namespace riffmill
{
void SnapshotHistory::push (juce::var snapshot)
{
    undoSide.push_back (std::move (snapshot));

    while ((int)undoSide.size() > limit)
        undoSide.pop_front();

    redoSide.clear();
}

namespace
{
/** Keeps current on one side and takes the newest snapshot off the other. */
template <typename From, typename To>
std::optional<juce::var> moveAcross (From& from, To& to, juce::var current)
{
    if (from.empty())
        return std::nullopt;

    to.push_back (std::move (current));
    auto snapshot = std::move (from.back());
    from.pop_back();
    return snapshot;
}
} // namespace

std::optional<juce::var> SnapshotHistory::undo (juce::var current)
{
    return moveAcross (undoSide, redoSide, std::move (current));
}

std::optional<juce::var> SnapshotHistory::redo (juce::var current)
{
    return moveAcross (redoSide, undoSide, std::move (current));
}

void SnapshotHistory::clear()
{
    undoSide.clear();
    redoSide.clear();
}

bool isPlayableMeter (int beatsPerBar, bool compound)
{
    if (compound)
        return beatsPerBar == 3 || beatsPerBar == 6;

    return beatsPerBar >= 2 && beatsPerBar <= 4;
}

bool guardMeters (Song& song)
{
    bool corrected = false;

    if (!isPlayableMeter (song.beatsPerBar, song.compound))
    {
        song.beatsPerBar = 4;
        song.compound = false;
        corrected = true;
    }

    for (auto& section : song.sections)
    {
        if (section.beatsPerBar <= 0 || isPlayableMeter (section.beatsPerBar, section.compound > 0))
            continue;

        section.beatsPerBar = section.compound = section.cutTime = -1;
        corrected = true;
    }

    return corrected;
}

juce::String uniqueSectionName (const juce::StringArray& taken, const juce::String& name)
{
    if (!taken.contains (name, true))
        return name;

    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); !taken.contains (candidate, true))
            return candidate;
}

namespace
{
/** How many digits end the trimmed name right after a blank; 0 when it does not end that way. */
int trailingDigitCount (const juce::String& trimmed)
{
    const auto digits = trimmed.length() - trimmed.trimCharactersAtEnd ("0123456789").length();

    if (digits == 0 || digits == trimmed.length() || trimmed[trimmed.length() - digits - 1] != ' ')
        return 0;

    return digits;
}
} // namespace

juce::String baseSectionName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.dropLastCharacters (trailingDigitCount (trimmed)).trimEnd();
}

juce::String duplicateSectionName (const juce::StringArray& taken, const juce::String& name)
{
    const auto base = baseSectionName (name);
    int highest = 0;

    for (const auto& other : taken)
    {
        if (!baseSectionName (other).equalsIgnoreCase (base))
            continue;

        const auto trimmed = other.trim();
        const auto digits = trailingDigitCount (trimmed);
        highest = juce::jmax (highest, digits > 0 ? trimmed.getLastCharacters (digits).getIntValue() : 1);
    }

    return uniqueSectionName (taken, base + " " + juce::String (highest + 1));
}

int feelItemForSwing (double swing)
{
    if (swing < 0.0)
        return 1;
    if (swing < 0.17)
        return 2;
    if (swing < 0.45)
        return 3;
    if (swing < 0.68)
        return 4;
    return 5;
}

int meterItemForSong (const Song& song)
{
    if (song.compound)
        return song.beatsPerBar == 6 ? 5 : 4;
    if (song.beatsPerBar == 3)
        return 2;
    if (song.beatsPerBar == 2)
        return 3;
    return song.cutTime ? 6 : 1;
}
} // namespace riffmill
