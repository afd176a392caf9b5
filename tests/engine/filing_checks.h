#pragma once
// What a transfer run that met a failure must have left in the archive,
// counted by document title: for the runs inside the test program and for
// the main program run as a process of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zt::engine::test {

// Documents in the archive, by title.
using Titelzahl = std::map<std::string, int>;

// No message is marked unless its main document (the message's title) is in
// the archive.
inline void keinesOhneHauptdokument(const Titelzahl& proTitel,
                                    const std::vector<std::pair<std::int64_t, std::string>>& nachrichten,
                                    const std::function<bool(std::int64_t)>& markiert) {
    for (const auto& [item, titel] : nachrichten)
        if (markiert(item)) {
            EXPECT_TRUE(proTitel.count(titel)) << titel;
        }
}

// Every expected document is there as often as expected, no other title is,
// and at most `mehrErlaubt` documents more in all (of the message that was
// in flight when the run broke off).
inline void jedesDokumentEinmal(const Titelzahl& proTitel, const Titelzahl& erwartet, int mehrErlaubt) {
    int mehr = 0;
    for (const auto& [titel, anzahl] : erwartet) {
        const int ist = proTitel.count(titel) ? proTitel.at(titel) : 0;
        EXPECT_GE(ist, anzahl) << titel;
        mehr += ist - anzahl;
    }
    EXPECT_LE(mehr, mehrErlaubt) << "documents filed twice";
    EXPECT_EQ(proTitel.size(), erwartet.size());
}

}  // namespace zt::engine::test
