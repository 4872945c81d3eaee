#pragma once
// Dates are stored as local wall-clock date and time, and they travel from the drivers into the
// dataset's rows as wall-clock values: a QDateTime in Qt::UTC holding the stored date and time as
// they are. Qt builds such a value without the C library's zone, whereas every local-time
// QDateTime asks it (with TZ unset, glibc checks /etc/localtime each time): reading 100,000 rows
// would cost 200,000 system calls. Only the date and the time of day of a wall-clock value mean
// anything; it is never converted to or compared with an instant. What a caller reads from a field
// is local time again (LocalValue), built for the values actually read.
#include <QDateTime>
#include <QVariant>

namespace zentra {

// The wall-clock form of a value: its own date and time of day, whatever its time spec, so that a
// local time, a wall-clock value and a value in any other spec keep the text they would be stored
// as. Invalid stays invalid.
QDateTime WallClock(const QDateTime& value);
QDateTime WallClock(QDate date, QTime time);

// What callers of a field or a row read: a wall-clock value as the local time of the same date and
// time of day (one zone look-up); every other value as it is. A wall-clock time that the local zone
// skips (the hour a clock jumps over) has no local time: it reads as its stored text,
// 'yyyy-MM-dd HH:mm:ss.zzz', the way the drivers always handed such a value over. The last few
// results are kept per thread while TZ stays the same, so a date read again costs no look-up (a
// new /etc/localtime reaches them once they give way, as it reached values read before it).
QVariant LocalValue(const QVariant& stored);

}  // namespace zentra
