#include "app/ProgramOnDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace
{
/** The ids of the shared memory segments that a process made and something holds now, as ipcs lists them
    ("shmid owner cpid lpid" and "key shmid owner perms bytes nattch status"): a segment an earlier process of the
    same id left behind holds nothing. */
juce::StringArray fieldsOf (const juce::String& line)
{
    auto fields = juce::StringArray::fromTokens (line, " ", "");
    fields.removeEmptyStrings();
    return fields;
}

juce::StringArray heldSegmentsMadeBy (int pid)
{
    juce::StringArray made, held;

    for (const auto& line : juce::StringArray::fromLines (programtest::run ({"ipcs", "-m", "-p"})))
    {
        const auto fields = fieldsOf (line);

        if (fields.size() >= 4 && fields[0].containsOnly ("0123456789") && fields[2].getIntValue() == pid)
            made.add (fields[0]);
    }

    for (const auto& line : juce::StringArray::fromLines (programtest::run ({"ipcs", "-m"})))
    {
        const auto fields = fieldsOf (line);

        if (fields.size() >= 6 && made.contains (fields[1]) && fields[5].getIntValue() > 0)
            held.add (fields[1]);
    }

    return held;
}

/** Whether a segment of that id still exists. */
bool segmentExists (const juce::String& id)
{
    shmid_ds state{};
    return shmctl (id.getIntValue(), IPC_STAT, &state) == 0;
}
} // namespace

TEST (ReleasedSharedMemory, ASegmentIsMarkedForRemovalAsItIsAttachedAndGoesWithItsLastDetach)
{
    const auto id = shmget (IPC_PRIVATE, 65536, IPC_CREAT | 0600);
    ASSERT_GE (id, 0);
    auto* memory = static_cast<char*> (shmat (id, nullptr, 0));
    ASSERT_NE (memory, reinterpret_cast<char*> (-1));

    // Still usable, and a second attach by its id (as the X server's) still works.
    memory[0] = 42;
    auto* again = static_cast<char*> (shmat (id, nullptr, 0));
    ASSERT_NE (again, reinterpret_cast<char*> (-1));
    EXPECT_EQ (again[0], 42);

    shmid_ds state{};
    ASSERT_EQ (shmctl (id, IPC_STAT, &state), 0);
    EXPECT_NE (state.shm_perm.mode & SHM_DEST, 0u);

    shmdt (again);
    shmdt (memory);
    EXPECT_EQ (shmctl (id, IPC_STAT, &state), -1); // gone with the last detach
}

TEST (ReleasedSharedMemoryProgram, AKilledProgramLeavesNoneOfItsWindowImagesBehind)
{
    programtest::DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready);
    const auto log = screen.home.getChildFile ("program.log");
    programtest::Program program (screen, {}, log);

    juce::String window;
    ASSERT_TRUE (programtest::waitFor ([&] { return (window = screen.mainWindow()).isNotEmpty(); }, 60000))
        << log.loadFileAsString();
    const auto pid = screen.x ({"xdotool", "getwindowpid", window}).trim().getIntValue();
    ASSERT_GT (pid, 0);

    // The window is drawn through shared memory images on this server.
    juce::StringArray images;
    ASSERT_TRUE (programtest::waitFor ([&] { return !(images = heldSegmentsMadeBy (pid)).isEmpty(); }, 20000))
        << "pid " << pid << "\n"
        << programtest::run ({"ipcs", "-m", "-p"}) << programtest::run ({"ipcs", "-m"});

    kill (pid, SIGKILL);
    program.process.waitForProcessToFinish (10000);

    for (const auto& id : images)
        EXPECT_TRUE (programtest::waitFor ([&] { return !segmentExists (id); }, 10000)) << "segment " << id;
}
