#pragma once
// The desktop's trash as the freedesktop.org trash layout has it, so file managers list and
// restore what the program put there. A file on the file system of the user's data folder goes
// to $XDG_DATA_HOME/Trash (~/.local/share/Trash); a file on another mounted volume goes to
// that volume's own trash: $topdir/.Trash/$uid where the administrator made a shared .Trash
// (a folder with the sticky bit), else $topdir/.Trash-$uid. Missing trash folders are made
// (mode 0700). Each trashed file gets its record in info/ (original path, deletion time).
#include <filesystem>

namespace velm::trash {

// Moves the file into its trash. False, with the file left where it was, when no trash can be
// used (it cannot be made, or the file would have to be copied across volumes).
bool moveToTrash(const std::filesystem::path& file);

// The trash folder the file would go to, made when missing; empty when none can be used.
std::filesystem::path trashFor(const std::filesystem::path& file);

// Puts `fresh`, complete and in the same folder, in the place of `target`: an existing target
// goes to the trash first, or is deleted where no trash can be used. False when it was deleted.
bool replaceTrashingOld(const std::filesystem::path& fresh, const std::filesystem::path& target);

// What the user is told, once per run, when replaced files could not go to the trash (UTF-8).
extern const char* const kNoTrash;

}  // namespace velm::trash
