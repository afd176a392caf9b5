#include "zettory/common/types.h"

#include "zettory/platform/text.h"

namespace zt::common {

using namespace zt::text::literals;

std::vector<std::string> anhangModus::namen() {
    return {"Anhänge ohne Archiveintrag mit Stempel"_w, "Anhänge als Links ins Archiv übernehmen"_w,
            "Anhänge ohne Links übernehmen"_w,          "keine Anhänge übernehmen"_w,
            "nur Anhänge ohne Nachricht"_w,             "Anhänge mit Nachricht im .eml-Format speichern"_w};
}

std::vector<TRegel> Regeln;
std::vector<std::string> MarkerListe;

TMsgList::~TMsgList() {
    // Unlink the tail node by node: the default would recurse once per node.
    while (next) next = std::move(next->next);
}

TBCCsList::~TBCCsList() {
    while (next) next = std::move(next->next);
}

}  // namespace zt::common
