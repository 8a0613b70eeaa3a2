#pragma once

namespace engine
{
class MidiClip;
class MidiNote;
} // namespace engine

namespace zell
{
/** One note of a MIDI recording, as the recorder compares them to find notes played twice. */
struct RecordedNote
{
    engine::MidiClip* clip;
    engine::MidiNote* note;
    double beat; // the clip's content start plus the note's start
    int pitch, clipIndex;
};

/** The order the recorder goes through a recording's notes in: by start, then by the clip's place among the
    recorded clips, so that of two notes at one beat the earlier clip's is the one kept. */
inline bool isRecordedNoteBefore (const RecordedNote& a, const RecordedNote& b) noexcept
{
    return a.beat < b.beat || (a.beat == b.beat && a.clipIndex < b.clipIndex);
}
} // namespace zell
