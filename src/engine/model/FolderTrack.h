#pragma once

#include "engine/model/PluginList.h"
#include "engine/model/Track.h"

namespace engine
{
class TrackList;

/** A folder of tracks (FOLDERTRACK). As a submix it sums its tracks through its own plugin chain.
    Message thread only. */
class FolderTrack : public Track
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FolderTrack>;

    /** depth: how deep the folder sits; folders nested deeper than maxDepth keep their contents in the tree
        without making track objects for them. */
    FolderTrack (Edit&, const juce::ValueTree&, int depth);
    ~FolderTrack() override;

    static constexpr int maxDepth = 32;

    bool isFolderTrack() const override { return true; }

    bool isSubmixFolder() const;
    void setSubmix (bool);

    PluginList pluginList;
    PluginList* getPluginList() override { return &pluginList; }

    juce::Array<Track*> getSubTracks() const override;

    juce::String getDefaultName() const override { return "Folder"; }

    const int depth;

private:
    std::unique_ptr<TrackList> subTracks;
    juce::CachedValue<bool> submix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTrack)
};

} // namespace engine
