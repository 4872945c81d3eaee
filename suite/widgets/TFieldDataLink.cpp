/*
 * Stands between a control and its data source: the source's signals come in, are narrowed to the
 * bound field or the current row, and go out as the link's own. SetDataSource and Rebind keep the
 * connections, while the state and field queries ask the dataset afresh on each call.
 */
#include "TFieldDataLink.h"

namespace zentra {

TFieldDataLink::TFieldDataLink(QObject* owner) : QObject(owner) {}

void TFieldDataLink::SetDataSource(SDataSource* source)
{
    if (!m_links.Follow(source)) return;
    if (source) {
        m_links.Connect(&SDataSource::dataSetChanged, this, [this] {
            Rebind();
            emit recordChanged();
        });
        m_links.Connect(&SDataSource::stateChanged, this, &TFieldDataLink::stateChanged);
        m_links.Connect(&SDataSource::dataChanged, this, [this](SField* field) {
            // A signal without a field is not about one field alone, so it is passed on.
            if (!field || field == Field()) emit recordChanged();
        });
        m_links.Connect(&SDataSource::rowChanged, this, [this](int row) {
            SClientDataSet* ds = DataSet();
            if (ds && row == ds->CurrentRow()) emit valuesChanged();
        });
        // The guarded source pointer is already null here, so Rebind only disconnects and the
        // controls reload without a field.
        m_links.Connect(&QObject::destroyed, this, [this] {
            Rebind();
            emit stateChanged();
            emit recordChanged();
        });
    }
    Rebind();
    emit stateChanged();
    emit recordChanged();
}

void TFieldDataLink::Rebind()
{
    // This connection is to the dataset, not the source, so Follow does not drop it; left in
    // place, the previous dataset's posts would still reach the control.
    disconnect(m_updateLink);
    if (SClientDataSet* ds = DataSet())
        m_updateLink = connect(ds, &SClientDataSet::updateRecord, this, &TFieldDataLink::updateRecord);
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (m_fieldName == name) return;
    m_fieldName = name;
    emit recordChanged();
}

DataSetState TFieldDataLink::State() const
{
    SClientDataSet* ds = DataSet();
    return ds ? ds->State() : DataSetState::Inactive;
}

bool TFieldDataLink::Active() const
{
    return State() != DataSetState::Inactive;
}

bool TFieldDataLink::Editing() const
{
    return IsEditing(State());
}

SField* TFieldDataLink::Field() const
{
    SClientDataSet* ds = DataSet();
    if (!ds || !ds->Active() || m_fieldName.isEmpty()) return nullptr;
    return ds->FindField(m_fieldName);
}

bool TFieldDataLink::CanModify() const
{
    SField* f = Field();
    return f && !f->IsCalculated() && !f->ReadOnly();
}

bool TFieldDataLink::Edit()
{
    SClientDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return false;
    // An inserting dataset is left as it is and still counts as editing.
    if (ds->State() == DataSetState::Browse) ds->Edit();
    return Editing();
}

}  // namespace zentra
