#pragma once
// Filing one server message, given by its id: the entry is opened, its type
// read, and the message handed to the filing function of its type. Every
// filing of the program goes through here: the single message of the
// start-up, the phases of a transfer run and the structure transfer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// The message types the program files; any other type is refused.
inline constexpr std::uint8_t TypEmail = 2;
inline constexpr std::uint8_t TypFax = 3;
inline constexpr std::uint8_t TypSms = 4;
inline constexpr std::uint8_t TypVoice = 5;
inline constexpr std::uint8_t TypSarvoMail = 6;
inline constexpr std::uint8_t TypVideo = 9;
inline constexpr std::uint8_t TypAudio = 10;

// Files the message msgId (its stored file's path without ".001").
//   elo, account   the connected ELO client and the logged-on server account
//   tempFolder     folder for the temporary copies
//   automatic      no dialog; the filing rules apply
//   target         > 0 a folder that replaces the type's target,
//                  ZielEinzelnachricht the start-up's single message,
//                  ZielGesendet a sent item (settings of "outbox")
//   status         >= 0 replaces the type's document status; -1 keeps it
//   moveToTrash    out: "MoveToTrash" of the settings used
//   skipped        out: a rule or the user chose not to file it
//   bccList        BCC recipients of the sent items (e-mail only); may be null
//   selFolder      "/R": file into the folder selected in ELO
//   script         ELO script run after each filing; '' for none
// True when the message was filed or skipped; false when it failed, after the
// failure was reported. moveToTrash and skipped are valid only after true.
bool uebernehmeNachricht(zt::automation::ObjectPtr& elo, const zt::automation::ObjectPtr& account,
                         const std::string& msgId, const std::filesystem::path& tempFolder, bool automatic,
                         std::int32_t target, std::int32_t status, bool& moveToTrash, bool& skipped,
                         const zt::common::TBCCsList* bccList, bool selFolder, const std::string& script);

}  // namespace zt::engine
