#pragma once
// What the tests of the journal's file share: another program that holds
// the file's lock, options that count instead of sleeping, and the files
// that were moved aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "zettory/engine/journal_database.h"

namespace zt::engine::test {

// Another program that holds a SQLite file's lock while it lives: the write
// lock of a transaction, which lets others read (WAL), or the whole file in
// SQLite's exclusive locking mode, which does not.
class FremdeSperre {
public:
    enum class Art { Schreiben, Exklusiv };
    explicit FremdeSperre(const std::filesystem::path& datei, Art art = Art::Schreiben) {
        sqlite3_open(datei.c_str(), &db_);
        const char* sql = art == Art::Schreiben ? "BEGIN IMMEDIATE"
                                                : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT";
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~FremdeSperre() { sqlite3_close(db_); }  // closing rolls back and lets go
    FremdeSperre(const FremdeSperre&) = delete;
    FremdeSperre& operator=(const FremdeSperre&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// Another process that holds a POSIX write lock on the whole file while this
// object lives, as a tool that knows nothing of SQLite may.
class FremdeDateisperre {
public:
    explicit FremdeDateisperre(const std::filesystem::path& datei) {
        int bis[2] = {-1, -1};
        int bereit[2] = {-1, -1};
        if (::pipe(bis) != 0 || ::pipe(bereit) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        kind_ = ::fork();
        if (kind_ == 0) {
            ::close(bis[1]);
            const int fd = ::open(datei.c_str(), O_RDWR);
            struct flock sperre {};
            sperre.l_type = F_WRLCK;
            sperre.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &sperre) == 0 ? '1' : '0';
            (void)!::write(bereit[1], &ok, 1);
            char c = 0;
            (void)!::read(bis[0], &c, 1);  // until the test lets go
            ::_exit(0);
        }
        ::close(bis[0]);
        ::close(bereit[1]);
        char ok = 0;
        EXPECT_EQ(::read(bereit[0], &ok, 1), 1);
        EXPECT_EQ(ok, '1') << "the lock was not taken";
        ::close(bereit[0]);
        loslassen_ = bis[1];
    }
    ~FremdeDateisperre() {
        ::close(loslassen_);
        if (kind_ > 0) ::waitpid(kind_, nullptr, 0);
    }
    FremdeDateisperre(const FremdeDateisperre&) = delete;
    FremdeDateisperre& operator=(const FremdeDateisperre&) = delete;

private:
    pid_t kind_ = -1;
    int loslassen_ = -1;
};

// Options that add up the waits in gewartet instead of sleeping (calling
// beimWarten at each) and collect the reports in meldungen.
inline JournalOptionen zaehlendeOptionen(std::chrono::milliseconds wartezeit, std::chrono::milliseconds& gewartet,
                                         std::vector<std::string>& meldungen, std::function<void()> beimWarten = {}) {
    JournalOptionen o;
    o.wartezeit = wartezeit;
    o.warte = [&gewartet, beimWarten = std::move(beimWarten)](std::chrono::milliseconds d) {
        gewartet += d;
        if (beimWarten) beimWarten();
    };
    o.melde = [&meldungen](const std::string& text) { meldungen.push_back(text); };
    return o;
}

// The journals moved aside in a folder, by name.
inline std::vector<std::filesystem::path> beiseitegelegt(const std::filesystem::path& ordner) {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
        if (e.path().filename().string().find(".beschädigt-") != std::string::npos) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace zt::engine::test
