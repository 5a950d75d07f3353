#include "platform/game/battle_scene.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "host/gpu_shm.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_log.h"
#include "platform/game/game_ui.h"
#include "platform/os/shared_word.h"

namespace mrvgame::battle {

namespace {

constexpr auto kVsyncPeriod = std::chrono::nanoseconds(16683333);

// The command rows: label index (as the rebuilt UI names them) and whether it can be chosen.
struct Command {
  int32_t label;
  bool enabled;
  const char* word;  // what the game's own font shows
};
constexpr Command kCommands[kGpuUiCommandRows] = {
    {0, true, "Ether"}, {1, true, "Item"}, {3, true, "RVDS ^"}, {5, true, "Guard"}, {6, false, "Double"}};

// The battle key guide: a button, its accent, its word and the numbers attached to it.
struct Guide {
  int32_t y, button, accent;
  const char* word;
  std::vector<int32_t> numbers;
};
const std::vector<Guide>& Guides() {
  static const std::vector<Guide> guides = {
      {64, 3, 2, "Confirm", {}}, {90, 4, 0, "Cancel", {}}, {116, 2, 1, "Ether", {12, 3}}};
  return guides;
}
constexpr int32_t kGuideX = 8, kChangeBoostY = 148;
constexpr int32_t kKgNumberAttached = 174;  // s16 at +30 of a row attached to its entry

constexpr int32_t kDamageKinds[3] = {1, 2, 3};  // orange, green, blue

void CopyText(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  memcpy(field, text, std::min(size - 1, strlen(text)));
}

// The foe's centre on screen at frame n (frame pixels are game units).
void FoeCentre(uint32_t n, float* x, float* y) { demo::ObjectCentre(n, x, y); }

demo::Rect Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1), static_cast<uint32_t>(y1)};
}

uint32_t DamageColour(int32_t kind) {
  return kind == 2 ? 0x80B0FFB8u : kind == 3 ? 0x80FFF0B8u : 0x80B0D0FFu;  // PS2 colours, 0x80 = full
}

}  // namespace

void Battle::ReadPointer(const uint8_t* base) {
  const auto* shared = reinterpret_cast<const uint32_t*>(base + kGpuUiPointerOffset);
  GpuUiPointerRenderer r;
  uint32_t seq = 0;
  if (!mrvos::SeqRead(shared, 4, &seq, [&] {
        mrvos::CopySharedWords(shared, reinterpret_cast<uint32_t*>(&r), sizeof r / 4);
      })) {
    return;
  }
  pick_ = r.pick;
  // The game sees a press by comparing the counter with the value it saw last.
  if (pointer_seen_ && r.down[0] != left_seen_ && r.game_use) {
    if (r.hit_kind == kHitBattleCommand && r.hit_value >= 0 && r.hit_value < kGpuUiCommandRows &&
        kCommands[r.hit_value].enabled) {
      selected_ = r.hit_value;
      Log("battle: command %d (%s) chosen with the pointer", selected_, kCommands[selected_].word);
    } else if (r.hit_kind == kHitPadButton) {
      pressed_.push_back(r.hit_value);
      Log("battle: pad button 0x%02x pressed with the pointer", r.hit_value);
    }
  }
  left_seen_ = r.down[0];
  pointer_seen_ = true;
}

void Battle::Update(uint8_t* base, uint32_t n) {
  ReadPointer(base);
  const GpuUiBattle party = Party(n);
  WriteUiBlock(base, kGpuUiBattleOffset, &party, sizeof party);
  const GpuUiCommands commands = Commands(n);
  WriteUiBlock(base, kGpuUiCommandsOffset, &commands, sizeof commands);
  const GpuUiDamage damage = Damage(n);
  WriteUiBlock(base, kGpuUiDamageOffset, &damage, sizeof damage);
  WriteKeyGuide(base, 0, KeyGuide(n));

  // The answer: the foe can be hovered, is outlined as the target, and named while the
  // pointer is over it.
  GpuUiPointerGame answer{};
  const bool over_foe = pick_ == kFoe;
  answer.hover = over_foe;
  answer.outline_selected = kFoe;
  answer.outline_hovered = over_foe ? kFoe : 0;
  answer.hoverable[kFoe / 32] = 1u << (kFoe % 32);
  if (over_foe) {
    const char caption[] = "The wandering planet";
    answer.caption_length = sizeof caption - 1;
    memcpy(answer.caption, caption, answer.caption_length);
  }
  WriteUiBlock(base, kGpuUiPointerOffset + offsetof(GpuUiPointer, game), &answer, sizeof answer);
}

GpuUiBattle Battle::Party(uint32_t n) const {
  GpuUiBattle b{};
  static const int32_t kHp[kPartyMembers][2] = {{182, 200}, {25, 100}, {310, 320}};
  static const int32_t kEp[kPartyMembers][2] = {{40, 60}, {12, 30}, {75, 80}};
  for (int i = 0; i < kPartyMembers; ++i) {
    GpuUiPartyMember& m = b.party[i];
    m.stamp = n + 1;
    m.id = 101 + i;
    m.x = kPartyX;
    m.y = kPartyY + i * kPartyStep;
    m.active = static_cast<int32_t>((n / 120) % kPartyMembers) == i;
    m.hp = kHp[i][0];
    m.hp_max = kHp[i][1];
    m.ep = kEp[i][0];
    m.ep_max = kEp[i][1];
    m.ap = static_cast<int32_t>((n / 60 + i * 2) % 7);
    m.boost = i + 1;
    m.boost_gauge = static_cast<int32_t>((n / 3 + i * 20) % 61);
    m.status = 0;
  }
  return b;
}

GpuUiCommands Battle::Commands(uint32_t n) const {
  GpuUiCommands c{};
  c.stamp = n + 1;
  c.selected = selected_;
  for (int j = 0; j < kGpuUiCommandRows; ++j) {
    c.rows[j] = {kCommands[j].label, 0, kCommands[j].enabled ? 1 : 0, kCommandX, kCommandY + j * kCommandStep};
  }
  return c;
}

GpuUiDamage Battle::Damage(uint32_t n) const {
  GpuUiDamage d{};
  // The numbers of the last few spawns; each keeps its slot and identity while it lives.
  for (uint32_t back = 0; back < 2; ++back) {
    const uint32_t spawn = n / kDamageEvery;
    if (spawn < back) break;
    const uint32_t k = spawn - back, age = n - k * kDamageEvery;
    if (age >= kDamageLife) continue;
    GpuUiDamageEntry& e = d.entries[k % kGpuUiDamageEntries];
    float x, y;
    FoeCentre(k * kDamageEvery, &x, &y);
    e.stamp = n + 1;
    e.id = 0x100 + k;
    e.x = static_cast<int32_t>(x);
    e.y = static_cast<int32_t>(y) - 10 - static_cast<int32_t>(age / 3);  // rising over the foe
    e.value = static_cast<int32_t>(100 + (k * 337) % 900);
    e.kind = kDamageKinds[k % 3];
    e.life = static_cast<int32_t>(kDamageLife - age);
  }
  return d;
}

GpuUiKeyGuide Battle::KeyGuide(uint32_t n) const {
  GpuUiKeyGuide k{};
  k.stamp = n + 1;
  auto add = [&](uint32_t kind, int32_t x, int32_t y) -> GpuUiKeyGuideRow& {
    GpuUiKeyGuideRow& r = k.rows[k.count++];
    r = {kind, x, y, {}};
    return r;
  };
  for (const Guide& g : Guides()) {
    KgWrite<int32_t, 12>(add(kKgButton, kGuideX, g.y), g.button);
    GpuUiKeyGuideRow& panel = add(kKgPanel, kGuideX + 22, g.y);
    KgWrite<int32_t, 12>(panel, 60);
    KgWrite<int32_t, 16>(panel, g.accent);
    CopyText(KgText(add(kKgText, kGuideX + 26, g.y)), kGpuUiKeyGuideTextBytes, g.word);
    for (size_t i = 0; i < g.numbers.size(); ++i) {
      GpuUiKeyGuideRow& num = add(kKgNumber, kGuideX + 150 + 40 * static_cast<int32_t>(i), g.y);
      KgWrite<int32_t, 12>(num, g.numbers[i]);
      KgWrite<int32_t, 16>(num, 2);
    }
    if (!g.numbers.empty()) {
      GpuUiKeyGuideRow& label = add(kKgLabel, kGuideX + 140, g.y);
      KgWrite<int32_t, 12>(label, 18);  // "EP"
      KgWrite<int16_t, 30>(label, kKgNumberAttached);
    }
  }
  GpuUiKeyGuideRow& marker = add(kKgLabel, kGuideX, kChangeBoostY);
  KgWrite<int32_t, 12>(marker, 76);
  KgWrite<int32_t, 16>(marker, 175);
  return k;
}

std::vector<demo::SceneMessage> Battle::Frame(uint32_t n) const {
  std::vector<demo::SceneMessage> out = demo::NativeFrame(n, false);
  GifPacket p;
  // The game's own interface, where the rebuilt one goes: boxes and its 12 x 18 font.
  for (const Guide& g : Guides()) {
    demo::FramedBox(p, Box(kGuideX + 8, g.y + 2, kGuideX + 8 + 150 + (g.numbers.empty() ? 0 : 116), g.y + 26));
  }
  demo::FramedBox(p, Box(kGuideX, kChangeBoostY - 4, kGuideX + 150, kChangeBoostY + 18));
  const GpuUiCommands commands = Commands(n);
  for (int j = 0; j < kGpuUiCommandRows; ++j) {
    const GpuUiCommandRow& r = commands.rows[j];
    demo::FramedBox(p, Box(r.x + 20, r.y + 6, r.x + 138, r.y + 27));
  }
  const GpuUiBattle party = Party(n);
  for (const GpuUiPartyMember& m : party.party) {
    if (m.stamp) demo::FramedBox(p, Box(m.x + 58, m.y - 5, m.x + 162, m.y + 64));
  }
  demo::TextSetup(p);
  for (const Guide& g : Guides()) {
    static const char kLetters[4] = {'#', 'A', 'X', 'O'};  // square, triangle, cross, circle
    demo::TextSprites(p, kGuideX + 2, g.y + 4, std::string(1, kLetters[(g.button - 1) & 3]), 0x80FFFFFFu);
    demo::TextSprites(p, kGuideX + 40, g.y + 4, g.word, 0x80E8F0ECu);
  }
  demo::TextSprites(p, kGuideX + 8, kChangeBoostY - 2, "L1 <-> R1", 0x80FCEEE8u);
  for (int j = 0; j < kGpuUiCommandRows; ++j) {
    const GpuUiCommandRow& r = commands.rows[j];
    const uint32_t colour = !kCommands[j].enabled ? 0x80706A64u : j == commands.selected ? 0x80FFD676u : 0x80CDA296u;
    demo::TextSprites(p, r.x + 32, r.y + 8, kCommands[j].word, colour);
    if (j == commands.selected) demo::TextSprites(p, r.x + 4, r.y + 8, ">", 0x80FFD676u);
  }
  for (const GpuUiPartyMember& m : party.party) {
    if (!m.stamp) continue;
    char line[32];
    snprintf(line, sizeof line, "HP%4d", m.hp);
    demo::TextSprites(p, m.x + 64, m.y - 2, line, m.hp * 4 <= m.hp_max ? 0x8062C4F4u : 0x80E8F0ECu);
    snprintf(line, sizeof line, "EP%4d", m.ep);
    demo::TextSprites(p, m.x + 64, m.y + 18, line, 0x80F0EC6Eu);
    snprintf(line, sizeof line, "AP%2d B%d", m.ap, m.boost);
    demo::TextSprites(p, m.x + 64, m.y + 38, line, 0x80FFA05Au);
  }
  const GpuUiDamage damage = Damage(n);
  for (const GpuUiDamageEntry& e : damage.entries) {
    if (!e.stamp) continue;
    const std::string text = std::to_string(e.value);
    const int32_t w = static_cast<int32_t>(text.size() * demo::kGlyphWidth);
    demo::TextSprites(p, static_cast<uint32_t>(e.x - w / 2), static_cast<uint32_t>(e.y + 4 - 9), text,
                      DamageColour(e.kind));
  }
  p.AdTag(0, true);
  out.push_back({kGpuMsgGif, 2, 0, std::vector<uint8_t>(p.Bytes().begin(), p.Bytes().end())});
  return out;
}

bool Play(GameSession& game, uint32_t vsyncs, bool paced) {
  for (const auto& [offset, value] : demo::DisplaySetup()) {
    if (!game.Send(kGpuMsgPrivReg, offset, 0, &value, sizeof value)) return false;
  }
  const GifPacket textures = demo::TextureUploads();
  if (!game.Send(kGpuMsgGif, 3, 0, textures.Bytes().data(), textures.Size())) return false;
  Battle battle;
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t n = 0; n < vsyncs; ++n) {
    battle.Update(game.Base(), n);
    if (!demo::SendMessages(game, battle.Frame(n))) return false;
    const uint64_t dispfb = demo::ShownBuffer(n);
    if (!game.Send(kGpuMsgPrivReg, ParallelGS::priv::kDispfb1, 0, &dispfb, sizeof dispfb)) return false;
    if (paced) std::this_thread::sleep_until(start + kVsyncPeriod * (n + 1));
    if (!game.Send(kGpuMsgVsync, n + 1, n & 1)) return false;
  }
  return true;
}

}  // namespace mrvgame::battle
