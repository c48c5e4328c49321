// Runs that meet hostile or unlucky surroundings: readers that go away,
// file-size and memory limits, inputs that are not plain files, markers
// that are links. Each ends in a clean status, never a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "driver/run.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// Runs `f` in a child process; returns its exit status, or 128 plus the
// signal that ended it.
int inchild(const std::function<int()>& f) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// About 1.5 MB of converted text.
Book bigbook() {
  Book b;
  for (int i = 0; i < 200; ++i) {
    Text t = b.text();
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IPF_ADDRESS_LIMIT_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IPF_ADDRESS_LIMIT_WORKS 0
#endif
#endif
#ifndef IPF_ADDRESS_LIMIT_WORKS
#define IPF_ADDRESS_LIMIT_WORKS 1
#endif

// Under a tight address-space limit a conversion either finishes or ends
// with status 2 and no marker; it never aborts.
TEST(Hostile, OutOfMemoryEndsCleanly) {
  if (!IPF_ADDRESS_LIMIT_WORKS) GTEST_SKIP() << "sanitizers reserve the address space";
  Sandbox box;
  std::string in = box.write("in.inf", bigbook().bytes());
  int failures = 0;
  for (rlim_t extra : {0, 1, 2, 4, 8, 16, 32, 64}) {
    int status = inchild([&] {
      // The address space in use now, and `extra` MiB more.
      FILE* f = std::fopen("/proc/self/statm", "r");
      unsigned long pages = 0;
      if (!f || std::fscanf(f, "%lu", &pages) != 1) return 99;
      std::fclose(f);
      rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
      struct rlimit limit = {now + (extra << 20), now + (extra << 20)};
      setrlimit(RLIMIT_AS, &limit);
      return box.run({in, box.path("out.txt")});
    });
    EXPECT_TRUE(status == 0 || status == 2) << extra << " MiB: status " << status;
    EXPECT_EQ(box.exists("out.&&&"), status == 0) << extra;
    if (status == 2) ++failures;
    std::remove(box.path("out.&&&").c_str());
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace ipftest
