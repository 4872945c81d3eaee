#include "ServerAddress.h"
#include "Error.h"

namespace zentra {

namespace {

int Port(const QString& server, QStringView digits)
{
    bool ok = !digits.isEmpty();
    for (QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int port = ok && digits.size() <= 5 ? digits.toInt() : 0;
    if (port < 1 || port > 65535)
        throw Error(QStringLiteral("El puerto del servidor «%1» no es válido.").arg(server), ErrorCode::General);
    return port;
}

}  // namespace

ServerAddress ServerAddress::Parse(const QString& text)
{
    const QString server = text.trimmed();
    ServerAddress address;
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        const QStringView rest = close < 0 ? QStringView() : QStringView(server).mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))))
            throw Error(QStringLiteral("La dirección del servidor «%1» no es válida.").arg(server), ErrorCode::General);
        address.host = server.mid(1, close - 1);
        if (!rest.isEmpty()) address.port = Port(server, rest.mid(1));
        return address;
    }
    // Two colons or more: an IPv6 address written without brackets, which cannot carry a port.
    if (server.count(QLatin1Char(':')) != 1) {
        address.host = server;
        return address;
    }
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    address.host = server.left(colon);
    address.port = Port(server, QStringView(server).mid(colon + 1));
    return address;
}

}  // namespace zentra
