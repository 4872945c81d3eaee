#include "SDataSource.h"

namespace zentra {

SDataSource::SDataSource(QObject* owner, const QString& name) : QObject(owner)
{
    if (!name.isEmpty()) setObjectName(name);
}

void SDataSource::SetDataSet(SClientDataSet* dataSet)
{
    if (m_dataSet == dataSet) return;
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_links << connect(dataSet, &SClientDataSet::stateChanged, this, [this] {
            if (OnStateChange) OnStateChange(this);
            emit stateChanged();
        });
        m_links << connect(dataSet, &SClientDataSet::fieldChanged, this, [this](SField* f) {
            if (OnDataChange) OnDataChange(this, f);
            emit dataChanged(f);
        });
        m_links << connect(dataSet, &SClientDataSet::currentChanged, this, [this](int row) {
            emit currentChanged(row);
            if (OnDataChange) OnDataChange(this, nullptr);
            emit dataChanged(nullptr);
        });
        m_links << connect(dataSet, &SClientDataSet::rowsReset, this, [this] {
            emit rowsReset();
            if (OnDataChange) OnDataChange(this, nullptr);
            emit dataChanged(nullptr);
        });
        m_links << connect(dataSet, &SClientDataSet::rowInserted, this, &SDataSource::rowInserted);
        m_links << connect(dataSet, &SClientDataSet::rowsAppended, this, &SDataSource::rowsAppended);
        m_links << connect(dataSet, &SClientDataSet::rowRemoved, this, &SDataSource::rowRemoved);
        m_links << connect(dataSet, &SClientDataSet::rowChanged, this, &SDataSource::rowChanged);
    }
    emit dataSetChanged();
    emit stateChanged();
    emit dataChanged(nullptr);
}

}  // namespace zentra
