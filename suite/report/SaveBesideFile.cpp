/*
 * Writes into a locked temporary file in the target's folder and moves it over the target by
 * rename. The constructor checks the target, clears abandoned files and opens an unnamed file, or
 * a named one where that is not possible. Writes go through FileDevice, which remembers the first
 * refusal for CheckWritten and Commit. Either Commit or Discard ends the object's work, and m_done
 * records that, so the destructor's Discard does nothing after a commit.
 */
#include "SaveBesideFile.h"
#include "Error.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentra {

namespace {

// Returns the clause that Fail puts after the colon of its message. The codes come from errno or
// are chosen by the callers, such as ENOENT for a missing folder.
QString Reason(int error, const QString& folder)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("no tiene permiso para escribir en la carpeta «%1»").arg(folder);
    case ENOENT:
    case ENOTDIR: return QStringLiteral("la carpeta «%1» no existe").arg(folder);
    case EROFS: return QStringLiteral("la carpeta «%1» está en un disco de solo lectura").arg(folder);
    case ENOSPC: return QStringLiteral("el disco de la carpeta «%1» está lleno").arg(folder);
    case EDQUOT:
        return QStringLiteral("se acabó el espacio que le corresponde en el disco de la carpeta «%1»").arg(folder);
    case EFBIG:
        return QStringLiteral("el archivo es más grande de lo que admite el disco de la carpeta «%1»").arg(folder);
    case EIO: return QStringLiteral("el disco de la carpeta «%1» falló al escribir").arg(folder);
    case ENAMETOOLONG: return QStringLiteral("el nombre es demasiado largo");
    case EISDIR: return QStringLiteral("ese nombre es el de una carpeta");
    default: return QStringLiteral("el sistema rechazó la escritura (error %1)").arg(error);
    }
}

const QRegularExpression& PassingName()
{
    // Must match what NewPassingName builds, such as .carta.pdf.00a3f1.zentra-tmp, or abandoned
    // files would stay in the folder.
    static const QRegularExpression name(QStringLiteral("^\\..+\\.[0-9a-f]{6}\\.zentra-tmp$"));
    return name;
}

QString NewPassingName(const QString& folder, const QString& target)
{
    // Masked to 24 bits and padded with zeros, so the number always takes six hex digits: 0xa3f1
    // becomes 00a3f1.
    return QDir(folder).filePath(QStringLiteral(".%1.%2.zentra-tmp")
                                     .arg(target)
                                     .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0')));
}

bool InOurGroups(gid_t group)
{
    // Asked apart because getgroups need not list the effective group.
    if (group == getegid()) return true;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == group) return true;
    return false;
}

// Passing files of the folder whose writer is gone: nobody holds their lock any more.
void RemoveAbandoned(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!PassingName().match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a pipe with a matching name
        // from blocking the open.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A living writer holds the lock, so the attempt fails at once and its file stays. The
        // name is removed while the lock is held, which OpenNamed relies on when it checks its own
        // file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace

// The file as a QIODevice, unbuffered over its descriptor; remembers the first refused write.
class SaveBesideFile::FileDevice : public QIODevice {
public:
    // Borrows the descriptor: closing this device leaves it open, and SaveBesideFile closes it.
    explicit FileDevice(int fd) : m_fd(fd) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
    }
    int Error() const { return m_error; }

protected:
    // Reads and writes take their place from pos(), not from the descriptor's own offset, so a
    // seek on the device is all it takes to read back or overwrite.
    qint64 readData(char* data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, data, static_cast<size_t>(maxSize), static_cast<off_t>(pos()));
            if (n >= 0) return n;
            if (errno != EINTR) return -1;
        }
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        // The system may take only part: if 4096 of 10000 bytes are written, the next turn writes
        // the other 5904 from pos() + 4096.
        while (done < size) {
            const ssize_t n =
                ::pwrite(m_fd, data + done, static_cast<size_t>(size - done), static_cast<off_t>(pos() + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, so it is recorded as a full disk. Later errors
                // do not replace the first.
                if (m_error == 0) m_error = n < 0 ? errno : ENOSPC;
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_error = 0;
};

SaveBesideFile::SaveBesideFile(const QString& path, Placement placement) : m_path(path)
{
    if (path.trimmed().isEmpty()) throw Error(QStringLiteral("No se indicó el nombre del archivo."));
    const QFileInfo target(path);
    if (target.isDir()) Fail(EISDIR);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) Fail(ENOENT);
    // Refuses early, before any work is done; Commit asks again because the target may change in
    // the meantime.
    if (TargetReadOnly(nullptr)) FailReadOnly();
    RemoveAbandoned(folder);
    if (placement == Placement::Hidden) OpenHidden(folder);
    // Still -1 when Named was asked for or when OpenHidden found no support for unnamed files.
    if (m_fd < 0) OpenNamed(folder);
    m_device = std::make_unique<FileDevice>(m_fd);
}

SaveBesideFile::~SaveBesideFile() { Discard(); }

void SaveBesideFile::OpenHidden(const QString& folder)
{
    // O_EXCL is left out on purpose of the later link: with it, an O_TMPFILE file could not be
    // given a name.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without O_TMPFILE: the passing name will do.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return;
        Fail(errno);
    }
    ::flock(fd, LOCK_EX);
    m_fd = fd;
}

void SaveBesideFile::OpenNamed(const QString& folder)
{
    const QString name = QFileInfo(m_path).fileName();
    // Another turn follows when the name is taken or when a cleanup removed the file before it was
    // locked.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString passing = NewPassingName(folder, name);
        const QByteArray encoded = QFile::encodeName(passing);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Fail(errno);
        }
        ::flock(fd, LOCK_EX);
        // Between the open and the lock another program may have taken the file for abandoned.
        struct stat mine {}, named {};
        // The same inode and device mean that the name still leads to the locked file. From then
        // on, another program's cleanup fails on the lock.
        if (::fstat(fd, &mine) == 0 && ::stat(encoded.constData(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            m_fd = fd;
            m_passing = passing;
            return;
        }
        ::close(fd);
    }
    Fail(EEXIST);
}

QIODevice& SaveBesideFile::Device() { return *m_device; }

bool SaveBesideFile::TargetReadOnly(mode_t* mode) const
{
    struct stat st {};
    // A missing target, or one that is not a regular file, does not count as read-only, and *mode
    // keeps the caller's value.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (mode) *mode = st.st_mode & 07777;
    // The bits, not access(): root may write anything, and must not replace a read-only file.
    const mode_t write = st.st_uid == geteuid() ? S_IWUSR : InOurGroups(st.st_gid) ? S_IWGRP : S_IWOTH;
    // Only one class of bits decides: with mode 0464 the owner is refused although the group may
    // write.
    return (st.st_mode & write) == 0;
}

void SaveBesideFile::CheckWritten() const
{
    if (m_device && m_device->Error() != 0) Fail(m_device->Error());
}

void SaveBesideFile::Discard()
{
    if (m_done) return;
    m_done = true;
    if (m_device) m_device->close();
    // The name goes before the descriptor is closed, so the file is never seen unlocked under it.
    if (!m_passing.isEmpty()) ::unlink(QFile::encodeName(m_passing).constData());
    m_passing.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void SaveBesideFile::Fail(int error) const
{
    throw Error(QStringLiteral("No se puede escribir el archivo «%1»: %2.")
                    .arg(m_path, Reason(error, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()))));
}

void SaveBesideFile::FailReadOnly() const
{
    throw Error(
        QStringLiteral("No se puede escribir el archivo «%1»: es de solo lectura y no se reemplaza.").arg(m_path));
}

void SaveBesideFile::Commit()
{
    if (m_done) throw Error(QStringLiteral("El archivo «%1» ya se cerró.").arg(m_path));
    // Takes the error by value, since the calls in Discard may change errno before Fail reports
    // it.
    const auto fail = [this](int error) {
        Discard();
        Fail(error);
    };
    if (const int error = m_device->Error()) fail(error);
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file. It also brings out errors that the writes did not report.
    if (::fsync(m_fd) != 0) fail(errno);
    mode_t mode = 0;
    if (TargetReadOnly(&mode)) {
        Discard();
        FailReadOnly();
    }
    // A mode of 0 means that no regular file is there, since an existing one without write bits
    // was refused above. fchmod ignores the umask, so the old permissions carry over exactly.
    if (mode != 0 && ::fchmod(m_fd, mode) != 0) fail(errno);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_passing.isEmpty()) {
        // Linked under a passing name (a link cannot replace a file), renamed over the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        // The link in /proc leads to the unnamed file, and AT_SYMLINK_FOLLOW links that file, not
        // the /proc entry. A taken name leads to another try; other errors end the commit.
        for (int attempt = 0; attempt < 16 && m_passing.isEmpty(); ++attempt) {
            const QString passing = NewPassingName(folder, QFileInfo(m_path).fileName());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(passing).constData(),
                         AT_SYMLINK_FOLLOW)
                == 0)
                m_passing = passing;
            else if (errno != EEXIST)
                fail(errno);
        }
        if (m_passing.isEmpty()) fail(EEXIST);
    }
    // Both names are in one folder, so the rename replaces the target in a single step. If it
    // fails, Discard removes the passing name and the old target remains.
    if (std::rename(QFile::encodeName(m_passing).constData(), QFile::encodeName(m_path).constData()) != 0) fail(errno);
    // The passing name no longer exists, so it must not be left for a later unlink.
    m_passing.clear();
    m_device->close();
    ::close(m_fd);
    m_fd = -1;
    m_done = true;
}

}  // namespace zentra
