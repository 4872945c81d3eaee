/*
 * Picks the documents folder, or the home folder when the first is unknown or cannot be made.
 */
#include "DocumentsFolder.h"
#include <QDir>
#include <QStandardPaths>

namespace zentra {

QString DocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty() && QDir().mkpath(folder)) return folder;
    return QDir::homePath();
}

}  // namespace zentra
