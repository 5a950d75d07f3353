#include "platform/game/game_pointer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/gpu_shm.h"
#include "platform/game/game_pad.h"
#include "platform/game/game_session.h"
#include "platform/os/shared_word.h"

namespace mrvgame {

namespace {

GpuUiPointer* Record(GameSession& game) { return reinterpret_cast<GpuUiPointer*>(game.Base() + kGpuUiPointerOffset); }

}  // namespace

bool ReadPointer(GameSession& game, GpuUiPointerRenderer* out) {
  const uint32_t* words = &Record(game)->renderer.seq;
  auto* copy = reinterpret_cast<uint32_t*>(out);
  return mrvos::SeqRead(words, 100, &copy[0],
                        [&] { mrvos::CopySharedWords(words + 1, copy + 1, sizeof *out / 4 - 1); });
}

void WritePointerAnswer(GameSession& game, uint32_t skip, std::string_view caption) {
  GpuUiPointerGame answer{};
  answer.skip = skip;
  answer.caption_length = static_cast<uint32_t>(std::min<size_t>(caption.size(), kGpuPointerCaptionBytes));
  memcpy(answer.caption, caption.data(), answer.caption_length);
  uint32_t* words = &Record(game)->game.seq;
  const uint32_t old = mrvos::BeginSeqWrite(words);
  mrvos::CopyToSharedWords(words + 1, reinterpret_cast<const uint32_t*>(&answer) + 1, sizeof answer / 4 - 1);
  mrvos::EndSeqWrite(words, old);
}

RendererInput ReadRendererInput(GameSession& game, uint32_t n) {
  // The renderer counts a vsync after publishing for it; a headless one publishes no pad, so
  // its count is what is waited for, not the pad's.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!RendererReached(mrvos::LoadAcquire(&game.Header()->renderer_vsync), n) && game.Alive() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  RendererInput in;
  ReadPad(game, &in.pad);
  ReadPointer(game, &in.pointer);
  return in;
}

}  // namespace mrvgame
