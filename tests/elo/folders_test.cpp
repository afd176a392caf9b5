/*
 * Tests the ELO folder helpers gibStrukturOrdner, gibOrdner and fuegeVerweiseEin against the
 * fixture's store. Every test starts from a base folder "Gesendet" below the root, with rights
 * "RBasis", and from a fresh connection. gibStrukturOrdner finds or builds user, initial-letter
 * and recipient folders below a base and returns the folder's id, or -1 when it fails. The
 * assertions read back paths, rights, flags and the store's call log.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "elo_fixture.h"
#include "zettory/common/types.h"

using namespace zt::text::literals;

namespace zt::elo::test {
namespace {

class Folders : public EloTest {
protected:
    void SetUp() override {
        EloTest::SetUp();
        // The base is made before connect() runs, and its rights text "RBasis" differs from every
        // rights text that the tests expect on new folders.
        basis = store->addFolder(se::RootId, "Gesendet", "RBasis");
        elo = connect();
        // The active user's id is part of the rights text that NewUserFolderRightsPassDown expects
        // on new folders.
        uid = store->activeUser();
    }

    // The store's path is converted to UTF-8 so that it compares with the UTF-8 literals in the
    // cases.
    std::string path(std::int32_t id) { return zt::text::toUtf8(store->pathOf(id)); }

    std::int32_t basis = 0;
    std::int32_t uid = 0;
    ObjectPtr elo;
};

TEST_F(Folders, PathByDepthAndInitial) {
    struct Case {
        std::int32_t depth;
        std::string recipient;
        const char* expected;  // UTF-8
    };
    // Depth 4 gives base, user and recipient with no letter level. Depth 5 adds a folder named
    // after the upper-cased first character. An empty recipient ends in "<unbekannt>" with no
    // letter folder.
    const Case cases[] = {
        {4, "mia@x.de", "¿Gesendet¿Anna¿mia@x.de"},
        {5, "mia@x.de", "¿Gesendet¿Anna¿M¿mia@x.de"},
        {5, "\xE4rger@x.de", "¿Gesendet¿Anna¿ä¿ärger@x.de"},  // only a to z are upper-cased
        {5, "", "¿Gesendet¿Anna¿<unbekannt>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The store keeps the folders of earlier cases, so every case after the first reuses the
        // user folder "Anna".
        store->setArchiveDepth(c.depth);
        std::int32_t id = gibStrukturOrdner(elo, "Anna", c.recipient, basis);
        ASSERT_GT(id, 0);
        EXPECT_EQ(path(id), c.expected);
        // The id must name a folder, not a document.
        EXPECT_TRUE(store->object(id)->folder);
        // A second call finds the same folder.
        EXPECT_EQ(gibStrukturOrdner(elo, "Anna", c.recipient, basis), id);
    }
    // An empty user name becomes "<unbekannt>" at the user level, and the letter level still takes
    // "X" from the recipient.
    EXPECT_EQ(path(gibStrukturOrdner(elo, "", "x@y.de", basis)), "¿Gesendet¿<unbekannt>¿X¿x@y.de");
}

TEST_F(Folders, NewUserFolderRightsPassDown) {
    struct Case {
        se::Client client;
        long long version;
        std::string expected;
    };
    // Only Professional at version 600000 gets the extra "L". Version 400000, or the Office
    // client, gets "RW". The expected rights text is these letters, then the active user's id,
    // then ",KY0".
    const Case cases[] = {
        {se::Client::Professional, 600000, "RWL"},
        {se::Client::Professional, 400000, "RW"},
        {se::Client::Office, 600000, "RW"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        store->setClient(c.client);
        store->setVersion(c.version);
        elo = connect();
        // A new user name per case forces new user, letter and recipient folders, so every case
        // checks rights on folders just made.
        std::string user = "U" + std::to_string(n++);
        std::int32_t id = gibStrukturOrdner(elo, user, "mia@x.de", basis);
        ASSERT_GT(id, 0);
        const std::string acl = c.expected + std::to_string(uid) + ",KY0";
        auto rcpt = *store->object(id);
        EXPECT_EQ(rcpt.acl, acl);
        EXPECT_EQ(store->object(rcpt.parent)->acl, acl);                          // letter
        EXPECT_EQ(store->object(store->object(rcpt.parent)->parent)->acl, acl);  // user
    }
    // The user is asked for only once the new folder could be prepared.
    auto log = calls();
    // This is the first logged call that mentions ActiveUserId. The call logged directly before it
    // must be PrepareObjectEx, and it cannot be the first entry.
    auto user = std::find_if(log.begin(), log.end(), [](const std::string& c) { return c.find("ActiveUserId") != std::string::npos; });
    ASSERT_NE(user, log.end());
    ASSERT_NE(user, log.begin());
    EXPECT_NE(std::prev(user)->find("PrepareObjectEx("), std::string::npos) << *std::prev(user);
}

TEST_F(Folders, OlderClientTakesTheTextChangeObjAclReturns) {
    store->setClient(se::Client::Office);
    store->setVersion(500224);
    elo = connect();
    // The store's ChangeObjAcl now answers with this text. For the Office client at version 500224
    // that answer becomes the folder's rights, even when it is empty.
    answer("ChangeObjAcl", Value("RZurueck"), std::nullopt, 0, 1);
    std::int32_t id = gibStrukturOrdner(elo, "Anna", "mia@x.de", basis);
    EXPECT_EQ(store->object(id)->acl, "RZurueck");

    answer("ChangeObjAcl", Value(""), std::nullopt, 0, 1);
    id = gibStrukturOrdner(elo, "Berta", "mia@x.de", basis);
    EXPECT_EQ(store->object(id)->acl, "");
}

TEST_F(Folders, ExistingFoldersGiveTheirRights) {
    // An existing user folder passes its rights "RAnna" both to the letter folder it gets and to
    // the recipient folder.
    std::int32_t anna = store->addFolder(basis, "Anna", "RAnna");
    std::int32_t id = gibStrukturOrdner(elo, "Anna", "mia@x.de", basis);
    EXPECT_EQ(store->object(id)->acl, "RAnna");
    EXPECT_EQ(store->object(store->object(id)->parent)->acl, "RAnna");  // new letter folder

    // An existing letter folder "K" gives its own rights to the recipient folder made under it,
    // instead of the user's.
    store->addFolder(anna, "K", "RBuchstabe");
    id = gibStrukturOrdner(elo, "Anna", "karl@x.de", basis);
    EXPECT_EQ(store->object(id)->acl, "RBuchstabe");
}

TEST_F(Folders, RecipientFlags) {
    std::int32_t anna = store->addFolder(basis, "Anna");
    std::int32_t m = store->addFolder(anna, "M");
    // The last argument sets the folder's flags. Finding the folder turns flags 3 into 4 and
    // leaves 12 as it is.
    std::int32_t drei = store->addFolder(m, "mia@x.de", "", 3);
    std::int32_t zwoelf = store->addFolder(m, "max@x.de", "", 12);
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "mia@x.de", basis), drei);
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "max@x.de", basis), zwoelf);
    EXPECT_EQ(store->object(drei)->flags, 4);
    EXPECT_EQ(store->object(zwoelf)->flags, 12);

    // With ObjFlags failing, even an existing recipient folder gives -1.
    fail("ObjFlags");
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "mia@x.de", basis), -1);
}

TEST_F(Folders, Failures) {
    se::EloObjectRecord doc;
    doc.shortName = "Dokument";
    doc.parent = basis;
    std::int32_t keinOrdner = store->insertObject(doc);
    // Both a document used as base and an id the store lacks give -1.
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "mia@x.de", keinOrdner), -1);
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "mia@x.de", 9999), -1);

    store->setArchiveDepth(2);  // base 1, user 2, no room for the recipient
    EXPECT_EQ(gibStrukturOrdner(elo, "Anna", "mia@x.de", basis), -1);
    store->setArchiveDepth(6);
    // The new user "Berta" means a new structure must be created, so the failing CreateStructure
    // is reached and gives -1.
    fail("CreateStructure");
    EXPECT_EQ(gibStrukturOrdner(elo, "Berta", "mia@x.de", basis), -1);
}

// A name from outside must not lead the path into another folder, neither
// with the standard delimiter nor with one that ELO reports otherwise.
TEST_F(Folders, DelimiterInsideNamesStaysInsideTheName) {
    // The delimiter is tried both as the standard one and as "/". Inside a user name, a recipient
    // or a gibOrdner name it is replaced by "_", so the name stays a single level.
    for (const std::string& d : {std::string("\xBF"), std::string("/")}) {
        SCOPED_TRACE(d);
        store->setDelimiterText(d);
        std::int32_t anna = store->addFolder(basis, "Anna");
        std::int32_t v = store->addFolder(store->addFolder(anna, "V"), "Vertrieb");
        // "Intern" under "Vertrieb", with rights "RGeheim", is the folder that a name split at the
        // delimiter would reach.
        std::int32_t geheim = store->addFolder(v, "Intern", "RGeheim");
        std::int32_t id = gibStrukturOrdner(elo, "Anna", "Vertrieb" + d + "Intern", basis);
        ASSERT_GT(id, 0);
        EXPECT_NE(id, geheim);
        EXPECT_EQ(store->object(id)->shortName, "Vertrieb_Intern");
        EXPECT_NE(store->object(id)->acl, "RGeheim");
        id = gibStrukturOrdner(elo, "An" + d + "na", "mia@x.de", basis);
        ASSERT_GT(id, 0);
        EXPECT_EQ(store->object(store->object(store->object(id)->parent)->parent)->shortName, "An_na");

        std::int32_t s = gibOrdner(elo, basis, "a" + d + "b");
        ASSERT_GT(s, 0);
        EXPECT_EQ(store->object(s)->shortName, "a_b");
        EXPECT_EQ(store->object(s)->parent, basis);
        // Every object whose parent is not 0 is removed, except the base, so the next delimiter
        // starts from the same tree.
        store->db().run("DELETE FROM objects WHERE parent <> 0 AND id <> ?", basis);
    }
}

TEST_F(Folders, ReferencesFollowTheRules) {
    std::int32_t neun = store->addFolder(se::RootId, "Neun");
    se::EloObjectRecord d;
    d.shortName = "Mail";
    d.parent = basis;
    std::int32_t doc = store->insertObject(d);
    zt::common::Regeln = {
        {"", "chef@", 1, neun},
        {"", "spam@", 3, -1},
        {"", "postbox@", 1, 0},
        {"", "egal@", 0, neun},  // sender rules never match here
    };
    zt::common::MsgListHead list;
    for (const char* a : {"chef@x.de", "spam@x.de", "postbox@x.de", "egal@x.de", "mia@x.de"})
        zt::common::haengeAn(list, a);
    // InsertRef fails for the argument list that names the document and "Neun", so the "chef@"
    // rule's target gets no reference.
    fail("InsertRef", std::vector<std::string>{std::to_string(doc), "-1", std::to_string(neun), "0"}, 0, 1);
    store->addFolder(neun, "Platzhalter");  // a failing reference is passed over
    fuegeVerweiseEin(elo, "Anna", basis, list.get(), doc);
    // Regeln is global, so it is cleared before any assertion can end the test.
    zt::common::Regeln.clear();

    std::vector<std::string> folders;
    for (auto f : store->referencesOf(doc)) folders.push_back(path(f));
    // References follow the order of the recipient list. There is none for "chef@" or "spam@", and
    // no standard folder is made for them either.
    EXPECT_EQ(folders, (std::vector<std::string>{"¿Gesendet¿Anna¿P¿postbox@x.de", "¿Gesendet¿Anna¿E¿egal@x.de",
                                                 "¿Gesendet¿Anna¿M¿mia@x.de"}));
    EXPECT_FALSE(store->lookupPath("\xBF" "Gesendet\xBF" "Anna\xBF" "C\xBF" "chef@x.de") > 0);
    EXPECT_FALSE(store->lookupPath("\xBF" "Gesendet\xBF" "Anna\xBF" "S\xBF" "spam@x.de") > 0);
}

TEST_F(Folders, StructureFolders) {
    std::int32_t vorhanden = store->addFolder(basis, "2026");
    // An existing folder of that name is returned unchanged.
    EXPECT_EQ(gibOrdner(elo, basis, "2026"), vorhanden);

    se::EloObjectRecord d;
    d.shortName = "Bericht";
    d.parent = basis;
    std::int32_t doc = store->insertObject(d);
    // A document named "Bericht" is not taken: a new folder is made beside it, and the next call
    // finds that folder again.
    std::int32_t neu = gibOrdner(elo, basis, "Bericht");
    EXPECT_GT(neu, 0);
    EXPECT_NE(neu, doc);
    EXPECT_TRUE(store->object(neu)->folder);
    EXPECT_EQ(gibOrdner(elo, basis, "Bericht"), neu);

    store->setArchiveDepth(1);
    // Depth 1 leaves no room below the base, so the result is -1.
    EXPECT_EQ(gibOrdner(elo, basis, "zu tief"), -1);
    fail("GetObjRef");
    // A failing GetObjRef gives 0, not -1.
    EXPECT_EQ(gibOrdner(elo, basis, "x"), 0);
}

// The root as parent or base: ELO names a new folder there by the id chain
// from the root, and that chain must still give the folder's id.
TEST_F(Folders, FoldersDirectlyBelowTheRoot) {
    std::int32_t oben = gibOrdner(elo, se::RootId, "Oben");
    ASSERT_GT(oben, 0);
    EXPECT_EQ(store->object(oben)->parent, se::RootId);
    EXPECT_EQ(gibOrdner(elo, se::RootId, "Oben"), oben);

    std::int32_t id = gibStrukturOrdner(elo, "Anna", "mia@x.de", se::RootId);
    ASSERT_GT(id, 0);
    // With the root as base, the path begins at the user folder.
    EXPECT_EQ(path(id), "¿Anna¿M¿mia@x.de");
}

}  // namespace
}  // namespace zt::elo::test
