#include "timeline/ClipClipboard.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

zell::ClipClipboard zell::copyClips (const juce::Array<engine::Clip*>& clips,
                                     const juce::Array<engine::AudioTrack*>& rows)
{
    ClipClipboard entries;

    for (auto* clip : clips)
    {
        if (clip == nullptr)
            continue;

        clip->flushStateToValueTree();
        auto* track = dynamic_cast<engine::AudioTrack*> (clip->getClipTrack());
        entries.push_back (
            {clip->state.createCopy(), track != nullptr ? rows.indexOf (track) : -1, clip->getStart(), clip->getEnd()});
    }

    return entries;
}

double zell::clipboardEnd (const ClipClipboard& entries)
{
    auto latest = 0.0;

    for (const auto& entry : entries)
        latest = juce::jmax (latest, entry.end);

    return latest;
}

std::vector<zell::PastePlace> zell::pastePlaces (const ClipClipboard& entries, int currentRow, int numRows, double time)
{
    std::vector<PastePlace> places;

    if (entries.empty() || numRows < 1)
        return places;

    auto topRow = entries.front().row;
    auto earliest = entries.front().start;

    for (const auto& entry : entries)
    {
        topRow = juce::jmin (topRow, entry.row);
        earliest = juce::jmin (earliest, entry.start);
    }

    const auto shift = currentRow >= 0 && currentRow < numRows ? currentRow - topRow : 0;

    for (const auto& entry : entries)
        places.push_back ({juce::jlimit (0, numRows - 1, entry.row + shift),
                           engine::Clip::clampTime (entry.start - earliest + time)});

    return places;
}

juce::ReferenceCountedArray<engine::Clip> zell::pasteClips (const ClipClipboard& entries,
                                                            const juce::Array<engine::AudioTrack*>& rows,
                                                            int currentRow, double time)
{
    juce::ReferenceCountedArray<engine::Clip> pasted;
    const auto places = pastePlaces (entries, currentRow, rows.size(), time);

    for (size_t i = 0; i < places.size(); ++i)
    {
        auto* track = rows[places[i].row];

        if (track == nullptr)
            continue;

        auto copy = entries[i].state.createCopy();
        engine::EditItemID::remapIDs (copy, track->edit);
        auto clip = track->insertClipWithState (copy);

        if (clip == nullptr)
            continue;

        const auto position = clip->getPosition();
        clip->setPosition ({{places[i].start, places[i].start + position.getLength()}, position.offset});
        pasted.add (clip);
    }

    return pasted;
}

void zell::copyTrackEffects (engine::AudioTrack& source, engine::AudioTrack& destination)
{
    int index = 0;

    for (auto* plugin : source.pluginList.getPlugins())
    {
        const auto type = plugin->getPluginType();

        if (type == engine::VolumeAndPanPlugin::xmlTypeName || type == engine::LevelMeterPlugin::xmlTypeName)
            continue;

        plugin->flushPluginStateToValueTree();
        auto copy = plugin->state.createCopy();
        engine::EditItemID::remapIDs (copy, destination.edit);

        if (destination.pluginList.insertPlugin (copy, index) != nullptr)
            ++index;
    }
}
