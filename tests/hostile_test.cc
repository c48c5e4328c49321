// Runs that meet hostile or unlucky surroundings: readers that go away,
// file-size and memory limits, inputs that are not plain files, markers
// that are links. Each ends in a clean status, never a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "driver/run.h"
#include "helpfile/infile.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// About 1.5 MB of converted text.
BookBuilder bigbook() {
  BookBuilder b;
  for (int i = 0; i < 200; ++i) {
    TextBuilder t = b.text();
    for (int k = 0; k < 100; ++k) t.say("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    b.heading(0, "Heading " + std::to_string(i), t);
  }
  return b;
}

TEST(Hostile, ReaderThatGoesAwayIsAFailedWrite) {
  Sandbox box;
  std::string in = box.write("in.inf", bigbook().bytes());
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  std::string out = "/dev/fd/" + std::to_string(pipefd[1]);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    _exit(box.run({in, out}));
  }
  close(pipefd[1]);
  char head[100];
  EXPECT_GT(read(pipefd[0], head, sizeof head), 0);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(Hostile, FileSizeLimitIsAFailedWrite) {
  Sandbox box;
  std::string in = box.write("in.inf", bigbook().bytes());
  for (const char* mode : {"0", "2"}) {
    int status = inchild([&] {
      struct rlimit limit = {100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      return box.run({in, box.path("out.txt"), mode});
    });
    EXPECT_EQ(status, 2) << mode;
    EXPECT_FALSE(box.exists("out.&&&"));
  }
}

// The memory limits are measured from /proc and the heap handed back with
// glibc's malloc_trim(): Linux only.
#if !defined(__linux__) || !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_THREAD__)
#define IPF_ADDRESS_LIMIT_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IPF_ADDRESS_LIMIT_WORKS 0
#endif
#endif
#ifndef IPF_ADDRESS_LIMIT_WORKS
#define IPF_ADDRESS_LIMIT_WORKS 1
#endif

// Runs f in a child process whose address space may grow by `extra` MiB
// past what it uses now; returns its exit status. Free memory that earlier
// tests left in the heap goes back first, or the run could take it under
// any limit.
int withmemory(rlim_t extra, const std::function<int()>& f) {
  return inchild([&] {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    FILE* file = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!file || std::fscanf(file, "%lu", &pages) != 1) return 99;
    std::fclose(file);
    rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    struct rlimit limit = {now + (extra << 20), now + (extra << 20)};
    setrlimit(RLIMIT_AS, &limit);
    return f();
  });
}

// Under a tight address-space limit a conversion either finishes or ends
// with a failure status and no marker: 63 when the book cannot be held, 2
// when memory runs out later. It never aborts.
TEST(Hostile, OutOfMemoryEndsCleanly) {
  if (!IPF_ADDRESS_LIMIT_WORKS) GTEST_SKIP() << "sanitizers reserve the address space";
  Sandbox box;
  std::string in = box.write("in.inf", bigbook().bytes());
  int failures = 0;
  for (rlim_t extra : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u}) {
    int status = withmemory(extra, [&] { return box.run({in, box.path("out.txt")}); });
    EXPECT_TRUE(status == 0 || status == 2 || status == 63) << extra << " MiB: status " << status;
    EXPECT_EQ(box.exists("out.&&&"), status == 0) << extra;
    if (status != 0) ++failures;
    std::remove(box.path("out.&&&").c_str());
  }
  EXPECT_GT(failures, 0);
}

// ipfdoc under address-space limits: every command either finishes or
// ends with status 2 and a message ("out of memory", or the book that
// could not be read). It never aborts. The program runs as a process of
// its own, so that no memory the tests before it left in this one can
// serve it.
TEST(Hostile, IpfdocOutOfMemoryEndsCleanly) {
  if (!IPF_ADDRESS_LIMIT_WORKS) GTEST_SKIP() << "sanitizers reserve the address space";
  Sandbox box;
  // Some 2 MB of text: more than a fresh process has to spare.
  BookBuilder b;
  for (int i = 0; i < 2000; ++i) {
    TextBuilder t = b.text();
    for (int k = 0; k < 12; ++k)
      t.say("alpha beta gamma delta epsilon zeta eta theta iota kappa w" + std::to_string(i));
    b.heading(1, "Heading " + std::to_string(i), t);
  }
  std::string in = box.write("in.inf", b.bytes());
  const std::vector<std::vector<std::string>> commands = {
      {"text", in}, {"search", "-c", "gamma delta", in}, {"html", "-o", box.path("site"), in}};
  for (const std::vector<std::string>& command : commands) {
    int failures = 0;
    for (rlim_t limit : {6u, 7u, 8u, 10u, 12u, 16u, 24u, 32u, 64u}) {
      int status = inchild([&] {
        struct rlimit l = {limit << 20, limit << 20};
        setrlimit(RLIMIT_AS, &l);
        if (!std::freopen(box.path("out").c_str(), "wb", stdout) ||
            !std::freopen(box.path("err").c_str(), "wb", stderr))
          return 99;
        std::vector<std::string> args = {IPF_IPFDOC};
        args.insert(args.end(), command.begin(), command.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(IPF_IPFDOC, argv.data());
        return 98;
      });
      // 127: the limit left no room to load the program at all.
      if (status == 127) continue;
      EXPECT_TRUE(status == 0 || status == 2) << command[0] << ", " << limit << " MiB: status " << status;
      if (status == 2) {
        EXPECT_NE(box.read("err"), "") << command[0] << ", " << limit << " MiB";
      }
      if (status != 0) ++failures;
    }
    // The search needs little more than the program itself, and may
    // finish under every limit that lets the program load.
    if (command[0] != "search") {
      EXPECT_GT(failures, 0) << command[0];
    }
  }
}

BookBuilder smallbook() {
  BookBuilder b;
  b.heading(1, "Alpha", b.text().say("first text"));
  return b;
}

const std::string kSmallText = " Alpha    1/1 \r\n\r\nfirst text\r\n\r\n";

// What stands at the marker's name before a conversion, and what must
// happen to it: the file a link leads to is never written, a stale marker
// never survives a run that fails, and a marker that cannot be made fails
// the run.
TEST(Hostile, MarkerIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    std::function<void(const Sandbox&)> before;
    bool helpfile;
    int status;
    bool marker;  // an empty regular file at out.&&& afterwards
  } cases[] = {
      {"symbolic link to the output",
       [](const Sandbox& b) { symlink(b.path("out.txt").c_str(), b.path("out.&&&").c_str()); }, true, 0,
       true},
      {"symbolic link to another file",
       [](const Sandbox& b) { symlink(b.path("keep").c_str(), b.path("out.&&&").c_str()); }, true, 0, true},
      {"hard link to another file",
       [](const Sandbox& b) { link(b.path("keep").c_str(), b.path("out.&&&").c_str()); }, true, 0, true},
      {"dangling symbolic link",
       [](const Sandbox& b) { symlink(b.path("nowhere").c_str(), b.path("out.&&&").c_str()); }, true, 0,
       true},
      {"marker of an earlier run, book damaged", [](const Sandbox& b) { b.write("out.&&&", std::string()); },
       false, 0, false},
      {"a folder", [](const Sandbox& b) { mkdir(b.path("out.&&&").c_str(), 0755); }, true, 2, false},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("keep", std::string("precious"));
    c.before(box);
    BookBuilder b = smallbook();
    if (!c.helpfile) b.signature = 0;
    int status = -1;
    box.convert(b, {}, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(box.read("keep"), "precious") << c.what;
    EXPECT_EQ(box.read("out.txt"), c.helpfile ? kSmallText : "") << c.what;
    struct stat m;
    bool regular = lstat(box.path("out.&&&").c_str(), &m) == 0 && S_ISREG(m.st_mode) && m.st_size == 0 &&
                   m.st_nlink == 1;
    EXPECT_EQ(regular, c.marker) << c.what;
    EXPECT_FALSE(box.exists("nowhere")) << c.what;
  }
}

TEST(Hostile, FailedRunRemovesAnEarlierMarker) {
  Sandbox box;
  std::string in = box.write("in.inf", bigbook().bytes());
  ASSERT_EQ(box.run({in, box.path("out.txt")}), 0);
  ASSERT_TRUE(box.exists("out.&&&"));
  int status = inchild([&] {
    struct rlimit limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    return box.run({in, box.path("out.txt")});
  });
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(box.exists("out.&&&"));
}

// An output that is not a regular file gets no marker beside it, and a
// marker that stands there is left alone.
TEST(Hostile, NoMarkerBesideADevice) {
  Sandbox box;
  std::string in = box.write("in.inf", smallbook().bytes());
  ASSERT_EQ(symlink("/dev/null", box.path("out.txt").c_str()), 0);
  EXPECT_EQ(box.run({in, box.path("out.txt")}), 0);
  EXPECT_FALSE(box.exists("out.&&&"));
  box.write("out.&&&", std::string("kept"));
  EXPECT_EQ(box.run({in, box.path("out.txt")}), 0);
  EXPECT_EQ(box.read("out.&&&"), "kept");
}

TEST(Hostile, InputsThatAreNotPlainFiles) {
  Sandbox box;
  mkdir(box.path("folder").c_str(), 0755);
  EXPECT_EQ(box.run({box.path("folder"), box.path("out.txt")}), 63);
  EXPECT_EQ(box.run({box.path("folder"), box.path("out.txt"), "4", "x", "0"}), 63);
  // Byte 3 of /dev/zero is 0: not a help file, found out from its first bytes.
  EXPECT_EQ(box.run({"/dev/zero", box.path("out.txt")}), 0);
  EXPECT_EQ(box.read("out.txt"), "");
}

// A help file from a pipe that never ends: read only as far as its header
// and tables reach, converted exactly as the same file on disk.
TEST(Hostile, EndlessStreamIsReadOnlyAsFarAsTheBookReaches) {
  std::signal(SIGPIPE, SIG_IGN);
  Sandbox box;
  ByteString bytes = smallbook().bytes();
  ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    int fd = open(box.path("fifo").c_str(), O_WRONLY);
    if (fd < 0) return;
    bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    static const char zeros[1 << 16] = {};
    while (ok && write(fd, zeros, sizeof zeros) > 0) {
    }
    close(fd);
  });
  EXPECT_EQ(box.run({box.path("fifo"), box.path("out.txt")}), 0);
  writer.join();
  EXPECT_EQ(box.read("out.txt"), kSmallText);
}

TEST(Hostile, BatchSkipsWhatIsNotARegularFile) {
  Sandbox box;
  std::string in = box.write("in.inf", smallbook().bytes());
  ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0600), 0);
  mkdir(box.path("folder").c_str(), 0755);
  std::string list = box.write("list.txt", box.path("fifo") + "\r\n/dev/zero\r\n" + box.path("folder") +
                                               "\r\n" + in + "\r\n/dev/stdin\r\n");
  EXPECT_EQ(box.run({list, box.path("found.txt"), "4", "first", "0"}), 1);
  EXPECT_EQ(box.read("found.txt"), in + "\r\n");
}

// A mapped book that shrinks under the reader: the pages it lost read as
// zeros and the file says it changed.
TEST(Hostile, ShrinkingInputReadsZerosAndIsNoticed) {
  Sandbox box;
  std::string path = box.write("big.inf", std::string(1 << 20, 'x'));
  ipf::InFile f;
  ASSERT_TRUE(f.open(path));
  EXPECT_FALSE(f.changed());
  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  EXPECT_EQ(f.bytes().at(50), 'x');
  EXPECT_EQ(f.bytes().at(500000), 0);
  EXPECT_EQ(f.bytes().at((1 << 20) - 1), 0);
  EXPECT_TRUE(f.changed());
  f.close();
  EXPECT_TRUE(f.changed());
  ASSERT_TRUE(f.open(path));
  EXPECT_FALSE(f.changed());
}

}  // namespace
}  // namespace ipftest
