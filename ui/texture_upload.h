// The rebuilt UI's one door to the menu renderer's texture table: every picture the UI
// draws (game art, images, overrides, prompt icons) is handed over here and drawn in
// ImGui draw lists under the id it returns.
#pragma once
#include <cstdint>

namespace mrvui {

// Stores width x height RGBA8 pixels (red in the low byte) under id in the menu renderer's
// texture table, replacing what id held; id 0 asks for a new id. Returns the id used, 0 when
// nothing was stored (no device, or a size the device cannot hold).
uint64_t UploadTexture(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height);

// Gives up the texture under id (0: nothing); draws already recorded keep it until the GPU
// is done with them.
void ReleaseTexture(uint64_t id);

}  // namespace mrvui

namespace mrvui::test {

// Tests see the uploads without a renderer: the sink takes UploadTexture's calls until it is
// set back to null.
using TextureSink = uint64_t (*)(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height);
void SetTextureSink(TextureSink sink);
// And the releases, while an upload sink is set (null: releases are not seen).
using ReleaseSink = void (*)(uint64_t id);
void SetReleaseSink(ReleaseSink sink);

}  // namespace mrvui::test
