/*
 * Builds the text of export errors in two halves: Reason turns an errno value into a fragment
 * without capital or full stop, and Fail sets such a fragment after the file's name and throws. An
 * errno value without a case of its own keeps its number in the message.
 */
#include "ExportFailure.h"
#include "Error.h"
#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace zentra::exportfailure {

QString Reason(int error, const QString& fileName)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("no tiene permiso para escribir en la carpeta «%1»").arg(folder);
    case ENOENT:
    case ENOTDIR: return QStringLiteral("la carpeta «%1» no existe").arg(folder);
    case EROFS: return QStringLiteral("la carpeta «%1» está en un disco de solo lectura").arg(folder);
    case ENOSPC:
    case EDQUOT: return QStringLiteral("no queda espacio en el disco");
    case EFBIG: return QStringLiteral("el archivo pasa del tamaño que el sistema permite");
    case ENAMETOOLONG: return QStringLiteral("el nombre es demasiado largo");
    case EISDIR: return QStringLiteral("ese nombre es el de una carpeta");
    case ENOMEM: return QStringLiteral("no hay memoria suficiente");
    default: return QStringLiteral("el sistema rechazó la escritura (error %1)").arg(error);
    }
}

void Fail(const QString& fileName, const QString& reason)
{
    // Both arguments go in one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    throw Error(QStringLiteral("No se puede escribir el archivo «%1»: %2.").arg(fileName, reason));
}

}  // namespace zentra::exportfailure
