#pragma once
// The runner's output files (shots, the trace, the sound), each either whole or absent: the
// bytes go to a new file under a temporary name in the same folder, which takes the file's own
// name only when everything was written, so a full disk or a stopped run never leaves a cut
// file behind. A name that is no regular file (a device such as /dev/full or /dev/stdout, a
// pipe) cannot be replaced and is written directly; a symbolic link to a file keeps pointing at
// the new file.

#include <cstdio>
#include <string>

namespace quafflin {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // an output not committed is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether `path` can be written, found without changing anything: false with the reason.
  static bool CanWrite(const std::string& path, std::string* why);

  // Makes the file the bytes go to; false with the reason when it cannot be made.
  bool Open(std::string* why);
  // The stream to write, open after Open.
  FILE* Stream();
  // The name the bytes go to until the commit, for a writer that opens the file itself.
  const std::string& WritingPath() const { return writing_path_; }

  // Flushes and closes the file and gives it its name; false with the reason when any write
  // failed, and then nothing is left under either name (an earlier file of that name stays).
  bool Commit(std::string* why);
  // Closes and removes what was written.
  void Discard();

 private:
  bool Close(int* error);

  std::string path_;          // as given, for messages
  std::string target_;        // the file that takes the bytes in the end (a link resolved)
  std::string writing_path_;  // the temporary name, or the target itself when written directly
  bool direct_ = false;
  int fd_ = -1;
  FILE* stream_ = nullptr;
  int slot_ = -1;  // where the temporary name is kept for removal on a signal
};

// Lets SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove the temporary files being written
// before they end the process as they would have. For the runner's own process only.
void RemovePartialOutputsOnSignals();

}  // namespace quafflin
