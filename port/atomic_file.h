// Writing a file so that a crash, a power cut or a full disk never leaves it
// half written: the contents go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the old file. Folders
// on the way that do not exist yet are created.
#pragma once

#include <string>
#include <string_view>

struct AtomicWriteResult {
  bool Ok = false;
  std::string Error;  // what failed and why ("cannot create /x/y: Permission denied")
};

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view contents);

// Creates `folder` and any missing parents (mode 0755 less the umask).
// False with the reason when one cannot be made.
bool MakeFolders(const std::string& folder, std::string& error);
