#include "tools/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quafflin {
namespace {

// The temporary names being written, kept where a signal handler can read them: a slot's name
// is complete before the slot is marked used.
constexpr int kSlots = 8;
char g_names[kSlots][PATH_MAX];
volatile sig_atomic_t g_used[kSlots];

int KeepName(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_names[i], name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_used[i] = 1;
    return i;
  }
  return -1;
}

void ForgetName(int slot) {
  if (slot >= 0) g_used[slot] = 0;
}

void RemoveNamesAndEnd(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) ::unlink(g_names[i]);
  }
  // The handler was reset on entry: the signal, raised again, ends the process as before.
  ::raise(signal_number);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `target` under a name nobody else uses, readable as a file made by the
// user would be (the umask applies); its name in `name`. -1 with errno set when none can be made.
int MakeTemporaryBeside(const std::string& target, std::string* name) {
  const std::string folder = FolderOf(target);
  // Hidden, and short enough for the folder's longest name.
  const std::string stem = folder + "/." + BaseOf(target).substr(0, 200) + ".part-";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                              static_cast<unsigned long>(now.tv_nsec) ^ (++counter * 40503u);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08lx", mix & 0xFFFFFFFFul);
    *name = stem + suffix;
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  // /dev/stdout and its kind name whatever the process was given, a pipe or a file opened for
  // it: they are written to as they are, never replaced.
  if (path_ == "/dev/stdout" || path_ == "/dev/stderr" || path_.starts_with("/dev/fd/") ||
      path_.starts_with("/proc/")) {
    direct_ = true;
    return;
  }
  struct stat link {};
  if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The link stays and the file it points at is replaced; a dangling link is replaced.
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  struct stat st {};
  direct_ = ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::CanWrite(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *why = "it is a folder";
      return false;
    }
    // An existing file must take writes itself, not only its folder: it is not replaced
    // against its own permissions. Non-blocking, so a pipe without a reader is not waited for.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *why = std::strerror(errno);
      return false;
    }
    ::close(fd);
    if (!S_ISREG(st.st_mode)) return true;
  }
  OutputFile probe(path);
  std::string name;
  const int fd = MakeTemporaryBeside(probe.target_, &name);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

bool OutputFile::Open(std::string* why) {
  Discard();
  if (direct_) {
    writing_path_ = target_;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    fd_ = MakeTemporaryBeside(target_, &writing_path_);
    if (fd_ >= 0) {
      slot_ = KeepName(writing_path_);
      // A file replaced keeps its permissions.
      struct stat st {};
      if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
    }
  }
  if (fd_ < 0) {
    *why = std::strerror(errno);
    writing_path_.clear();
    return false;
  }
  return true;
}

FILE* OutputFile::Stream() {
  if (stream_ == nullptr && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (stream_ != nullptr) fd_ = -1;
  }
  return stream_;
}

bool OutputFile::Close(int* error) {
  *error = 0;
  if (stream_ != nullptr) {
    if (std::fflush(stream_) != 0) *error = errno;
    if (std::ferror(stream_) && *error == 0) *error = EIO;
    if (std::fclose(stream_) != 0 && *error == 0) *error = errno;
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && *error == 0) *error = errno;
    fd_ = -1;
  }
  return *error == 0;
}

bool OutputFile::Commit(std::string* why) {
  if (writing_path_.empty()) {
    *why = "the file was never opened";
    return false;
  }
  int error = 0;
  if (!Close(&error)) {
    Discard();
    *why = std::strerror(error);
    return false;
  }
  if (!direct_ && ::rename(writing_path_.c_str(), target_.c_str()) != 0) {
    error = errno;
    Discard();
    *why = std::strerror(error);
    return false;
  }
  ForgetName(slot_);
  slot_ = -1;
  writing_path_.clear();
  return true;
}

void OutputFile::Discard() {
  int ignored = 0;
  Close(&ignored);
  if (!direct_ && !writing_path_.empty()) ::unlink(writing_path_.c_str());
  ForgetName(slot_);
  slot_ = -1;
  writing_path_.clear();
}

void RemovePartialOutputsOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveNamesAndEnd;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction old {};
    // A signal ignored by whoever started the runner stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

}  // namespace quafflin
