// What the programs ask of the operating system, in one small interface:
// posix.cc gives it on Linux, macOS and the BSDs, win32.cc on Windows.
// Nothing else includes a system header of one platform.
//
// The same everywhere: paths are UTF-8; an open file is a number as the
// C library gives it (on Windows a CRT descriptor over the file's handle),
// read and written as bytes, never as text; a file's identity comes from
// its file system (device and inode, or volume and file index), never
// from its name. Calls that fail return false or -1 with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ipf::os {

// What separates the folders of a path, and what the system puts there.
#ifdef _WIN32
constexpr char kSeparators[] = "/\\";
constexpr char kSeparator = '\\';
#else
constexpr char kSeparators[] = "/";
constexpr char kSeparator = '/';
#endif

// What is at a path, or behind an open file.
enum class Kind {
  Regular,
  Folder,
  Link,   // a symbolic link or another reparse point, looked at itself
  Other,  // a device, a FIFO, a terminal, a socket
};

struct Info {
  Kind kind = Kind::Other;
  uint64_t size = 0;
  // Two names of one file give the same device and inode.
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 1;    // the names the file has
  int64_t modified = 0;  // seconds since 1970
  bool samefile(const Info& o) const { return device == o.device && inode == o.inode; }
};

// What is at `path`, links followed unless `follow` is false; false with
// errno when nothing can be found there.
bool stat(const std::string& path, Info& info, bool follow = true);
bool fstat(int fd, Info& info);
// Whether the process may write the file at `path`.
bool writable(const std::string& path);

// Opens `path` for reading. Unless `wait`, opening a FIFO that no one
// writes does not wait for a writer.
int openread(const std::string& path, bool wait = true);
// Creates `path`, which must not exist (a link there counts), and closes
// it at once.
bool createnew(const std::string& path);
// Opens `path` for writing from its start, made when missing, as a stream.
std::FILE* createstream(const std::string& path);
// Opens what is at `path` (a device, a FIFO) for writing as it is, as a
// stream: nothing made, nothing emptied.
std::FILE* openstream(const std::string& path);
// A stream over the open file `fd`, which it takes (and closes when no
// stream can be made); `mode` as fopen's.
std::FILE* streamof(int fd, const char* mode);
// The open file under a stream.
int fileof(std::FILE* stream);
bool remove(const std::string& path);

// Up to n bytes from where the file stands: the count, 0 at its end, -1
// on failure. Interruptions are retried.
long readsome(int fd, void* to, size_t n);
// All n bytes at `at`; false when the file gives fewer.
bool readat(int fd, void* to, size_t n, uint64_t at);
// All n bytes where the file stands, through short writes.
bool writeall(int fd, const void* from, size_t n);
// The pieces one after the other, in as few calls as the system allows.
struct Piece {
  const char* data;
  size_t size;
};
bool writepieces(int fd, Piece* pieces, int count);
// All n bytes at `at`, leaving where the file stands alone.
bool writeat(int fd, const void* from, size_t n, uint64_t at);
// Where the file stands, and moving it; false for a pipe or a device.
bool position(int fd, uint64_t& at);
bool seek(int fd, uint64_t at);
// Whether every write goes to the file's end (a shell's >>).
bool appending(int fd);
// Emptied.
bool truncate(int fd);
// Written through to the disk.
bool sync(int fd);
bool close(int fd);
int duplicate(int fd);

// A file mapped for reading. Where a file that shrinks under a mapping
// would end the process on touching a page past its new end (POSIX's
// SIGBUS), such a page reads as zeros instead and changed() turns true;
// where mapping cannot be watched so, open() fails and the caller reads
// the file instead.
class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  bool open(int fd, size_t size);
  void close();
  const uint8_t* data() const { return static_cast<const uint8_t*>(start_); }
  bool changed() const;

 private:
  void* start_ = nullptr;
  size_t size_ = 0;
  int slot_ = -1;
};

// Memory of `bytes` with its pages present, for the large buffers of a
// run; null where the system cannot give it so (the caller allocates as
// usual).
void* prefaulted(size_t bytes);
void releaseprefaulted(void* block, size_t bytes);
// While on, memory freed stays with the process for what comes next,
// instead of going back to the system.
void keepfreedmemory(bool keep);

// A folder held open: what is made and opened in it is found relative to
// it, never through a link at one of its names, so that a folder swapped
// for a link while a run writes leads nowhere else.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder at `path`, links followed; with `make`, made first with its
  // parents when missing.
  bool open(const std::string& path, bool make);
  // The folder `name` inside `parent`, never a link; with `make`, made
  // first when missing.
  bool open(const Folder& parent, const std::string& name, bool make);
  bool isopen() const;

  // Opens `name` for writing, made when missing, not emptied; never a
  // link (errno ELOOP), and a FIFO there does not hold the call up.
  int create(const std::string& name) const;
  // Opens `name` for reading; never a link.
  int openread(const std::string& name) const;
  // What `name` is, a link looked at itself; `name` may hold '/'.
  bool stat(const std::string& name, Info& info) const;
  bool remove(const std::string& name) const;
  // The names of the folder's entries, "." and ".." left out.
  bool list(std::vector<std::string>& names) const;

 private:
  // POSIX: the folder's descriptor; Windows: its handle, which keeps it
  // from being moved. -1 for none.
  intptr_t handle_ = -1;
  std::string path_;  // Windows: where it is
};

// For replacing `target` whole: a new file of a unique name in target's
// folder, with target's owner and permissions when it exists (a new
// file's otherwise); -1 when none can be made. Its name goes into
// `temporary`.
int maketemporary(const std::string& target, bool exists, std::string& temporary);
// Puts `from` in the place of `to`, replacing what is there in one step.
bool replace(const std::string& from, const std::string& to);
// The file that `path` leads to when it is a symbolic link (links of
// links followed; a link to nothing gives the name it holds); `path`
// itself otherwise. False with errno when the links go round.
bool linktarget(const std::string& path, std::string& target);

// Until keeponinterrupt(), a run that Ctrl-C or a termination signal
// ends removes the file `path` first.
void removeoninterrupt(const std::string& path);
void keeponinterrupt();
// A write past the file-size limit fails instead of ending the process.
void survivesizelimit();
// So does a write to a pipe whose reader went away.
void survivebrokenpipe();

// Text of an OS/2 code page to UTF-8 by the system's own converter:
// iconv, or Windows' MultiByteToWideChar. One serves one thread.
class Decoder {
 public:
  Decoder() = default;
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // False when the system has no converter for the page.
  bool open(int codepage);
  // Appends the UTF-8 of n bytes; a byte or sequence that the page does
  // not map becomes U+FFFD. Control characters pass as they are.
  void decode(std::string& out, const uint8_t* s, size_t n) const;

 private:
  // POSIX: the iconv_t; Windows: the system's number of the page.
  uintptr_t state_ = 0;
};

// The processors the process may run on: fewer than the machine has when
// its affinity was narrowed (taskset, a container's CPU set).
unsigned processors();
// Whether the stream is a terminal (a console on Windows), and its width
// in columns (0 when it is none or does not say).
bool isterminal(std::FILE* stream);
int terminalwidth(std::FILE* stream);

// The bytes of an argument that a program matches against stored text as
// it is: on POSIX the argument itself; on Windows, whose arguments arrive
// as UTF-16, in the OEM code page (the console's, and that of DOS and
// OS/2 text), or the UTF-8 when a character has no byte there.
std::string textbytes(const std::string& argument);

// The program's arguments in UTF-8 (on Windows read from the wide command
// line, whatever the console's code page), with the standard streams
// made binary: a line feed written is a line feed.
class Arguments {
 public:
  Arguments(int argc, char** argv);
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  int count() const { return int(pointers_.size()) - 1; }
  char** values() { return pointers_.data(); }

 private:
  std::vector<std::string> values_;
  std::vector<char*> pointers_;
};

}  // namespace ipf::os
