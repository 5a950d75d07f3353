// The game is a 32-bit program that compiles the mapping's layout headers too: they must
// build for it and give it the same layout (each header asserts its sizes and offsets), and
// the words it loads must be loads a 32-bit program makes whole. Compiled, not run, for a
// 32-bit x86 target.
#include "audio/gpu_audio_ring.h"
#include "host/gpu_shm.h"
#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "native/native_batch_layout.h"
#include "platform/os/shared_word.h"
#include "ui/gpu_ui_art.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/gpu_ui_menu.h"
#include "ui/gpu_ui_pointer.h"

static_assert(sizeof(void*) == 4, "a 32-bit target");
static_assert(sizeof(GpuHeader) == 0x400 && sizeof(GpuMsg) == 16);
static_assert(offsetof(GpuAudioRing, frames) == 0x14 && offsetof(GpuAudioRing, samples) == 0x40);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free, "the shared words are loaded whole");

uint64_t GameReadsFrames(const GpuAudioRing* ring) { return LoadAudioFrames(ring); }
uint32_t GameReadsVsync(const GpuHeader* header) { return mrvos::LoadAcquire(&header->renderer_vsync); }
