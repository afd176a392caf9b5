#pragma once
// Stored files of a stand-in that must survive a kill at any point and a
// crash of the machine. A file is written under a name of its own in the
// stand-in's intake folder and synced; the row that names it is committed;
// only then does the file get its final name. A kill before the commit
// leaves a file in the intake folder that no row names, a kill after it a
// file that a row names but that still waits there: whoever opens the
// stand-in next clears the one and finishes the other. So a stand-in is
// always as before a call or as after it, and no final name is ever taken by
// a file without its row.
//
// A file is durable once it is synced, its name once its folder is: a file
// system need not keep a new name together with the file (a power cut could
// leave the row and lose the name). So the intake folder is synced before
// the row is committed, and the final folder after the file took its name,
// before anyone may look for it there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zt::standin {

class Database;

// Writes the bytes into the file, replacing what a dead program left under
// that name, and syncs it. Throws DatabaseError (German) and leaves no file
// on failure.
void writeDurably(const std::filesystem::path& file, std::string_view bytes);
// The same for a copy of a file.
void copyDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// Gives a file from the intake folder its final name, replacing a file that
// no row names, makes its folder and syncs it. When the file is gone and the
// final name is there, another program finished it first: nothing to do.
// Where the final name lies on another file system the file is copied and
// synced. Throws DatabaseError (German) on failure.
void giveFinalName(const std::filesystem::path& intakeFile, const std::filesystem::path& finalFile);
// A file just made durable in the intake folder: its name there is made
// durable now, it takes its final name once the write transaction open on db
// has committed, and goes when it is rolled back. Reports the steps "stored"
// now and "committed" after the commit. Throws DatabaseError (German) when
// the name cannot be made durable; the file is gone then.
void placeAfterCommit(Database& db, const std::filesystem::path& intakeFile, const std::filesystem::path& finalFile);
// Makes a folder of the stand-in and its missing parents so that their names
// survive a power cut (each new one's parent is synced). Throws DatabaseError
// (German) when it cannot be made.
void makeFolderDurably(const std::filesystem::path& folder);

// Clears the intake folder of a stand-in that is opened, under the write
// lock: no program is between storing a file and committing its row then, so
// a file that no row names belongs to a dead program and goes, and a file
// that a row names takes its final name unless that is taken already (then it
// goes too). finalNameOf gives the final name of the file of that name in
// the intake, nullopt when no row names it. Returns false when there is no
// intake folder, which the stand-in then makes (makeFolderDurably).
bool clearIntakeFolder(
    Database& db, const std::filesystem::path& intake,
    const std::function<std::optional<std::filesystem::path>(const std::string& name)>& finalNameOf);

// The steps of storing, named for tests that end a program between them:
// "stored" (the file is durable, its row not yet committed) and "committed"
// (the row is committed, the file still in the intake).
using StepObserver = std::function<void(std::string_view step)>;
void setStepObserver(StepObserver observer);
void reportStep(std::string_view step);

}  // namespace zt::standin
