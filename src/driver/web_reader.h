// The browser reader's files, as installed with the program, written into a directory of the
// user's (kivra --web): a copy that works from any web host, a USB stick or file:.
#pragma once

#include <string>

namespace kivra {

// The reader's folder: share/kivra/web beside the bin/ folder the program runs from, else
// the one its build was configured to install.
std::string WebReaderFolder();
// Writes every file of the reader from folder into the directory open as dir (named shown in
// failures), index.html last. The folder's files are protected: an output that would replace
// one of them is refused.
void WriteWebReader(const std::string& folder, int dir, const std::string& shown);

}  // namespace kivra
