// The writer (the game's stand-in) and the reader in two processes: many messages of
// random sizes across many wraps arrive intact and in order, and no wake-up is lost.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/ring_reader.h"
#include "platform/game/ring_writer.h"
#include "platform/os/shared_memory.h"

namespace {

constexpr int64_t kLongWaitNs = 20'000'000'000;  // a lost wake-up would show as a timeout

// The payload of message i: its bytes follow from i alone, so the reader can check them.
void FillPayload(uint32_t i, uint8_t* p, uint32_t size) {
  uint32_t x = i * 2654435761u + 1;
  for (uint32_t k = 0; k < size; ++k) {
    x = x * 1664525u + 1013904223u;
    p[k] = static_cast<uint8_t>(x >> 24);
  }
}

struct TransferCase {
  const char* name;
  uint32_t ring_size;
  uint32_t max_payload;
  uint32_t messages;
  uint32_t min_laps;
  uint32_t pause_every = 0;  // the writer stops a while after this many messages (0: never)
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class RingTransferTest : public ::testing::TestWithParam<TransferCase> {};

// Writes the messages. On every second lap the message that can reach the ring's end is
// sized to end exactly there; on the others sizes stay random (wraps, short rests). With
// pauses, the reader runs dry and sleeps while the next burst is written.
// Exits 0, or 1 when a wait for room timed out.
[[noreturn]] void RunWriter(GpuHeader* header, uint8_t* ring, const TransferCase& c) {
  mrvgame::RingWriter writer(header, ring, c.ring_size);
  writer.SetWaitTimeout(kLongWaitNs);
  std::mt19937 rng(1234);
  std::vector<uint8_t> payload(c.max_payload);
  for (uint32_t i = 0; i < c.messages; ++i) {
    uint32_t size = rng() % (c.max_payload + 1);
    uint32_t rest = c.ring_size - (writer.Position() & (c.ring_size - 1));
    uint32_t lap = writer.Position() / c.ring_size;
    if (lap % 2 == 0 && rest >= 16 && rest - 16 <= c.max_payload) size = rest - 16;
    FillPayload(i, payload.data(), size);
    if (!writer.Write(kGpuMsgGif, i, size, payload.data(), size)) _exit(2);
    if (c.pause_every && i % c.pause_every == 0) usleep(200);
  }
  writer.Write(kGpuMsgQuit, 0, 0, nullptr, 0);
  _exit(writer.Timeouts() == 0 ? 0 : 1);
}

TEST_P(RingTransferTest, EveryPayloadArrivesIntactAndInOrder) {
  const TransferCase& c = GetParam();
  uint64_t bytes = sizeof(GpuHeader) + c.ring_size;
  std::string error;
  int fd = mrvos::CreateSharedMemory("ring-test", bytes, &error);
  ASSERT_GE(fd, 0) << error;
  auto* base = static_cast<uint8_t*>(mrvos::MapSharedMemory(fd, bytes, &error));
  ASSERT_NE(base, nullptr) << error;
  auto* header = reinterpret_cast<GpuHeader*>(base);
  uint8_t* ring = base + sizeof(GpuHeader);
  const uint32_t start = 0xFFFF0000u;  // positions also run over 2^32
  header->read_pos = header->write_pos = start;

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunWriter(header, ring, c);

  mrvhost::RingReader reader(header, ring, c.ring_size);
  std::vector<uint8_t> expected(c.max_payload);
  uint32_t next = 0, at_end = 0, wraps = 0, sleeps_timed_out = 0;
  for (;;) {
    mrvhost::RingMessage m;
    mrvhost::RingStatus status = reader.Peek(&m);
    if (status == mrvhost::RingStatus::kEmpty) {
      sleeps_timed_out += !reader.Sleep(kLongWaitNs);
      continue;
    }
    ASSERT_EQ(status, mrvhost::RingStatus::kMessage) << "at message " << next;
    if (m.msg.type == kGpuMsgQuit) break;
    if (m.msg.type == kGpuMsgWrap) {
      ++wraps;
    } else {
      ASSERT_EQ(m.msg.type, kGpuMsgGif);
      ASSERT_EQ(m.msg.a, next) << "messages out of order";
      ASSERT_EQ(m.msg.b, m.msg.size);
      FillPayload(next, expected.data(), m.msg.size);
      ASSERT_EQ(memcmp(m.payload, expected.data(), m.msg.size), 0) << "payload of message " << next;
      at_end += ((m.pos & (c.ring_size - 1)) + m.advance) == c.ring_size;
      ++next;
    }
    reader.Advance(m);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer's wait for room timed out";
  EXPECT_EQ(sleeps_timed_out, 0u) << "the reader's wait timed out";
  EXPECT_EQ(next, c.messages);
  EXPECT_GT(at_end, 0u);
  EXPECT_GT(wraps, 0u);
  EXPECT_GE((reader.Position() - start) / c.ring_size, c.min_laps);
  mrvos::UnmapSharedMemory(base, bytes);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, RingTransferTest,
    ::testing::Values(TransferCase{"small_ring", 4096, 1500, 30000, 4000},
                      TransferCase{"tiny_messages", 1024, 40, 50000, 1000},
                      TransferCase{"bursts_into_a_sleeping_reader", 4096, 600, 20000, 1000, 16},
                      TransferCase{"full_ring", static_cast<uint32_t>(kGpuRingSize), 1 << 20, 400, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
