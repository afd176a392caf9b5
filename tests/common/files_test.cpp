/*
 * Tests for the common file helpers: choosing a private temporary folder, numbered temporary
 * files, a filing's list of its files, saving attachments, renaming inline pictures, copying
 * stored files, the EML export and the marker names. FilesTest puts a recording UI, the process
 * environment and local files in place before each test, and restores them afterwards, so a test
 * that swaps in a fixed environment or failing files does not leak into the next. Fault injection
 * comes from FailingFiles, and the automation server is played by small fake objects whose calls
 * the tests inspect. privateFolder points TEMP at the scratch tmp folder so that the temporary
 * folders made here stay inside the scratch tree.
 */
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "zettory/common/client_library.h"
#include "zettory/common/eml_export.h"
#include "zettory/common/markers.h"
#include "zettory/common/picture_names.h"
#include "zettory/common/stored_files.h"
#include "zettory/common/temp_files.h"
#include "zettory/common/types.h"
#include "zettory/platform/env.h"
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/test/failing_files.h"
#include "zettory/test/files.h"
#include "zettory/test/pictures.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::common {
namespace {

namespace fs = std::filesystem;
using namespace zt::text::literals;

// What lies in a folder, the private folder's mark aside.
std::set<std::string> inhalt(const fs::path& folder) {
    // The private folder's mark is left out, so a freshly made private folder compares equal to an
    // empty set.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != zt::platform::PrivateTempFolder::Mark) names.insert(e.path().filename().string());
    return names;
}

std::string w(const fs::path& p) { return zt::text::fromUtf8Lossy(p.string()); }

class FilesTest : public zt::test::Scratch {
protected:
    // Scratch::SetUp runs first because tmp(), dir() and home() depend on it; tmp is created
    // because privateFolder sets TEMP to it.
    void SetUp() override {
        Scratch::SetUp();
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        zt::platform::setCurrentEnvironment(zt::platform::processEnvironment());
        zt::platform::setFiles(zt::platform::localFiles());
        fs::create_directories(tmp());
    }
    // Resets each global this file changes: the EML hook, the marker list and the program's
    // temporary folders, as well as files, environment and UI. Scratch::TearDown runs last, after
    // the temporary folders are removed.
    void TearDown() override {
        zt::platform::setFiles(zt::platform::localFiles());
        zt::platform::setCurrentEnvironment(zt::platform::processEnvironment());
        zt::platform::setUi(nullptr);
        setzeEmlFromMailItem({});
        MarkerListe.clear();
        zt::platform::removeProgramTempFolders();
        Scratch::TearDown();
    }
    void environment(std::initializer_list<std::pair<const char*, const char*>> vars) {
        zt::platform::setCurrentEnvironment(zt::platform::fixedEnvironment(vars));
    }
    // A private temporary folder below the scratch folder's tmp.
    fs::path privateFolder() {
        // t keeps the string that the environment entry points to through c_str.
        std::string t = tmp().string();
        environment({{"TEMP", t.c_str()}});
        fs::path folder = gibTempOrdner(true, true);
        // The real environment comes back at once; the folder already made stays valid for the
        // caller.
        zt::platform::setCurrentEnvironment(zt::platform::processEnvironment());
        return folder;
    }

    // Shared with the platform through setUi: tests fill chosenFolders to answer folder dialogs,
    // and count events to see how many dialogs were shown.
    std::shared_ptr<zt::platform::RecordingUi> ui;
};

TEST_F(FilesTest, TemporaryFolderIsAPrivateFolderBelowTheFirstVariableSet) {
    const std::string a = (dir() / "a").string(), b = (dir() / "b").string(), c = (dir() / "c").string();
    // A name without a Windows-1252 form must reach the file system unchanged.
    const std::string fremd = (dir() / "temp-临时").string();
    for (const auto& f : {a, b, c, fremd}) fs::create_directories(f);
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> env;
        std::string parent;
    };
    // With a trailing separator the expected parent is still a, so the slash must not change the
    // parent path.
    const std::string aSlash = a + "/";
    // The first case shows TEMP winning over TMP and TMPDIR, the second shows an empty TEMP
    // counting as unset so TMP (b) is used, and the third shows TMPDIR alone being enough.
    const Case cases[] = {
        {{{"TEMP", aSlash.c_str()}, {"TMP", b.c_str()}, {"TMPDIR", c.c_str()}}, a},
        {{{"TEMP", ""}, {"TMP", b.c_str()}, {"TMPDIR", c.c_str()}}, b},
        {{{"TMPDIR", c.c_str()}}, c},
        {{{"TEMP", fremd.c_str()}, {"TMP", b.c_str()}}, fremd},
    };
    for (const auto& k : cases) {
        environment(k.env);
        fs::path folder = gibTempOrdner(true, true);
        ASSERT_FALSE(folder.empty()) << k.parent;
        EXPECT_EQ(folder.parent_path(), fs::path(k.parent));
        // Only the permission bits are compared: the private folder must be rwx for its owner and
        // closed to everyone else.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(gibTempOrdner(true, true), folder) << "one private folder per parent";
    }
    environment({});
    // With none of the variables set, the folder is made below /tmp.
    EXPECT_EQ(gibTempOrdner(true, true).parent_path(), fs::path("/tmp"));
    EXPECT_TRUE(ui->events().empty());
}

// The first argument false leaves the environment unused. With true as the second argument no
// dialog may be shown, so the result is empty and events stays empty.
TEST_F(FilesTest, WithoutTheEnvironmentTheUserChoosesOrNothingIsFound) {
    const std::string chosen = (dir() / "gewählt").string();
    fs::create_directories(chosen);
    EXPECT_EQ(gibTempOrdner(false, true), fs::path());
    EXPECT_TRUE(ui->events().empty());

    // One chosen folder answers the first dialog; the second dialog finds none left and counts as
    // cancelled, which makes two events in all.
    ui->chosenFolders = {zt::text::fromUtf8(chosen)};
    EXPECT_EQ(gibTempOrdner(false, false).parent_path(), fs::path(chosen));
    EXPECT_EQ(gibTempOrdner(false, false), fs::path());  // cancelled
    EXPECT_EQ(ui->events().size(), 2u);

    // A folder in which no private folder can be made counts as none; the
    // user, asked instead, starts from it.
    const std::string missing = (dir() / "fehlt").string();
    // TEMP names a folder that does not exist. The automatic call gives empty, and the interactive
    // call shows the third dialog, which starts at that folder and finds no answer.
    environment({{"TEMP", missing.c_str()}});
    EXPECT_EQ(gibTempOrdner(true, true), fs::path());
    EXPECT_EQ(gibTempOrdner(true, false), fs::path());
    ASSERT_EQ(ui->events().size(), 3u);
    EXPECT_EQ(ui->events()[2].folder, fs::path(missing));
}

// klmsg1 and klmsg2 are taken and klmsg3 is a link, so the first free number is 4. Numbering is
// per extension, so the eml file starts again at 1.
TEST_F(FilesTest, TemporaryFilesTakeTheFirstFreeNumberPerExtension) {
    fs::path folder = privateFolder();
    ASSERT_FALSE(folder.empty());
    zt::test::writeFile(folder / "klmsg1.txt", "x");
    zt::test::writeFile(folder / "klmsg2.txt", "x");
    // Someone else's link in the folder is passed over, never written through.
    zt::test::writeFile(dir() / "fremd.txt", "fremd");
    fs::create_symlink(dir() / "fremd.txt", folder / "klmsg3.txt");

    // CRLF and an umlaut in Windows-1252 must come back byte for byte, with no newline
    // translation.
    const std::string text = "Grüße\r\nZeile 2"_w;
    fs::path name = schreibeTempDatei(text, "txt", folder, true, false);
    EXPECT_EQ(name, folder / "klmsg4.txt");
    EXPECT_EQ(zt::test::readFile(name), text);
    // The link's target keeps its content, which shows that the write did not go through the link.
    EXPECT_EQ(zt::test::readFile(dir() / "fremd.txt"), "fremd");

    EXPECT_EQ(schreibeTempDatei("", "eml", folder, true, false), folder / "klmsg1.eml");
    EXPECT_TRUE(fs::is_regular_file(folder / "klmsg1.eml"));
    EXPECT_EQ(fs::file_size(folder / "klmsg1.eml"), 0u);

    // The last argument true reserves a name without making the file, so a second call finds the
    // same number free again.
    fs::path reserved = schreibeTempDatei("", "mht", folder, true, true);
    EXPECT_EQ(reserved, folder / "klmsg1.mht");
    EXPECT_FALSE(fs::exists(reserved));
    EXPECT_EQ(schreibeTempDatei("", "mht", folder, true, true), reserved);
}

// A filing notes each file it makes and deletes them in whatever order it
// is done with them; what it still holds at the end is exactly what is left.
TEST_F(FilesTest, TemporaryFilesOfAFilingGoInAnyOrder) {
    // A file noted twice is still one entry. benenneUm swaps the noted name after the rename on
    // disk, and loesche both deletes the file and forgets it.
    fs::path folder = privateFolder();
    ASSERT_FALSE(folder.empty());
    TempDateien dateien;
    std::vector<fs::path> alle;
    for (int i = 0; i < 6; ++i) {
        alle.push_back(folder / ("a" + std::to_string(i)));
        zt::test::writeFile(alle.back(), "x");
        dateien.merke(alle.back());
    }
    dateien.merke(alle[0]);  // noted twice, one file all the same
    zt::test::writeFile(folder / "b.$01", "x");
    dateien.merke(folder / "b.$01");
    fs::rename(folder / "b.$01", folder / "b.jpg");
    dateien.benenneUm(folder / "b.$01", folder / "b.jpg");

    // Deleted in an order unlike the order they were noted: indices 4, 0, 5, 2.
    for (int i : {4, 0, 5, 2}) dateien.loesche(alle[static_cast<std::size_t>(i)]);
    dateien.loesche(folder / "fremd");  // never noted: nothing to forget

    std::set<std::string> uebrig;
    // Iterating dateien gives the noted paths that remain; the disk must hold exactly these.
    for (const auto& d : dateien) uebrig.insert(d.filename().string());
    EXPECT_EQ(uebrig, (std::set<std::string>{"a1", "a3", "b.jpg"}));
    EXPECT_EQ(inhalt(folder), uebrig);
}

// Each section queues its own Create fault on the failing file layer before it calls
// schreibeTempDatei.
TEST_F(FilesTest, AFailedWriteAsksForAnotherFolderOrGivesUp) {
    fs::path folder = privateFolder();
    auto failing = std::make_shared<zt::platform::FailingFiles>();
    failing->addFault({zt::platform::FileOp::Create, 0, "", 1, std::errc::no_space_on_device});
    zt::platform::setFiles(failing);

    // Automatic: no dialog, the result and the caller's folder are empty.
    fs::path f = folder;
    // f is passed by reference; on giving up, both the result and f are cleared.
    EXPECT_EQ(schreibeTempDatei("text", "txt", f, true, false), fs::path());
    EXPECT_EQ(f, fs::path());
    EXPECT_TRUE(ui->events().empty());
    EXPECT_TRUE(inhalt(folder).empty());

    // Interactive: the chosen folder is searched for a free number again.
    const fs::path other = dir() / "anders";
    fs::create_directories(other);
    // The dialog answers with other, in which a new private folder is made and numbering starts
    // again at klmsg1.
    ui->chosenFolders = {w(other)};
    failing->addFault({zt::platform::FileOp::Create, 0, "", 1, std::errc::no_space_on_device});
    f = folder;
    fs::path name = schreibeTempDatei("text", "txt", f, false, false);
    ASSERT_FALSE(name.empty());
    // The chooser started at the folder that failed, not at its private folder.
    ASSERT_EQ(ui->events().size(), 1u);
    // The dialog starts at tmp, the parent of the private folder that failed.
    EXPECT_EQ(ui->events()[0].folder, folder.parent_path());
    EXPECT_EQ(f.parent_path(), other);
    EXPECT_EQ(name, f / "klmsg1.txt");
    EXPECT_EQ(zt::test::readFile(name), "text");
    EXPECT_TRUE(inhalt(folder).empty()) << "nothing half written stays behind";

    // Cancelled after a failure: empty.
    failing->addFault({zt::platform::FileOp::Create, 0, "", 1, std::errc::io_error});
    f = folder;
    EXPECT_EQ(schreibeTempDatei("text", "txt", f, false, false), fs::path());
    EXPECT_EQ(f, fs::path());
}

// The server's attachment: CopyOut writes its content to folder + name.
class FakeAttachment : public zt::automation::DispatchObject {
public:
    // Records the arguments of every call, then throws when fail is set. Otherwise it writes
    // content to folder/name, and throws for any name with a directory part or equal to "..", so
    // saving only works if the caller passes a bare file name.
    explicit FakeAttachment(std::string content, bool fail = false) {
        method("CopyOut", [this, content = std::move(content), fail](std::vector<zt::automation::Value>& args) {
            calls.push_back(args);
            if (fail) throw zt::automation::AutomationError("CopyOut fehlgeschlagen");
            auto folder = arg(args, 0).asPath().path;
            auto name = arg(args, 1).asPath().path;
            if (name.has_parent_path() || name.filename() == "..")
                throw zt::automation::AutomationError("Name mit Pfad");
            std::ofstream(folder / name, std::ios::binary) << content;
            return zt::automation::Value();
        });
    }
    std::string className() const override { return "Attachment"; }
    std::vector<std::vector<zt::automation::Value>> calls;
};

// Traversal, absolute, drive, empty and dot names, a name that already exists and a duplicate must
// each be saved under a bare, distinct disk name inside folder. The display name keeps the
// original.
TEST_F(FilesTest, HostileAndCollidingAttachmentNamesStayInsideTheFolder) {
    fs::path folder = privateFolder();
    const std::string hostile[] = {"../../evil.txt", "..\\..\\evil.txt", "/etc/passwd", "sub/dir/x.pdf",
                                   "C:\\Windows\\win.ini", ".", "..", "", "klmsg1.txt", "Bericht.pdf",
                                   "Bericht.pdf", "Ärger\x01.doc"_w};
    zt::test::writeFile(folder / "klmsg1.txt", "Nachricht");
    // A snapshot of dir()'s top level; if it is unchanged afterwards, nothing was written outside
    // the private folder.
    const auto before = inhalt(dir());

    std::vector<zt::platform::DiskName> saved;
    for (const auto& name : hostile) {
        auto attachment = std::make_shared<FakeAttachment>("Inhalt " + name);
        zt::platform::DiskName d;
        ASSERT_TRUE(speichereAnhang(attachment, folder, name, d)) << name;
        EXPECT_EQ(d.display, name);
        EXPECT_FALSE(d.disk.has_parent_path()) << d.disk;
        ASSERT_EQ(attachment->calls.size(), 1u);
        EXPECT_EQ(attachment->calls[0][0].asPath().path, folder);
        EXPECT_EQ(zt::test::readFile(folder / d.disk), "Inhalt " + name);
        saved.push_back(d);
    }
    std::set<fs::path> distinct;
    for (const auto& d : saved) distinct.insert(d.disk);
    // Twelve names, two of them alike ("Bericht.pdf"), still give twelve distinct disk names.
    EXPECT_EQ(distinct.size(), std::size(hostile));
    EXPECT_EQ(zt::test::readFile(folder / "klmsg1.txt"), "Nachricht");
    EXPECT_EQ(inhalt(dir()), before);

    for (const auto& d : saved) EXPECT_TRUE(loescheDatei(folder / d.disk));
    EXPECT_TRUE(loescheDatei(folder / "klmsg1.txt"));
    EXPECT_TRUE(inhalt(folder).empty());
    // A file already gone and an empty path both count as deleted.
    EXPECT_TRUE(loescheDatei(folder / "schon-weg.txt"));
    EXPECT_TRUE(loescheDatei(fs::path()));
}

// A throwing CopyOut, a null attachment and an empty folder each give false and leave no file
// behind.
TEST_F(FilesTest, AFailedCopyOutLeavesNothingBehind) {
    fs::path folder = privateFolder();
    zt::platform::DiskName d;
    EXPECT_FALSE(speichereAnhang(std::make_shared<FakeAttachment>("x", true), folder, "a.pdf", d));
    EXPECT_FALSE(speichereAnhang(nullptr, folder, "a.pdf", d));
    EXPECT_FALSE(speichereAnhang(std::make_shared<FakeAttachment>("x"), fs::path(), "a.pdf", d));
    EXPECT_TRUE(inhalt(folder).empty());
}

// A 1x1 24-bit bitmap: 14 header bytes, 40 info header bytes and one pixel row of 3 bytes padded
// to 4, which makes 58.
std::string bitmapBytes() {
    std::string b(58, '\0');
    // Writes v little-endian over n bytes starting at at.
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 58, 4);   // file size
    put(10, 54, 4);  // pixel data offset
    put(14, 40, 4);  // info header size
    put(18, 1, 4);   // width
    put(22, 1, 4);   // height
    put(26, 1, 2);   // planes
    put(28, 24, 2);  // bits per pixel
    put(34, 4, 4);   // image size
    return b;
}

// Only names ending in "$" plus a suffix are renamed to the extension found from their content;
// "bild.$xy", "$1" and "bild.jpg" keep their names. Empty content gives jpg.
TEST_F(FilesTest, InlinePicturesGetTheExtensionOfTheirContent) {
    fs::path folder = privateFolder();
    struct Case {
        std::string name, content, expected;
    };
    const Case cases[] = {
        {"image001.$01", zt::test::smallJpeg(), "image001.jpg"},
        {"bmp.$02", bitmapBytes(), "bmp.png"},
        {"png.$03", "\x89PNG\r\n\x1a\n rest", "png.gif"},
        {"gif.$04", "GIF89a rest", "gif.gif"},
        {"leer.$05", "", "leer.jpg"},
        {"ohnepunkt$06", "", "ohnepunktjpg"},
        {"bild.$xy", zt::test::smallJpeg(), "bild.$xy"},
        {"$1", "", "$1"},
        {"bild.jpg", zt::test::smallJpeg(), "bild.jpg"},
    };
    for (const auto& c : cases) {
        zt::test::writeFile(folder / c.name, c.content);
        fs::path name = c.name;
        korrigiereBildname(name, folder);
        EXPECT_EQ(name, fs::path(c.expected)) << c.name;
        // The content must be under the expected name unchanged, whether the file was renamed or
        // not.
        EXPECT_EQ(zt::test::readFile(folder / c.expected), c.content) << c.name;
    }

    // Taken names are passed over; a display name with the same ending follows.
    zt::test::writeFile(folder / "taken.jpg", "alt");
    zt::test::writeFile(folder / "taken.2.jpg", "alt");
    zt::test::writeFile(folder / "taken.$01", zt::test::smallJpeg());
    fs::path name = "taken.$01";
    std::string display = "Bild Ä.$01"_w;
    korrigiereBildname(name, folder, &display);
    EXPECT_EQ(name, fs::path("taken.3.jpg"));
    EXPECT_EQ(display, "Bild Ä.3.jpg"_w);
    EXPECT_EQ(zt::test::readFile(folder / "taken.jpg"), "alt");
    EXPECT_FALSE(fs::exists(folder / "taken.$01"));
    // Many pictures of one name: each takes the next number.
    for (int k = 4; k <= 40; ++k) {
        zt::test::writeFile(folder / "taken.$01", zt::test::smallJpeg());
        name = "taken.$01";
        korrigiereBildname(name, folder);
        EXPECT_EQ(name, fs::path("taken." + std::to_string(k) + ".jpg"));
    }

    // A rename that fails leaves the old name.
    auto failing = std::make_shared<zt::platform::FailingFiles>();
    // With every rename failing, the name and the file on disk stay as they were.
    failing->addFault({zt::platform::FileOp::Rename, 0, "", -1, std::errc::permission_denied});
    zt::platform::setFiles(failing);
    zt::test::writeFile(folder / "fest.$01", "");
    name = "fest.$01";
    korrigiereBildname(name, folder);
    EXPECT_EQ(name, fs::path("fest.$01"));
    EXPECT_TRUE(fs::exists(folder / "fest.$01"));
}

TEST_F(FilesTest, StoredFilesAreCopiedFromTheFirstPathThatExists) {
    // drives.map lines are tab separated: a root, then a folder below home() that stands for it.
    // Here "C:" maps to drive_c and "\\C" to unc_c.
    zt::test::writeFile(home() / "drives.map", "C:\tdrive_c\n\\\\C\tunc_c\n");
    zt::test::writeFile(home() / "drive_c" / "msgs" / "0001.001", "erster");
    zt::test::writeFile(home() / "unc_c" / "msgs" / "0001.001", "zweiter");
    zt::test::writeFile(home() / "unc_c" / "msgs" / "0002.$01", "nur zweiter");
    fs::path folder = privateFolder();

    // Arguments: first path, second path, the suffix added to each, the extension of the copy, and
    // the target folder. 0001.001 exists under both roots, and the first path's file is taken.
    fs::path copy = kopiereInTemp("C:\\msgs\\0001", "\\\\C\\\\msgs\\0001", ".001", "tif", folder);
    EXPECT_EQ(copy, folder / "klmsg1.tif");
    EXPECT_EQ(zt::test::readFile(copy), "erster");
    // 0002.$01 exists only under the second root, so that copy is used. Its extension wav starts
    // its own numbering at 1.
    copy = kopiereInTemp("C:\\msgs\\0002", "\\\\C\\\\msgs\\0002", ".$01", "wav", folder);
    EXPECT_EQ(copy, folder / "klmsg1.wav");
    EXPECT_EQ(zt::test::readFile(copy), "nur zweiter");
    // An empty second path is allowed; tif is already at 1, so this copy is klmsg2.tif.
    EXPECT_EQ(kopiereInTemp("C:\\msgs\\0001", "", ".001", "tif", folder), folder / "klmsg2.tif");
    EXPECT_EQ(kopiereInTemp("C:\\msgs\\0003", "\\\\C\\\\msgs\\0003", ".001", "tif", folder), fs::path());
    // Outside the mapped roots nothing is read.
    EXPECT_EQ(kopiereInTemp("C:\\..\\drives", "D:\\x", ".map", "txt", folder), fs::path());
    EXPECT_EQ(kopiereInTemp("C:\\msgs\\0001", "", ".001", "tif", fs::path()), fs::path());
}

class FakeMailItem : public zt::automation::DispatchObject {
public:
    std::string className() const override { return "MailItem"; }
};

TEST_F(FilesTest, EmlExportMovesTheLibrarysFileToTheTarget) {
    fs::path folder = privateFolder();
    const fs::path target = folder / "klmsg1.eml";
    auto item = std::make_shared<FakeMailItem>();
    // The target already holds "alt". With no export hook set, every call fails and leaves it in
    // place.
    zt::test::writeFile(target, "alt");
    EXPECT_FALSE(speichereEml(item, target));
    EXPECT_FALSE(speichereEml(item, target)) << "every time";

    const fs::path libraryFolder = dir() / "bibliothek";
    zt::automation::ObjectPtr seen;
    setzeEmlFromMailItem([&](const zt::automation::ObjectPtr& mail) -> std::optional<fs::path> {
        seen = mail;
        zt::test::writeFile(libraryFolder / "export.eml", "From: a\r\n\r\nText");
        return libraryFolder / "export.eml";
    });
    // The hook receives the same mail object. The library's file replaces the target's content and
    // is gone afterwards, so it was moved rather than copied.
    EXPECT_TRUE(speichereEml(item, target));
    EXPECT_EQ(seen, item);
    EXPECT_EQ(zt::test::readFile(target), "From: a\r\n\r\nText");
    EXPECT_FALSE(fs::exists(libraryFolder / "export.eml"));
    EXPECT_FALSE(speichereEml(item, fs::path()));

    // A hook that gives no path, or one that throws, gives false.
    setzeEmlFromMailItem([](const zt::automation::ObjectPtr&) { return std::optional<fs::path>(); });
    EXPECT_FALSE(speichereEml(item, target));

    setzeEmlFromMailItem([&](const zt::automation::ObjectPtr&) -> std::optional<fs::path> {
        throw zt::automation::AutomationError("Export fehlgeschlagen");
    });
    EXPECT_FALSE(speichereEml(item, target));

    // A link in place of the library's file is not carried into the archive.
    zt::test::writeFile(dir() / "geheim.txt", "geheim");
    fs::create_symlink(dir() / "geheim.txt", libraryFolder / "link.eml");
    setzeEmlFromMailItem([&](const zt::automation::ObjectPtr&) -> std::optional<fs::path> {
        return libraryFolder / "link.eml";
    });
    EXPECT_FALSE(speichereEml(item, target));
    EXPECT_TRUE(fs::is_symlink(libraryFolder / "link.eml"));
}

// Marker names come from FlagNN keys in the [MarkFlags] section, and index 0 is Flag01.
TEST_F(FilesTest, MarkerNamesAreReadFromTheServersMarkerFile) {
    const fs::path file = home() / "drive_c" / "Brisel" / "Clients" / "Windows" / "sarvo!.ger";
    const std::string path = "C:\\Brisel\\" + std::string(MarkerDatei);
    zt::test::writeFile(file, "[MarkFlags]\r\nFlag01=(Ohne)\r\nFlag02=Wichtig\r\nFlag04=Vier\r\n");
    leseMarker(path);
    // Flag03 is missing, so reading stops after Flag02 and Flag04 never counts.
    EXPECT_EQ(MarkerListe, (std::vector<std::string>{"", "Wichtig"}));
    EXPECT_EQ(gibMarkerName(0), "");
    EXPECT_EQ(gibMarkerName(1), "Wichtig");
    // An index outside the list, 2 or -1, gives the number itself as text.
    EXPECT_EQ(gibMarkerName(2), "2");
    EXPECT_EQ(gibMarkerName(-1), "-1");

    // The section and key names are matched whatever their case, and Flag01 to Flag13 give
    // thirteen entries, with Flag10 at index 9.
    std::string many = "[markflags]\r\nflag01=Erste\r\nFlag02=(Ohne)\r\n";
    for (int k = 3; k <= 12; ++k)
        many += (k < 10 ? "Flag0" : "Flag") + std::to_string(k) + "=M" + std::to_string(k) + "\r\n";
    many += "Flag13=Grün\r\n"_w;
    zt::test::writeFile(file, many);
    leseMarker(path);
    ASSERT_EQ(MarkerListe.size(), 13u);
    EXPECT_EQ(MarkerListe[0], "Erste");
    EXPECT_EQ(MarkerListe[1], "(Ohne)");
    EXPECT_EQ(gibMarkerName(9), "M10");
    EXPECT_EQ(gibMarkerName(12), "Grün"_w);

    // Without the file the list is empty and every index falls back to its number.
    fs::remove(file);
    leseMarker(path);
    EXPECT_TRUE(MarkerListe.empty());
    EXPECT_EQ(gibMarkerName(1), "1");
    // A path that climbs out with ".." reads nothing.
    leseMarker("C:\\..\\..\\etc\\passwd");
    EXPECT_TRUE(MarkerListe.empty());
}

}  // namespace
}  // namespace zt::common
