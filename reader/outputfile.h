// The files ipfdoc writes, and how.
//
// Every file of an export (pages, pictures, scripts, the icon) is created
// in a folder the export made or was given, never through a symbolic link,
// never into a file that has other names (hard links) or is not a regular
// file, and never over one of the books being read: such a file is
// refused, and the caller reports it.
//
// The output of -o FILE goes, when FILE is a regular file or missing, to a
// temporary file of a unique name made in FILE's folder, which takes
// FILE's name only when the command succeeds: FILE is replaced whole or
// not at all, and two runs never mix their outputs. A FILE that is a
// symbolic link is written at the file it leads to, the link kept; a
// device, a FIFO or a terminal is written directly, and a name of an open
// file of the process (/dev/stdout, /dev/fd/N) through that file, as a
// shell's redirection would. A run that a signal ends (SIGINT, SIGTERM, SIGHUP)
// removes its temporary file first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "os/os.h"

namespace ipfdoc {

// A file's identity on its file system: two names of one file share it.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

// The identity of the regular file at `path`, links followed; false when
// there is none there.
bool regularfileid(const std::string& path, FileId& id);

// A folder of an export, held open: the files and folders in it are
// made relative to it, so that a folder swapped for a link while the
// export runs leads nowhere else.
class Folder {
 public:
  // The folder `path` that the user named (links followed), made with its
  // parents unless it is there; false with `error` when it cannot be made
  // or is not a folder.
  bool make(const std::string& path, std::string& error);
  // The folder `name` inside `parent`, made unless it is there, and never
  // a symbolic link.
  bool inner(const Folder& parent, const std::string& name, std::string& error);
  // The folder `name` inside `parent` when it is there, never a link.
  bool existing(const Folder& parent, const std::string& name);
  bool isopen() const { return held_.isopen(); }
  const ipf::os::Folder& held() const { return held_; }
  // For messages.
  const std::string& path() const { return path_; }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  ipf::os::Folder held_;
  std::string path_;
};

// A file of an export, written in pieces.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates `name` in `folder`, or empties it when it is a regular file of
  // one name that is none of `inputs`. False with `error` set to what is
  // wrong.
  bool open(const Folder& folder, const std::string& name, const std::vector<FileId>& inputs,
            std::string& error);
  bool append(const std::string& bytes, std::string& error);
  bool finish(std::string& error);

 private:
  int fd_ = -1;
};

// Removes the file `name` of `folder` when it is a regular file of one
// name that is none of `inputs`: what an earlier export wrote there, never
// a link, a hard link or a book.
void removestale(const Folder& folder, const std::string& name, const std::vector<FileId>& inputs);

// Reads the file `name` of `folder` that an earlier export wrote, of at
// most `limit` bytes, into `bytes`: never through a link, nothing but a
// regular file. False when there is no such file to read.
bool readexisting(const Folder& folder, const std::string& name, size_t limit, std::string& bytes);

// Writes `bytes` as the file `name` of `folder`.
bool writenew(const Folder& folder, const std::string& name, const std::string& bytes,
              const std::vector<FileId>& inputs, std::string& error);

// The output of -o FILE.
class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens the output for `path`; false with `error` when it cannot be
  // written, or when it is one of `inputs`. Unless `follow`, for a name
  // the program made rather than one the user gave, a symbolic link or
  // anything but a regular file at `path` is refused.
  bool open(const std::string& path, const std::vector<FileId>& inputs, std::string& error,
            bool follow = true);
  std::FILE* stream() const { return stream_; }
  // Closes the output and puts it in place; false with `error` when either
  // fails, and then FILE is as it was.
  bool commit(std::string& error);
  // Closes the output and leaves FILE as it was (a device keeps what was
  // written to it).
  void abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_;     // the file the output takes the place of
  std::string temporary_;  // empty when the target is written directly
};

}  // namespace ipfdoc
