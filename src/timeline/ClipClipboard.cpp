/*
 * Copies, pastes and duplicates timeline clips as detached state trees, and lays takes onto a comp
 * track. Copying flushes each clip and records its tree, row and span; pasting first works out a
 * row and start per entry, then inserts a fresh copy of each tree. The new-track paths make the
 * tracks and their effects before the clips go in. Rows are indices into the caller's list of
 * tracks, so copying and pasting need matching lists for the rows to line up.
 */
#include "timeline/ClipClipboard.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tracks/TakeTracks.h"

#include <map>

namespace
{
/** A copy of a clip's state with fresh ids onto a track, starting at a time and keeping its length and source
    offset; null when the track refuses it. */
engine::Clip::Ptr pasteCopy (const juce::ValueTree& state, engine::AudioTrack& track, double start)
{
    // Remapping ids rewrites the tree, so it works on a copy; the clipboard entry stays as it was
    // and can be pasted again.
    auto copy = state.createCopy();
    engine::EditItemID::remapIDs (copy, track.edit);
    auto clip = track.insertClipWithState (copy);

    if (clip != nullptr)
    {
        const auto position = clip->getPosition();
        // The state carries the time the clip was copied from, so the clip is moved here, its end
        // going along with its start.
        clip->setPosition ({{start, start + position.getLength()}, position.offset});
    }

    return clip;
}
} // namespace

zell::ClipClipboard zell::copyClips (const juce::Array<engine::Clip*>& clips,
                                     const juce::Array<engine::AudioTrack*>& rows)
{
    ClipClipboard entries;

    for (auto* clip : clips)
    {
        if (clip == nullptr)
            continue;

        // Brings the tree up to date with the live clip before it is copied.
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

double zell::clipboardStart (const ClipClipboard& entries)
{
    if (entries.empty())
        return 0.0;

    auto earliest = entries.front().start;

    for (const auto& entry : entries)
        earliest = juce::jmin (earliest, entry.start);

    return earliest;
}

int zell::clipboardTopRow (const ClipClipboard& entries)
{
    if (entries.empty())
        return -1;

    auto top = entries.front().row;

    for (const auto& entry : entries)
        top = juce::jmin (top, entry.row);

    return top;
}

std::vector<zell::PastePlace> zell::pastePlaces (const ClipClipboard& entries, int currentRow, int numRows, double time)
{
    std::vector<PastePlace> places;

    if (entries.empty() || numRows < 1)
        return places;

    const auto topRow = clipboardTopRow (entries);
    const auto earliest = clipboardStart (entries);
    // Rows 2 and 4 pasted with row 5 current out of 7 shift by 3: the first lands on 5, the second
    // on 7, which is held to 6.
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

    // places is either empty or has one element per entry in the same order, so i can index both.
    for (size_t i = 0; i < places.size(); ++i)
    {
        auto* track = rows[places[i].row];

        if (track == nullptr)
            continue;

        if (auto clip = pasteCopy (entries[i].state, *track, places[i].start))
            pasted.add (clip);
    }

    return pasted;
}

juce::ReferenceCountedArray<engine::Clip> zell::pasteOntoNewTracks (const ClipClipboard& entries,
                                                                    const juce::Array<engine::AudioTrack*>& rows)
{
    juce::ReferenceCountedArray<engine::Clip> pasted;

    if (entries.empty() || rows.isEmpty())
        return pasted;

    // The same limit is used when the tracks are made and when the clips look theirs up; a row of
    // -1 counts as row 0.
    const auto rowOf = [&rows] (const ClipboardEntry& entry) { return juce::jlimit (0, rows.size() - 1, entry.row); };
    std::map<int, engine::AudioTrack::Ptr> made; // by source row, in row order

    // Entries from the same row share one key, so they end up together on one new track.
    for (const auto& entry : entries)
        made.emplace (rowOf (entry), nullptr);

    auto& edit = rows.getLast()->edit;
    engine::Track* after = rows.getLast();

    for (auto& [row, track] : made)
    {
        auto* source = rows[row];
        track = edit.insertNewAudioTrack ({after->getParentTrack(), after});

        if (track == nullptr)
            continue;

        track->setName (source->getName() + " copy");
        copyTrackEffects (*source, *track);
        // The next new track goes after this one, which keeps them in row order; a track that
        // could not be made leaves the insertion point where it was.
        after = track.get();
    }

    // The new tracks are empty: nothing there gives way.
    for (const auto& entry : entries)
        if (auto& track = made[rowOf (entry)]; track != nullptr)
            if (auto clip = pasteCopy (entry.state, *track, engine::Clip::clampTime (entry.start)))
                pasted.add (clip);

    return pasted;
}

engine::AudioTrack::Ptr zell::duplicateTrack (engine::AudioTrack& track)
{
    auto& edit = track.edit;

    // Below the take lanes right under the track too: they belong to their source.
    engine::Track* after = &track;
    const auto all = edit.getAudioTracks();

    // indexOf gives -1 for a track that is not in the list, which makes i start at 0 and skips the
    // loop, leaving the copy right after the track itself.
    for (auto i = all.indexOf (&track) + 1; i > 0 && i < all.size(); ++i)
    {
        auto* next = all.getUnchecked (i);

        if (!isTakeTrackOf (*next, track) || next->getParentTrack() != track.getParentTrack())
            break;

        after = next;
    }

    auto copy = edit.insertNewAudioTrack ({track.getParentTrack(), after});

    if (copy == nullptr)
        return {};

    copy->setName (track.getName() + " copy");
    copyTrackEffects (track, *copy);

    for (auto* clip : track.getClips())
    {
        clip->flushStateToValueTree();
        pasteCopy (clip->state, *copy, clip->getStart());
    }

    return copy;
}

std::optional<engine::ClipPosition> zell::compSpan (const engine::ClipPosition& take,
                                                    std::optional<engine::TimeRange> region)
{
    auto from = take.getStart(), to = take.getEnd();

    if (region)
    {
        const auto ordered = engine::TimeRange::between (region->start, region->end);
        from = juce::jmax (ordered.start, from);
        to = juce::jmin (ordered.end, to);
    }

    // A region that misses the take leaves to before from, and the negative length is turned away
    // here as well.
    if (to - from < 0.001)
        return std::nullopt;

    // A take at 10 to 20 s with offset 2 and a region of 12 to 15 s gives 12 to 15 s with offset
    // 4, so the same audio sounds at the same time.
    return engine::ClipPosition{{from, to}, take.offset + (from - take.getStart())};
}

engine::AudioTrack* zell::findOrMakeCompTrack (engine::Edit& edit, const juce::Array<engine::AudioTrack*>& rows)
{
    for (auto* row : rows)
        if (row->getName() == "Comp")
            return row;

    auto made = edit.insertNewAudioTrack ({});

    if (made == nullptr)
        return nullptr;

    made->setName ("Comp");
    return made.get();
}

engine::Clip* zell::sendToCompTrack (engine::AudioClipBase& take, std::optional<engine::TimeRange> region,
                                     const juce::Array<engine::AudioTrack*>& rows)
{
    const auto span = compSpan (take.getPosition(), region);
    const auto source = take.getSource();

    // Checked before the comp track is looked for, so a take that cannot be sent does not leave a
    // new empty track behind.
    if (!span || source.isEmpty() || !take.getOriginalFile().existsAsFile())
        return nullptr;

    auto* comp = findOrMakeCompTrack (take.edit, rows);

    if (comp == nullptr)
        return nullptr;

    return comp->insertWaveClip ("Comp", source, *span, true).get();
}

void zell::copyTrackEffects (engine::AudioTrack& source, engine::AudioTrack& destination)
{
    // Counts only the plugins that went in, so the copies take places 0, 1, 2 and so on ahead of
    // what the destination already has.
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
