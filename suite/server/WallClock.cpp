#include "WallClock.h"
#include "SqlDriver.h"

namespace zentra {

QDateTime WallClock(const QDateTime& value)
{
    if (!value.isValid()) return {};
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

QDateTime WallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

bool IsWallClock(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime && value.toDateTime().timeSpec() == Qt::UTC;
}

QVariant LocalValue(const QVariant& stored)
{
    if (!IsWallClock(stored)) return stored;
    const QDateTime wall = stored.toDateTime();
    const QDateTime local(wall.date(), wall.time());
    return local.isValid() ? QVariant(local) : QVariant(DateTimeToSqlText(wall));
}

}  // namespace zentra
