#pragma once
// The three ways a modal window of the main program closes, as Qt result
// codes: OK and the close box are Qt's own Accepted and Rejected; the abort
// result ("&Abbrechen") needs a code of its own, because the filing
// functions tell it apart from the close box.
#include <QDialog>

#include "zettory/engine/dialogs.h"

namespace zt::shell {

inline constexpr int ModalOk = QDialog::Accepted;
inline constexpr int ModalCancel = QDialog::Rejected;
inline constexpr int ModalAbort = 3;

inline zt::engine::ModalErgebnis alsModalErgebnis(int ergebnis) {
    if (ergebnis == ModalOk) return zt::engine::ModalErgebnis::Ok;
    if (ergebnis == ModalAbort) return zt::engine::ModalErgebnis::Abort;
    return zt::engine::ModalErgebnis::Cancel;
}

}  // namespace zt::shell
