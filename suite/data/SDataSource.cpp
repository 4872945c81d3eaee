/*
 * Relays a dataset's signals to this object's own signals and to its two callbacks. Each relay
 * first asks Quiet, which, while the dataset's controls are disabled, swallows the notice and
 * records it in m_missed. When the dataset enables its controls again, CatchUp turns that record
 * into a short burst of notices. SetDataSet makes these connections and drops the previous
 * dataset's.
 */
#include "SDataSource.h"
#include <utility>

namespace zentra {

SDataSource::SDataSource(QObject* owner, const QString& name) : QObject(owner)
{
    if (!name.isEmpty()) setObjectName(name);
}

bool SDataSource::Quiet(bool Missed::*what)
{
    // Not a mere test: a true answer has also recorded the notice, so the caller must not forward
    // it.
    if (!m_dataSet || !m_dataSet->ControlsDisabled()) return false;
    m_missed.any = true;
    m_missed.*what = true;
    return true;
}

void SDataSource::CatchUp()
{
    // Taken and cleared before anything is emitted, so whatever a handler causes to be missed goes
    // into a fresh record.
    const Missed missed = std::exchange(m_missed, Missed{});
    if (!missed.any || !m_dataSet) return;
    // Inserts and removals shift row numbers, so those collected may no longer fit; one reset
    // replaces them.
    if (missed.rows) emit rowsReset();
    else {
        if (missed.current) emit currentChanged(m_dataSet->CurrentRow());
        for (int row : missed.changedRows) emit rowChanged(row);
        const int current = m_dataSet->CurrentRow();
        // An assignment is recorded without its row, so the current one stands for it. With
        // changedRows 2 and 5, current row 7 adds a third signal, while current row 5 adds none.
        if (missed.values && current >= 0 && !missed.changedRows.contains(current)) emit rowChanged(current);
    }
    if (missed.state) {
        if (OnStateChange) OnStateChange(this);
        emit stateChanged();
    }
    if (OnDataChange) OnDataChange(this, nullptr);
    emit dataChanged(nullptr);
}

void SDataSource::SetDataSet(SClientDataSet* dataSet)
{
    if (m_dataSet == dataSet) return;
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_dataSet = dataSet;
    // What was missed belongs to the previous dataset's rows and must not be replayed on this one.
    m_missed = Missed{};
    if (dataSet) {
        m_links << connect(dataSet, &SClientDataSet::stateChanged, this, [this] {
            if (Quiet(&Missed::state)) return;
            if (OnStateChange) OnStateChange(this);
            emit stateChanged();
        });
        m_links << connect(dataSet, &SClientDataSet::fieldChanged, this, [this](SField* f) {
            if (Quiet(&Missed::values)) return;
            if (OnDataChange) OnDataChange(this, f);
            emit dataChanged(f);
        });
        m_links << connect(dataSet, &SClientDataSet::currentChanged, this, [this](int row) {
            if (Quiet(&Missed::current)) return;
            emit currentChanged(row);
            if (OnDataChange) OnDataChange(this, nullptr);
            emit dataChanged(nullptr);
        });
        m_links << connect(dataSet, &SClientDataSet::rowsReset, this, [this] {
            if (Quiet(&Missed::rows)) return;
            emit rowsReset();
            if (OnDataChange) OnDataChange(this, nullptr);
            emit dataChanged(nullptr);
        });
        m_links << connect(dataSet, &SClientDataSet::rowInserted, this, [this](int row) {
            if (!Quiet(&Missed::rows)) emit rowInserted(row);
        });
        m_links << connect(dataSet, &SClientDataSet::rowsAppended, this, [this](int first, int last) {
            if (!Quiet(&Missed::rows)) emit rowsAppended(first, last);
        });
        m_links << connect(dataSet, &SClientDataSet::rowRemoved, this, [this](int row) {
            if (!Quiet(&Missed::rows)) emit rowRemoved(row);
        });
        m_links << connect(dataSet, &SClientDataSet::rowChanged, this, [this](int row) {
            // Passing any records only that something happened; the row number is kept beside it,
            // once per row.
            if (!Quiet(&Missed::any)) emit rowChanged(row);
            else if (!m_missed.changedRows.contains(row)) m_missed.changedRows << row;
        });
        m_links << connect(dataSet, &SClientDataSet::controlsEnabled, this, &SDataSource::CatchUp);
    }
    // Sent even while controls are disabled or when the dataset is null; the two callbacks are not
    // called here.
    emit dataSetChanged();
    emit stateChanged();
    emit dataChanged(nullptr);
}

}  // namespace zentra
