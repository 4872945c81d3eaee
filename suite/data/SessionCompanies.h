#pragma once
// The companies of the session's user and the rules that follow from them, for the master form and
// whatever else needs them, without a window: which companies the user may open (GN_UEMPR decides,
// for every user type), whether a company is the SENA (by its tax number), and the current
// company's row for those that read its columns (a company name looked up, the report's header).
//
// The list is a client dataset the caller owns (the master form's CdsGnEmpre); this class gives it
// its provider and statement and reads its rows, so every answer is what the list holds: nothing
// is allowed before Load, nor after the list is closed.
#include "SClientDataSet.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

class SessionCompanies {
public:
    // `list` (not owned; its remote server is the caller's) gets the provider DtsPGnEmpre and a
    // statement with the columns COD_EMPR, NOM_EMPR, NIT_EMPR and BMP_REPO of the companies the
    // user of its parameter CODUSUA may open, in ascending code.
    explicit SessionCompanies(SClientDataSet* list);

    // (Re)opens the list for `userCode`. Throws what opening throws.
    void Load(const QString& userCode);
    // The companies in the list's order; empty while it is not open.
    QList<int> Codes() const;
    // "<code> - <name>" for each, as a company selector shows them, in the same order.
    QStringList Captions() const;
    bool Allows(int company) const;
    // Whether the company's NIT_EMPR is the SENA's (IsSenaNit); false for one not in the list.
    bool IsSena(int company) const;
    // 899999034, read as a number (blanks around it do not count); a text that is no number is not.
    static bool IsSenaNit(const QString& nit);
    // Stands the list on the company's row; false, and the list where it was, when it is not in it.
    bool Locate(int company);
    SClientDataSet* List() const { return m_list; }

private:
    // The value of `column` in the company's row; invalid when the company or the column is not there.
    QVariant Value(int company, const QString& column) const;
    SClientDataSet* m_list;
};

}  // namespace zentra
