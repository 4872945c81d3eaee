/*
 * Feeds a report from a client dataset, either by moving through all its rows or by offering the
 * current row once. The report calls First, then reads values and calls Next until Eof. A missing
 * or inactive dataset is at its end at once. Values go through a cache of fields by name, checked
 * again at each use.
 */
#include "TfrxDBDataset.h"
#include "FormatSettings.h"
#include "SClientDataSet.h"
#include "SField.h"

namespace zentra {

TfrxDBDataset::TfrxDBDataset(QObject* owner, const QString& name, SClientDataSet* dataSet, Range range)
    : QObject(owner), m_dataSet(dataSet), m_range(range)
{
    setObjectName(name);
}

void TfrxDBDataset::First()
{
    if (m_range == Range::CurrentRow) {
        // Starts as done when there is no row to offer, so Eof holds at once; otherwise the single
        // Next ends the walk.
        m_currentDone = !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty();
        return;
    }
    if (m_dataSet && m_dataSet->Active()) m_dataSet->First();
}

void TfrxDBDataset::Next()
{
    if (m_range == Range::CurrentRow) {
        m_currentDone = true;
        return;
    }
    if (m_dataSet && m_dataSet->Active()) m_dataSet->Next();
}

void TfrxDBDataset::PageBegins()
{
    // A second call before PageEnds changes nothing, so the page keeps the snapshot it began with.
    if (m_range != Range::AllRows || m_pageReuse || !m_dataSet || !m_dataSet->RemoteServer()) return;
    m_pageReads = std::make_unique<SDCOMConnection::SharedReads>(m_dataSet->RemoteServer());
    m_pageReuse = std::make_unique<SDCOMConnection::Reuse>(m_dataSet->RemoteServer());
}

void TfrxDBDataset::PageEnds() noexcept
{
    // Released in the reverse order of PageBegins, so reuse ends while the shared reads are still
    // open.
    m_pageReuse.reset();
    m_pageReads.reset();
}

bool TfrxDBDataset::Eof() const
{
    if (m_range == Range::CurrentRow) return m_currentDone;
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->Eof();
}

bool TfrxDBDataset::HasRow() const
{
    return m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty() && m_dataSet->CurrentRow() >= 0;
}

SField* TfrxDBDataset::Find(const QString& field) const
{
    if (!m_dataSet) return nullptr;
    const auto known = m_fields.constFind(field);
    // A cached field counts only while it exists and still belongs to this dataset; the watched
    // pointer turns null when the field is deleted.
    if (known != m_fields.cend() && *known && (*known)->DataSet() == m_dataSet) return *known;
    SField* f = m_dataSet->FindField(field);
    if (f) m_fields.insert(field, f);
    else m_fields.remove(field);
    return f;
}

bool TfrxDBDataset::KnowsFields() const { return m_dataSet && !m_dataSet->Fields().empty(); }

bool TfrxDBDataset::HasField(const QString& field) const { return Find(field) != nullptr; }

QVariant TfrxDBDataset::Value(const QString& field) const
{
    SField* f = HasRow() ? Find(field) : nullptr;
    return f ? f->Value() : QVariant();
}

QString TfrxDBDataset::DisplayText(const QString& field) const
{
    SField* f = HasRow() ? Find(field) : nullptr;
    return f ? f->DisplayText() : QString();
}

QString TfrxDBDataset::FormatSum(const QString& field, double sum) const
{
    // Asks for the field without needing a row, since a total depends only on the display format.
    // An unknown field gives an empty format.
    const SField* f = Find(field);
    return FormatFloat(f ? f->DisplayFormat() : QString(), sum);
}

}  // namespace zentra
