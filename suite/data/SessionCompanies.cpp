/*
 * Answers questions about one user's companies from the rows of a dataset it does not own. The
 * constructor sets the statement, Load runs it for a user, and the queries then read the open rows
 * by index each time, with no copy kept here. Closing or reloading the dataset elsewhere therefore
 * changes the answers at once.
 */
#include "SessionCompanies.h"

namespace zentra {

namespace {
const QString kCode = QStringLiteral("COD_EMPR");
}  // namespace

SessionCompanies::SessionCompanies(SClientDataSet* list) : m_list(list)
{
    m_list->SetProviderName(QStringLiteral("DtsPGnEmpre"));
    // The lines are appended, so the dataset must come without a statement of its own.
    m_list->SQL().Add(QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR, E.NIT_EMPR, E.BMP_REPO, E.CIU_EMPR"));
    m_list->SQL().Add(QStringLiteral("FROM GN_EMPRE E, GN_UEMPR U"));
    m_list->SQL().Add(QStringLiteral("WHERE U.COD_EMPR = E.COD_EMPR AND U.COD_USUA = :CODUSUA"));
    m_list->SQL().Add(QStringLiteral("ORDER BY E.COD_EMPR"));
}

void SessionCompanies::Load(const QString& userCode)
{
    // Rows of the earlier user must not outlast the change of parameter, so the list is closed
    // before it.
    m_list->Close();
    m_list->ParamByName(QStringLiteral("CODUSUA")).SetAsString(userCode);
    m_list->Open();
}

QList<int> SessionCompanies::Codes() const
{
    QList<int> codes;
    SField* code = m_list->Active() ? m_list->FindField(kCode) : nullptr;
    if (!code) return codes;
    for (int row = 0; row < m_list->RowCount(); ++row) codes << m_list->RowValue(row, code).toInt();
    return codes;
}

QStringList SessionCompanies::Captions() const
{
    QStringList captions;
    SField* code = m_list->Active() ? m_list->FindField(kCode) : nullptr;
    SField* name = m_list->Active() ? m_list->FindField(QStringLiteral("NOM_EMPR")) : nullptr;
    // Without the name column the result is empty even though Codes may not be.
    if (!code || !name) return captions;
    for (int row = 0; row < m_list->RowCount(); ++row)
        captions << QStringLiteral("%1 - %2")
                        .arg(m_list->RowValue(row, code).toInt())
                        .arg(m_list->RowValue(row, name).toString().trimmed());
    return captions;
}

bool SessionCompanies::Allows(int company) const { return Codes().contains(company); }

QVariant SessionCompanies::Value(int company, const QString& column) const
{
    SField* code = m_list->Active() ? m_list->FindField(kCode) : nullptr;
    SField* field = m_list->Active() ? m_list->FindField(column) : nullptr;
    if (!code || !field) return {};
    for (int row = 0; row < m_list->RowCount(); ++row)
        if (m_list->RowValue(row, code).toInt() == company) return m_list->RowValue(row, field);
    return {};
}

bool SessionCompanies::IsSena(int company) const
{
    const QVariant nit = Value(company, QStringLiteral("NIT_EMPR"));
    return nit.isValid() && IsSenaNit(nit.toString());
}

bool SessionCompanies::IsSenaNit(const QString& nit)
{
    bool isNumber = false;
    const double value = nit.trimmed().toDouble(&isNumber);
    // The number is well below 2^53, so a double holds it exactly and == is reliable.
    // "899999034.0" passes; "899999034-1" does not read as a number and fails.
    return isNumber && value == 899999034.0;
}

bool SessionCompanies::Locate(int company)
{
    return m_list->Active() && m_list->Locate(kCode, company);
}

}  // namespace zentra
