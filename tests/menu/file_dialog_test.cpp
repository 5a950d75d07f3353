// The open-file dialog as zenity runs it: stand-in zenity scripts put first on PATH answer
// as the real one does (a path, a cancel, no display), and a PATH without zenity fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "iso_image.h"
#include "menu/file_dialog.h"

namespace mrvtest {
namespace {

struct Outcome {
  std::mutex lock;
  std::condition_variable done_cv;
  bool done = false;
  bool failed = false;
  bool empty = false;
  std::string file, error;
};

void Done(void* userdata, const char* const* files, int) {
  Outcome* o = static_cast<Outcome*>(userdata);
  std::lock_guard<std::mutex> hold(o->lock);
  o->done = true;
  if (!files) {
    o->failed = true;
    o->error = mrvmenu::FileDialogError();
  } else if (!files[0]) {
    o->empty = true;
  } else {
    o->file = files[0];
  }
  o->done_cv.notify_all();
}

class FileDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    mrvmenu::SetDialogRunner({});
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // A zenity that records its arguments, then runs `body`.
  void FakeZenity(const std::string& body) {
    std::string script = dir_.File("zenity");
    WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + dir_.File("args") + "'\n" + body + "\n");
    chmod(script.c_str(), 0755);
    setenv("PATH", (dir_.Path() + ":/usr/bin:/bin").c_str(), 1);
  }

  void Show(Outcome* outcome, const char* folder) {
    static const mrvmenu::DialogFilter kFilters[] = {{"Disc images (*.iso, *.bin, *.img)", "iso;bin;img"},
                                                      {"All files", "*"}};
    mrvmenu::ShowOpenFileDialog(Done, outcome, kFilters, 2, folder);
    std::unique_lock<std::mutex> hold(outcome->lock);
    ASSERT_TRUE(outcome->done_cv.wait_for(hold, std::chrono::seconds(20), [&] { return outcome->done; }));
  }

  TempDir dir_;
  std::string saved_path_;
};

TEST_F(FileDialogTest, ChosenFile) {
  FakeZenity("echo '/games/my disc.ISO'");
  Outcome o;
  Show(&o, dir_.Path().c_str());
  EXPECT_FALSE(o.failed) << o.error;
  EXPECT_EQ(o.file, "/games/my disc.ISO");
  EXPECT_EQ(ReadBytes(dir_.File("args")),
            "--file-selection\n"
            "--file-filter=Disc images (*.iso, *.bin, *.img) | *.iso *.ISO *.bin *.BIN *.img *.IMG\n"
            "--file-filter=All files | *\n"
            "--filename=" + dir_.Path() + "/\n");
}

TEST_F(FileDialogTest, CancelFailureAndMissingProgram) {
  struct Row {
    const char* label;
    const char* body;  // null: no zenity on PATH
    bool failed, empty;
    const char* error;
  } rows[] = {
      {"cancelled", "exit 1", false, true, ""},
      {"no display", "echo '(zenity:1): Gtk-WARNING **: cannot open display: :99' >&2; exit 1", true, false,
       "zenity: cannot open display: :99"},
      {"crashed", "kill -SEGV $$", true, false, "zenity: ended by signal 11"},
      {"bad exit", "exit 255", true, false, "zenity: ended with code 255"},
      {"missing", nullptr, true, false, "cannot run zenity: No such file or directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    if (r.body) {
      FakeZenity(r.body);
    } else {
      setenv("PATH", dir_.File("empty").c_str(), 1);
    }
    Outcome o;
    Show(&o, nullptr);
    EXPECT_EQ(o.failed, r.failed);
    EXPECT_EQ(o.empty, r.empty);
    EXPECT_EQ(o.error, r.error);
    if (r.body) {
      EXPECT_EQ(ReadBytes(dir_.File("args")).find("--filename"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace mrvtest
