#include "tests/support/run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/run.h"

namespace ipftest {

Sandbox::Sandbox() {
  std::string t = (std::filesystem::temp_directory_path() / "ipfconv-XXXXXX").string();
  dir_ = mkdtemp(t.data());
}

Sandbox::~Sandbox() { std::filesystem::remove_all(dir_); }

std::string Sandbox::write(const std::string& name, const Bytes& bytes) const {
  std::ofstream(path(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path(name);
}

std::string Sandbox::write(const std::string& name, const std::string& text) const {
  return write(name, Bytes(text.begin(), text.end()));
}

std::string Sandbox::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Sandbox::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

int Sandbox::run(const std::vector<std::string>& args) const {
  std::vector<const char*> argv = {"ipfconv"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return ipf::run(int(argv.size() - 1), argv.data());
}

std::string Sandbox::convert(const Book& book, const std::vector<std::string>& extra, int* status) const {
  std::vector<std::string> args = {write("in.inf", book.bytes()), path("out.txt")};
  args.insert(args.end(), extra.begin(), extra.end());
  int s = run(args);
  if (status) *status = s;
  return read("out.txt");
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace ipftest

#include "helpfile/loader.h"

namespace ipftest {

void loadbook(ipf::State& st, const Bytes& file) {
  st.myfile.assign(file.data(), file.size());
  ipf::Header h = ipf::readheader(st.myfile.bytes());
  ipf::loadsections(st, h);
  ipf::loadheadings(st, h);
  ipf::loaddictionary(st, h);
  ipf::buildwordp(st);
}

}  // namespace ipftest

#include "driver/args.h"
#include "driver/connrt.h"

namespace ipftest {

int runmemory(const Bytes& file, const std::vector<std::string>& args, uint64_t cap) {
  std::vector<const char*> argv = {"ipfconv", "", ""};
  for (const std::string& a : args) argv.push_back(a.c_str());
  ipf::State st;
  st.myfile.assign(file.data(), file.size());
  st.writefile.discard(cap);
  ipf::Args a(int(argv.size()), argv.data());
  int result = ipf::connrt(st, a, uint32_t(a.number(3, 0)));
  st.writefile.close();
  return result;
}

}  // namespace ipftest
