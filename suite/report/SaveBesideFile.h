#pragma once
// Writes a file under a passing name in the same folder and puts it in place with one rename at
// the end, so a failure or a cancel never leaves a half-written file under the chosen name (a file
// already there stays as it was until the rename). Unlike QSaveFile the file can be read back
// before it is committed (the PDF export completes the file it wrote). The new file gets the
// permissions of the file it replaces, or those of any new file (umask).
//
// Errors: zentra::Error "No se puede escribir el archivo «PATH»: <why>." in Spanish, from the
// constructor (folder missing, no permission, a folder under that name…) and from Commit.
#include <QFile>
#include <QString>

namespace zentra {

class SaveBesideFile {
public:
    explicit SaveBesideFile(const QString& path);
    ~SaveBesideFile();  // removes the passing file unless committed
    SaveBesideFile(const SaveBesideFile&) = delete;
    SaveBesideFile& operator=(const SaveBesideFile&) = delete;

    QFile& Device() { return m_file; }  // open for reading and writing
    const QString& Path() const { return m_path; }
    // Flushes to disk and renames over the chosen name.
    void Commit();
    // Drops what was written (also done by the destructor).
    void Discard();

private:
    [[noreturn]] void Fail(int error) const;
    QString m_path;
    QFile m_file;
    bool m_done = false;
};

}  // namespace zentra
