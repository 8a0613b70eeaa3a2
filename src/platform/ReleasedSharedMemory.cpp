#include <sys/ipc.h>
#include <sys/shm.h>

// JUCE draws its windows through MIT-SHM images and removes each image's segment only when it deletes the image, so a
// program that is killed or crashes leaves its segments to the system until the next boot (a few MB for each
// window). The linker hands every shmat call of the program's code and of JUCE's to this wrapper (--wrap=shmat, set
// on zellbox_core), which marks a segment for removal as soon as it is attached: Linux still lets the X server attach
// it by its id, and frees it when the last process detaches, however the program ends.
extern "C" void* __real_shmat (int shmid, const void* address, int flags);

extern "C" void* __wrap_shmat (int shmid, const void* address, int flags)
{
    auto* attached = __real_shmat (shmid, address, flags);

    if (attached != reinterpret_cast<void*> (-1))
        shmctl (shmid, IPC_RMID, nullptr);

    return attached;
}
