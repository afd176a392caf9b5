/*
 * Tests two path helpers. The first is localJoin, which puts exactly one name under a folder and
 * returns an empty path for any name it refuses. The second is ServerPathMap, which turns server
 * paths (drive letters, UNC shares and "SRV:"-style prefixes) into local paths and back. The map
 * reads a tab-separated table from drives.map in home(); without that table, only C: is known,
 * under home()/drive_c. The longest matching prefix wins, names match in any case, and relative
 * folders lie under home(). Lines the map cannot parse are kept as problems() instead of stopping
 * the load.
 */
#include "zettory/platform/paths.h"

#include <fstream>

#include "zettory/platform/text.h"
#include "zettory/test/scratch.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;
using namespace zt::text::literals;

// An empty expected path means the join is refused: an empty folder, an empty name, "." or "..",
// any name holding a separator or "..", an absolute name or an embedded NUL.
TEST(LocalJoin, JoinsOneComponentAndKeepsTheRoot) {
    struct Case {
        fs::path folder, name, joined;
    };
    const Case cases[] = {
        {"/tmp", "klmsg1.txt", "/tmp/klmsg1.txt"},
        {"/tmp/", "klmsg1.txt", "/tmp/klmsg1.txt"},
        {"/", "klmsg1.txt", "/klmsg1.txt"},
        {"", "klmsg1.txt", ""},
        {"/tmp", "", ""},
        {"/tmp", ".", ""},
        {"/tmp", "..", ""},
        {"/tmp", "../x", ""},
        {"/tmp", "/etc/passwd", ""},
        {"/tmp", "a\\b", "/tmp/a\\b"},  // a backslash is an ordinary character here
        {"/tmp", std::string("a\0b", 3), ""},
    };
    // Folder and name are streamed on failure so the failing row can be found.
    for (const auto& c : cases) EXPECT_EQ(localJoin(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

class ServerPathMapTest : public test::Scratch {
protected:
    // ServerPathMap::load in the tests below picks this file up from home(); binary mode keeps
    // each "\r\n" exactly as written, so the parser meets both line-end styles.
    void writeTable(std::string_view lines) {
        std::ofstream(home() / "drives.map", std::ios::binary) << lines;
    }
};

TEST_F(ServerPathMapTest, WithoutATableDriveCLiesInTheHome) {
    auto map = ServerPathMap::load();
    // Without a table there is exactly one root, the default C: drive.
    ASSERT_EQ(map.roots().size(), 1u);
    EXPECT_EQ(map.toLocal("C:\\Brisel\\ARCHIVE\\USER1\\0001.001"),
              home() / "drive_c" / "Brisel" / "ARCHIVE" / "USER1" / "0001.001");
    // The drive letter matches in either case.
    EXPECT_EQ(map.toLocal("c:\\x"), home() / "drive_c" / "x");
    EXPECT_EQ(map.toLocal("D:\\x"), std::nullopt);
    // The free function gives the same answer as a map loaded from the same home.
    EXPECT_EQ(serverPathToLocal("C:\\x"), home() / "drive_c" / "x");
}

TEST_F(ServerPathMapTest, MapsDrivesAndSharesByTheirLongestPrefix) {
    writeTable("# Laufwerke der Testwelt\r\n"
               "C:\tdrive_c\r\n"
               "\\\\srv\\data\t/srv/data\n"
               "\\\\SRV\\Data\\ARCHIVE\\USER1\t/srv/user1\n"
               "\\\\C\tunc_c\n"
               "SRV:\tnetware\n"
               "\n");
    auto map = ServerPathMap::load();
    EXPECT_TRUE(map.problems().empty());
    struct Case {
        std::string server;
        std::optional<fs::path> local;
    };
    const Case cases[] = {
        {"C:\\a\\b.001", home() / "drive_c/a/b.001"},
        {"C:/a/b.001", home() / "drive_c/a/b.001"},
        {"C:a", home() / "drive_c/a"},
        {"C:\\", home() / "drive_c"},
        {"\\\\SRV\\DATA\\ARCHIVE\\x", fs::path("/srv/data/ARCHIVE/x")},
        {"\\\\srv\\data\\archive\\user1\\x", fs::path("/srv/user1/x")},
        // The UNC form of "C:\a\b" has an empty component after the host.
        {"\\\\C\\\\a\\b.001", home() / "unc_c/a/b.001"},
        {"C:\\a\\\\b\\.\\c", home() / "drive_c/a/b/c"},
        {"SRV:DATA\\x", home() / "netware/DATA/x"},
        {"C:\\Ablage\\Bücher.txt"_w, home() / "drive_c/Ablage/Bücher.txt"},
        {"\\\\srv\\other\\x", std::nullopt},
        {"\\\\other\\data\\x", std::nullopt},
        {"\\\\", std::nullopt},
        {"a\\b", std::nullopt},
        {"", std::nullopt},
        {"\\a\\b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(map.toLocal(c.server), c.local) << c.server;
}

TEST_F(ServerPathMapTest, RefusesEveryWayOut) {
    auto map = ServerPathMap::load();
    // Any ".." component is refused, even "C:\a\..\b", which would stay inside the root; so is the
    // 7-byte string with an embedded NUL.
    const std::string escapes[] = {"C:\\a\\..\\..\\etc\\passwd", "C:\\..", "C:\\a\\..\\b", "C:/../x",
                                   "\\\\C\\..\\x", std::string("C:\\a\0\\x", 7)};
    for (const auto& path : escapes)
        EXPECT_EQ(map.toLocal(path), std::nullopt) << path;
    // A name that merely holds dots is a name.
    EXPECT_EQ(map.toLocal("C:\\...\\a..b"), home() / "drive_c/.../a..b");
}

TEST_F(ServerPathMapTest, ToServerReportsTheServerPathOfALocalFile) {
    writeTable("C:\tdrive_c\n\\\\srv\\data\t/srv/data\nD:\\Daten\\\tdaten\n");
    auto map = ServerPathMap::load();
    EXPECT_EQ(map.toServer(home() / "drive_c/Brisel/ARCHIVE/0001.001"), "C:\\Brisel\\ARCHIVE\\0001.001");
    EXPECT_EQ(map.toServer(home() / "drive_c"), "C:\\");
    EXPECT_EQ(map.toServer(home() / "drive_c/"), "C:\\");
    EXPECT_EQ(map.toServer("/srv/data/x/y"), "\\\\srv\\data\\x\\y");
    EXPECT_EQ(map.toServer("/srv/data"), "\\\\srv\\data");
    EXPECT_EQ(map.toServer(home() / "daten/x"), "D:\\Daten\\x");
    EXPECT_EQ(map.toLocal("d:\\daten\\x"), home() / "daten/x");
    EXPECT_EQ(map.toServer(home() / "drive_c/Bücher"), "C:\\Bücher"_w);
    // ".." is refused, "drive_cx" only shares characters with "drive_c" and not a whole component,
    // and a local backslash would turn into a server separator, so each of these gives nothing.
    EXPECT_EQ(map.toServer(home() / "drive_c/../elsewhere"), std::nullopt);
    EXPECT_EQ(map.toServer(home() / "drive_cx/y"), std::nullopt);
    EXPECT_EQ(map.toServer(home() / "drive_c/a\\b"), std::nullopt);
    EXPECT_EQ(map.toServer("/tmp/x"), std::nullopt);

    // A round trip through toServer and toLocal must give back a non-ASCII name unchanged.
    auto server = map.toServer(home() / "drive_c/Ablage/Grüße.txt");
    ASSERT_TRUE(server);
    EXPECT_EQ(map.toLocal(*server), home() / "drive_c/Ablage/Grüße.txt");
}

TEST_F(ServerPathMapTest, ReportsLinesItCannotRead) {
    // Five lines: one valid, one without a tab, one with a relative prefix, one "\\" without a
    // host, and one D: line with an empty folder; that makes four problems and leaves a single
    // root.
    writeTable("C:\tdrive_c\nohne Tabulator\nrelativ\\pfad\tx\n\\\\\tnur_anfang\nD:\t\n");
    auto map = ServerPathMap::load();
    ASSERT_EQ(map.roots().size(), 1u);
    ASSERT_EQ(map.problems().size(), 4u);
    EXPECT_EQ(map.problems()[0], "Laufwerkstabelle, Zeile 2: erwartet wird „Präfix<Tab>Ordner“"_w);
    EXPECT_EQ(map.toLocal("D:\\x"), std::nullopt);

    // Entries passed to the constructor are checked like table lines: the unknown prefix becomes
    // one problem and only C: is kept.
    ServerPathMap given({{"C:", "/c"}, {"kein Laufwerk", "/y"}});
    EXPECT_EQ(given.roots().size(), 1u);
    EXPECT_EQ(given.problems().size(), 1u);
}

}  // namespace
}  // namespace zt::platform
