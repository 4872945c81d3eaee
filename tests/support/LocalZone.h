#pragma once
// The process's local time zone for the life of the object: TZ set to `zone` (unset when empty,
// so the C library reads /etc/localtime), the previous TZ back on destruction. Local-time
// QDateTime and QDate::currentDate() follow at once (Qt calls tzset() before each conversion).
#include <QByteArray>
#include <QtGlobal>
#include <ctime>
#include <ostream>

namespace zentra::test {

class LocalZone {
public:
    explicit LocalZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        if (*zone) qputenv("TZ", zone);
        else qunsetenv("TZ");
        tzset();
    }
    ~LocalZone()
    {
        if (m_had) qputenv("TZ", m_before);
        else qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

// Zones whose clocks jump: Bogotá skipped 1992-05-03 00:00–01:00 and repeated 1993-02-06 23:00–24:00;
// New York and Madrid change twice a year; "" is the machine's own zone. A table of cases.
struct ZoneCase {
    const char* name;
    const char* zone;
};
inline void PrintTo(const ZoneCase& z, std::ostream* os) { *os << '"' << z.zone << '"'; }
inline constexpr ZoneCase kZones[] = {{"TheMachinesZone", ""},
                                      {"Bogota", "America/Bogota"},
                                      {"NewYork", "America/New_York"},
                                      {"Madrid", "Europe/Madrid"}};

}  // namespace zentra::test
