#pragma once
// Links data-aware controls to a dataset: forwards the dataset's notifications and offers the
// suite's two data-source events. While the dataset's controls are disabled
// (SClientDataSet::DisableControls) nothing is forwarded, the events included; when they are
// enabled again the controls are refreshed once: rowsReset when rows were read anew, inserted or
// removed meanwhile (else currentChanged when another record became current, rowChanged of each
// row whose values changed, and of the current row when a field was assigned), stateChanged when the state changed,
// then dataChanged(null).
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
    // What the controls missed while disabled.
    struct Missed {
        bool any = false, rows = false, current = false, values = false, state = false;
        QList<int> changedRows;
    };
    bool Quiet(bool Missed::*what);
    void CatchUp();

    QPointer<SClientDataSet> m_dataSet;
    Missed m_missed;
    QList<QMetaObject::Connection> m_links;
};

}  // namespace zentra
