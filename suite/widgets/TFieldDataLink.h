#pragma once
// What a data-aware control needs of its field: the data source, the field found by name while
// the dataset is open (fields created from a result are recreated at every open, so the name is
// looked up each time), and notifications narrowed to that field.
#include "SDataSource.h"
#include "TDataSourceLinks.h"
#include <QObject>

namespace zentra {

class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* owner);

    SDataSource* DataSource() const { return m_links.Source(); }
    void SetDataSource(SDataSource* source);
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);

    SClientDataSet* DataSet() const { return m_links.Source() ? m_links.Source()->DataSet() : nullptr; }
    DataSetState State() const;
    bool Active() const;
    bool Editing() const;
    // The bound field; null while the dataset is closed or has no field of that name.
    SField* Field() const;
    // A field that an assignment could reach: stored, not read-only, dataset open.
    bool CanModify() const;
    // Puts a browsing dataset into edit state (BeforeEdit may throw); true when it is editing.
    bool Edit();

signals:
    // The record shown changed (scroll, open, close, post, another dataset) or this field was
    // assigned.
    void recordChanged();
    void stateChanged();
    // Some value of the current record changed (calculated fields after an assignment).
    void valuesChanged();
    // The dataset is about to post: controls with typed text write it now (and may throw).
    void updateRecord();

private:
    void Rebind();
    TDataSourceLinks m_links;
    QString m_fieldName;
    QMetaObject::Connection m_updateLink;
};

}  // namespace zentra
