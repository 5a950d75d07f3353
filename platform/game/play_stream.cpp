/*
 * Replays a stream file into mrv-gpu record by record through GameSession::Send. For the three
 * request types, ReplyBytes gives how many bytes of the reply area to keep. After sending a
 * request, the loop waits for that request's token and writes the reply into out_dir under a name
 * built from the type and the token. A Quit record ends playing at once, and a record found after
 * it is only reported.
 */
#include "platform/game/play_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "platform/game/game_log.h"
#include "platform/game/stream_file.h"
#include "platform/os/shared_word.h"

namespace mrvgame {

namespace {

// Reply bytes of a request, by type; 0 for messages that are not requests.
size_t ReplyBytes(const GpuMsg& msg) {
  switch (msg.type) {
    case kGpuMsgReadVram: return 0x400000;
    // b counts 16-byte units, capped at the reply area: b 3 saves 48 bytes, and a larger b never
    // reads past kGpuReplySize.
    case kGpuMsgReadFifo: return std::min<size_t>(msg.b, kGpuReplySize / 16) * 16;
    case kGpuMsgSetup: return sizeof(GpuSetupReply);
    default: return 0;
  }
}

const char* ReplyName(uint32_t type) {
  switch (type) {
    case kGpuMsgReadVram: return "vram";
    case kGpuMsgReadFifo: return "fifo";
    // Only the three request types reach here, so any type other than the first two names a Setup
    // reply.
    default: return "setup";
  }
}

}  // namespace

bool MakeDirs(const std::string& dir, std::string* error) {
  // Each prefix that ends before a '/', and then the whole path, is made in turn; starting at 1
  // skips the empty prefix of a leading '/'. "a/b" makes "a" and then "a/b", and an existing one
  // is accepted.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = part + ": " + strerror(errno);
        return false;
      }
    }
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    *error = dir + ": " + strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = dir + ": " + strerror(ENOTDIR);
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // fclose runs even after a short write, and its failure also counts, because buffered data may
  // fail to reach the file only there.
  return (fclose(f) == 0) && ok;
}

bool PlayStream(GameSession& game, StreamFile& file, const std::string& path,
                const std::string& out_dir, bool* quit_sent) {
  *quit_sent = false;
  std::string error;
  StreamRecord rec;
  uint64_t count = 0;
  // The payload limit is the ring less two headers, the same as RingWriter::MaxPayload for a ring
  // of kGpuRingSize.
  while (file.Next(&rec, static_cast<uint32_t>(kGpuRingSize - 2 * kGpuMsgBytes), &error)) {
    const GpuMsg& msg = rec.msg;
    size_t reply_bytes = ReplyBytes(msg);
    // A request that reuses the token of the last published answer could not be told apart from
    // that answer, so the stream is refused before anything is sent.
    if (reply_bytes && msg.a == mrvos::LoadAcquire(&game.Header()->reply_token)) {
      Log("%s: request token %u at offset %llu equals the last answer's; use a new token",
          path.c_str(), msg.a, static_cast<unsigned long long>(rec.offset));
      return false;
    }
    if (!game.Send(msg.type, msg.a, msg.b, rec.payload.data(), msg.size)) {
      Log("mrv-gpu ended at record %llu of the stream", static_cast<unsigned long long>(count));
      return false;
    }
    ++count;
    if (msg.type == kGpuMsgQuit) {
      *quit_sent = true;
      StreamRecord more;
      // With no size limit, Next only probes for a further record or a read error, and either one
      // gets the warning.
      if (file.Next(&more, UINT32_MAX, &error) || !error.empty()) {
        Log("%s: records after Quit are not played", path.c_str());
      }
      return true;
    }
    if (reply_bytes) {
      if (!game.WaitReply(msg.a)) {
        Log("mrv-gpu ended before answering token %u", msg.a);
        return false;
      }
      std::string name = out_dir + "/" + ReplyName(msg.type) + "_" + std::to_string(msg.a) + ".bin";
      if (!WriteFile(name, game.Reply(), reply_bytes)) {
        Log("cannot write %s", name.c_str());
        return false;
      }
    }
  }
  if (!error.empty()) {
    Log("%s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mrvgame
