#include "zettory/engine/attachments.h"

#include <system_error>

#include "zettory/common/addresses.h"
#include "zettory/common/dates.h"
#include "zettory/common/eml_export.h"
#include "zettory/common/paths.h"
#include "zettory/common/picture_names.h"
#include "zettory/common/stored_files.h"
#include "zettory/common/strings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/state.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/server/server_access.h"

namespace zt::engine {

using zt::automation::ObjectPtr;
using zt::automation::Value;

namespace {

namespace anhangModus = common::anhangModus;
constexpr std::int64_t InlineBild = 8;

ObjectPtr anhang(const MailArbeit& m, std::uint32_t index) {
    Value a;
    server::gibAnhang(m.anhangListe, index, a);
    // An attachment that cannot be had comes as the number 0, which is no
    // object: reading its name fails like any other read.
    return a.asObject();
}

}  // namespace

void loescheTempDatei(MailArbeit& m, const std::filesystem::path& datei) { m.tempDateien.loesche(datei); }

void sammleAnhangNamen(MailArbeit& m) {
    for (std::uint32_t i = 0; i < m.anhangAnzahl; ++i) {
        m.anhangNamen += anhang(m, i)->get("FileName").asText();
        m.anhangNamen += '\r';
    }
}

std::unique_ptr<WebArchiv> beginneWebArchiv(const MailArbeit& m) {
    // The headers carry the addresses whole: only the index fields are cut.
    WebArchivKopf kopf;
    kopf.von = m.angaben.absender;
    kopf.an = common::gibAdresszeilen(m.kopfAn);
    kopf.cc = common::gibAdresszeilen(m.kopfCc);
    kopf.bcc = common::gibAdresszeilen(m.kopfBcc);
    kopf.betreff = m.betreff;
    kopf.datum = common::gibMailDatum(
        m.fields->call("Item", {Value("StatusTime")}).asObject()->get("Value").asText());
    return std::make_unique<WebArchiv>(kopf);
}

namespace {

// An inline picture goes into the web archive only when that archive is
// saved and its HTML refers to the picture through a content id that the
// server maps to the attachment. Otherwise it is filed like any other
// attachment, so that the picture is kept somewhere before the entry is
// marked and maybe trashed. True when it was embedded.
bool betteBildEin(MailArbeit& m, WebArchiv* web, server::CidZuordnung& cids, const ObjectPtr& a,
                  const VorbereiteterAnhang& bild) {
    if (!web || cids.leer() || m.einstellungen.stdMethod == anhangModus::NurAnhaenge) return false;
    const std::string cid = cids.sucheCid(a->get("_Path").asText());
    if (cid.empty()) return false;
    web->fuegeBildHinzu(bild.datei, bild.name, cid);
    m.inlineBilder.push_back(bild.datei);
    return true;
}

}  // namespace

bool kopiereAnhaenge(MailArbeit& m, WebArchiv* web) {
    const bool mitHtml = m.einstellungen.HTML && !m.html.empty();
    // The mail item and the content ids are asked for only when a picture
    // needs them, each content id once for the whole message.
    server::CidZuordnung cids(TimerAttr.Account, m.msgId,
                              m.anhangAnzahl > 0 && mitHtml ? common::sammleCids(m.html) : std::string());

    for (std::uint32_t i = 0; i < m.anhangAnzahl; ++i) {
        ObjectPtr a;
        std::string name;
        try {
            a = anhang(m, i);
            name = a->get("FileName").asText();
        } catch (const automation::Failure&) {
            meldeMailFehler(Uebernahmefehler::Lesen, m);
            return false;
        }
        if (name.find('.') == std::string::npos) name += ".txt";

        // The message's name stays the document's title; on disk the copy
        // gets a safe name of its own in the temporary folder.
        zt::platform::DiskName kopie;
        if (!common::speichereAnhang(a, m.tempFolder, name, kopie)) {
            meldeMailFehler(Uebernahmefehler::Anhang, m);
            return false;
        }
        VorbereiteterAnhang vorbereitet{kopie.display, zt::platform::localJoin(m.tempFolder, kopie.disk)};
        m.tempDateien.merke(vorbereitet.datei);

        try {
            if ((a->get("Flags").asInteger() & InlineBild) == InlineBild) {
                common::korrigiereBildname(kopie.disk, m.tempFolder, &vorbereitet.name);
                // A picture moved to its fixed name is known by that name only.
                const std::filesystem::path umbenannt = zt::platform::localJoin(m.tempFolder, kopie.disk);
                m.tempDateien.benenneUm(vorbereitet.datei, umbenannt);
                vorbereitet.datei = umbenannt;
                if (mitHtml) vorbereitet.eingebettet = betteBildEin(m, web, cids, a, vorbereitet);
            }
        } catch (const automation::Failure&) {
            meldeMailFehler(Uebernahmefehler::Lesen, m);
            return false;
        } catch (const std::system_error&) {
            // The copy of a picture that the web archive cannot read back.
            meldeMailFehler(Uebernahmefehler::Lesen, m);
            return false;
        }
        m.anhaenge.push_back(std::move(vorbereitet));
    }
    return true;
}

bool legeDokumentAb(MailArbeit& m, Ablagestand& stand, std::int32_t stelle, std::string_view name,
                    const std::function<elo::Dokument()>& dokument, std::int32_t& id) {
    m.weise.verschlagworten = EditFirst && m.erstesDokument;
    return stand.lege(stelle, name, id, [&](elo::Dokumentfortschritt& fortschritt, std::int32_t& neueId) {
        return elo::legeInEloAb(m.elo, dokument(), m.angaben, m.einstellungen, m.weise, neueId, &fortschritt);
    });
}

void legeAnhaengeAb(MailArbeit& m, Ablagestand& stand) {
    for (std::size_t i = 0; i < m.anhaenge.size(); ++i) {
        const VorbereiteterAnhang& a = m.anhaenge[i];
        // An embedded picture is done; its copy stays until the main document is filed.
        if (a.eingebettet) continue;
        if (m.einstellungen.stdMethod != anhangModus::KeineAnhaenge) {
            const auto dokument = [&a] { return elo::Dokument{a.datei, a.name, "Mailanhang", "", "", ""}; };
            if (legeDokumentAb(m, stand, static_cast<std::int32_t>(i), a.name, dokument, m.anhangIds[i])) {
                if (m.einstellungen.stdMethod == anhangModus::MitStempel) {
                    m.anhangNamen += a.name;
                    m.anhangNamen += '\r';
                }
            } else {
                meldeMailFehler(Uebernahmefehler::AnhangElo, m);
                if (m.einstellungen.stdMethod == anhangModus::MitStempel) m.stempelVollstaendig = false;
            }
        }
        m.erstesDokument = false;
        loescheTempDatei(m, a.datei);
    }
}

std::filesystem::path exportiereEml(MailArbeit& m) {
    // The export writes under a name of ours: reserved by creating the file,
    // then freed for the export, inside the program's private folder.
    std::filesystem::path datei = common::schreibeTempDatei("", "eml", m.tempFolder, m.weise.automatisch, false);
    if (!datei.empty()) {
        m.tempDateien.merke(datei);
        common::loescheDatei(datei);
    }
    ObjectPtr mailItem;
    try {
        server::gibMailItem(TimerAttr.Account, mailItem, common::gibVerzeichnis(m.msgId), m.msgId + ".001");
    } catch (const automation::Failure&) {
        // A message id too long for the folder part's range check.
        mailItem.reset();
    }
    if (datei.empty() || !mailItem || !common::speichereEml(mailItem, datei)) {
        meldeMailFehler(Uebernahmefehler::Eml, m);
        return {};
    }
    return datei;
}

std::filesystem::path speichereWebArchiv(MailArbeit& m, WebArchiv& web) {
    std::filesystem::path datei = common::schreibeTempDatei("", "mht", m.tempFolder, m.weise.automatisch, true);
    if (datei.empty()) return {};
    // Only a file the archive itself wrote is ours to delete afterwards; a
    // failed save removes its own remains.
    web.speichere(m.text, m.html, datei);
    m.tempDateien.merke(datei);
    return datei;
}

}  // namespace zt::engine
