#include "WallClock.h"
#include "SqlDriver.h"
#include <algorithm>
#include <cstdlib>
#include <string>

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

namespace {

// A QDateTime in Qt::UTC: what the drivers read and the fields store.
bool IsWallClock(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime && value.toDateTime().timeSpec() == Qt::UTC;
}

// The last few conversions: a form reads the same dates over and over (every control refresh,
// every rule), and each new local time costs a zone look-up. Kept while TZ stays the same.
struct RecentLocal {
    static constexpr int kSize = 8;
    qint64 wall[kSize] = {};
    QVariant local[kSize];
    int used = 0, next = 0;
    std::string zone;
    bool zoneSet = false;

    void FollowZone()
    {
        const char* tz = std::getenv("TZ");
        if (zoneSet == (tz != nullptr) && (!tz || zone == tz)) return;
        zoneSet = tz != nullptr;
        zone = tz ? tz : "";
        used = next = 0;
    }
};

}  // namespace

QVariant LocalValue(const QVariant& stored)
{
    if (!IsWallClock(stored)) return stored;
    const QDateTime wall = stored.toDateTime();
    thread_local RecentLocal recent;
    recent.FollowZone();
    const qint64 key = wall.toMSecsSinceEpoch();
    for (int i = 0; i < recent.used; ++i)
        if (recent.wall[i] == key) return recent.local[i];
    const QDateTime local(wall.date(), wall.time());
    const QVariant value = local.isValid() ? QVariant(local) : QVariant(DateTimeToSqlText(wall));
    recent.wall[recent.next] = key;
    recent.local[recent.next] = value;
    recent.next = (recent.next + 1) % RecentLocal::kSize;
    recent.used = std::min(recent.used + 1, int(RecentLocal::kSize));
    return value;
}

}  // namespace zentra
