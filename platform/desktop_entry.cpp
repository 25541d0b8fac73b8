/*
 * Builds the MIME package and the desktop entry of a file type as text and installs them under the
 * user's data folder. RegisterFileType drives it: it finds the folder, makes the two subfolders,
 * compares the generated texts with what is on disk and starts the refresh tools only after a
 * write. Values are escaped on their way into the texts, since XML and the key=value format break
 * on different characters.
 */
#include "platform/desktop_entry.h"

#include <cstdlib>

#include "platform/diagnostics.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace platform {

namespace {

// Works in one pass over the input, so the ampersand that starts an entity just written is not
// escaped a second time. Double quotes are covered because some values land inside quoted
// attributes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line: quoted, with the characters the desktop
// entry format reserves inside quotes escaped, then the backslashes of the
// whole value doubled as its string rules require.
std::string ExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // This pass also doubles the backslashes the first one added: a $ in the path becomes \$ and
    // then \\$, and one literal backslash ends up as four.
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A value on one line: line breaks would start another key.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

// The flag is set on a write and otherwise left as it was, so one flag can go through several
// calls and tell whether any of them wrote. A missing or unreadable old file counts as different.
bool WriteIfChanged(const std::string& path, const std::string& text, bool* changed) {
    std::string old;
    if (ReadWholeFile(path, &old) && old == text) return true;
    if (!WriteFileAtomic(path, text)) {
        ReportError("file type: cannot write %s", path.c_str());
        return false;
    }
    *changed = true;
    return true;
}

}  // namespace

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative $XDG_DATA_HOME is ignored, as the base directory specification asks, and $HOME
    // decides.
    if (data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return std::string();
    return std::string(home) + "/.local/share";
}

std::string MimePackageText(const FileTypeEntry& e) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + XmlEscape(e.mimeType) + "\">\n"
           "    <comment>" + XmlEscape(e.comment) + "</comment>\n"
           "    <glob pattern=\"" + XmlEscape(e.glob) + "\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// The %f stays outside the quoted program, because the desktop entry format does not allow field
// codes inside a quoted argument.
std::string DesktopEntryText(const FileTypeEntry& e) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + OneLine(e.appName) + "\n"
           "Comment=" + OneLine(e.comment) + "\n"
           "Exec=" + ExecArgument(OneLine(e.program)) + " %f\n"
           "Icon=" + OneLine(e.icon) + "\n"
           "MimeType=" + OneLine(e.mimeType) + ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

bool RegisterFileType(const FileTypeEntry& e, bool* changed) {
    bool wrote = false;
    // Cleared before the first check, so the early returns leave a defined value.
    if (changed) *changed = false;
    const std::string data = UserDataFolder();
    if (data.empty()) {
        ReportError("file type: no user data folder ($XDG_DATA_HOME, $HOME)");
        return false;
    }
    const std::string packages = data + "/mime/packages";
    const std::string applications = data + "/applications";
    if (!MakeDirs(packages) || !MakeDirs(applications)) {
        ReportError("file type: cannot make the folders under %s", data.c_str());
        return false;
    }
    if (!WriteIfChanged(packages + "/" + e.name + ".xml", MimePackageText(e), &wrote) ||
        !WriteIfChanged(applications + "/" + e.name + ".desktop", DesktopEntryText(e), &wrote))
        return false;
    if (wrote) {
        // The desktop reads types from its cache; a missing tool only delays
        // the new type until the next refresh.
        if (RunProgramAndWait({"update-mime-database", data + "/mime"}) != 0)
            ReportError("file type: update-mime-database did not run");
        RunProgramAndWait({"update-desktop-database", applications});
    }
    if (changed) *changed = wrote;
    return true;
}

}  // namespace platform
