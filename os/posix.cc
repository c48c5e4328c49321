// The system interface on Linux, macOS and the BSDs.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "os/os.h"

namespace ipf::os {

namespace {

// Shared by stat, fstat and Folder::stat, so the three fill an Info alike. Kind::Link comes up
// just where the caller used lstat or AT_SYMLINK_NOFOLLOW; a followed link shows what it leads to.
Info infoof(const struct stat& s) {
  Info info;
  info.kind = S_ISREG(s.st_mode)   ? Kind::Regular
              : S_ISDIR(s.st_mode) ? Kind::Folder
              : S_ISLNK(s.st_mode) ? Kind::Link
                                   : Kind::Other;
  info.size = uint64_t(s.st_size);
  info.device = uint64_t(s.st_dev);
  info.inode = uint64_t(s.st_ino);
  info.links = uint64_t(s.st_nlink);
  info.modified = int64_t(s.st_mtime);
  return info;
}

// "a/b" gives "a", "/b" gives "/" and not an empty string, and "b" gives ".", so the result can be
// joined with "/" and a name.
std::string folderof(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool stat(const std::string& path, Info& info, bool follow) {
  struct stat s;
  if ((follow ? ::stat(path.c_str(), &s) : ::lstat(path.c_str(), &s)) != 0) return false;
  info = infoof(s);
  return true;
}

bool fstat(int fd, Info& info) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return false;
  info = infoof(s);
  return true;
}

// access asks with the real user and group, not the effective ones.
bool writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// Without `wait`, opening a FIFO that has no writer returns at once. O_NONBLOCK stays on the
// descriptor, so later reads do not block either.
int openread(const std::string& path, bool wait) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
}

// O_EXCL makes this fail when anything has the name already, a link included. The new file is left
// empty and closed.
bool createnew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd >= 0 && ::close(fd) == 0;
}

std::FILE* createstream(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

// Opens what is there, such as a device, and neither makes nor empties it: fdopen's "w" does not
// truncate. O_NOCTTY keeps a terminal opened here from becoming the process's controlling one.
std::FILE* openstream(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  std::FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!stream && fd >= 0) ::close(fd);
  return stream;
}

// Takes over fd: the stream owns it on success, and it is closed on failure. errno is kept across
// that close, so the caller sees why fdopen failed.
std::FILE* streamof(int fd, const char* mode) {
  std::FILE* stream = fdopen(fd, mode);
  if (!stream) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

int fileof(std::FILE* stream) { return fileno(stream); }

bool remove(const std::string& path) { return unlink(path.c_str()) == 0; }

// One read, which may bring fewer than n bytes; 0 is the end and -1 an error. Just an interruption
// by a signal is retried.
long readsome(int fd, void* to, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, to, n);
    if (got < 0 && errno == EINTR) continue;
    return long(got);
  }
}

// All n bytes or false. A file that ends early gives false as an error does, with the front of the
// buffer already filled. pread leaves the descriptor's position alone.
bool readat(int fd, void* to, size_t n, uint64_t at) {
  uint8_t* p = static_cast<uint8_t*>(to);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    at += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}

bool writeall(int fd, const void* from, size_t n) {
  const char* p = static_cast<const char*>(from);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write that moves nothing sets no errno itself; EIO gives the caller something to report,
    // and returning keeps the loop from spinning.
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Uses up the caller's array: pieces are advanced in place as their bytes go out, so they cannot
// be used again for the same data.
bool writepieces(int fd, Piece* pieces, int count) {
  static_assert(sizeof(Piece) == sizeof(iovec), "a piece is an iovec");
  while (count > 0) {
    iovec iov[16];
    const int k = count < 16 ? count : 16;
    for (int i = 0; i < k; ++i) iov[i] = iovec{const_cast<char*>(pieces[i].data), pieces[i].size};
    ssize_t got = ::writev(fd, iov, k);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = EIO;
    if (got <= 0) return false;
    size_t done = size_t(got);
    // Passes the pieces written whole, then trims the one cut short. With pieces of 10 and 20
    // bytes and 15 written, the first is passed, done falls to 5, and the second starts 5 bytes on
    // with 15 left. Empty pieces are passed here too.
    for (; count > 0 && done >= pieces->size; ++pieces, --count) done -= pieces->size;
    if (count > 0) {
      pieces->data += done;
      pieces->size -= done;
    }
  }
  return true;
}

bool writeat(int fd, const void* from, size_t n, uint64_t at) {
  const char* p = static_cast<const char*>(from);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, off_t(at));
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    at += uint64_t(w);
  }
  return true;
}

// Fails on a pipe or a socket, which has no position; `at` is then untouched.
bool position(int fd, uint64_t& at) {
  const off_t where = lseek(fd, 0, SEEK_CUR);
  if (where < 0) return false;
  at = uint64_t(where);
  return true;
}

bool seek(int fd, uint64_t at) { return lseek(fd, off_t(at), SEEK_SET) >= 0; }

// Flags that cannot be read count as appending. The answer matters to writeat: on Linux, pwrite to
// an O_APPEND descriptor adds to the end whatever offset it is given.
bool appending(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags < 0 || (flags & O_APPEND);
}

bool truncate(int fd) { return ftruncate(fd, 0) == 0; }

bool sync(int fd) { return fsync(fd) == 0; }

bool close(int fd) { return ::close(fd) == 0; }

// The copy shares its file position with fd, and is not inherited by a program the process
// executes.
int duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// ---- Mappings, watched for a file that shrinks under them.

namespace {

// The watched mappings. The handler reads them without a lock, so every
// field is atomic and a slot is published by its size last.
struct Slot {
  std::atomic<uintptr_t> start{0};
  // Zero marks a free slot, which the handler passes over.
  std::atomic<size_t> size{0};
  // Set by the handler and kept until the slot is taken again.
  std::atomic<bool> changed{false};
};
constexpr int kSlots = 8;
Slot slots[kSlots];

// Guards `installed`, `previous` and the taking and freeing of slots. The handler cannot wait for
// a lock, so it does not take this one.
std::mutex installing;
bool installed = false;
struct sigaction previous;

// A touch past the end of a file that shrank: the page becomes a page of
// zeros, and the mapping is marked.
void onbus(int sig, siginfo_t* info, void* context) {
  uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& s : slots) {
    uintptr_t start = s.start.load();
    size_t size = s.size.load();
    // Once at >= start is known, the subtraction cannot wrap, whereas start + size could.
    if (size == 0 || at < start || at - start >= size) continue;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounds down to the page: with pages of 4096 bytes, 0x12345 becomes 0x12000. MAP_FIXED puts
    // the zeros in place of the file's page, so the read that faulted succeeds when it is run
    // again after the return.
    void* zero = mmap(reinterpret_cast<void*>(at & ~(page - 1)), page, PROT_READ,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zero == MAP_FAILED) break;
    s.changed.store(true);
    return;
  }
  // Not a page of a watched mapping: whatever would have happened without
  // the watch happens now.
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
    previous.sa_handler(sig);
  } else {
    signal(sig, SIG_DFL);
    raise(sig);
  }
}

bool install() {
  if (installed) return true;
  struct sigaction action = {};
  action.sa_sigaction = onbus;
  // SA_NODEFER leaves SIGBUS unblocked inside the handler, so that the raise at its end takes
  // effect there and then.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  installed = sigaction(SIGBUS, &action, &previous) == 0;
  return installed;
}

}  // namespace

Mapping::~Mapping() { close(); }

// The earlier mapping is closed before the lock is taken, because close() locks the same mutex,
// which is not recursive. A size of 0 is refused: mmap does not take it, and in a slot it would
// mean free.
bool Mapping::open(int fd, size_t size) {
  close();
  if (size == 0) return false;
  std::lock_guard<std::mutex> lock(installing);
  if (!install()) return false;
  for (int k = 0; k < kSlots; ++k) {
    if (slots[k].size.load() != 0) continue;
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return false;
    slots[k].changed.store(false);
    slots[k].start.store(reinterpret_cast<uintptr_t>(map));
    slots[k].size.store(size);
    start_ = map;
    size_ = size;
    slot_ = k;
    return true;
  }
  return false;  // no slot free: unwatched, a shrinking file would end the process
}

void Mapping::close() {
  if (!start_) return;
  {
    std::lock_guard<std::mutex> lock(installing);
    // The slot is freed before the unmapping. Afterwards the system may give these addresses to
    // another mapping, and a fault there must not be answered with zeros.
    slots[slot_].size.store(0);
  }
  munmap(start_, size_);
  start_ = nullptr;
  size_ = 0;
  slot_ = -1;
}

// To be asked after the data was read and before close(), which gives up the slot; a closed
// mapping answers false.
bool Mapping::changed() const { return slot_ >= 0 && slots[slot_].changed.load(); }

// ---- Memory.

void* prefaulted(size_t bytes) {
#ifdef MAP_POPULATE
  // MAP_POPULATE brings the pages in during this one call instead of by a fault at the first touch
  // of each. Callers must be ready for null, which is also the answer on systems without the flag.
  void* block =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
#else
  (void)bytes;
  return nullptr;
#endif
}

void releaseprefaulted(void* block, size_t bytes) { munmap(block, bytes); }

// While keeping, blocks below 32 MiB come from the heap and up to 256 MiB free at its top stays
// with the process, so that memory freed and asked for again need not come from the system anew.
// Setting either value also stops glibc from adjusting the thresholds by itself.
void keepfreedmemory(bool keep) {
#ifdef __GLIBC__
  // glibc's own values, 128 KiB each, when not keeping: blocks from there
  // up are mapped, and a free top of the heap from there up goes back.
  mallopt(M_MMAP_THRESHOLD, keep ? 32 << 20 : 128 << 10);
  mallopt(M_TRIM_THRESHOLD, keep ? 256 << 20 : 128 << 10);
#else
  (void)keep;
#endif
}

// ---- Folders.

Folder::~Folder() {
  if (handle_ >= 0) ::close(int(handle_));
}

// A handle of -1 means no folder is held. The source is set to it, so that one object alone closes
// the descriptor.
Folder::Folder(Folder&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(int(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

// For "/a/b/c" with `make`, "/a" and "/a/b" are made first, then the whole path; the search starts
// at 1 to pass the leading slash. EEXIST is accepted even for a file of that name, which
// O_DIRECTORY then refuses.
bool Folder::open(const std::string& path, bool make) {
  *this = Folder();
  if (make) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) break;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  handle_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return handle_ >= 0;
}

// `parent` must be another object, since this one is closed first. Unlike the opening by path, a
// link at `name` is refused: mkdirat accepts it as existing, but O_NOFOLLOW stops the open.
bool Folder::open(const Folder& parent, const std::string& name, bool make) {
  *this = Folder();
  if (make && mkdirat(int(parent.handle_), name.c_str(), 0777) != 0 && errno != EEXIST) return false;
  handle_ = openat(int(parent.handle_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle_ < 0 && errno == ENOTDIR) errno = ELOOP;  // a link, or no folder
  return handle_ >= 0;
}

bool Folder::isopen() const { return handle_ >= 0; }

// A file that is there is opened with its contents kept, as there is neither O_EXCL nor O_TRUNC.
// O_NONBLOCK makes a FIFO without a reader fail instead of holding up the process.
int Folder::create(const std::string& name) const {
  return openat(int(handle_), name.c_str(),
                O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

int Folder::openread(const std::string& name) const {
  return openat(int(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool Folder::stat(const std::string& name, Info& info) const {
  struct stat s;
  if (fstatat(int(handle_), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return false;
  info = infoof(s);
  return true;
}

bool Folder::remove(const std::string& name) const { return unlinkat(int(handle_), name.c_str(), 0) == 0; }

bool Folder::list(std::vector<std::string>& names) const {
  // A fresh descriptor, because closedir closes the one given to fdopendir and handle_ must stay
  // open. It also has a position of its own, so a second listing starts from the first entry
  // again.
  int fd = openat(int(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  for (dirent* e; (e = readdir(d));)
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  return true;
}

// ---- Replacing a file whole.

namespace {

// The permissions a new file gets: 0666 less the process's umask, which
// reading sets for a moment; called before any thread starts.
mode_t newfilemode() {
  mode_t mask = umask(022);
  umask(mask);
  // A umask of 027 gives 0640.
  return 0666 & ~mask;
}

}  // namespace

// Returns the open descriptor, and sets `temporary` on success alone. The file is made beside its
// target, "out/a.txt" giving "out/.a.txt.ipfdoc-" and six characters, since replace() cannot
// rename across file systems. For a target without a slash, npos + 1 wraps to 0 and the whole
// string is the name.
int maketemporary(const std::string& target, bool exists, std::string& temporary) {
  struct stat was;
  if (exists && ::stat(target.c_str(), &was) != 0) return -1;
  // A new name, made exclusively: no other run and no planted link can be
  // at it.
  std::string pattern =
      folderof(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".ipfdoc-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The file keeps its owner where the process may give it (where not, it
  // is the user's, as a copy would be) and the permissions it had, or gets
  // those of a new file (mkostemp makes it readable by its owner alone).
  const bool owner = !exists || fchown(fd, was.st_uid, was.st_gid) == 0 || errno == EPERM;
  // The mask 0777 leaves out the set-user-ID, set-group-ID and sticky bits. On failure the
  // temporary is removed, with the first error kept for the caller.
  if (!owner || fchmod(fd, exists ? was.st_mode & 0777 : newfilemode()) != 0) {
    const int error = errno;
    ::close(fd);
    unlink(pattern.c_str());
    errno = error;
    return -1;
  }
  temporary = pattern;
  return fd;
}

// rename swaps the name in one step: others opening `to` find the old file or the new one, never a
// part.
bool replace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Follows links at the last name until a path is not one. A path where nothing exists also ends
// the search with success, so a dangling link gives the name it points to. From "d/a", a link to
// "b" leads to "d/b", and one to "/x" leads to "/x".
bool linktarget(const std::string& start, std::string& target) {
  std::string path = start;
  // The bound ends a ring of links, reported as ELOOP.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    std::string to(link, size_t(n));
    path = to[0] == '/' ? to : folderof(path) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

// ---- Signals.

namespace {

// The file to remove when a signal ends the run. A plain array, as a
// signal handler may touch nothing else.
char pending[PATH_MAX + 1];

void onsignal(int sig) {
  if (pending[0]) unlink(pending);
  // The signal is blocked while its handler runs, so the raised one arrives on return and ends the
  // process by that signal, as its parent would expect to see.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

// Holds one path at a time, a later call replacing the earlier. A path of PATH_MAX bytes still
// fits with its closing zero; a longer one is not registered.
void removeoninterrupt(const std::string& path) {
  if (path.size() > PATH_MAX) return;
  std::memcpy(pending, path.c_str(), path.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    action.sa_handler = onsignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

// Empties the name alone: the handlers stay, and a signal still ends the run.
void keeponinterrupt() { pending[0] = 0; }

// A write past the file size limit then fails with EFBIG instead of ending the process.
void survivesizelimit() { std::signal(SIGXFSZ, SIG_IGN); }

// A write to a pipe nobody reads then fails with EPIPE.
void survivebrokenpipe() { std::signal(SIGPIPE, SIG_IGN); }

// ---- Code pages, through iconv.

namespace {

// iconv's names for the OS/2 code pages.
struct PageName {
  int number;
  const char* name;
};
// 942 and 943 share a converter, as do 1381 and 1386. A number not listed makes Decoder::open
// fail.
const PageName kPageNames[] = {
    {437, "CP437"}, {850, "CP850"}, {852, "CP852"}, {855, "CP855"},  {857, "CP857"},  {860, "CP860"},
    {861, "CP861"}, {862, "CP862"}, {863, "CP863"}, {864, "CP864"},  {865, "CP865"},  {866, "CP866"},
    {869, "CP869"}, {874, "CP874"}, {932, "CP932"}, {942, "IBM943"}, {943, "IBM943"}, {949, "CP949"},
    {950, "CP950"}, {1381, "GBK"},  {1386, "GBK"},
};

const char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

Decoder::~Decoder() {
  if (state_) iconv_close(reinterpret_cast<iconv_t>(state_));
}

bool Decoder::open(int codepage) {
  for (const PageName& p : kPageNames) {
    if (p.number != codepage) continue;
    iconv_t cd = iconv_open("UTF-8", p.name);
    if (cd == iconv_t(-1)) return false;
    state_ = reinterpret_cast<uintptr_t>(cd);
    return true;
  }
  return false;
}

// Appends to `out`, and needs an open() that succeeded. The first iconv call clears any state left
// from earlier text.
void Decoder::decode(std::string& out, const uint8_t* s, size_t n) const {
  iconv_t cd = reinterpret_cast<iconv_t>(state_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(s));
  size_t inleft = n;
  while (inleft > 0) {
    char buf[1024];
    char* to = buf;
    size_t outleft = sizeof buf;
    size_t r = iconv(cd, &in, &inleft, &to, &outleft);
    // Taken before the result is looked at, since the characters ahead of a bad byte are already
    // in the buffer.
    out.append(buf, size_t(to - buf));
    // E2BIG just means the buffer is full, and the loop goes on with it emptied. Otherwise one
    // byte is replaced and the next read anew, so a lead byte cut off at the end of the text
    // becomes one replacement. Skipping a byte also ensures that the loop ends.
    if (r == size_t(-1) && errno != E2BIG) {
      out += kReplacement;
      ++in;
      --inleft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

// ---- The machine and the terminal.

unsigned processors() {
#ifdef __linux__
  cpu_set_t set;
  // Counts the processors this process may run on: bound to 4 of 16, it gets 4. If the call fails,
  // the standard library's figure is used, which may be 0 for unknown.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

bool isterminal(std::FILE* stream) { return stream && isatty(fileno(stream)); }

// 0 stands for no known width: not a terminal, or one that does not tell.
int terminalwidth(std::FILE* stream) {
  struct winsize ws;
  if (isterminal(stream) && ioctl(fileno(stream), TIOCGWINSZ, &ws) == 0) return ws.ws_col;
  return 0;
}

std::string textbytes(const std::string& argument) { return argument; }

Arguments::Arguments(int argc, char** argv) : values_(argv, argv + argc) {
  // The pointers lead into the strings of values_, so they are taken once it is complete; changing
  // it later could leave them dangling. The null closes the list as in argv.
  for (std::string& v : values_) pointers_.push_back(v.data());
  pointers_.push_back(nullptr);
}

}  // namespace ipf::os
