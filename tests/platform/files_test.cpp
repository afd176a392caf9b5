/*
 * Exercises the Files interface for the local disk and the fault-injecting FailingFiles wrapper,
 * the private temporary folders, openOwnFile, and the naming of attachments from display names.
 * Each FilesTest runs in a Scratch folder reached through at(), with local bound to localFiles().
 * The helpers below read, write, list and stat with the standard library and POSIX, so results are
 * checked apart from the code under test. Every Files call returns a std::error_code that is empty
 * on success. FailingFiles faults match by operation, call number, path fragment and count, and
 * fail with a chosen error. Tests that change process-wide state (setFiles, programTempFolder)
 * undo it before they end.
 */
#include "zettory/platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "zettory/platform/text.h"
#include "zettory/test/failing_files.h"
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;
using namespace zt::text::literals;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// stream then delivers nothing.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates or truncates the file through a temporary ofstream, which flushes and closes at the end
// of the statement.
void put(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary) << content;
}

// lstat reports a link's own mode, not its target's, and 07777 keeps only the permission and
// special bits.
unsigned mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Sorting lets tests compare a folder's content with a fixed list whatever order the directory
// yields.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FilesTest : public test::Scratch {
protected:
    // Refers to the process's local Files; tests that need faults build a FailingFiles instead.
    Files& local = *localFiles();
    fs::path at(const char* name) const { return dir() / name; }
};

TEST_F(FilesTest, CreateNewIsExclusivePrivateAndNeverFollowsALink) {
    // An empty error_code means success, so ASSERT_FALSE here and below demands that the call
    // work, and EXPECT_TRUE that it fail.
    ASSERT_FALSE(local.createNew(at("a.txt"), "Text"));
    EXPECT_EQ(slurp(at("a.txt")), "Text");
    // 0600 means only the owner can read and write the new file.
    EXPECT_EQ(mode(at("a.txt")), 0600u);

    EXPECT_EQ(local.createNew(at("a.txt"), "anders"), std::errc::file_exists);
    EXPECT_EQ(slurp(at("a.txt")), "Text");

    // A link planted under the name, also one that points nowhere yet.
    fs::create_symlink(at("victim"), at("planted"));
    // The dangling link counts as a taken name and is not followed, so victim is never created
    // through it.
    EXPECT_EQ(local.createNew(at("planted"), "x"), std::errc::file_exists);
    EXPECT_FALSE(fs::exists(at("victim")));

    ASSERT_FALSE(local.createNew(at("empty")));
    EXPECT_EQ(fs::file_size(at("empty")), 0u);
    // A missing parent folder is an error; createNew makes no folders.
    EXPECT_TRUE(local.createNew(at("no-such-folder") / "x"));
    EXPECT_TRUE(local.createNew({}));
}

TEST_F(FilesTest, WriteFileReplacesContentButRefusesALink) {
    put(at("a"), "old content that is long");
    // The short new content must not keep the tail of the longer old one, so the file is truncated
    // first.
    ASSERT_FALSE(local.writeFile(at("a"), "new"));
    EXPECT_EQ(slurp(at("a")), "new");

    put(at("target"), "keep");
    fs::create_symlink(at("target"), at("link"));
    // writeFile refuses a link as well, and the link's target keeps its content.
    EXPECT_TRUE(local.writeFile(at("link"), "x"));
    EXPECT_EQ(slurp(at("target")), "keep");

    std::string content;
    ASSERT_FALSE(local.readFile(at("a"), content));
    EXPECT_EQ(content, "new");
    // A failed read leaves content empty rather than holding the previous result.
    EXPECT_EQ(local.readFile(at("missing"), content), std::errc::no_such_file_or_directory);
    EXPECT_EQ(content, "");
}

// The pieces go in in order; a source that fails on the way is its caller's
// to hear, and the file holds what was written until then.
TEST_F(FilesTest, WriteFileInPiecesWritesEachPieceAndLetsTheSourcesFailureThrough) {
    put(at("a"), "old content that is long");
    std::vector<std::string> pieces{"eins", "zwei", "drei"};
    std::size_t next = 0;
    // The source is called again and again until it returns an empty view, which ends the file.
    ASSERT_FALSE(local.writeFileInPieces(at("a"), [&] {
        return next < pieces.size() ? std::string_view(pieces[next++]) : std::string_view();
    }));
    EXPECT_EQ(slurp(at("a")), "einszweidrei");

    next = 0;
    // The second call to the source throws, and the exception reaches the caller unchanged.
    EXPECT_THROW(local.writeFileInPieces(at("a"),
                                         [&]() -> std::string_view {
                                             if (next++ == 1) throw std::runtime_error("Quelle kaputt");
                                             return pieces[0];
                                         }),
                 std::runtime_error);
    // The old content is gone and only the first piece is there, so the file was truncated before
    // anything was written.
    EXPECT_EQ(slurp(at("a")), "eins");

    FailingFiles failing(localFiles());
    // Positional fields: op Write, nth 0, no path fragment, times 1, so one write fault with the
    // default error.
    failing.addFault({FileOp::Write, 0, "", 1});
    EXPECT_TRUE(failing.writeFileInPieces(at("a"), [] { return std::string_view(); }));
    EXPECT_EQ(slurp(at("a")), "eins") << "a refused write leaves the file as it was";
}

// A new file written as its content is made: every piece in order, never
// over a taken name, and nothing left when the making or a write fails.
TEST_F(FilesTest, CreateNewInPiecesIsExclusiveAndLeavesNothingHalfWritten) {
    // schreibe turns a list of pieces into a producer that feeds each piece to the sink and
    // returns the first error the sink reports.
    const auto schreibe = [](std::initializer_list<std::string_view> pieces) {
        return [pieces](const Files::Sink& sink) {
            for (auto p : pieces)
                if (auto ec = sink(p)) return ec;
            return std::error_code();
        };
    };
    // The empty middle piece adds nothing and is no error.
    ASSERT_FALSE(local.createNewInPieces(at("neu"), schreibe({"eins", "", "zwei"})));
    EXPECT_EQ(slurp(at("neu")), "einszwei");
    EXPECT_EQ(mode(at("neu")), 0600u);
    EXPECT_EQ(local.createNewInPieces(at("neu"), schreibe({"x"})), std::errc::file_exists);
    EXPECT_EQ(slurp(at("neu")), "einszwei");

    // The producer's own error becomes the result, and the half-written a is removed, as the check
    // at the end shows.
    EXPECT_EQ(local.createNewInPieces(at("a"), [](const Files::Sink& sink) {
        sink("halb");
        return std::make_error_code(std::errc::io_error);
    }),
              std::errc::io_error);
    // With a throwing producer the exception gets through, and b is removed too.
    EXPECT_THROW(local.createNewInPieces(at("b"),
                                         [](const Files::Sink& sink) -> std::error_code {
                                             sink("halb");
                                             throw std::runtime_error("Quelle kaputt");
                                         }),
                 std::runtime_error);
    FailingFiles failing(localFiles());
    // Positional: op Write, nth 2, no fragment, times 1, then the error, so the write of zwei
    // fails with no space left.
    failing.addFault({FileOp::Write, 2, "", 1, std::errc::no_space_on_device});
    EXPECT_EQ(failing.createNewInPieces(at("c"), schreibe({"eins", "zwei", "drei"})), std::errc::no_space_on_device);
    // None of the three attempts leaves a file behind, whether the producer failed, threw or a
    // write was refused.
    for (const char* name : {"a", "b", "c"}) EXPECT_FALSE(fs::exists(at(name))) << name;
}

TEST_F(FilesTest, ReadFilePieceReadsFromAnOffsetAsFarAsTheFileGoes) {
    put(at("f"), "0123456789");
    std::string piece = "alt";
    struct Fall {
        std::uint64_t offset;
        std::size_t length;
        const char* erwartet;
    };
    // Reads past the end are cut short without error: offset 8 and length 4 of the 10-byte file
    // give 89, offsets 10 and 20 give nothing, and length 0 gives nothing.
    for (Fall f : {Fall{0, 4, "0123"}, Fall{8, 4, "89"}, Fall{10, 4, ""}, Fall{20, 4, ""}, Fall{3, 0, ""}}) {
        ASSERT_FALSE(local.readFilePiece(at("f"), f.offset, f.length, piece)) << f.offset;
        EXPECT_EQ(piece, f.erwartet) << f.offset;
    }
    // A failed read clears piece, which still held the last result.
    EXPECT_EQ(local.readFilePiece(at("fehlt"), 0, 4, piece), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(piece.empty());
}

TEST_F(FilesTest, CopyFailsWhenTheTargetExistsAndLeavesNothingHalfWritten) {
    // 300000 bytes with a NUL in the middle check that the copy is complete and byte for byte,
    // with no stop at a zero byte.
    std::string big(300000, 'x');
    big[123456] = '\0';
    put(at("src"), big);
    ASSERT_FALSE(local.copy(at("src"), at("dst")));
    EXPECT_EQ(slurp(at("dst")), big);

    put(at("taken"), "keep");
    // copy never overwrites, and the target keeps its content.
    EXPECT_EQ(local.copy(at("src"), at("taken")), std::errc::file_exists);
    EXPECT_EQ(slurp(at("taken")), "keep");

    EXPECT_EQ(local.copy(at("missing"), at("dst2")), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(at("dst2")));

    fs::create_directory(at("folder"));
    // A folder is refused as a source, and no target is left behind.
    EXPECT_TRUE(local.copy(at("folder"), at("dst3")));
    EXPECT_FALSE(fs::exists(at("dst3")));
}

TEST_F(FilesTest, RenameNeverReplaces) {
    put(at("a"), "A");
    put(at("b"), "B");
    // rename refuses an existing target instead of replacing it, and both files keep their
    // content.
    EXPECT_EQ(local.rename(at("a"), at("b")), std::errc::file_exists);
    EXPECT_EQ(slurp(at("a")), "A");
    EXPECT_EQ(slurp(at("b")), "B");

    ASSERT_FALSE(local.rename(at("a"), at("c")));
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(slurp(at("c")), "A");
    EXPECT_EQ(local.rename(at("a"), at("d")), std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, RemoveDeletesFilesOnly) {
    put(at("a"), "A");
    EXPECT_FALSE(local.remove(at("a")));
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(local.remove(at("a")), std::errc::no_such_file_or_directory);
    fs::create_directory(at("folder"));
    // remove refuses a folder, which stays in place.
    EXPECT_TRUE(local.remove(at("folder")));
    EXPECT_TRUE(fs::exists(at("folder")));
}

TEST_F(FilesTest, ExistsSeesDanglingLinksAndIsFileOnlyFiles) {
    put(at("f"), "");
    fs::create_directory(at("d"));
    fs::create_symlink(at("nowhere"), at("l"));
    EXPECT_TRUE(local.exists(at("f")));
    EXPECT_TRUE(local.exists(at("d")));
    // exists looks at the link itself, so a dangling link counts while its missing target does
    // not.
    EXPECT_TRUE(local.exists(at("l")));
    EXPECT_FALSE(local.exists(at("nowhere")));
    EXPECT_TRUE(local.isFile(at("f")));
    EXPECT_FALSE(local.isFile(at("d")));
    // isFile is true only for a plain file: a folder and a link are both false.
    EXPECT_FALSE(local.isFile(at("l")));
}

TEST_F(FilesTest, CreateFoldersMakesPrivateFolders) {
    ASSERT_FALSE(local.createFolders(at("a") / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(at("a") / "b" / "c"));
    // Every level created gets 0700, not just the last one.
    EXPECT_EQ(mode(at("a") / "b"), 0700u);
    // An existing folder is success.
    EXPECT_FALSE(local.createFolders(at("a") / "b"));
    put(at("file"), "");
    // A plain file standing in the way gives not_a_directory.
    EXPECT_EQ(local.createFolders(at("file")), std::errc::not_a_directory);
}

// A rename that would cross file systems: the file is copied and the
// original deleted; when that deletion fails, the copy goes again.
TEST_F(FilesTest, MoveAcrossFileSystemsCopiesAndDeletes) {
    FailingFiles failing;
    // Every rename fails as if it crossed file systems (times -1 keeps the fault firing, as the
    // remove fault below shows), so move has to copy and delete.
    failing.addFault({.op = FileOp::Rename, .times = -1, .error = std::errc::cross_device_link});
    put(at("a"), "A");
    ASSERT_FALSE(failing.move(at("a"), at("b")));
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(slurp(at("b")), "A");

    put(at("c"), "C");
    // The copying path keeps the no-replace rule: b still holds A, and c is untouched.
    EXPECT_EQ(failing.move(at("c"), at("b")), std::errc::file_exists);
    EXPECT_EQ(slurp(at("b")), "A");
    EXPECT_EQ(slurp(at("c")), "C");

    // Only the removal of c fails. Its error is what move reports, and d must not remain.
    failing.addFault({.op = FileOp::Remove, .pathContains = "/c", .error = std::errc::permission_denied});
    EXPECT_EQ(failing.move(at("c"), at("d")), std::errc::permission_denied);
    EXPECT_EQ(slurp(at("c")), "C");
    EXPECT_FALSE(fs::exists(at("d")));
}

TEST_F(FilesTest, MoveToAnotherRealFileSystem) {
    struct stat here {}, shm {};
    // Runs only when /dev/shm is writable and lies on another device than the scratch folder, so
    // rename between them truly fails with a cross-device error.
    if (::stat(dir().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system at hand";
    // The pid in the name keeps test runs in parallel processes from sharing one file.
    fs::path other = fs::path("/dev/shm") / ("zt-move-" + std::to_string(::getpid()) + ".eml");
    put(at("a.eml"), "Mail");
    ASSERT_FALSE(local.move(at("a.eml"), other));
    EXPECT_EQ(slurp(other), "Mail");
    EXPECT_FALSE(fs::exists(at("a.eml")));
    // Moving back checks the other direction, with the scratch folder as the target.
    ASSERT_FALSE(local.move(other, at("back.eml")));
    EXPECT_EQ(slurp(at("back.eml")), "Mail");
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(FilesTest, FailingFilesFailsTheNthCallOrMatchingPaths) {
    FailingFiles failing;
    // nth 2 fails only the second create: the first and third work, and the failed one leaves no
    // file.
    failing.addFault({.op = FileOp::Create, .nth = 2, .error = std::errc::no_space_on_device});
    EXPECT_FALSE(failing.createNew(at("1")));
    EXPECT_EQ(failing.createNew(at("2")), std::errc::no_space_on_device);
    EXPECT_FALSE(fs::exists(at("2")));
    EXPECT_FALSE(failing.createNew(at("3")));
    // Failed calls are counted too, so three calls in all.
    EXPECT_EQ(failing.calls(FileOp::Create), 3);

    // With a path fragment and times 2, copies whose paths contain klmsg fail twice, then work;
    // other paths are not touched.
    failing.addFault({.op = FileOp::Copy, .pathContains = "klmsg", .times = 2});
    // A fault without an error field reports io_error.
    EXPECT_EQ(failing.copy(at("1"), at("klmsg1.tif")), std::errc::io_error);
    EXPECT_EQ(failing.copy(at("1"), at("klmsg1.tif")), std::errc::io_error);
    EXPECT_FALSE(failing.copy(at("1"), at("klmsg1.tif")));
    EXPECT_FALSE(failing.copy(at("1"), at("other")));

    failing.addFault({.op = FileOp::Remove, .times = -1});
    EXPECT_TRUE(failing.remove(at("1")));
    EXPECT_TRUE(failing.remove(at("1")));
    // clearFaults drops the faults, the unlimited one included, so the next remove works.
    failing.clearFaults();
    EXPECT_FALSE(failing.remove(at("1")));
}

TEST_F(FilesTest, TheProgramsFilesCanBeReplaced) {
    auto failing = std::make_shared<FailingFiles>();
    failing->addFault({.op = FileOp::Create, .times = -1});
    // setFiles replaces what files() returns for the whole process; nullptr restores the local
    // files, and the create that then works proves it.
    setFiles(failing);
    EXPECT_TRUE(files().createNew(at("x")));
    setFiles(nullptr);
    EXPECT_FALSE(files().createNew(at("x")));
}

// --- the private temporary folder ---

TEST_F(FilesTest, PrivateTempFolderIsPrivateAndGoesWithItsContent) {
    fs::path outside = at("outside.txt");
    put(outside, "keep");
    fs::path made;
    {
        // The folder is made directly in the given parent, with a zettory- prefix and mode 0700.
        PrivateTempFolder folder(tmp());
        made = folder.path();
        EXPECT_EQ(made.parent_path(), tmp());
        EXPECT_TRUE(made.filename().native().starts_with("zettory-"));
        EXPECT_EQ(mode(made), 0700u);
        put(made / "klmsg1.txt", "Text");
        fs::create_directory(made / "sub");
        put(made / "sub" / "x", "x");
        // The link points out of the folder. Removing the folder must not follow it, and the later
        // check of outside shows it did not.
        fs::create_symlink(outside, made / "link");
        // The path moves with the folder, and the folder is removed by the time the enclosing
        // scope ends.
        PrivateTempFolder moved = std::move(folder);
        EXPECT_EQ(moved.path(), made);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(slurp(outside), "keep");
    // A missing parent makes the constructor throw std::system_error.
    EXPECT_THROW(PrivateTempFolder(at("missing")), std::system_error);
}

TEST_F(FilesTest, ProgramTempFolderIsOneFolderPerParent) {
    std::error_code ec;
    auto first = programTempFolder(tmp(), ec);
    ASSERT_TRUE(first) << ec.message();
    // A trailing separator names the same parent, so the same folder comes back.
    auto again = programTempFolder(tmp() / "", ec);
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);
    // A missing parent gives no folder and sets ec.
    EXPECT_FALSE(programTempFolder(at("missing"), ec));
    EXPECT_TRUE(ec);

    // Taken away by someone else: a new one takes its place.
    fs::remove_all(*first);
    // A folder removed from outside is noticed, and a new one is made in its place.
    auto renewed = programTempFolder(tmp(), ec);
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(fs::is_directory(*renewed));

    // Removes the folders this process made; without it, they would remain for the tests that
    // follow.
    removeProgramTempFolders();
    EXPECT_FALSE(fs::exists(*renewed));
}

// The program's folder goes when the program exits; a forked child that
// exits leaves its parent's folder alone.
TEST_F(FilesTest, ProgramTempFolderGoesAtExitOfItsOwnProgramOnly) {
    std::error_code ec;
    auto parents = programTempFolder(tmp(), ec);
    ASSERT_TRUE(parents);
    fs::path childParent = at("child");
    fs::create_directory(childParent);
    // The child inherits the parent's registered folder. It makes its own in childParent and
    // leaves through std::exit, so exit handlers run there.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::error_code childEc;
        auto own = programTempFolder(childParent, childEc);
        if (own) put(*own / "x", "x");
        std::exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's own folder is gone after it exits, while the parent's folder, made before the
    // fork, survives.
    EXPECT_TRUE(entries(childParent).empty());
    EXPECT_TRUE(fs::exists(*parents));
    removeProgramTempFolders();
}

// A killed program leaves its folder behind, perhaps with the message it
// was filing: the next program removes it, and only what provably is such a
// folder.
TEST_F(FilesTest, FoldersLeftByEndedProgramsGoWhenTheNextProgramMakesItsOwn) {
    // Forks a child that exits at once and reaps it, yielding the pid of a process that no longer
    // runs.
    auto toterProzess = [] {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return std::to_string(pid);
    };
    const std::string tot = toterProzess();
    fs::path parent = at("temp");
    fs::create_directory(parent);
    // The folders a killed program leaves: made and marked as the program
    // makes them, by a child that then dies at once.
    auto liegengelassen = [&] {
        return fs::path(zt::test::imKillbarenKind([&] {
            auto* ordner = new PrivateTempFolder(parent);  // never removed: the process is killed
            put(ordner->path() / "klmsg1.txt", "Nachricht");
            return ordner->path().native();
        }));
    };
    const fs::path liegengeblieben = liegengelassen(), zweiter = liegengelassen();
    ASSERT_TRUE(fs::exists(liegengeblieben / "klmsg1.txt") && fs::exists(zweiter / "klmsg1.txt"));
    // The mark of a real folder is read so that the hand-made folders below can carry exactly the
    // same content.
    const std::string marke = slurp(liegengeblieben / PrivateTempFolder::Mark);
    // ordner makes a folder in parent holding klmsg1.txt, plus a mark file when content is given,
    // and returns its path.
    auto ordner = [&](const std::string& name, const std::string* mitMarke = nullptr) {
        fs::create_directory(parent / name);
        put(parent / name / "klmsg1.txt", "Nachricht");
        if (mitMarke) put(parent / name / PrivateTempFolder::Mark, *mitMarke);
        return parent / name;
    };
    // Kept: a living process's folder (ours), a dead process's folder whose
    // lock a forked child still holds, the user's own folders that merely
    // match the name, one with a mark of another content, and what is no
    // folder of ours.
    const fs::path gesperrt = ordner("zettory-" + tot + "-lock01", &marke);
    // This process holds an exclusive flock on the mark, so a live owner holds the folder even
    // though its name carries a dead pid.
    const int fd = ::open((gesperrt / PrivateTempFolder::Mark).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A mark with other content, so the folder is not recognized as ours.
    const std::string andererInhalt = "zettory\n";
    // The dead pid with the short suffix -abc is kept although it carries the real mark: the kept
    // names differ from the removed ones, all of which have a six-character suffix after the pid.
    const std::vector<fs::path> andere = {
        ordner("zettory-" + std::to_string(::getpid()) + "-abcdef", &marke),
        ordner("zettory-2024-Archiv"),
        ordner("zettory-31999-backup"),
        ordner("zettory-" + tot + "-ohne01"),
        ordner("zettory-" + tot + "-fremd1", &andererInhalt),
        ordner("zettory-tests"),
        ordner("zettory-" + tot),
        ordner("zettory-" + tot + "-abc", &marke),
        ordner("zettory-x" + tot + "-abcdef", &marke),
        ordner("andere-" + tot + "-abcdef", &marke)};
    // A mark that is a link to a mark elsewhere counts for nothing; nor does
    // a fifo in its place, which is never opened for reading.
    const fs::path verlinkt = ordner("zettory-" + tot + "-link02");
    // The link leads to a real mark, so its content would match if it were followed.
    fs::create_symlink(liegengeblieben / PrivateTempFolder::Mark, verlinkt / PrivateTempFolder::Mark);
    const fs::path fifo = ordner("zettory-" + tot + "-fifo01");
    // No one ever writes to this fifo, so opening it for reading would hang the sweep below.
    ASSERT_EQ(::mkfifo((fifo / PrivateTempFolder::Mark).c_str(), 0600), 0);
    // What a power cut leaves of a mark that was never synced: nothing, or
    // its beginning. The folder is still ours.
    const std::string leer, kurz = marke.substr(0, 12);
    // An empty mark and the real mark's first 12 bytes still count, so these two folders are
    // removed.
    const fs::path leereMarke = ordner("zettory-" + tot + "-leer01", &leer);
    const fs::path kurzeMarke = ordner("zettory-" + tot + "-kurz01", &kurz);
    // A plain file under a fitting name is not a folder and is kept.
    put(parent / ("zettory-" + tot + "-datei1"), "keine Mappe");
    fs::path fremd = at("fremd");
    fs::create_directory(fremd);
    put(fremd / "bleibt", "x");
    put(fremd / PrivateTempFolder::Mark, marke);
    // A link to a folder under a fitting name, whose target holds a genuine mark: the link must
    // stay a link, and its target keeps its content.
    fs::create_directory_symlink(fremd, parent / ("zettory-" + tot + "-link01"));

    std::error_code ec;
    // Making the new folder is what sweeps away the leftovers of ended processes in parent.
    auto neu = programTempFolder(parent, ec);
    ASSERT_TRUE(neu) << ec.message();
    for (const auto& geht : {liegengeblieben, zweiter, leereMarke, kurzeMarke}) EXPECT_FALSE(fs::exists(geht)) << geht;
    for (const auto& bleibt : andere) EXPECT_TRUE(fs::exists(bleibt / "klmsg1.txt")) << bleibt;
    for (const auto& bleibt : {gesperrt, verlinkt, fifo}) EXPECT_TRUE(fs::exists(bleibt / "klmsg1.txt")) << bleibt;
    EXPECT_TRUE(fs::is_regular_file(parent / ("zettory-" + tot + "-datei1")));
    EXPECT_TRUE(fs::exists(fremd / "bleibt"));
    EXPECT_TRUE(fs::is_symlink(parent / ("zettory-" + tot + "-link01")));
    // The new folder names its process and carries the mark; a second
    // program leaves it alone.
    EXPECT_TRUE(neu->filename().native().starts_with("zettory-" + std::to_string(::getpid()) + "-"));
    EXPECT_EQ(slurp(*neu / PrivateTempFolder::Mark), marke);
    EXPECT_EQ(mode(*neu / PrivateTempFolder::Mark), 0600u);
    // The sweep alone leaves this process's own folder, since its pid is alive.
    removeStaleTempFolders(parent);
    EXPECT_TRUE(fs::is_directory(*neu));
    ::close(fd);
    // The descriptor closed just before gives up the flock, so this sweep may remove gesperrt.
    removeStaleTempFolders(parent);
    EXPECT_FALSE(fs::exists(gesperrt)) << "once the lock is given up";
    removeProgramTempFolders();
}

// A file of the program's own is opened only as the plain file it made:
// whatever else stands under its name is refused at once, and a fifo is
// never waited on.
TEST_F(FilesTest, OwnFilesAreOpenedOnlyAsPlainFilesAndNeverWaitedOn) {
    put(at("datei"), "Inhalt");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_symlink(at("datei"), at("link"));
    fs::create_directory(at("ordner"));
    struct Case {
        const char* name;
        int flags;
        int error;  // 0: opened
    };
    // A fifo read or read-write and a folder are refused with EINVAL. A write-only fifo with no
    // reader fails with ENXIO, the error an open that does not wait gives. A link fails with ELOOP
    // rather than being followed.
    const Case cases[] = {
        {"datei", O_RDONLY, 0},
        {"datei", O_RDWR | O_CREAT, 0},
        {"neu", O_RDWR | O_CREAT | O_EXCL, 0},
        {"fifo", O_RDONLY, EINVAL},
        {"fifo", O_RDWR | O_CREAT, EINVAL},
        {"fifo", O_WRONLY | O_CREAT | O_TRUNC, ENXIO},  // nobody reads it
        {"link", O_RDONLY, ELOOP},
        {"link", O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
        {"ordner", O_RDONLY, EINVAL},
        {"fehlt", O_RDONLY, ENOENT},
    };
    for (const auto& c : cases) {
        // errno is cleared so that the error compared below comes from this call.
        errno = 0;
        // AT_FDCWD as the folder; the path from at() is absolute anyway.
        const FileDescriptor fd = openOwnFile(AT_FDCWD, at(c.name).c_str(), c.flags);
        EXPECT_EQ(fd.valid() ? 0 : errno, c.error) << c.name << " " << c.flags;
        // What is handed out waits as usual again.
        if (fd.valid()) {
            EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0) << c.name;
        }
    }
    // The file made through O_CREAT | O_EXCL gets 0600.
    EXPECT_EQ(mode(at("neu")), 0600u);
    // Opening datei with O_RDWR | O_CREAT did not truncate it.
    EXPECT_EQ(slurp(at("datei")), "Inhalt");
}

// --- names that come from a message ---

struct HostileName {
    // The name as the message gives it, in the program's Windows-1252 text.
    std::string display;
    // The expected file name on disk, as UTF-8.
    std::string disk;
};

TEST_F(FilesTest, SafeFileNameKeepsOneHarmlessComponent) {
    const HostileName cases[] = {
        {"Rechnung.pdf", "Rechnung.pdf"},
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"a\\..\\b", "b"},
        {"C:\\Users\\max\\Bericht.doc", "Bericht.doc"},
        {"dir/", "unbenannt"},
        {"", "unbenannt"},
        {".", "unbenannt"},
        {"..", "unbenannt"},
        {"..\\..", "unbenannt"},
        {std::string("a\0b.txt", 7), "a_b.txt"},
        {"zeile\r\nzwei\x7f.txt", "zeile__zwei_.txt"},
        {"Bücher.txt"_w, "Bücher.txt"},
        {"Preis \x80 5.txt", "Preis € 5.txt"},
        {"\x81\x9d.txt", "__.txt"},
        {".profile", ".profile"},
        {"image001.$01", "image001.$01"},
        {"a:b*?.txt", "a:b*?.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(safeFileName(c.display).native(), c.disk) << c.display;
}

TEST_F(FilesTest, SafeFileNameLimitsLengthAndKeepsTheExtension) {
    std::string umlauts(300, '\xE4');  // ä, two bytes each on disk
    // 300 two-byte characters plus .jpg would be 604 bytes; the result stays within 200 and still
    // ends with the extension.
    auto name = safeFileName(umlauts + ".jpg").native();
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with("ä.jpg"));
    EXPECT_TRUE(text::fromUtf8(name).has_value());  // no character cut in half

    // A 100-character extension must not push the name past 200 bytes either.
    auto odd = safeFileName("a." + std::string(100, 'x')).native();
    EXPECT_LE(odd.size(), 200u);
}

TEST_F(FilesTest, ClaimDiskNameStaysInItsFolderAndKeepsTheDisplayName) {
    fs::path folder = at("temp");
    fs::create_directory(folder);
    const std::string hostile[] = {"../x", "/etc/passwd", "a\\..\\b", std::string("n\0ul", 4), "", ".", "..",
                                   "x", "Bücher.txt"_w};
    std::error_code ec;
    for (const auto& display : hostile) {
        // claimDiskName creates the file in folder and returns the display name unchanged beside a
        // bare disk name.
        auto name = claimDiskName(*localFiles(), folder, display, ec);
        ASSERT_TRUE(name) << ec.message();
        EXPECT_EQ(name->display, display);
        EXPECT_EQ(name->disk, name->disk.filename());
        EXPECT_TRUE(fs::is_regular_file(folder / name->disk));
    }
    // '', '.' and '..' all become unbenannt, then (2) and (3); ../x and x both give x, hence x
    // (2).
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"Bücher.txt", "b", "n_ul", "passwd", "unbenannt",
                                                        "unbenannt (2)", "unbenannt (3)", "x", "x (2)"}));
    // Nothing lands outside temp: the scratch folder still holds only home, temp and tmp.
    EXPECT_EQ(entries(dir()), (std::vector<std::string>{"home", "temp", "tmp"}));
}

TEST_F(FilesTest, ClaimDiskNameMakesTwoAttachmentsOfOneNameTwoFiles) {
    std::error_code ec;
    // A dangling link occupies bild (2).$01, so the second claim must skip that name without
    // writing through it.
    fs::create_symlink(at("victim"), tmp() / "bild (2).$01");
    auto first = claimDiskName(*localFiles(), tmp(), "bild.$01", ec);
    auto second = claimDiskName(*localFiles(), tmp(), "bild.$01", ec);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->disk, "bild.$01");
    // The number goes before the extension: bild (3).$01.
    EXPECT_EQ(second->disk, "bild (3).$01");
    EXPECT_EQ(second->display, "bild.$01");
    EXPECT_FALSE(fs::exists(at("victim")));

    // Many of one name: each claims the next variant, none is shared.
    for (int k = 4; k <= 60; ++k) {
        // Each further claim takes the next number, so these 57 claims yield (4) to (60).
        auto next = claimDiskName(*localFiles(), tmp(), "bild.$01", ec);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->disk, "bild (" + std::to_string(k) + ").$01");
    }
}

// The first free number, found by doubling and halving when the taken ones
// run from 1 without a gap; some free one otherwise, never a taken one.
TEST(FirstFreeVariant, FindsTheEndOfTheTakenRun) {
    // For each length belegt of the taken run, the probe counts the questions asked. The bound is
    // 2*(bit_width+1): for 1000, whose bit_width is 10, that is 22.
    for (unsigned belegt : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 1000u}) {
        unsigned gefragt = 0;
        // The predicate answers whether number k is free.
        EXPECT_EQ(firstFreeVariant([&](unsigned k) {
                      ++gefragt;
                      return k > belegt;
                  }),
                  belegt + 1)
            << belegt;
        EXPECT_LE(gefragt, 2 * (std::bit_width(belegt) + 1)) << belegt;
    }
    const std::set<unsigned> luecke{1, 2, 4};
    // With 1, 2 and 4 taken, 3 or any number above 4 is an acceptable answer.
    const unsigned frei = firstFreeVariant([&](unsigned k) { return !luecke.contains(k); });
    EXPECT_FALSE(luecke.contains(frei));
}

// Claiming is one exclusive creation, so programs that file at the same time
// never share a name.
TEST_F(FilesTest, ClaimDiskNameGivesConcurrentClaimsDistinctFiles) {
    // 8 threads claim 25 names each. Only 200 distinct names and 200 files in tmp show that no
    // name was shared and no claim failed.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::vector<fs::path>> claimed(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::error_code ec;
            for (int i = 0; i < kEach; ++i)
                if (auto name = claimDiskName(*localFiles(), tmp(), "Anhang.pdf", ec)) claimed[t].push_back(name->disk);
        });
    for (auto& thread : threads) thread.join();
    std::set<fs::path> distinct;
    for (const auto& names : claimed) distinct.insert(names.begin(), names.end());
    constexpr std::size_t kAlle = std::size_t{kThreads} * kEach;
    EXPECT_EQ(distinct.size(), kAlle);
    EXPECT_EQ(entries(tmp()).size(), kAlle);
}

TEST_F(FilesTest, ClaimDiskNameReportsOtherErrors) {
    FailingFiles failing;
    // The fault fires once, so a claim that tried again would have worked; the false result shows
    // it stops on any error other than a taken name.
    failing.addFault({.op = FileOp::Create, .error = std::errc::permission_denied});
    std::error_code ec;
    EXPECT_FALSE(claimDiskName(failing, tmp(), "a.txt", ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // An empty folder and a missing one are errors too, reported through ec.
    EXPECT_FALSE(claimDiskName(*localFiles(), {}, "a.txt", ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(claimDiskName(*localFiles(), at("missing"), "a.txt", ec));
    EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace zt::platform
