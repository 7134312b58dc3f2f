// Writing a file so that a crash, a power cut or a full disk never leaves it
// half written: the contents go to a temporary file in the same folder
// ("NAME.XXXXXX", held under a lock while it is written), which is flushed
// to the disk and then renamed into place. Folders on the way that do not
// exist yet are created. A symlink is written through: its target is
// replaced and the link stays. A path where something other than a regular
// file stands (a device, a FIFO, a folder) is never replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct AtomicWriteResult {
  bool Ok = false;
  std::string Error;  // what failed and why ("cannot create /x/y: Permission denied")
};

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view contents);

// A new file in `folder` that never replaces one already there: the first
// free name of nameFor(1), nameFor(2), ... nameFor(tries), taken at the
// rename itself, so that two programs ending at once never take the same
// one. `name` is the name it got.
AtomicWriteResult WriteNewFileAtomically(const std::string& folder,
                                         const std::function<std::string(int)>& nameFor, int tries,
                                         std::string_view contents, std::string& name);

// Renames the file `from` into `folder` under the first free name of
// nameFor(1), ... nameFor(tries), never over a file already there.
AtomicWriteResult RenameToNewName(const std::string& from, const std::string& folder,
                                  const std::function<std::string(int)>& nameFor, int tries,
                                  std::string& name);

// The temporary files in `folder` that a writer killed before its rename
// left behind: names of the form "NAME.XXXXXX" for which `ours(NAME)` holds,
// held by no writer, and older than a few seconds. The caller removes them
// or takes what they hold.
std::vector<std::string> StaleTemporaries(const std::string& folder,
                                          const std::function<bool(std::string_view)>& ours);

// The path a write to `path` replaces: the final target of a chain of
// symlinks, or `path` itself. False when the chain does not end.
bool WriteTarget(const std::string& path, std::string& target, std::string& error);

// Creates `folder` and any missing parents (mode 0755 less the umask).
// False with the reason when one cannot be made.
bool MakeFolders(const std::string& folder, std::string& error);
