/*
 * Fills a caller's string with a whole file, taken through the file manager when one exists and
 * straight from the disk otherwise.
 */
#include "ui/script/game_file.h"

#include "core/disk_file.h"
#include "core/file_mgr.h"
#include "core/log.h"

bool ReadGameFile(const char* path, std::string& out) {
    out.clear();
    if (!path) {
        LogError("(null) open error");
        return false;
    }
    FileMgr* mgr = FileMgr::Instance();
    if (!mgr) {
        // No file manager yet (tools, tests, configuration read before the
        // device exists): the disk alone.
        DiskBuffer buffer;
        int length = 0;
        if (ReadWholeDiskFile(path, &buffer, &length) < 0) {
            LogError("%s open error", path);
            return false;
        }
        if (length > 0) out.assign(buffer.get(), static_cast<size_t>(length));
        return true;
    }
    FileObject* file = mgr->Open(path, kFileRead);
    if (!file) {
        LogError("%s open error", path);
        return false;
    }
    bool ok = true;
    // An empty file skips the read and succeeds, because ok starts out true.
    if (file->size > 0) {
        out.resize(static_cast<size_t>(file->size));
        ok = file->Read(out.data(), file->size);
    }
    file->Close();
    if (!ok) {
        // The string already has its full size here, so a failed read would otherwise leave
        // meaningless bytes in it.
        out.clear();
        LogError("%s read error", path);
    }
    return ok;
}
