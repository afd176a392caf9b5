#pragma once
// The temporary folder and the temporary files in which each document is
// written before it goes to ELO. Files are created exclusively inside the
// program's own private folder (mode 0700) below the temporary folder found
// or chosen, so nobody else can read them or slip a link in their place.
#include <filesystem>
#include <string>
#include <string_view>

namespace zt::common {

// The folder for the temporary files: the program's private folder below the
// folder named by "TEMP", "TMP" or TMPDIR, else /tmp (only when the
// environment may be read), else below the folder the user chooses (only
// when not automatic). The chooser starts at the folder named, or without
// the environment at inUse (the folder that failed). Empty when none was
// found or the private folder could not be made there.
std::filesystem::path gibTempOrdner(bool useEnvironment, bool automatic, const std::filesystem::path& inUse = {});

// Writes text, unchanged, into a new file folder/klmsgN.extension with the
// first free number N from 1, and gives its full name. With nameOnly the free
// name is given and nothing is created. When writing fails, another folder is
// asked for (gibTempOrdner without the environment) and folder becomes it;
// when there is none (always so in automatic mode), the result and folder
// are empty.
std::filesystem::path schreibeTempDatei(std::string_view text, std::string_view extension,
                                        std::filesystem::path& folder, bool automatic, bool nameOnly);

// Deletes the file. True also when it was not there or could not be deleted
// (an empty name included); false only when the attempt raised an error.
bool loescheDatei(const std::filesystem::path& file);

}  // namespace zt::common
