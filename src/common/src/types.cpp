#include "zettory/common/types.h"

namespace zt::common {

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
