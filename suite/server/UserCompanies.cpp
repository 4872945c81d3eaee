/*
 * Looks up the connected user's GN_UEMPR rows through the server, as a count for one company or as
 * a list; nothing is kept between calls.
 */
#include "UserCompanies.h"

namespace zentra {

bool UserMayOpenCompany(IAppServer& server, int company)
{
    // Values are matched by position: the user code must stay first, as :USUA precedes :EMPR.
    const ResultSet rows = server.Open(
        QStringLiteral("DtsPGnUempr"),
        ParsedSql(QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = :USUA AND COD_EMPR = :EMPR")),
        {server.UserCode(), company});
    // COUNT(*) gives a row even when nothing matches, so the count decides: 0 refuses, 1 or more
    // allows.
    return !rows.rows.isEmpty() && rows.rows.first().value(0).toLongLong() > 0;
}

QList<int> CompaniesOfUser(IAppServer& server)
{
    const ResultSet rows = server.Open(
        QStringLiteral("DtsPGnUempr"),
        ParsedSql(QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = :USUA ORDER BY COD_EMPR")),
        {server.UserCode()});
    QList<int> companies;
    // No rows leave the list empty; a repeated COD_EMPR would appear twice.
    for (const QVariantList& row : rows.rows) companies.append(row.value(0).toInt());
    return companies;
}

}  // namespace zentra
