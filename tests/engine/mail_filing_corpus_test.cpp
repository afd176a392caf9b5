// Real and broken e-mail from other mail software (tests/fixtures/corpus),
// and the project's own hostile messages (tests/fixtures/mail),
// delivered to the server stand-in and filed: no message may crash the
// filing, leave a file behind or write anywhere but the temporary folder and
// the archive.
#include "mail_filing_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace zt::engine::test {
namespace {

std::filesystem::path corpus() {
    const char* env = std::getenv("ZETTORY_CORPUS");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(ZETTORY_CORPUS_DIR);
}

// The project's own messages, or a folder of the corpus.
std::filesystem::path quelle(const std::string& unter) {
    return unter == "fixtures" ? std::filesystem::path(ZETTORY_MAIL_FIXTURES) : corpus() / unter;
}

std::vector<std::filesystem::path> emls(const std::string& unter) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(quelle(unter), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".eml") out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// The attachment mode, and the part of the corpus filed in it: the mode
// that files attachments and web archives takes every message, the .eml
// mode the broken ones. One run per folder, so they can run side by side.
struct KorpusLauf {
    std::int32_t modus;
    const char* unter;
};

void PrintTo(const KorpusLauf& l, std::ostream* os) { *os << "Modus " << l.modus << " " << l.unter; }

class MailCorpus : public MailWelt, public ::testing::WithParamInterface<KorpusLauf> {};

TEST_P(MailCorpus, EveryMessageIsFiledOrRefusedWithoutTrace) {
    auto dateien = emls(GetParam().unter);
    ASSERT_FALSE(dateien.empty()) << "no messages in " << quelle(GetParam().unter);
    setzeZahl("email", "stdMethod", GetParam().modus);
    setzeSchalter("email", "HTML", true);
    TimerMode = true;
    int abgelegt = 0;
    for (const auto& datei : dateien) {
        SCOPED_TRACE(datei.string());
        std::int64_t item = 0;
        try {
            item = liefereEml(datei);
        } catch (const standin::MailError&) {
            continue;  // not a message at all: the server would not hold it
        }
        Ausgang a;
        EXPECT_NO_THROW(a = ablegen(item));
        abgelegt += a.ok;
        EXPECT_TRUE(tempInhalt().empty());
        EXPECT_TRUE(fremdeDateien().empty());
    }
    EXPECT_GT(abgelegt, static_cast<int>(dateien.size()) / 2);
    EXPECT_TRUE(ui->messages().empty()) << "timer mode shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Modi, MailCorpus,
                         ::testing::Values(KorpusLauf{1, "fixtures"}, KorpusLauf{5, "fixtures"},
                                           KorpusLauf{1, "legacy"}, KorpusLauf{1, "malformed"}, KorpusLauf{1, "rfc"},
                                           KorpusLauf{1, "thirdparty"}, KorpusLauf{5, "malformed"}),
                         [](const ::testing::TestParamInfo<KorpusLauf>& p) {
                             return "Modus" + std::to_string(p.param.modus) + "_" + p.param.unter;
                         });

}  // namespace
}  // namespace zt::engine::test
