#include "SaveBesideFile.h"
#include "Error.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace zentra {

namespace {

QString Reason(int error, const QString& folder)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("no tiene permiso para escribir en la carpeta «%1»").arg(folder);
    case ENOENT:
    case ENOTDIR: return QStringLiteral("la carpeta «%1» no existe").arg(folder);
    case EROFS: return QStringLiteral("la carpeta «%1» está en un disco de solo lectura").arg(folder);
    case ENOSPC:
    case EDQUOT: return QStringLiteral("no queda espacio en el disco");
    case ENAMETOOLONG: return QStringLiteral("el nombre es demasiado largo");
    case EISDIR: return QStringLiteral("ese nombre es el de una carpeta");
    default: return QStringLiteral("el sistema rechazó la escritura (error %1)").arg(error);
    }
}

}  // namespace

SaveBesideFile::SaveBesideFile(const QString& path) : m_path(path)
{
    if (path.trimmed().isEmpty()) throw Error(QStringLiteral("No se indicó el nombre del archivo."));
    const QFileInfo target(path);
    if (target.isDir()) Fail(EISDIR);
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) Fail(ENOENT);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        m_file.setFileName(folder.filePath(name));
        errno = 0;
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) return;
        const int error = errno;
        if (error != EEXIST) Fail(error ? error : EACCES);
    }
    Fail(EEXIST);
}

SaveBesideFile::~SaveBesideFile() { Discard(); }

void SaveBesideFile::Discard()
{
    if (m_done) return;
    m_done = true;
    if (m_file.isOpen()) m_file.close();
    if (!m_file.fileName().isEmpty()) QFile::remove(m_file.fileName());
}

void SaveBesideFile::Fail(int error) const
{
    throw Error(QStringLiteral("No se puede escribir el archivo «%1»: %2.")
                    .arg(m_path, Reason(error, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()))));
}

void SaveBesideFile::Commit()
{
    if (m_done) throw Error(QStringLiteral("El archivo «%1» ya se cerró.").arg(m_path));
    errno = 0;
    const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
    if (!written || ::fsync(m_file.handle()) != 0) {
        const int error = errno ? errno : ENOSPC;
        Discard();
        Fail(error);
    }
    if (QFileInfo::exists(m_path)) m_file.setPermissions(QFile::permissions(m_path));
    m_file.close();
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int error = errno;
        Discard();
        Fail(error);
    }
    m_done = true;
}

}  // namespace zentra
