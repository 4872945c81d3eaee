#pragma once
// A report dataset over a SClientDataSet: what a definition calls QryNmAntce is bound to one of
// these. AllRows walks the dataset itself with its First and Next, so its BeforeScroll and
// AfterScroll handlers run as when a user moves (pending edits are posted first, as every move
// does); the report leaves it open, on its last row. CurrentRow offers only the row that is
// current when the report runs and never moves the dataset (the company of the session).
// An inactive dataset offers no row.
//
// The rows of one page: while a page is laid out (PageBegins to PageEnds), the answers the
// dataset's connection gets for its rows (their calculated fields' look-ups, the detail rows an
// after-scroll handler reopens) are reused within that page, as for one screen of a grid
// (SDCOMConnection, "Answers reused within one operation"), and dropped when the page ends; the
// page's reads see one snapshot of the database (SDCOMConnection::SharedReads).
//
// Lifetime: the dataset is not owned and is watched (QPointer): a dataset deleted before the
// report runs reads as inactive. The adapter itself must outlive every report it is bound to, or
// be unbound (TfrxReport::SetDataSet(name, nullptr)).
#include "IReportDataSource.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

namespace zentra {

class SField;

class TfrxDBDataset : public QObject, public IReportDataSource {
    Q_OBJECT
public:
    enum class Range { AllRows, CurrentRow };

    explicit TfrxDBDataset(QObject* owner = nullptr, const QString& name = QString(), SClientDataSet* dataSet = nullptr,
                           Range range = Range::AllRows);

    void First() override;
    void Next() override;
    bool Eof() const override;
    bool KnowsFields() const override;
    bool HasField(const QString& field) const override;
    QVariant Value(const QString& field) const override;
    QString DisplayText(const QString& field) const override;
    QString FormatSum(const QString& field, double sum) const override;
    void PageBegins() override;
    void PageEnds() noexcept override;

private:
    bool HasRow() const;
    SField* Find(const QString& field) const;

    QPointer<SClientDataSet> m_dataSet;
    // Fields by the names the report asks for (it asks for each at every row); a field the
    // dataset dropped or gave away is looked up again.
    mutable QHash<QString, QPointer<SField>> m_fields;
    Range m_range;
    bool m_currentDone = true;
    std::unique_ptr<SDCOMConnection::SharedReads> m_pageReads;
    std::unique_ptr<SDCOMConnection::Reuse> m_pageReuse;
};

}  // namespace zentra
