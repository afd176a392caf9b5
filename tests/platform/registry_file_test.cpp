// The registry file: its text form, what it refuses, and two programs using
// it at once.
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/test/files.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
using zt::test::writeFile;
using namespace zt::text::literals;
namespace fs = std::filesystem;

namespace {


// The tests read file() right after writing through fileRegistry(), so the default file backend
// keeps its data at this path under the scratch home.
class RegistryFile : public zt::test::Scratch {
protected:
    fs::path file() const { return home() / "registry" / "user.reg"; }
};

TEST_F(RegistryFile, IsWrittenInTheTextFormWithItsEscapes) {
    auto key = fileRegistry()->openKey("Software\\Kelvorn\\zettory\\exchange", true);
    // The string holds backslashes, quotes, a tab, two non-ASCII letters and two bytes that the
    // expected text shows as hex escapes. Backslashes and quotes are escaped and the tab becomes
    // \t, while the letters stay UTF-8 text.
    key->writeString("Source", "C:\\Brisel\\\"Ablage\"\tÄ€"_w + "\x01\x81");
    key->writeInteger("stdDest", 10);
    // An expandable string keeps quoted text behind str(2), Other values become hex bytes (hex:
    // for type number 3, hex(7): for 7), and the empty value name is written as @.
    key->writeValue("Path", RegValue{RegType::ExpandString, "%TEMP%", 0, {}});
    key->writeValue("", RegValue{RegType::Other, {}, 0, "\x01\xAB", 3});
    key->writeValue("List", RegValue{RegType::Other, {}, 0, "a", 7});
    // Every ancestor key gets its own bracketed section even without values, and each backslash
    // inside a key path is doubled.
    EXPECT_EQ(zt::test::readFile(file()),
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to \\\\User\n"
              "\n[Software]\n"
              "\n[Software\\\\Kelvorn]\n"
              "\n[Software\\\\Kelvorn\\\\zettory]\n"
              "\n[Software\\\\Kelvorn\\\\zettory\\\\exchange]\n"
              "\"Source\"=\"C:\\\\Brisel\\\\\\\"Ablage\\\"\\t\u00C4\u20AC\\x01\\x81\"\n"
              "\"stdDest\"=dword:0000000a\n"
              "\"Path\"=str(2):\"%TEMP%\"\n"
              "@=hex:01,ab\n"
              "\"List\"=hex(7):61\n");
}

// Puts each of the 256 byte values into a key name, value names and data, then rereads through a
// fresh registry and expects every byte back.
TEST_F(RegistryFile, EveryByteSurvivesInNamesAndData) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Key names cannot hold the separator; everything else can.
    std::string keyName = all;
    std::erase(keyName, '\\');
    auto key = fileRegistry()->openKey("Software\\" + keyName, true);
    key->writeString(all, all);
    key->writeValue("Expand" + all, RegValue{RegType::ExpandString, all, 0, {}});
    key->writeValue("Raw", RegValue{RegType::Other, {}, 0, all, 0x4242});

    std::string text = zt::test::readFile(file());
    EXPECT_TRUE(zt::text::fromUtf8(text).has_value()) << "the file is UTF-8 text";
    // A fresh registry parses the file again, and the upper-case first component still finds the
    // key written as Software.
    auto back = fileRegistry()->openKey("SOFTWARE\\" + keyName, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->readString(all), all);
    EXPECT_EQ(back->readValue("Expand" + all)->text, all);
    // The type number 0x4242 must survive the round trip along with the bytes.
    EXPECT_EQ(back->readValue("Raw"), (RegValue{RegType::Other, {}, 0, all, 0x4242}));
    EXPECT_EQ(fileRegistry()->openKey("Software", false)->subKeyNames(), std::vector<std::string>{keyName});
}

// The file uses Wine's own layout: CRLF line ends, a longer header comment, #arch and #time lines,
// a number after the key header, a hex list continued after a trailing backslash, a short dword
// and str(1). Each of these must be skipped or parsed, or the key below is not found.
TEST_F(RegistryFile, ReadsWhatWineWritesToo) {
    writeFile(file(),
         "WINE REGISTRY Version 2\r\n"
         ";; All keys relative to \\\\User\\\\S-1-5-21-0\r\n"
         "\r\n#arch=win32\r\n"
         "\r\n[Software\\\\ELO Digital\\\\Elo32.1\\\\Options] 1700000000\r\n"
         "#time=1d9a0b0c0d0e0f0\r\n"
         "\"ActiveUser\"=\"M\xC3\xBCller\"\r\n"
         "\"Flags\"=hex:00,01,\\\r\n"
         "  02,03\r\n"
         "\"Short\"=dword:ff\r\n"
         "\"Kind\"=str(1):\"x\"\r\n");
    auto key = fileRegistry()->openKey("Software\\ELO Digital\\Elo32.1\\Options", false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readString("ActiveUser"), "Müller"_w);
    EXPECT_EQ(key->readValue("Flags")->raw, std::string("\x00\x01\x02\x03", 4));
    EXPECT_EQ(key->readInteger("Short"), 255);
    EXPECT_EQ(key->readString("Kind"), "x");
}

// Opening existing keys with creation allowed, under several spellings, and rewriting a value with
// equal data must leave the file untouched.
TEST_F(RegistryFile, OpeningAnExistingKeyWritesNothing) {
    fileRegistry()->openKey("Software\\Kelvorn\\zettory\\email", true)->writeInteger("Mask", 3);
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    ::usleep(20000);
    // The 20 ms pause before this point means any rewrite would carry a later modification time.
    auto registry = fileRegistry();
    for (const char* path : {"Software\\Kelvorn\\zettory\\email", "software\\kelvorn\\ZETTORY\\", "Software"})
        ASSERT_NE(registry->openKey(path, true), nullptr);
    // Writing what is there already changes nothing either.
    registry->openKey("Software\\Kelvorn\\zettory\\email", true)->writeInteger("Mask", 3);
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // Saves replace the file with a new one, as the changed inode in the batch test shows. An
    // equal inode and nanosecond mtime therefore mean the file was neither replaced nor modified.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// The file is readable and writable by its owner only, and its folder is open to the owner only.
TEST_F(RegistryFile, KeepsTheSettingsPrivate) {
    fileRegistry()->openKey("Software", true);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Each text breaks the format in one way. Reading and writing must both throw RegistryError, and
// the file must keep its exact bytes, so a damaged file is never overwritten.
TEST_F(RegistryFile, ACorruptFileIsReportedAndLeftAlone) {
    const std::string valid = "WINE REGISTRY Version 2\n[Software]\n";
    const std::string cases[] = {
        "REGEDIT4\n[Software]\n",                 // another header
        valid + "\"a\"=\"unterminated\n",         // open quote
        valid + "\"a\"=dword:xyz\n",              // not a number
        valid + "\"a\"=\"x\" trailing\n",         // rubbish behind the value
        valid + "\"a\"=\"\xFF\"\n",               // not UTF-8
        valid + "\"a\"=\"\xE4\xB8\xAD\"\n",       // no Windows-1252 form
        valid + "\"a\"=qword:1\n",                // a type this file does not know
        "WINE REGISTRY Version 2\n\"a\"=\"x\"\n", // a value outside every key
        valid + "[Software\\\\\\\\x]\n",          // an empty key name
    };
    for (const auto& text : cases) {
        writeFile(file(), text);
        auto registry = fileRegistry();
        EXPECT_THROW(registry->openKey("Software", true), RegistryError) << text;
        EXPECT_THROW(registry->openKey("Software\\New", true), RegistryError) << text;
        EXPECT_EQ(zt::test::readFile(file()), text);
    }
}

// Something that is no file in the file's place is refused at once: a fifo
// would otherwise hold the program until someone writes into it.
TEST_F(RegistryFile, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    // mkfifo needs the folder, so it is made first.
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_THROW(fileRegistry()->openKey("Software", false), RegistryError);
    ASSERT_EQ(::unlink(file().c_str()), 0);
    // A fifo at the lock file's path is refused the same way when creating a key needs the lock.
    ASSERT_EQ(::mkfifo((file().string() + ".lock").c_str(), 0600), 0);
    EXPECT_THROW(fileRegistry()->openKey("Software\\Neu", true), RegistryError);
}

TEST_F(RegistryFile, AKeyNestedTooDeepIsRefusedAndTheFileLeftAlone) {
    std::string path = "Software";
    // Each round adds an escaped separator and a k, so the path has 64 levels counting Software,
    // the deepest a key may nest.
    for (int level = 2; level <= 64; ++level) path += "\\\\k";
    const std::string deepest = "WINE REGISTRY Version 2\n[" + path + "]\n\"a\"=\"b\"\n";
    writeFile(file(), deepest);
    // At exactly 64 levels the file still reads, and Software lists its one child.
    EXPECT_EQ(fileRegistry()->openKey("Software", false)->subKeyNames(), std::vector<std::string>{"k"});

    // Far deeper than the stack could walk key by key.
    std::string hostile = "WINE REGISTRY Version 2\n[Software]\n\"x\"=\"1\"\n[Software";
    for (int level = 0; level < 50000; ++level) hostile += "\\\\k";
    hostile += "]\n";
    // There are two files: the deepest valid key with one more level, 65 in all, and one whose
    // last header nests over 50000 levels.
    for (const std::string& text : {deepest.substr(0, deepest.find(']')) + "\\\\k]\n", hostile}) {
        writeFile(file(), text);
        auto registry = fileRegistry();
        try {
            registry->openKey("Software", false);
            ADD_FAILURE() << "a key deeper than 64 levels was read";
        } catch (const RegistryError& e) {
            // The message must carry the damaged-file text followed by a line number.
            EXPECT_NE(std::string(e.what()).find("ist beschädigt (Zeile "_w), std::string::npos) << e.what();
        }
        EXPECT_THROW(registry->openKey("Software\\New", true), RegistryError);
        // Writing is refused too, whether alone or inside a batch, and the file keeps its bytes.
        EXPECT_THROW(registry->batch([](Registry& r) { r.openKey("Software\\New", true); }), RegistryError);
        EXPECT_EQ(zt::test::readFile(file()), text);
    }
}

// Writes 1000 values and a second key in one batch; the inode stays the same while the batch runs
// and differs once it has ended.
TEST_F(RegistryFile, ABatchReplacesTheFileOnceAtItsEnd) {
    auto registry = fileRegistry();
    registry->openKey("Software\\Kelvorn\\zettory\\rules", true);
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    registry->batch([&](Registry& inBatch) {
        auto key = inBatch.openKey("Software\\Kelvorn\\zettory\\rules", true);
        for (int n = 1; n <= 1000; ++n) key->writeString("Name" + std::to_string(n), "Regel");
        inBatch.openKey("Software\\Kelvorn\\zettory\\email", true)->writeInteger("Mask", 1);
        struct stat during {};
        ASSERT_EQ(::stat(file().c_str(), &during), 0);
        EXPECT_EQ(during.st_ino, before.st_ino) << "nothing is written before the batch ends";
    });
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    auto again = fileRegistry();
    EXPECT_EQ(again->openKey("Software\\Kelvorn\\zettory\\rules", false)->valueNames().size(), 1000u);
    EXPECT_EQ(again->openKey("Software\\Kelvorn\\zettory\\email", false)->readInteger("Mask"), 1);
}

// Inside a batch, a write through a second fileRegistry() throws instead of blocking on the lock
// this same process holds. A read through it needs no lock and sees the file as stored before the
// batch.
TEST_F(RegistryFile, AWriteThroughAnotherRegistryInsideABatchFailsInsteadOfWaitingForItself) {
    auto registry = fileRegistry();
    registry->batch([&](Registry& inBatch) {
        inBatch.openKey("Software\\A", true);
        EXPECT_THROW(fileRegistry()->openKey("Software\\B", true), RegistryError);
        EXPECT_FALSE(fileRegistry()->keyExists("Software\\A")) << "reading needs no lock";
    });
    EXPECT_TRUE(fileRegistry()->keyExists("Software\\A"));
    EXPECT_FALSE(fileRegistry()->keyExists("Software\\B"));
}

// Looking up a key without creation on a missing file returns null and makes no folder; only
// creation makes the file.
TEST_F(RegistryFile, ReadingMakesNoFolders) {
    auto registry = fileRegistry();
    EXPECT_EQ(registry->openKey("Software", false), nullptr);
    EXPECT_FALSE(registry->keyExists("Software"));
    EXPECT_FALSE(fs::exists(file().parent_path()));
    EXPECT_NE(registry->openKey("Software", true), nullptr);
    EXPECT_TRUE(fs::exists(file()));
}

// One registry object serves every round, so it must not reuse an earlier parse when the key is
// opened again.
TEST_F(RegistryFile, AFileChangedInPlaceIsReadAgain) {
    // Same size, same inode, within the same second: only a fresh read tells.
    auto registry = fileRegistry();
    for (const char* value : {"1", "2", "3"}) {
        writeFile(file(), std::string("WINE REGISTRY Version 2\n[Software]\n\"useOutbox\"=\"") + value + "\"\n");
        EXPECT_EQ(registry->openKey("Software", false)->readString("useOutbox"), value);
    }
}

// A missing file and a zero-byte file both read as a registry without keys, and creation on the
// empty file works.
TEST_F(RegistryFile, AnEmptyOrMissingFileIsAnEmptyRegistry) {
    EXPECT_FALSE(fileRegistry()->keyExists("Software"));
    writeFile(file(), "");
    EXPECT_FALSE(fileRegistry()->keyExists("Software"));
    EXPECT_NE(fileRegistry()->openKey("Software", true), nullptr);
    EXPECT_TRUE(fileRegistry()->keyExists("Software"));
}

// With a path below dir()/missing, reading finds nothing and creating a key throws RegistryError.
TEST_F(RegistryFile, AFolderThatCannotBeWrittenFailsTheWrite) {
    auto registry = fileRegistry((dir() / "missing" / "user.reg").string());
    EXPECT_EQ(registry->openKey("Software", false), nullptr);
    EXPECT_THROW(registry->openKey("Software", true), RegistryError);
}

// Runs body in a child process; true when it finished without an exception.
template <class Body>
pid_t inChild(Body body) {
    // The child exits with 0 when body returns true, 2 when it returns false and 1 when it throws.
    // _exit skips the destructors and exit handlers copied from the test process.
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body() ? 0 : 2;
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

bool succeeded(pid_t pid) {
    int status = 0;
    // Only a normal exit with code 0 counts; a failed waitpid, a signal, or codes 1 or 2 all give
    // false.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child saves through its own registry. This process must see that save only through keys
// opened afterwards, not through the key opened before the fork.
TEST_F(RegistryFile, ASaveInOneProgramIsSeenByTheOtherAtItsNextOpen) {
    const std::string email = "Software\\Kelvorn\\zettory\\email";
    auto registry = fileRegistry();
    auto before = registry->openKey(email, true);

    ASSERT_TRUE(succeeded(inChild([&] {
        fileRegistry()->openKey(email, true)->writeInteger("stdDest", 42);
        return true;
    })));
    EXPECT_FALSE(before->valueExists("stdDest"));
    EXPECT_EQ(registry->openKey(email, false)->readInteger("stdDest"), 42);

    // A key opened without creation can still write, and the child then reads both values from the
    // file.
    registry->openKey(email, false)->writeString("HTML", "0");
    EXPECT_TRUE(succeeded(inChild([&] {
        auto key = fileRegistry()->openKey(email, false);
        return key && key->readString("HTML") == "0" && key->readInteger("stdDest") == 42;
    })));
}

// Six processes each write 50 values at once through their own registry objects. Afterwards every
// value must be in the file, so no save may drop another process's values.
TEST_F(RegistryFile, ConcurrentWritersInSeveralProcessesLoseNothing) {
    constexpr int kProcesses = 6;
    constexpr int kValues = 50;
    // This is a start gate: a read on gate[0] blocks until no process holds gate[1] open any more.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    children.reserve(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(inChild([&] {
            ::close(gate[1]);
            char c;
            // All start together when the gate closes (end of file).
            if (::read(gate[0], &c, 1) < 0) return false;
            auto registry = fileRegistry();
            for (int v = 0; v < kValues; ++v) {
                // Half the writers share one key, the others each have their own.
                std::string key = p % 2 ? "Software\\shared" : "Software\\own" + std::to_string(p);
                registry->openKey(key, true)->writeInteger("p" + std::to_string(p) + "v" + std::to_string(v), v);
            }
            return true;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) EXPECT_TRUE(succeeded(child));

    auto registry = fileRegistry();
    for (int p = 0; p < kProcesses; ++p) {
        std::string path = p % 2 ? "Software\\shared" : "Software\\own" + std::to_string(p);
        auto key = registry->openKey(path, false);
        ASSERT_NE(key, nullptr) << path;
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(key->readValue("p" + std::to_string(p) + "v" + std::to_string(v)),
                      (RegValue{RegType::Dword, {}, static_cast<std::uint32_t>(v), {}}));
    }
    // No temporary files are left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file().parent_path())) ++files;
    EXPECT_EQ(files, 2);  // user.reg and user.reg.lock
}

}  // namespace
