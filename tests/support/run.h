// What the tests share: running the program on files in a scratch folder,
// a book built and loaded as the program loads it, and the settings of a
// run spelled out by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/bookbuilder.h"
#include "helpfile/book.h"
#include "helpfile/options.h"

namespace ipftest {

using namespace ipfbuild;

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const ByteString& bytes) const;
  std::string write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Runs ipfconv with `args` (argument 1 on); returns the exit status.
  int run(const std::vector<std::string>& args) const;

  // Writes `book` to in.inf and runs: in.inf out.txt extra...; returns the
  // output file's bytes and sets `status`.
  std::string convert(const BookBuilder& book, const std::vector<std::string>& extra,
                      int* status = nullptr) const;

 private:
  std::string dir_;
};

// Runs `f` in a child process; returns its exit status, or 128 plus the
// signal that ended it. POSIX only, as the tests that use it.
int inchild(const std::function<int()>& f);

// A symbolic link at `at` to `target`, and a FIFO at `path`; false where
// the system does not let the tests make one (Windows: a link needs a
// privilege, and there are no FIFOs), and the test then skips that part.
bool makelink(const std::string& target, const std::string& at);
bool makefifo(const std::string& path);

// Joins lines, each ended by CR LF.
std::string crlf(const std::vector<std::string>& lines);

// A built book loaded as a conversion loads it; it keeps its bytes.
struct Loaded {
  explicit Loaded(const BookBuilder& b, ipf::Parts parts = ipf::Parts::Words) : Loaded(b.bytes(), parts) {}
  explicit Loaded(ByteString file, ipf::Parts parts = ipf::Parts::Words)
      : bytes(std::move(file)),
        book(ipf::loadbook(ipf::Bytes(bytes.data(), bytes.size(), bytes.size()), parts)) {}

  ByteString bytes;
  ipf::Book book;
};

// The settings of a conversion by name: Settings().width(40).style(2)
// gives the options, and args() the arguments 6 to 10 that say the same.
class Settings {
 public:
  Settings& width(int32_t n) { return set(o_.width, uint32_t(n), width_, n); }
  Settings& margin(int n) { return set(o_.margin, n, margin_, n); }
  Settings& style(int n) { return set(o_.style, n, style_, n); }
  Settings& follow(int n = 1) { return set(o_.follow, n, follow_, n); }
  Settings& subheads(int n = 1) { return set(o_.subheads, n, subheads_, n); }

  const ipf::Options& options() const { return o_; }
  // Arguments 6 to 10, all five given.
  std::vector<std::string> args() const;

 private:
  template <typename T>
  Settings& set(T& field, T value, int32_t& arg, int32_t given) {
    field = value;
    arg = given;
    return *this;
  }

  ipf::Options o_;
  int32_t width_ = 80, margin_ = 0, style_ = 1, follow_ = 0, subheads_ = 0;
};

// The arguments of a conversion of headings first to last - 1 (mode 0).
std::vector<std::string> convertargs(uint32_t first, uint32_t last, const Settings& s = Settings());

// Runs ipfdoc with `args` (the command on) in the sandbox; its status,
// output and messages.
struct IpfdocRun {
  int status;
  std::string out;
  std::string err;
};
IpfdocRun ipfdoc(const Sandbox& box, const std::vector<std::string>& args);

// Runs a help file held in memory with `args` from argument 3 on, its
// output counted and dropped after `cap` bytes. Returns what happened.
struct MemoryRun {
  bool helpfile = false;
  bool found = false;
  bool converted = false;
  bool failed = false;  // the output failed (past the cap)
  uint64_t written = 0;
};
MemoryRun runmemory(const ByteString& file, const std::vector<std::string>& args,
                    uint64_t cap = uint64_t(1) << 26);

}  // namespace ipftest
