// Runs the program on files in a scratch folder of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/book.h"

namespace ipftest {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write(const std::string& name, const Bytes& bytes) const;
  std::string write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Runs ipfconv with `args` (argument 1 on); returns the exit status.
  int run(const std::vector<std::string>& args) const;

  // Writes `book` to in.inf and runs: in.inf out.txt extra...; returns the
  // output file's bytes and sets `status`.
  std::string convert(const Book& book, const std::vector<std::string>& extra, int* status = nullptr) const;

 private:
  std::string dir_;
};

// Joins lines, each ended by CR LF.
std::string crlf(const std::vector<std::string>& lines);

}  // namespace ipftest

namespace ipf {
struct State;
}

namespace ipftest {

// Puts the file into st.myfile and loads every table, as a conversion does.
void loadbook(ipf::State& st, const Bytes& file);

}  // namespace ipftest

namespace ipftest {

// Runs a help file held in memory in one mode (`args` from argument 3 on),
// its output counted and dropped after `cap` bytes. Returns the run's result.
int runmemory(const Bytes& file, const std::vector<std::string>& args, uint64_t cap = uint64_t(1) << 26);

}  // namespace ipftest
