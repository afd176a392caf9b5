#pragma once
// What the tests of the journal's file share: another program that holds
// the file's write lock, options that count instead of sleeping, and the
// files that were moved aside.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "zettory/engine/journal_database.h"

namespace zt::engine::test {

// Another program that holds a SQLite file's write lock while it lives.
class FremdeSperre {
public:
    explicit FremdeSperre(const std::filesystem::path& datei) {
        sqlite3_open(datei.c_str(), &db_);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~FremdeSperre() { sqlite3_close(db_); }  // closing rolls back
    FremdeSperre(const FremdeSperre&) = delete;
    FremdeSperre& operator=(const FremdeSperre&) = delete;

private:
    sqlite3* db_ = nullptr;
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
