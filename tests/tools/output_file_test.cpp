// The runner's output files: whole under their own name or not there at all.
#include "tools/output_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

// Drives OutputFile through open, write and commit, discard or destruction, and after each ending
// compares the directory's listing and the file's bytes with what should be there. Each test gets
// a scratch directory named after itself, made in SetUp and removed with its contents in TearDown,
// so a leftover temporary file shows up as an extra name. Ordinary files, a link, a device and a
// run killed by a signal are covered in turn. The signal test forks, because the process that
// raises the signal has to die of it.
class OutputFileTest : public ::testing::Test {
 protected:
  fs::path dir = TestFilePath(std::string("output-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Sorted because a directory iterator gives its entries in no fixed order, while the tests
  // compare whole lists.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A failed ASSERT returns from this helper only, so the calling test carries on. The bytes may
  // still sit in the stream's buffer when it returns.
  static void Write(OutputFile& f, const std::string& text) {
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f.Stream()), text.size());
  }
};

// Each way an output can end, with what is under the file's name afterwards. The file may stand
// there before (an earlier run's) or not.
TEST_F(OutputFileTest, TheNameHoldsTheWholeFileOrWhatWasThereBefore) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file of that name before
    // Ends the output in the case's own way and returns what Commit said, or false where nothing
    // was committed.
    std::function<bool(OutputFile&)> end;
    bool committed;
  };
  const Case cases[] = {
      {"committed, new", nullptr, [](OutputFile& f) { std::string why; return f.Commit(&why); }, true},
      {"committed over an earlier file", "earlier", [](OutputFile& f) { std::string why; return f.Commit(&why); }, true},
      {"discarded, new", nullptr, [](OutputFile& f) { f.Discard(); return false; }, false},
      {"discarded over an earlier file", "earlier", [](OutputFile& f) { f.Discard(); return false; }, false},
      {"dropped without a word", "earlier", [](OutputFile&) { return false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("a.png");
    // The cases share one name, so the file left by the previous case has to go before this one
    // sets its starting state.
    fs::remove(path);
    if (c.before) std::ofstream(path) << c.before;
    {
      // The inner block matters: f is destroyed at its closing brace, and for the case that calls
      // neither Commit nor Discard the destructor is the only thing that can clean up.
      OutputFile f(path);
      std::string why;
      ASSERT_TRUE(f.Open(&why)) << why;
      Write(f, "new bytes");
      // Without the flush the new bytes could still be in memory, and the checks below would say
      // nothing about where they go on disk.
      std::fflush(f.Stream());
      // While it is written the name still shows what was there, and the bytes lie beside it.
      EXPECT_EQ(fs::exists(path), c.before != nullptr);
      if (c.before) {
        EXPECT_EQ(Slurp(path), c.before);
      }
      EXPECT_EQ(fs::path(f.WritingPath()).parent_path(), dir);
      // The temporary file counts as one name, and the earlier file, where there is one, as the
      // second.
      EXPECT_EQ(Names().size(), c.before ? 2u : 1u);
      EXPECT_EQ(c.end(f), c.committed);
    }
    if (c.committed) {
      EXPECT_EQ(Slurp(path), "new bytes");
    } else if (c.before) {
      EXPECT_EQ(Slurp(path), c.before);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(Names(), (c.committed || c.before) ? std::vector<std::string>{"a.png"} : std::vector<std::string>{})
        << "no temporary file left";
  }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissionsAndALinkKeepsPointingAtIt) {
  const std::string file = Path("real.txt"), link = Path("link.txt");
  std::ofstream(file) << "old";
  // Mode 0640, which differs from the 0644 a newly created file gets under the common umask 022,
  // so a replacement that ignored the old mode would be noticed there.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target is relative, so it is resolved from the link's own directory and not from the
  // test's working directory.
  fs::create_symlink("real.txt", link);
  OutputFile f(link);
  std::string why;
  ASSERT_TRUE(f.Open(&why)) << why;
  Write(f, "new");
  ASSERT_TRUE(f.Commit(&why)) << why;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(OutputFileTest, ADeviceIsWrittenDirectlyAndItsFailureSaid) {
  for (const std::string& path : {std::string("/dev/full"), Path("full.png")}) {
    SCOPED_TRACE(path);
    if (path != "/dev/full") fs::create_symlink("/dev/full", path);
    OutputFile f(path);
    std::string why;
    ASSERT_TRUE(f.Open(&why)) << why;
    // Through the link, the path being written is the device itself, so no temporary file is made
    // beside either name.
    EXPECT_EQ(f.WritingPath(), path == "/dev/full" ? path : fs::canonical(path).string());
    // A hundred bytes fit in the stream's buffer, so the fwrite check in Write passes and the full
    // device is met only when Commit pushes them out.
    Write(f, std::string(100, 'x'));
    EXPECT_FALSE(f.Commit(&why));
    EXPECT_EQ(why, "No space left on device");
  }
  EXPECT_TRUE(fs::is_symlink(Path("full.png"))) << "the link to the device stays";
  EXPECT_EQ(Names(), std::vector<std::string>{"full.png"});
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsFoundWithoutChangingAnything) {
  fs::create_directory(dir / "folder.png");
  std::ofstream(dir / "there.png") << "kept";
  struct Case {
    std::string path;
    bool writable;
    std::string why;
  };
  const Case cases[] = {
      {Path("new.png"), true, ""},
      {Path("there.png"), true, ""},
      {"/dev/full", true, ""},
      {Path("folder.png"), false, "it is a folder"},
      {Path("no/such/folder/a.png"), false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_EQ(OutputFile::CanWrite(c.path, &why), c.writable);
    // For a writable path this also demands that the reason stays empty.
    EXPECT_EQ(why, c.why);
  }
  // new.png is missing from the list although CanWrite accepted it: asking must not leave a file
  // behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.png", "there.png"}));
  EXPECT_EQ(Slurp(dir / "there.png"), "kept");
}

// A write that fails part way into a regular file, as on a full disk: here the process may not
// make files larger than 4 KiB (a limit anyone may set, where a small file system of the
// test's own needs a mount namespace). The commit says why, and the name holds what was there
// before, or nothing, with no temporary file left beside it.
TEST_F(OutputFileTest, AWriteCutShortLeavesNoFileAndSaysWhy) {
  enum Outcome { kRefused = 0, kCannotOpen = 3, kCommitted = 4, kNoReason = 5 };
  for (const char* before : {static_cast<const char*>(nullptr), "earlier"}) {
    SCOPED_TRACE(before ? "over an earlier file" : "new");
    const std::string path = Path("a.png");
    fs::remove(path);
    if (before) std::ofstream(path) << before;
    const pid_t pid = fork();
    if (pid == 0) {
      // Past the limit a write fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 4096;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kCannotOpen);
      OutputFile f(path);
      std::string why;
      if (!f.Open(&why)) _exit(kCannotOpen);
      const std::string bytes(64 * 1024, 'x');
      std::fwrite(bytes.data(), 1, bytes.size(), f.Stream());
      if (f.Commit(&why)) _exit(kCommitted);
      _exit(why.empty() ? kNoReason : kRefused);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRefused) << "3: cannot open, 4: committed, 5: refused without a reason";
    if (before) {
      EXPECT_EQ(Slurp(path), before);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(Names(), before ? std::vector<std::string>{"a.png"} : std::vector<std::string>{})
        << "no temporary file left";
  }
}

// A run ended by a signal removes what it was writing, and ends as the signal would have.
TEST_F(OutputFileTest, ASignalRemovesTheFilesBeingWritten) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const pid_t pid = fork();
    if (pid == 0) {
      RemovePartialOutputsOnSignals();
      // Two outputs are open at once, so cleaning up only the latest one would fail the check on
      // the empty directory.
      OutputFile trace(Path("t.txt")), shot(Path("a.png"));
      std::string why;
      // Statuses 3 and 4 tell a failed open from a signal that did not end the child. _exit skips
      // the exit handlers and stream buffers copied from the test process.
      if (!trace.Open(&why) || !shot.Open(&why)) _exit(3);
      std::fputs("half a file", trace.Stream());
      std::fflush(trace.Stream());
      raise(signal_number);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A handler that cleaned up and then called exit would fail here, since the parent must see a
    // death by signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(Names(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quafflin
