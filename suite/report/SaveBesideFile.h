#pragma once
// Writes a file that appears under its name only once it is complete, and then in one step, so a
// failure, a cancel or a killed program never leaves a half-written file under the chosen name (a
// file already there stays as it was until the end). Unlike QSaveFile the file can be read back
// before it is committed (the PDF export completes the file it wrote).
//
// The file being written is invisible: opened with O_TMPFILE in the target's folder and linked
// into place when committed (through a passing name beside the target, renamed over it at once).
// On a file system without O_TMPFILE it is written under a passing name ".<name>.<hex>.zentra-tmp"
// beside the target instead. Either way the writer holds a lock on it while it lives, and every
// new SaveBesideFile in a folder removes the passing files of that folder whose writer is gone
// (a killed export), never one still being written.
//
// A file already under the name is replaced only when its permission bits let this process write
// it (owner, group or others, as the process is; root too: a read-only file stays read-only);
// the new file gets that file's permissions, or those of any new file (umask).
//
// Errors: zentra::Error "No se puede escribir el archivo «PATH»: <why>." in Spanish, from the
// constructor (folder missing, no permission, a read-only file, a folder under that name…), from
// CheckWritten and from Commit (a full disk names the folder whose disk is full).
#include <QIODevice>
#include <QString>
#include <memory>
#include <sys/types.h>

namespace zentra {

class SaveBesideFile {
public:
    // Named: always the passing name beside the target (for tests of that road).
    enum class Placement { Hidden, Named };
    explicit SaveBesideFile(const QString& path, Placement placement = Placement::Hidden);
    ~SaveBesideFile();  // drops the file being written unless committed
    SaveBesideFile(const SaveBesideFile&) = delete;
    SaveBesideFile& operator=(const SaveBesideFile&) = delete;

    // Open for reading and writing, unbuffered: a write the disk refuses fails at once and is
    // remembered for CheckWritten.
    QIODevice& Device();
    const QString& Path() const { return m_path; }
    // Whether the file being written has a name in the folder (Named, or no O_TMPFILE there).
    bool Visible() const { return !m_passing.isEmpty(); }
    // That name, for a writer that opens its file by name (Named placement): it writes there
    // while this object holds the lock, and Commit puts what it wrote under the target's name.
    // Empty when the file has no name.
    const QString& PassingPath() const { return m_passing; }
    // Throws the first write the disk refused, if any.
    void CheckWritten() const;
    // Flushes to disk and puts the file under its name.
    void Commit();
    // Drops what was written (also done by the destructor).
    void Discard();

private:
    class FileDevice;
    [[noreturn]] void Fail(int error) const;
    [[noreturn]] void FailReadOnly() const;
    // The name must not be replaced: the file there is one this process may not write.
    bool TargetReadOnly(mode_t* mode) const;
    void OpenHidden(const QString& folder);
    void OpenNamed(const QString& folder);
    QString m_path;
    QString m_passing;  // the passing name, while it exists
    int m_fd = -1;
    std::unique_ptr<FileDevice> m_device;
    bool m_done = false;
};

}  // namespace zentra
