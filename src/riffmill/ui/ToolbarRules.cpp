/*
 * Maps the toolbar's box and menu ids to values and renders what it plays or sends. Ids start at
 * 1, so 0, which JUCE reports for no selection or a dismissed menu, falls to the "none" result of
 * each mapping.
 */
#include "riffmill/ui/ToolbarRules.h"

#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/PreviewTiming.h"

#include <array>

namespace riffmill
{
Bed renderPartAlone (const Song& song, const juce::String& part)
{
    const auto preview = songForPreview (song, part);
    auto bed = renderSong (preview.song);
    // The mark follows what songForPreview kept, not whether a part was asked for, so a part that
    // matches no section is not marked.
    bed.oneSection = !preview.wholeSong;
    return bed;
}

Bed syncPlayBed (const Song& song, bool on)
{
    return on ? renderSong (song) : Bed{};
}

juce::String partForChoice (int selectedId, const juce::String& shownText)
{
    return selectedId > 1 ? shownText : juce::String();
}

int firstIndexNamed (const juce::StringArray& names, const juce::String& part)
{
    if (part.isEmpty())
        return -1;

    for (int i = 0; i < names.size(); ++i)
        if (names[i] == part)
            return i;

    return -1;
}

juce::StringArray sendMenuTexts (const juce::String& part)
{
    return {"Send whole song", "Send section: " + part};
}

SendChoice sendChoiceFor (int menuId)
{
    return menuId == 1 ? SendChoice::wholeSong : menuId == 2 ? SendChoice::part : SendChoice::nothing;
}

std::optional<int> splitPointFor (int selectedId)
{
    static constexpr std::array<int, 4> notes{0, 48, 60, 72};

    if (selectedId < 1 || selectedId > (int)notes.size())
        return std::nullopt;

    return notes[(size_t)selectedId - 1];
}

std::optional<int> leadVoiceFor (int selectedId)
{
    // Here -1 is a real choice, the lead switched off, and differs from nullopt; id 4 gives
    // programs[3], 73.
    static constexpr std::array<int, 7> programs{-1, 0, 4, 73, 65, 80, 48};

    if (selectedId < 1 || selectedId > (int)programs.size())
        return std::nullopt;

    return programs[(size_t)selectedId - 1];
}
} // namespace riffmill
