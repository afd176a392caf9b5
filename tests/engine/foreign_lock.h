#pragma once
// Another program that holds a SQLite file's write lock while it lives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace zt::engine::test {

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

}  // namespace zt::engine::test
