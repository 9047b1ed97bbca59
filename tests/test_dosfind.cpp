/*
 * Exercises the directory search calls against real files in temporary directories, comparing
 * names, attributes, sizes, times and result codes with fixed tables. Most tests go through one
 * helper that runs a search from DosFindFirst through DosFindNext to DosFindClose and gathers the
 * results; others make the calls by hand where the handle, a failure or the time between two calls
 * matters. The later tests cover state that outlives a single call: the listing kept from one
 * search for the next, and the directory a search holds open so that its entries can be opened or
 * have their status read. Counts of open descriptors taken before and after show that no search
 * leaks one.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dosfind.h"
#include "support/fixtures.h"

namespace {

constexpr unsigned long subdirectoryPass = 0x11;
constexpr unsigned long filePass = 0x27;
// The union of the two passes: 0x11 | 0x27 = 0x37. A search with it returns directories and files,
// hidden ones included.
constexpr unsigned long everything = 0x37;

// The vector keeps the sequence and any repeats, while the map folds equal names into one. Counts
// and order are therefore checked on the vector, attribute bits on the map.
struct Listing {
  APIRET firstCode;
  std::vector<std::string> order;            // as returned
  std::map<std::string, unsigned long> attributes;  // name -> attribute bits
};

// Runs one directory search to its end and closes it.
Listing list(const std::string& spec, unsigned long attributes, unsigned long level = FIL_STANDARD,
             const FileIdentity* directory = nullptr) {
  Listing listing;
  FILEFINDBUF3 buffer;
  // HDIR_CREATE asks for a new handle, which DosFindFirst writes back here; the later calls depend
  // on that value. A count of 1 asks for one entry per call, which suits a buffer with room for a
  // single entry.
  HDIR handle = HDIR_CREATE;
  unsigned long count = 1;
  listing.firstCode =
      DosFindFirst(spec.c_str(), &handle, attributes, &buffer, sizeof buffer, &count, level, directory);
  APIRET code = listing.firstCode;
  while (code == NO_ERROR) {
    EXPECT_EQ(count, 1u);
    // cchName is the length without the closing zero, the same as strlen would give.
    EXPECT_EQ(buffer.cchName, std::string(buffer.achName).size());
    listing.order.push_back(buffer.achName);
    listing.attributes[buffer.achName] = buffer.attrFile;
    code = DosFindNext(handle, &buffer, sizeof buffer, &count);
  }
  // After a good first call the loop must end with ERROR_NO_MORE_FILES, so a failure halfway
  // through is reported here. When the first call failed, the loop did not run and this holds
  // trivially; judging that code is left to the caller through firstCode.
  EXPECT_EQ(code, listing.firstCode == NO_ERROR ? ERROR_NO_MORE_FILES : listing.firstCode) << spec;
  // A failed first call hands out no handle, so there is nothing to close.
  if (listing.firstCode == NO_ERROR) {
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
  }
  return listing;
}

// Sorts by byte value: a dot comes before capitals and capitals before small letters. Expected
// lists must be written in that order, for example .hidden.txt, README, a.TXT.
std::vector<std::string> sortedNames(const Listing& listing) {
  std::vector<std::string> names = listing.order;
  std::sort(names.begin(), names.end());
  return names;
}

// The entry of one name in a directory, found with that name as the mask.
FILEFINDBUF3 entryOf(const std::string& directory, const std::string& name) {
  // Cleared first, so that a failed search returns defined fields and the caller's comparisons
  // stay meaningful.
  FILEFINDBUF3 buffer{};
  HDIR handle = HDIR_CREATE;
  unsigned long count = 1;
  const std::string spec = directory + "/" + name;
  // The first match is the one returned. Since masks ignore case and honour wild cards, the name
  // should contain none and have no twin in the directory that differs just in case.
  EXPECT_EQ(DosFindFirst(spec.c_str(), &handle, everything, &buffer, sizeof buffer, &count, FIL_STANDARD), NO_ERROR)
      << spec;
  DosFindClose(handle);
  return buffer;
}

// Built with lstat, so the path of a link gives the identity of the link itself, not of its
// target. Device and inode together name a file; the final true marks the pair as filled in.
FileIdentity identityOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
}

// The iterator's own descriptor is counted too. It adds the same amount to each result, so two
// counts can be compared with one another but a single one is not exact.
int openDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(DosFind, MasksFollowTheWildCardRules) {
  TempDir dir;
  for (const char* name : {"a.TXT", "b.txt", "README", "notes.md", "x.y.z", "ab", "abc", ".hidden.txt"}) {
    writeFile(dir / name, "x");
  }
  // In byte order, to match sortedNames.
  const std::vector<std::string> all = {".hidden.txt", "README", "a.TXT", "ab", "abc", "b.txt", "notes.md", "x.y.z"};
  struct Row {
    const char* mask;
    std::vector<std::string> expected;
  };
  // A question mark stands for exactly one character: "a?" takes ab but neither abc nor a.TXT, and
  // "b.txt?" finds nothing because no character is left for it. Letter case is ignored both ways,
  // and "README.*" also accepts the name without a dot, yet "*." does not. The lists in this table
  // must be sorted.
  const Row rows[] = {
      {"*.*", all},  // also the names without a dot
      {"*", all},
      {"*.txt", {".hidden.txt", "a.TXT", "b.txt"}},
      {"*.TXT", {".hidden.txt", "a.TXT", "b.txt"}},
      {"readme", {"README"}},
      {"README.*", {"README"}},
      {"a?", {"ab"}},
      {"a??", {"abc"}},
      {"?b*", {"ab", "abc"}},
      {"*.z", {"x.y.z"}},
      {"x.*", {"x.y.z"}},
      {"*y*", {"x.y.z"}},
      {"*.", {}},
      {"?", {}},
      {"b.txt?", {}},
      {"nothing*", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mask);
    const Listing listing = list(dir / row.mask, filePass);
    // A mask that matches nothing is reported by the first call, with the same code that ends a
    // successful search.
    EXPECT_EQ(listing.firstCode, row.expected.empty() ? ERROR_NO_MORE_FILES : NO_ERROR);
    EXPECT_EQ(sortedNames(listing), row.expected);
  }
}

TEST(DosFind, AttributeMaskSelectsEntries) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory(dir / ".hid");
  std::filesystem::create_directory(dir / "rodir");
  writeFile(dir / "f.txt", "x");
  writeFile(dir / ".h", "x");
  writeFile(dir / "ro", "x");
  // Without write permission the entries gain the read-only bit: ro is expected as A | R and rodir
  // as D | R.
  chmod((dir / "ro").c_str(), 0444);
  chmod((dir / "rodir").c_str(), 0555);

  const unsigned long D = FILE_DIRECTORY, A = FILE_ARCHIVED, H = FILE_HIDDEN, R = FILE_READONLY;
  struct Row {
    const char* name;
    unsigned long mask;
    std::map<std::string, unsigned long> expected;
  };
  // The directory bit adds directories to the files and does not replace them; hidden entries need
  // their own bit. Read-only entries come back even with a mask of 0, so that bit is no filter
  // here.
  const Row rows[] = {
      {"sub-directory pass: directories and plain files, no hidden ones",
       subdirectoryPass,
       {{".", D}, {"..", D}, {"sub", D}, {"rodir", D | R}, {"f.txt", A}, {"ro", A | R}}},
      {"file pass: every file, hidden too, no directory", filePass, {{"f.txt", A}, {".h", A | H}, {"ro", A | R}}},
      {"directories with hidden ones",
       FILE_DIRECTORY | FILE_HIDDEN,
       {{".", D}, {"..", D}, {"sub", D}, {".hid", D | H}, {"rodir", D | R}, {"f.txt", A}, {".h", A | H}, {"ro", A | R}}},
      {"no bits: plain files only", 0, {{"f.txt", A}, {"ro", A | R}}},
  };
  // Names only: the same entries; a file or a directory has no read-only bit, which needs its status.
  for (const unsigned long level : {FIL_STANDARD, FIL_NAMES}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (level == FIL_NAMES ? ", names only" : ""));
      std::map<std::string, unsigned long> expected = row.expected;
      if (level == FIL_NAMES) {
        for (auto& [name, bits] : expected) {
          // With names only, rodir drops from D | R to D and ro from A | R to A.
          if (name != "." && name != "..") bits &= ~R;
        }
      }
      const Listing listing = list(dir / "*.*", row.mask, level);
      EXPECT_EQ(listing.attributes, expected);
      if (row.mask & FILE_DIRECTORY) {
        // Stops the test before the two index accesses below if the listing came out too short.
        ASSERT_GE(listing.order.size(), 2u);
        EXPECT_EQ(listing.order[0], ".");
        EXPECT_EQ(listing.order[1], "..");
      }
    }
  }
}

TEST(DosFind, ReturnsOnlyRegularFilesAndRealDirectories) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  writeFile(dir / "target.txt", "12345");
  symlink("target.txt", (dir / "linkfile").c_str());
  symlink("real", (dir / "linkdir").c_str());
  // This and the other links around it, apart from linkfile, must not appear: they lead to a
  // directory, to themselves or to nothing. A link is judged by what it leads to, so linkfile
  // counts as a plain file.
  symlink(".", (dir / "cycle").c_str());  // entering it would walk the same directory for ever
  symlink("loop", (dir / "loop").c_str());
  symlink("missing", (dir / "dangling").c_str());
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Binding creates the socket's directory entry. The bounded print keeps the path inside
  // sun_path, which is a short fixed array.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "sock").c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const std::map<std::string, unsigned long> expected = {{".", FILE_DIRECTORY},
                                                         {"..", FILE_DIRECTORY},
                                                         {"real", FILE_DIRECTORY},
                                                         {"target.txt", FILE_ARCHIVED},
                                                         {"linkfile", FILE_ARCHIVED}};
  EXPECT_EQ(list(dir / "*.*", everything).attributes, expected);
  // The set must not shrink or grow when status is left out. Telling linkfile from linkdir still
  // requires finding out what the link leads to.
  EXPECT_EQ(list(dir / "*.*", everything, FIL_NAMES).attributes, expected);
  EXPECT_EQ(entryOf(dir.path(), "linkfile").cbFile, 5u);  // the target's size
  close(sock);
}

// Names only: a file or a directory comes without its status; "." and ".." with theirs. A directory's
// status is read on request.
TEST(DosFind, NamesOnlyLeavesOutTheStatusOfFiles) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.txt"}) writeFile(dir / name, "12345");
  std::filesystem::create_directory(dir / "sub1");
  std::filesystem::create_directory(dir / "sub2");
  for (const unsigned long level : {FIL_STANDARD, FIL_NAMES}) {
    SCOPED_TRACE(level == FIL_NAMES ? "names only" : "standard");
    FILEFINDBUF3 entry;
    HDIR handle = HDIR_CREATE;
    unsigned long count = 1;
    APIRET code = DosFindFirst((dir / "*").c_str(), &handle, everything, &entry, sizeof entry, &count, level);
    int seen = 0;
    for (; code == NO_ERROR; code = DosFindNext(handle, &entry, sizeof entry, &count), ++seen) {
      const std::string name = entry.achName;
      SCOPED_TRACE(name);
      const bool file = (entry.attrFile & FILE_DIRECTORY) == 0;
      const bool statusRead = name == "." || name == ".." || level == FIL_STANDARD;
      // identity.known doubles as the sign that the status was read: true throughout a standard
      // search, but under names only just for the two dot entries.
      EXPECT_EQ(entry.identity.known, statusRead);
      if (file) {
        EXPECT_EQ(entry.cbFile, statusRead ? 5u : 0u);
      }
      // The dot entries need paths of their own. The others are lstat'ed by name, which matches
      // because this directory holds no links.
      const std::string path = name == "." ? dir.path() : name == ".." ? dir.path() + "/.." : dir / name;
      // Called while the search is still open and before DosFindNext overwrites the entry. It must
      // also succeed on an entry whose status is already there, as in the standard round.
      EXPECT_EQ(DosReadEntryStatus(&entry), NO_ERROR);
      EXPECT_TRUE(sameFile(entry.identity, identityOf(path)));
    }
    EXPECT_EQ(code, ERROR_NO_MORE_FILES);
    // Two files, two sub-directories and the two dot entries.
    EXPECT_EQ(seen, 6);
    DosFindClose(handle);
  }
}

std::string packedText(const FILEFINDBUF3& entry) {
  char text[32];
  // The seconds field counts in steps of two, so 9 seconds is stored as 4 and printed as 08. The
  // text takes 19 characters plus the closing zero, well inside the buffer.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", entry.fdateLastWrite.year(),
                entry.fdateLastWrite.month(), entry.fdateLastWrite.day(), entry.ftimeLastWrite.hours(),
                entry.ftimeLastWrite.minutes(), entry.ftimeLastWrite.twoSecs() * 2);
  return text;
}

TEST(DosFind, LastWriteIsPackedInLocalTime) {
  TempDir dir;
  struct Row {
    const char* name;
    int year, month, day, hour, minute, second;
    const char* expected;
  };
  // Times outside 1980 to 2107 move to the nearest end as a whole, not field by field: 1975-03-01
  // 10:20:30 becomes the first moment of 1980, losing its month and hour too.
  const Row rows[] = {
      {"ordinary", 2001, 5, 6, 12, 30, 8, "2001-05-06 12:30:08"},
      {"odd seconds go down to two-second units", 2001, 5, 6, 12, 30, 9, "2001-05-06 12:30:08"},
      {"first day kept", 1980, 1, 1, 0, 0, 0, "1980-01-01 00:00:00"},
      {"last second kept", 2107, 12, 31, 23, 59, 59, "2107-12-31 23:59:58"},
      {"before 1980", 1975, 3, 1, 10, 20, 30, "1980-01-01 00:00:00"},
      {"after 2107", 2150, 7, 1, 10, 20, 30, "2107-12-31 23:59:58"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so May 2001 goes in as 101 and 4.
    parts.tm_year = row.year - 1900;
    parts.tm_mon = row.month - 1;
    parts.tm_mday = row.day;
    parts.tm_hour = row.hour;
    parts.tm_min = row.minute;
    parts.tm_sec = row.second;
    // A negative value lets mktime work out whether daylight saving applies; a fixed one could
    // shift the hour in some time zones.
    parts.tm_isdst = -1;
    const timespec times[2] = {{mktime(&parts), 0}, {mktime(&parts), 0}};
    // Written before the time is set, because writing would move the last-write time to now. The
    // same file is reused for each row.
    writeFile(dir / "dated", "x");
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "dated").c_str(), times, 0), 0);
    EXPECT_EQ(packedText(entryOf(dir.path(), "dated")), row.expected);
  }
}

TEST(DosFind, SizeHasSixtyFourBits) {
  TempDir dir;
  const int fd = open((dir / "big").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 5 << 30 is 5,368,709,120, above the 32-bit limit of 4,294,967,296. A size cut to 32 bits would
  // come back as 1,073,741,824 and fail the comparison.
  const std::uint64_t size = 5ull << 30;  // sparse: no disk space used
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
  EXPECT_EQ(entryOf(dir.path(), "big").cbFile, size);
}

TEST(DosFind, SpecWithoutDirectoryOrWithRootOnly) {
  TempDir dir;
  writeFile(dir / "found.txt", "x");
  {
    // The next search has no slash in its spec, so its result depends on the current directory.
    ScopedCurrentDir here(dir.path());
    EXPECT_EQ(sortedNames(list("f*.txt", filePass)), std::vector<std::string>{"found.txt"});
  }
  const Listing root = list("/*.*", subdirectoryPass);
  // at() throws when the name is absent, so a missing entry fails the test instead of being added
  // with value 0. The test expects the system to have /tmp.
  EXPECT_EQ(root.attributes.at("tmp"), FILE_DIRECTORY);
  EXPECT_EQ(root.attributes.at(".."), FILE_DIRECTORY);
}

TEST(DosFind, FailuresGiveTheirCodes) {
  TempDir dir;
  writeFile(dir / "file.txt", "x");
  std::filesystem::create_directory(dir / "empty");
  struct Row {
    const char* name;
    std::string spec;
    APIRET expected;
  };
  // A file used as a directory gives the same code as a missing one. An existing directory without
  // a match gives ERROR_NO_MORE_FILES instead, so callers can tell the two apart. The names of 300
  // characters exceed the usual limit of 255 for one component, and the mask is refused for its
  // length although its stars would match anything.
  const Row rows[] = {
      {"missing directory", dir / "missing/*.*", ERROR_PATH_NOT_FOUND},
      {"missing parent", dir / "missing/deeper/*.*", ERROR_PATH_NOT_FOUND},
      {"file as directory", dir / "file.txt/*.*", ERROR_PATH_NOT_FOUND},
      {"no file in an empty directory", dir / "empty/*.*", ERROR_NO_MORE_FILES},
      {"component too long", dir / (std::string(300, 'n') + "/*.*"), ERROR_FILENAME_EXCED_RANGE},
      {"mask too long", dir / std::string(300, '*'), ERROR_FILENAME_EXCED_RANGE},
  };
  // Taken before the loop, so a descriptor left behind by any of the failing searches shows up in
  // the comparison after it.
  const int descriptors = openDescriptors();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FILEFINDBUF3 buffer;
    HDIR handle = HDIR_CREATE;
    unsigned long count = 1;
    EXPECT_EQ(DosFindFirst(row.spec.c_str(), &handle, filePass, &buffer, sizeof buffer, &count, FIL_STANDARD),
              row.expected);
    EXPECT_EQ(handle, HDIR_CREATE);  // no handle handed out
  }
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(DosFind, HandlesAfterTheEndAndBadHandles) {
  TempDir dir;
  writeFile(dir / "only.txt", "x");
  FILEFINDBUF3 buffer;
  HDIR handle = HDIR_CREATE;
  unsigned long count = 1;
  ASSERT_EQ(DosFindFirst((dir / "*.txt").c_str(), &handle, filePass, &buffer, sizeof buffer, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(DosFindNext(handle, &buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
  // Reaching the end does not close the search: asking again gives the same answer, and the handle
  // still has to be closed.
  EXPECT_EQ(DosFindNext(handle, &buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(handle), NO_ERROR);
  // The first is the handle just closed. No search has started since, so its number cannot have
  // been given out again.
  for (HDIR bad : {handle, HDIR(0), HDIR(99999), HDIR_CREATE}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DosFindNext(bad, &buffer, sizeof buffer, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(bad), ERROR_INVALID_HANDLE);
  }
}

TEST(DosFind, UnreadableDirectoryIsAccessDenied) {
  TempDir dir;
  struct Row {
    const char* name;
    mode_t mode;
  };
  // Mode 0700 stops others from opening the directory. With 0744 they can read the names but not
  // reach the files behind them, and the search must still be refused, even at the levels that
  // read less status.
  const Row rows[] = {
      {"no permission for others", 0700},
      {"listable but not searchable", 0744},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(locked);
    writeFile(locked + "/inside.txt", "x");
    chmod(locked.c_str(), row.mode);
    const std::string spec = locked + "/*.*";
    for (const unsigned long level : {FIL_STANDARD, FIL_NAMES, FIL_LISTED}) {
      SCOPED_TRACE(level);
      // Permission bits do not hold back root, so the search has to run as an ordinary user for
      // the refusal to show. The result travels as an int, hence the casts.
      const int code = runAsNobody([&] {
        FILEFINDBUF3 buffer;
        HDIR handle = HDIR_CREATE;
        unsigned long count = 1;
        return static_cast<int>(
            DosFindFirst(spec.c_str(), &handle, everything, &buffer, sizeof buffer, &count, level));
      });
      EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
    }
    // Full owner access is restored so that the tree can be removed and the next row can create
    // the same path again.
    chmod(locked.c_str(), 0700);
    std::filesystem::remove_all(locked);
  }
}

TEST(DosFind, InjectedFailureReplacesTheCall) {
  TempDir dir;
  writeFile(dir / "a", "x");
  writeFile(dir / "b", "x");
  FILEFINDBUF3 buffer;
  unsigned long count = 1;
  const int descriptors = openDescriptors();

  // The number picks which coming directory call fails: with 1 it is the DosFindFirst below.
  failDirectoryCallForTest(1, ERROR_TOO_MANY_OPEN_FILES);
  HDIR handle = HDIR_CREATE;
  EXPECT_EQ(DosFindFirst((dir / "*").c_str(), &handle, filePass, &buffer, sizeof buffer, &count, FIL_STANDARD),
            ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(handle, HDIR_CREATE);
  EXPECT_EQ(openDescriptors(), descriptors);

  // With 2, DosFindFirst passes and the DosFindNext after it fails. The handle needs no reset, as
  // the failed search above left it at HDIR_CREATE.
  failDirectoryCallForTest(2, ERROR_ACCESS_DENIED);
  ASSERT_EQ(DosFindFirst((dir / "*").c_str(), &handle, filePass, &buffer, sizeof buffer, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(DosFindNext(handle, &buffer, sizeof buffer, &count), ERROR_ACCESS_DENIED);
  // The injected failure strikes once. Of the two files one was returned by DosFindFirst, so
  // success here means the other was not skipped, and the search survived the error.
  EXPECT_EQ(DosFindNext(handle, &buffer, sizeof buffer, &count), NO_ERROR);  // the failed call took no entry
  EXPECT_EQ(DosFindClose(handle), NO_ERROR);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// A directory searched with the directory that listed it is searched only where its path leads to an
// entry of that directory, whether a listing of it is kept or not; the top of a walk, given none, may
// be reached through a link.
TEST(DosFind, ADirectoryIsSearchedOnlyAsAnEntryOfTheDirectoryGiven) {
  TempDir dir;
  const std::string d = dir / "d";
  // Nothing else here creates d, so writeFile is relied on to make the parent directory; the next
  // line needs it to exist.
  writeFile(d + "/f.c", "");
  std::filesystem::create_directory(d + "/inner");
  std::filesystem::create_directory_symlink("d", dir / "link");
  const FileIdentity parent = identityOf(dir.path());
  const FileIdentity itself = identityOf(d);
  // A directory is not an entry of itself, and inner belongs to d, not to the directory above. The
  // link row is the subtle one: it leads to d, which is an entry of the given directory, and yet
  // it is refused because the path passes through a link.
  const struct {
    const char* name;
    std::string spec;
    const FileIdentity* parent;
    APIRET code;
  } rows[] = {
      {"an entry of the directory given", d + "/*", &parent, NO_ERROR},
      {"the directory itself given", d + "/*", &itself, ERROR_PATH_NOT_FOUND},
      {"an entry of an entry", d + "/inner/*", &parent, ERROR_PATH_NOT_FOUND},
      {"a link among the entries", dir / "link/*", &parent, ERROR_PATH_NOT_FOUND},
      {"the top through a link", dir / "link/*", nullptr, NO_ERROR},
  };
  const int descriptors = openDescriptors();
  for (const bool keptBefore : {false, true}) {
    for (const unsigned long level : {FIL_NAMES, FIL_LISTED}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (keptBefore ? ", d's listing kept" : "") + ", level " +
                     std::to_string(level));
        // Reading this pass to its end leaves a listing of d behind. It is repeated before each
        // row, as a later search may use it up, and shows that a kept listing does not get round
        // the check on the parent.
        if (keptBefore) list(d + "/*.*", subdirectoryPass, FIL_NAMES, &parent);
        // The mask takes "." as well, so even the empty inner would give NO_ERROR if it were
        // searched; the refusal can come just from the check.
        EXPECT_EQ(list(row.spec, everything, level, row.parent).firstCode, row.code);
      }
    }
  }
  EXPECT_EQ(openDescriptors(), descriptors);
}

// The walk's file pass of a directory takes the entries that the directory's sub-directory pass,
// read to its end, listed: a file made in between is not among them, the order and the mask are a
// fresh listing's, also for a listing of many reads. That listing serves one search only, and no
// other directory: a search of another directory in between, or a path that leads to another
// directory by now, lists anew. No descriptor is left open.
TEST(DosFind, AFilePassTakesTheListingOfTheSubDirectoryPassBeforeIt) {
  TempDir dir;
  const std::string d = dir / "d";
  // Odd numbers end in .c, which gives 750 of the 1500 files. The long names make the listing too
  // big for a single read.
  for (int i = 0; i < 1500; ++i) {
    writeFile(d + "/a-file-name-long-enough-to-need-many-reads-" + std::to_string(i) + (i % 2 ? ".c" : ".h"), "");
  }
  writeFile(d + "/.hidden.c", "");
  std::filesystem::create_directory(d + "/sub.c");
  std::filesystem::create_directory(dir / "other");
  const FileIdentity parent = identityOf(dir.path());
  const int descriptors = openDescriptors();
  // The reference for order and count, taken before any sub-directory pass could have left a
  // listing behind.
  const Listing fresh = list(d + "/*.c", filePass, FIL_LISTED, &parent);
  // 750 numbered files and .hidden.c. The directory sub.c fits the mask but is left out by the
  // file pass.
  ASSERT_EQ(fresh.order.size(), 751u);

  const struct {
    const char* name;
    std::function<void()> between;  // after the sub-directory pass, before the file pass
    APIRET code;
    std::size_t files;
  } rows[] = {
      {"nothing in between: the kept listing", [] {}, NO_ERROR, fresh.order.size()},
      {"another directory searched: listed anew", [&] { list(dir / "other/*", filePass); }, NO_ERROR,
       fresh.order.size() + 1},
      {"the path leads to another directory: the one there now",
       [&] {
         std::filesystem::rename(d, dir / "moved");
         std::filesystem::create_directory(d);
         std::filesystem::rename(dir / "moved", d + "/inner");
       },
       NO_ERROR, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Read to its end by list, which is what makes its listing available to the file pass.
    list(d + "/*.*", subdirectoryPass, FIL_NAMES, &parent);
    row.between();
    writeFile(d + "/late.c", "");
    const Listing files = list(d + "/*.c", filePass, FIL_LISTED, &parent);
    EXPECT_EQ(files.firstCode, row.code);
    EXPECT_EQ(files.order.size(), row.files);
    // True just for the row served from the kept listing. The second search, with the same
    // arguments, must find late.c as well, 752 in all, since the first one used the listing up.
    if (row.files == fresh.order.size()) {
      EXPECT_EQ(files.order, fresh.order);
      EXPECT_EQ(list(d + "/*.c", filePass, FIL_LISTED, &parent).order.size(), row.files + 1) << "listed anew";
    }
    // Removed so that in the next row late.c is again created after the sub-directory pass and not
    // listed by it.
    std::filesystem::remove(d + "/late.c");
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

}  // namespace

namespace {

// Every field of an entry that a search reads.
std::string describe(const FILEFINDBUF3& e) {
  // An identity that was not filled in ends in a question mark, so an entry whose status is still
  // missing differs from a complete one even if the numbers agree.
  return std::string(e.achName) + " date " + std::to_string(e.fdateLastWrite.packed) + " time " +
         std::to_string(e.ftimeLastWrite.packed) + " size " + std::to_string(e.cbFile) + " attributes " +
         std::to_string(e.attrFile) + " identity " + std::to_string(e.identity.device) + ":" +
         std::to_string(e.identity.inode) + (e.identity.known ? "" : "?");
}

}  // namespace

// A listed entry's status read later, or taken from the opened file, is the status a standard
// search gives, for plain, read-only and hidden files and a link to a file.
std::string textOf(TextFile* file) {
  // Takes over the file and closes it, so the caller must not use the pointer afterwards.
  std::string text;
  char buffer[64];
  for (std::size_t got; (got = textRead(file, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  textClose(file);
  return text;
}

// The file that the search listed, in the directory it holds open, also when the directory's path
// has come to lead to another directory with a file of that name; a link is followed as the listing
// followed it.
TEST(DosFind, AnEntryOpensInTheDirectoryListed) {
  TempDir dir;
  const std::string listed = dir / "listed";
  std::filesystem::create_directory(listed);
  // The carriage return is dropped when the file is read as text, so the comparison below expects
  // "listed\n".
  writeFile(listed + "/a.txt", "listed\r\n");
  std::filesystem::create_symlink("a.txt", listed + "/link");
  for (const unsigned long level : {FIL_STANDARD, FIL_LISTED}) {
    SCOPED_TRACE(level == FIL_STANDARD ? "standard" : "listed");
    FILEFINDBUF3 entry;
    HDIR handle = HDIR_CREATE;
    unsigned long count = 1;
    ASSERT_EQ(DosFindFirst((listed + "/*").c_str(), &handle, filePass, &entry, sizeof entry, &count, level),
              NO_ERROR);
    // Swapped after the first entry was returned but before any is opened. From here the path
    // leads to files of the same names with other text, so going back through the path would yield
    // "elsewhere".
    std::filesystem::rename(listed, dir / "moved");
    std::filesystem::create_directory(listed);
    writeFile(listed + "/a.txt", "elsewhere\n");
    writeFile(listed + "/link", "elsewhere\n");
    int seen = 0;
    // The first entry is already in the buffer, so the loop starts from success and fetches the
    // next one after handling it.
    for (APIRET code = NO_ERROR; code == NO_ERROR; code = DosFindNext(handle, &entry, sizeof entry, &count)) {
      SCOPED_TRACE(entry.achName);
      TextFile* file = DosOpenEntry(&entry);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(textOf(file), "listed\n");
      ++seen;
    }
    EXPECT_EQ(seen, 2);
    DosFindClose(handle);
    // Cleared so that the EBADF checked below must come from this call. The entry still carries
    // its search's handle, which is no longer valid once that is closed.
    errno = 0;
    EXPECT_EQ(DosOpenEntry(&entry), nullptr) << "the search is closed";
    EXPECT_EQ(errno, EBADF);
    // Puts the first directory back under its old path, so the second level starts from the same
    // state.
    std::filesystem::remove_all(listed);
    std::filesystem::rename(dir / "moved", listed);
  }
}

TEST(DosFind, AListedEntryGetsTheStatusOfAStandardOne) {
  TempDir dir;
  writeFile(dir / "plain.txt", "12345");
  writeFile(dir / "locked.txt", "1234567");
  chmod((dir / "locked.txt").c_str(), 0444);
  writeFile(dir / ".hidden", "1");
  std::filesystem::create_symlink("plain.txt", dir / "link");
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  utimensat(AT_FDCWD, (dir / "plain.txt").c_str(), times, 0);
  std::vector<std::string> standard;
  std::vector<std::string> read;
  std::vector<std::string> taken;
  for (const unsigned long level : {FIL_STANDARD, FIL_LISTED, FIL_LISTED}) {
    // FIL_LISTED runs twice. In the first round read is still empty and the status is read on
    // request; in the second it is filled, and the status comes from the opened file.
    const bool fromFile = level == FIL_LISTED && !read.empty();
    FILEFINDBUF3 entry;
    HDIR handle = HDIR_CREATE;
    unsigned long count = 1;
    APIRET code =
        DosFindFirst((dir / "*").c_str(), &handle, FILE_ARCHIVED | FILE_HIDDEN | FILE_READONLY, &entry, sizeof entry,
                     &count, level);
    for (; code == NO_ERROR; code = DosFindNext(handle, &entry, sizeof entry, &count)) {
      if (level == FIL_STANDARD) {
        standard.push_back(describe(entry));
      } else if (!fromFile) {
        ASSERT_EQ(DosReadEntryStatus(&entry), NO_ERROR);
        read.push_back(describe(entry));
      } else {
        TextFile* file = textOpen((dir.path() + "/" + entry.achName).c_str(), "r");
        ASSERT_NE(file, nullptr);
        // An entry whose status the search has already read keeps it. For the rest it comes from
        // the open file, so this has to happen before textClose.
        if (!entry.statusRead) DosTakeEntryStatus(&entry, textStatusAtOpen(file));
        textClose(file);
        taken.push_back(describe(entry));
      }
    }
    EXPECT_EQ(code, ERROR_NO_MORE_FILES);
    DosFindClose(handle);
  }
  // Guards against three empty lists agreeing with each other. The comparisons below also require
  // the same order from all three searches.
  EXPECT_EQ(standard.size(), 4u);
  EXPECT_EQ(read, standard);
  EXPECT_EQ(taken, standard);
}
