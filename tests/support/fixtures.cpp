#include "support/fixtures.h"

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  char tmpl[] = "/tmp/veldspar-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  chmod(path_.c_str(), 0777);  // so a step run as nobody can use it
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again, whatever a test did to the permissions.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are skipped because permissions() follows them and would change the target, which may
    // lie outside this tree.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string sourceDir() { return VELDSPAR_SOURCE_DIR; }

void writeFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) : previous_(fs::current_path().string()) {
  fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

bool limitMemoryToUsePlus(std::size_t margin) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) != 0) continue;
    // Threads started from now share the one heap: under a limit of address space, the arena that
    // a new thread would reserve for itself (64 MB of it) could not be had, and its first
    // allocation would fail although memory is left.
    mallopt(M_ARENA_MAX, 1);
    const rlim_t used = std::stoull(line.substr(7)) * 1024;
    const rlimit limit{used + margin, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &limit) == 0;
  }
  return false;
}

namespace {
// Where the blocks taken stay reachable, so that the compiler cannot leave their allocation out.
void* volatile takenForGood = nullptr;
}  // namespace

void takeMemoryLeftBut(std::size_t keep) {
  void* const kept = std::malloc(keep);
  // The blocks taken are chained through themselves: a list that grew would need memory.
  void* taken = takenForGood;
  for (std::size_t size = std::size_t{1} << 20; size >= sizeof(void*);) {
    void* block = std::malloc(size);
    if (!block) {
      size /= 2;
      continue;
    }
    *static_cast<void**>(block) = taken;
    taken = block;
  }
  takenForGood = taken;
  std::free(kept);
}

std::string numberedReport(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += "report line " + std::to_string(i) + " holds a match\n";
  return text;
}

std::string asResultsFile(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16 + 1);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes + '\x1A';
}

int runInChild(const std::function<int()>& step) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // An exception must end the child, never run the rest of the tests in it.
    int code = 255;
    try {
      code = step();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  previous_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Lowering the soft limit alone lets the destructor raise it again without privileges.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  signal(SIGXFSZ, previous_);
}

bool becomeNobody() {
  if (geteuid() != 0) return true;
  struct passwd* pw = getpwnam("nobody");
  const uid_t uid = pw ? pw->pw_uid : 65534;
  const gid_t gid = pw ? pw->pw_gid : 65534;
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

int runAsNobody(const std::function<int()>& step) {
  return runInChild([&] { return becomeNobody() ? step() : 125; });
}

namespace {

// Takes every free block of the file system that holds dir.
bool fillFileSystem(const std::string& dir) {
  const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const std::string chunk(64 * 1024, 'f');
  while (write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size())) {
  }
  while (write(fd, "f", 1) == 1) {
  }
  close(fd);
  struct statvfs fs;
  return statvfs(dir.c_str(), &fs) == 0 && fs.f_bavail == 0;
}

}  // namespace

int runCramped(Cramped how, const std::string& old, const std::function<int(const std::string& file)>& step) {
  TempDir dir;
  return runInChild([&] {
    if (how == Cramped::fullDisk) {
      // The mount is the child's alone: it goes when the child ends.
      if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=2m,mode=0777") != 0) {
        return cannotMount;
      }
    }
    const std::string locked = dir / "locked";
    const std::string file = locked + "/file";
    writeFile(file, old);
    chmod(file.c_str(), 0666);
    if (how == Cramped::fullDisk && !fillFileSystem(locked)) return 124;
    chmod(locked.c_str(), 0555);
    std::optional<FileSizeLimit> limit;
    if (how == Cramped::sizeLimit) limit.emplace(old.size() + 100 * 1024);
    if (!becomeNobody()) return 125;
    return step(file);
  });
}
