/*
 * Gives the tests a scratch folder and ways to run the programs inside the test process. Sandbox
 * owns the folder from constructor to destructor, and convert() chains its write, run and read
 * steps. ipfdoc() captures output through files in the same folder, while runmemory() goes around
 * the file system and calls the conversion directly. The remaining helpers build argument lists
 * and make child processes, links and FIFOs.
 */
#include "tests/support/run.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "driver/args.h"
#include "driver/connrt.h"
#include "driver/run.h"
#include "helpfile/outfile.h"
#include "ipfdoc/cli.h"

namespace ipftest {

Sandbox::Sandbox() {
  static std::random_device seed;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path dir = temp / ("ipfconv-" + std::to_string(seed()));
    // Creation doubles as the test for a free name: it returns false when the folder exists, and
    // the loop draws another number. Two test processes therefore cannot share a folder, or delete
    // each other's.
    if (std::filesystem::create_directory(dir)) {
      dir_ = dir.u8string();
      return;
    }
  }
}

// Symbolic links in the folder are removed as links; their targets stay.
Sandbox::~Sandbox() { std::filesystem::remove_all(dir_); }

std::string Sandbox::write(const std::string& name, const ByteString& bytes) const {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path(name);
}

std::string Sandbox::write(const std::string& name, const std::string& text) const {
  return write(name, ByteString(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty; use exists() to tell the two apart.
std::string Sandbox::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Sandbox::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

int Sandbox::run(const std::vector<std::string>& args) const {
  std::vector<const char*> argv = {"ipfconv"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // The closing null pointer is not counted: three arguments make five entries and a count of 4.
  return ipf::run(int(argv.size() - 1), argv.data());
}

std::string Sandbox::convert(const BookBuilder& book, const std::vector<std::string>& extra,
                             int* status) const {
  std::vector<std::string> args = {write("in.inf", book.bytes()), path("out.txt")};
  args.insert(args.end(), extra.begin(), extra.end());
  int s = run(args);
  if (status) *status = s;
  // Reads whatever out.txt holds, so a run that leaves it untouched returns the text of an earlier
  // run in the same sandbox.
  return read("out.txt");
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> Settings::args() const {
  return {std::to_string(width_), std::to_string(margin_), std::to_string(style_), std::to_string(follow_),
          std::to_string(subheads_)};
}

// With default settings, convertargs(0, 2) gives 0 0 2 80 0 1 0 0. The order is positional and
// must match what follows the two paths.
std::vector<std::string> convertargs(uint32_t first, uint32_t last, const Settings& s) {
  std::vector<std::string> args = {"0", std::to_string(first), std::to_string(last)};
  std::vector<std::string> rest = s.args();
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

#ifndef _WIN32
int inchild(const std::function<int()>& f) {
  // Flushed before the fork, or text still buffered would be copied into the child and could be
  // printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  // _exit skips exit handlers and stream flushing, so the child does not run the test program's
  // own shutdown. Only the low 8 bits of the result reach the parent.
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool makefifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }
#else
bool makefifo(const std::string&) { return false; }
#endif

bool makelink(const std::string& target, const std::string& at) {
  std::error_code ec;
  // Windows has separate kinds of link for folders and files, hence the choice. The error code
  // keeps a refusal from throwing.
  if (std::filesystem::is_directory(std::filesystem::u8path(target)))
    std::filesystem::create_directory_symlink(std::filesystem::u8path(target), std::filesystem::u8path(at),
                                              ec);
  else
    std::filesystem::create_symlink(std::filesystem::u8path(target), std::filesystem::u8path(at), ec);
  return !ec;
}

IpfdocRun ipfdoc(const Sandbox& box, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"ipfdoc"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in `all`, which must not grow or change from here on.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::FILE* out = std::fopen(box.path("stdout").c_str(), "wb+");
  std::FILE* err = std::fopen(box.path("stderr").c_str(), "wb+");
  int status = ipfdoc::runcli(int(all.size()), argv.data(), out, err);
  // Both streams are closed before the files are read back, so no buffered output is missed.
  std::fclose(out);
  std::fclose(err);
  return {status, box.read("stdout"), box.read("stderr")};
}

MemoryRun runmemory(const ByteString& file, const std::vector<std::string>& args, uint64_t cap) {
  // Two placeholders fill the path positions, so the first of `args` lands at index 3.
  std::vector<const char*> argv = {"ipfconv", "", ""};
  for (const std::string& a : args) argv.push_back(a.c_str());
  ipf::OutFile out;
  out.discard(cap);
  ipf::Command command = ipf::readcommand(int(argv.size()), argv.data());
  ipf::Outcome o = ipf::connrt(ipf::Bytes(file.data(), file.size(), file.size()), out, command);
  MemoryRun r;
  r.helpfile = o.helpfile;
  r.found = o.found;
  r.converted = o.converted;
  r.written = out.written();
  r.failed = !out.close();
  return r;
}

}  // namespace ipftest
