#pragma once
// A file type for the desktop: a MIME package that claims a file-name
// pattern and a desktop entry that opens such files with a program, both in
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share). Texts are
// UTF-8, as those files are.
//
// Threads: any thread; one registration at a time.
#include <string>

namespace platform {

struct FileTypeEntry {
    std::string mimeType;     // "application/x-wqplayer-replay"
    std::string glob;         // "*.wqp"
    std::string comment;      // the type's description
    std::string name;         // file stem of both files ("wqplayer-wqp")
    std::string appName;      // the opener's name in menus
    std::string program;      // absolute path of the program that opens the files
    std::string icon;         // absolute path of the type's icon
};

// The user's data folder, without a trailing '/'; empty when neither
// $XDG_DATA_HOME nor $HOME is set.
std::string UserDataFolder();

// The two files' texts as RegisterFileType writes them.
std::string MimePackageText(const FileTypeEntry& entry);
std::string DesktopEntryText(const FileTypeEntry& entry);

// Writes <data>/mime/packages/<name>.xml and <data>/applications/<name>.desktop,
// each only when its text differs from what is there, and then refreshes the
// desktop's MIME cache. False (logged) when a folder cannot be made or a file
// cannot be written; *changed tells whether anything was written.
bool RegisterFileType(const FileTypeEntry& entry, bool* changed = nullptr);

}  // namespace platform
