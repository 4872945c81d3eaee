#pragma once
// The text forms of values as both engines store and give them back: dates and doubles. Public, so
// that what the history keeps as text reads back as the drivers read it.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QByteArrayView>

namespace zentra {

// Dates travel as 'yyyy-MM-dd HH:mm:ss.zzz', local wall-clock time, on both engines: the value's
// own date and time of day, whatever its time spec (a wall-clock value, WallClock.h, or local time).
QString DateTimeToSqlText(const QDateTime& value);
// Reads what either engine gives back into a wall-clock value (WallClock.h), without a zone
// look-up: with or without fraction (any digits, rounded to ms), 'T' or blank as separator, date
// alone. An offset suffix is honoured: the moment in this machine's local time, as wall clock.
// Invalid when unreadable. The bytes are UTF-8, as SQLite gives them (PostgreSQL's dates are ASCII).
QDateTime SqlTextToDateTime(QStringView text);
QDateTime SqlTextToDateTime(QByteArrayView text);
// A double as text that reads back to exactly the same double.
QString DoubleToSqlText(double value);

}  // namespace zentra
