#pragma once
// Links data-aware controls to a dataset: forwards the dataset's notifications and offers the
// suite's two data-source events.
#include "SClientDataSet.h"
#include <QObject>
#include <QPointer>
#include <functional>

namespace zentra {

class SDataSource : public QObject {
    Q_OBJECT
public:
    explicit SDataSource(QObject* owner = nullptr, const QString& name = QString());
    SClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(SClientDataSet* dataSet);
    DataSetState State() const { return m_dataSet ? m_dataSet->State() : DataSetState::Inactive; }

    std::function<void(SDataSource*)> OnStateChange;
    std::function<void(SDataSource*, SField*)> OnDataChange;  // field null: the whole record

signals:
    void dataSetChanged();
    void stateChanged();
    void dataChanged(zentra::SField* field);  // null: the whole record (scroll, open, post)
    void rowsReset();
    void rowInserted(int row);
    void rowsAppended(int first, int last);  // rows read on demand (SClientDataSet::FetchMore)
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);

private:
    QPointer<SClientDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_links;
};

}  // namespace zentra
