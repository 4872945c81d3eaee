/*
 * Turns text naming one or several servers into a host, a port and the list of further hosts.
 * Parse reads a single text in which each server carries its own port, while FromLists pairs
 * separate host and port lists. Both build a QList of ServerHost, check ports through Port, and
 * let FromHosts split the first server from the rest. A refusal is thrown as an Error, so no
 * partial address is returned.
 */
#include "ServerAddress.h"
#include "Error.h"
#include <QStringList>

namespace zentra {

namespace {

Error BadAddress(const QString& text)
{
    return Error(QStringLiteral("La dirección del servidor «%1» no es válida.").arg(text), ErrorCode::General);
}

int Port(const QString& text, QStringView digits)
{
    bool ok = !digits.isEmpty();
    for (QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // The limit of five digits keeps toInt far from overflow; 0 stands for a refused form and
    // fails the range test below. "00080" gives 80, "70000" fails on range and "005432" on length.
    const int port = ok && digits.size() <= 5 ? digits.toInt() : 0;
    if (port < 1 || port > 65535)
        throw Error(QStringLiteral("El puerto del servidor «%1» no es válido.").arg(text), ErrorCode::General);
    return port;
}

// One server of the text; `text` (the whole of it) names the refusal.
ServerHost One(const QString& server, const QString& text)
{
    ServerHost address;
    if (server.startsWith(QLatin1Char('['))) {
        // For "[::1]:5433", close is 4 and rest is ":5433", so the host is "::1" and the port
        // 5433.
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        const QStringView rest = close < 0 ? QStringView() : QStringView(server).mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) throw BadAddress(text);
        address.host = server.mid(1, close - 1);
        if (!rest.isEmpty()) address.port = Port(text, rest.mid(1));
        return address;
    }
    // Two colons or more: an IPv6 address written without brackets, which cannot carry a port.
    if (server.count(QLatin1Char(':')) != 1) {
        // Text with no colon at all, such as a plain name or a socket folder, also ends here and
        // is taken whole.
        address.host = server;
        return address;
    }
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    address.host = server.left(colon);
    address.port = Port(text, QStringView(server).mid(colon + 1));
    return address;
}

ServerAddress FromHosts(const QList<ServerHost>& hosts)
{
    ServerAddress address;
    if (hosts.isEmpty()) return address;
    address.host = hosts.first().host;
    address.port = hosts.first().port;
    address.moreHosts = hosts.mid(1);
    return address;
}

}  // namespace

ServerAddress ServerAddress::Parse(const QString& text)
{
    const QString server = text.trimmed();
    // libpq separates the servers of a list by commas, so no host holds one.
    const QStringList items = server.split(QLatin1Char(','));
    QList<ServerHost> hosts;
    for (const QString& item : items) {
        const QString one = item.trimmed();
        // Splitting empty text still gives one empty item, which means the default host; only in a
        // list is an empty item an error.
        if (one.isEmpty() && items.size() > 1) throw BadAddress(server);
        hosts.append(One(one, server));
    }
    return FromHosts(hosts);
}

ServerAddress ServerAddress::FromLists(const QString& hosts, const QString& ports)
{
    const QStringList names = hosts.trimmed().split(QLatin1Char(','));
    const QStringList numbers = ports.trimmed().isEmpty() ? QStringList() : ports.trimmed().split(QLatin1Char(','));
    if (!numbers.isEmpty() && numbers.size() != 1 && numbers.size() != names.size())
        throw Error(QStringLiteral("Se indicaron %1 puertos para %2 servidores («%3», «%4»): indique uno para "
                                   "todos o uno por servidor.")
                        .arg(numbers.size())
                        .arg(names.size())
                        .arg(ports, hosts),
                    ErrorCode::General);
    QList<ServerHost> list;
    for (qsizetype i = 0; i < names.size(); ++i) {
        ServerHost one;
        one.host = names.at(i).trimmed();
        if (one.host.isEmpty() && names.size() > 1) throw BadAddress(hosts.trimmed());
        // A lone port is reused for each host through index 0; with "db1,db2" and "5432,5433", db2
        // gets 5433.
        if (!numbers.isEmpty())
            one.port = Port(ports.trimmed(), QStringView(numbers.at(numbers.size() == 1 ? 0 : i)).trimmed());
        list.append(one);
    }
    return FromHosts(list);
}

}  // namespace zentra
