/*
 * Holds the rows of one query in memory, with a cursor, an edit buffer and calculated fields, and
 * sends changes to the server one record at a time. Rows live in m_store in arrival order, while
 * m_order maps each visible row to its stored one, so sorting, inserting and deleting work on
 * positions. Opening parses the statement, asks the server for all rows or a first page, and
 * passes the answer to Adopt, which binds the fields and resets the cursor. Moving first settles a
 * pending edit through CheckBrowseMode and ends in SetCurrent, which calculates before listeners
 * hear of the move. Editing copies the row to m_buffer and m_original, and posting sends their
 * difference as a delta.
 */
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "Error.h"
#include "SqlAnalyzer.h"
#include "TextFold.h"
#include "WallClock.h"
#include <algorithm>
#include <exception>
#include <functional>

namespace zentra {

namespace {

// An invalid variant and a null one count as the same value, so a field that goes from one to the
// other is not sent as a change. Null against a real value is a difference, even when that value
// is 0 or an empty text that is not null.
bool SameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return a == b;
}

}  // namespace

// The callback given to m_sql marks the parse as stale when the statement reports a change, so
// text edited through m_sql itself is noticed as well as text set with SetCommandText.
SClientDataSet::SClientDataSet(QObject* owner, const QString& name)
    : QObject(owner), m_sql([this] { StatementChanged(); })
{
    if (!name.isEmpty()) setObjectName(name);
}

SClientDataSet::~SClientDataSet()
{
    // Fields are children, but must go while this object's members still exist.
    std::vector<SField*> fields = m_fields;
    // The loop below walks a copy, and the member list is already empty when the first field is
    // deleted. Clearing each field's m_dataSet first leaves it no pointer to a dataset that is
    // half destroyed.
    m_fields.clear();
    for (SField* f : fields) {
        f->m_dataSet = nullptr;
        delete f;
    }
}

void SClientDataSet::SetRemoteServer(SDCOMConnection* connection)
{
    m_remoteServer = connection;
}

// ---------------------------------------------------------------- statement

void SClientDataSet::SetCommandText(const QString& text)
{
    m_sql.SetText(text);
}

void SClientDataSet::StatementChanged()
{
    // Only marks the parse as stale. The parsing waits for EnsureParsed, so several edits in a row
    // cost one parse.
    m_parsedValid = false;
}

void SClientDataSet::EnsureParsed()
{
    if (m_parsedValid) return;
    // Scratch datasets set the same statement again and again: parse it once.
    QString text = m_sql.Text();
    // With the same text the parameter list is left alone, and the values already set in it
    // survive. The count is compared too, so a list that no longer fits the statement's names is
    // rebuilt.
    if (text == m_parsed.Text() && m_params.Count() == m_parsed.Names().size()) {
        m_parsedValid = true;
        return;
    }
    m_parsed = ParsedSql(text);
    m_params.Rebuild(m_parsed.Names());
    m_parsedValid = true;
}

// Parses before handing out the list, so parameters asked for right after a new command text are
// those of the new statement.
SParams& SClientDataSet::Params()
{
    EnsureParsed();
    return m_params;
}

const ParsedSql& SClientDataSet::Statement()
{
    EnsureParsed();
    return m_parsed;
}

// ---------------------------------------------------------------- fields

void SClientDataSet::AddField(SField* field)
{
    // Calculated fields are numbered apart from the result's columns: their slot indexes
    // m_currentCalc and the rows of m_rowCalc, never m_store. With two columns and two calculated
    // fields, slot 1 means the second column for a data field and the second calculated value for
    // the other kind.
    if (field->IsCalculated()) field->m_slot = m_calcCount++;
    // One field that is not dynamic makes the dataset persistent: BindFields then looks up columns
    // for the declared fields instead of creating fields from the result.
    if (!field->m_dynamic) m_persistent = true;
    m_fields.push_back(field);
}

void SClientDataSet::RemoveField(SField* field)
{
    m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end());
}

SField* SClientDataSet::FindField(const QString& name) const
{
    for (SField* f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

SField* SClientDataSet::FieldByName(const QString& name) const
{
    if (SField* f = FindField(name)) return f;
    // Opened empty while asking ahead, a scratch dataset does not know its columns yet: the field
    // asked for reads NULL, so the work goes on to its next question. The real opening binds the
    // fields anew.
    if (m_emptyAhead && !m_persistent) {
        // The method is const for its callers, yet the placeholder has to join the field list so
        // that asking for the same name again finds it.
        auto* self = const_cast<SClientDataSet*>(this);
        auto* f = new SField(nullptr, name, FieldType::Unknown, 0);
        f->setParent(self);
        f->m_dataSet = self;
        f->m_dynamic = true;
        // Slot -1 lies outside every row and buffer, so reads give NULL. It also equals no column
        // index, so the next BindFields sees a difference and replaces the placeholder with real
        // fields.
        f->m_slot = -1;
        self->m_fields.push_back(f);
        return f;
    }
    throw Error(QStringLiteral("%1: Campo '%2' no encontrado.").arg(objectName(), name), ErrorCode::NotFound);
}

void SClientDataSet::DropDynamicFields()
{
    // The fields are gathered before the first deletion, so the walk does not depend on m_fields
    // staying unchanged while they go.
    std::vector<SField*> dynamic;
    for (SField* f : m_fields)
        if (f->m_dynamic) dynamic.push_back(f);
    for (SField* f : dynamic) delete f;
}

// Without persistent fields the result decides: one dynamic field per column, its slot being the
// column's index. With them the declared fields decide: each data field must find its column by
// name, and result columns that no field names are ignored.
void SClientDataSet::BindFields(const ResultSet& result)
{
    if (!m_persistent) {
        // The same columns as last time keep their fields (scratch datasets reopen constantly).
        std::vector<SField*> dynamic;
        for (SField* f : m_fields)
            if (f->m_dynamic) dynamic.push_back(f);
        // Both counts must agree: as many dynamic fields as columns, and no other field in the
        // list. The loop then needs the same name, type, size and position for each column.
        bool same = dynamic.size() == std::size_t(result.columns.size()) && dynamic.size() == m_fields.size();
        for (std::size_t i = 0; same && i < dynamic.size(); ++i) {
            const ResultColumn& c = result.columns[static_cast<qsizetype>(i)];
            same = dynamic[i]->m_slot == static_cast<int>(i) && dynamic[i]->FieldName() == c.name &&
                   dynamic[i]->DataType() == c.type && dynamic[i]->Size() == c.size;
        }
        // Keeping the fields also keeps pointers to them valid across a reopening with the same
        // columns. When a column differs, the old dynamic fields are deleted, and pointers kept by
        // callers dangle.
        if (same) return;
        DropDynamicFields();
        for (int i = 0; i < result.columns.size(); ++i) {
            const ResultColumn& c = result.columns[i];
            auto* f = new SField(nullptr, c.name, c.type, c.size);
            f->setParent(this);
            f->m_dataSet = this;
            f->m_dynamic = true;
            f->m_slot = i;
            m_fields.push_back(f);
        }
        return;
    }
    for (SField* f : m_fields) {
        if (f->IsCalculated()) continue;
        int found = -1;
        for (int i = 0; i < result.columns.size(); ++i)
            if (result.columns[i].name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) { found = i; break; }
        // A declared data field without a column stops the opening, because its old slot could
        // point at another column of the new result.
        if (found < 0)
            throw Error(QStringLiteral("%1: Campo '%2' no encontrado.").arg(objectName(), f->FieldName()),
                        ErrorCode::NotFound);
        f->m_slot = found;
    }
}

// Here a row is a position in m_order, not in m_store. If a sort left m_order as {2, 0, 1}, row 0
// reads stored row 2. Positions or slots out of range read as NULL, which covers an empty dataset,
// whose current row is -1.
QVariant SClientDataSet::StoredValue(int row, int slot) const
{
    if (row < 0 || row >= m_order.size() || slot < 0 || slot >= m_columnCount) return QVariant();
    return m_store.Value(m_order[row], slot);
}

QVariant SClientDataSet::FieldValue(const SField* field) const
{
    if (field->IsCalculated()) {
        const int slot = field->m_slot;
        // During a calculation, calculated fields read the values being filled in, so a
        // calculation can use a result it stored a moment earlier for the same row.
        if (m_calcInto) return slot < static_cast<int>(m_calcInto->size()) ? (*m_calcInto)[slot] : QVariant();
        return slot < static_cast<int>(m_currentCalc.size()) ? m_currentCalc[slot] : QVariant();
    }
    const int slot = field->m_slot;
    // The record being calculated, else the current one: the edit buffer while it is edited.
    const bool calculating = m_calcInto != nullptr;
    const int row = calculating ? m_calcRow : m_current;
    // While calculating, m_state is CalcFields and tells nothing about editing, so the state saved
    // by CalcScope is asked instead. The buffer counts only when the calculated row is also the
    // current one; other rows read their stored values even during an edit.
    const bool edited = calculating ? m_calcRow == m_current && IsEditing(m_stateBeforeCalc) : IsEditing(m_state);
    if (edited) return slot >= 0 && slot < m_buffer.size() ? m_buffer.at(slot) : QVariant();
    return StoredValue(row, slot);
}

// During an edit this is the value from when the edit began; for a new record that is NULL.
// Outside an edit, old and present value are the same stored one. Calculated fields have no old
// value.
QVariant SClientDataSet::FieldOldValue(const SField* field) const
{
    if (field->IsCalculated()) return QVariant();
    const int slot = field->m_slot;
    if (IsEditing(m_state)) return slot >= 0 && slot < m_original.size() ? m_original.at(slot) : QVariant();
    return StoredValue(m_current, slot);
}

// An unusable position gives a row of NULLs as wide as the result, so callers can still index it
// by slot.
QVariantList SClientDataSet::StoredRow(int row) const
{
    return row >= 0 && row < m_order.size() ? m_store.Row(m_order[row]) : QVariantList(m_columnCount);
}

void SClientDataSet::StoreFieldValue(SField* field, const QVariant& value)
{
    if (field->IsCalculated()) {
        // Calculated values may be stored in any state, because they do not touch the record.
        // Within a CalcScope they go to the row being calculated, otherwise to the current
        // record's values.
        std::vector<QVariant>& into = m_calcInto ? *m_calcInto : m_currentCalc;
        if (static_cast<int>(into.size()) < m_calcCount) into.resize(m_calcCount);
        into[field->m_slot] = value;
        return;
    }
    if (!IsEditing(m_state))
        throw Error(QStringLiteral("'%1' no está en modo de edición o inserción.").arg(objectName()));
    if (field->m_slot < 0 || field->m_slot >= m_buffer.size()) return;
    m_buffer[field->m_slot] = value;
    // This flag decides what CheckBrowseMode does on leaving the record: Post when it is set,
    // Cancel when not. Storing a value equal to the old one sets it too.
    m_modified = true;
    emit fieldChanged(field);
    emit rowChanged(m_current);
}

// ---------------------------------------------------------------- calculated fields

void SClientDataSet::ClearCalcCache()
{
    // The cache is indexed by row position, so whatever shifts positions (sort, insert, delete)
    // has to drop it. The current record's values live in m_currentCalc and are not affected.
    m_rowCalc.clear();
    m_rowCalcValid.clear();
}

// Scans the rows already in memory and returns the result column of the first match. It fetches no
// further pages, and a closed dataset, an unknown field name or a calculated result field gives
// NULL.
QVariant SClientDataSet::LookupRowValue(const QStringList& keyFields, const QVariantList& keyValues,
                                        const QString& resultField) const
{
    if (!Active()) return QVariant();
    std::vector<SField*> keys;
    for (const QString& k : keyFields) {
        SField* f = FindField(k);
        if (!f) return QVariant();
        keys.push_back(f);
    }
    SField* result = FindField(resultField);
    if (!result || result->IsCalculated()) return QVariant();
    for (int r = 0; r < m_order.size(); ++r) {
        // The stored row behind a record being inserted is all NULLs until it is posted, so it is
        // passed over.
        if (m_inserting && r == m_current) continue;
        bool match = true;
        for (std::size_t i = 0; i < keys.size() && match; ++i) {
            const QVariant v = LocalValue(StoredValue(r, keys[i]->m_slot));
            const QVariant& k = keyValues.value(static_cast<qsizetype>(i));
            // A NULL key matches nothing, not even another NULL, unlike in FindRow. If either side
            // is text, both are compared as trimmed text: "7 " matches the number 7, but "07" does
            // not. Other values compare as doubles, so an integer 7 matches 7.0.
            if (v.isNull() || !v.isValid() || k.isNull() || !k.isValid()) match = false;
            else if (v.typeId() == QMetaType::QString || k.typeId() == QMetaType::QString)
                match = v.toString().trimmed() == k.toString().trimmed();
            else match = v.toDouble() == k.toDouble();
        }
        if (match) return StoredValue(r, result->m_slot);
    }
    return QVariant();
}

// Redirects field access to one row for the length of a block. The earlier settings are kept in
// the scope object, so scopes can nest, each restoring what it found.
class SClientDataSet::CalcScope {
public:
    // While it lives, fields read `row` (of the edit buffer when it is the record being edited)
    // and calculated fields read and store `into`; the dataset's state becomes `state`.
    CalcScope(SClientDataSet& ds, int row, std::vector<QVariant>* into, DataSetState state)
        : m_ds(ds), m_row(ds.m_calcRow), m_into(ds.m_calcInto), m_state(ds.m_state), m_before(ds.m_stateBeforeCalc)
    {
        // A scope opened inside a calculation finds CalcFields as the state, which would hide that
        // the record is being edited. It passes on the state saved by the outer scope, so an Edit
        // stays visible at any depth.
        ds.m_stateBeforeCalc = m_state == DataSetState::CalcFields ? m_before : m_state;
        ds.m_calcRow = row;
        ds.m_calcInto = into;
        ds.m_state = state;
    }
    // Restoring in the destructor also covers a calculation that throws; otherwise the dataset
    // would stay in the CalcFields state and keep a pointer to a vector that is gone.
    ~CalcScope()
    {
        m_ds.m_calcRow = m_row;
        m_ds.m_calcInto = m_into;
        m_ds.m_state = m_state;
        m_ds.m_stateBeforeCalc = m_before;
    }
    CalcScope(const CalcScope&) = delete;
    CalcScope& operator=(const CalcScope&) = delete;

private:
    SClientDataSet& m_ds;
    int m_row;
    std::vector<QVariant>* m_into;
    DataSetState m_state;
    DataSetState m_before;
};

// Fills one row's calculated values in a fixed order: all NULL, then the lookups, then
// OnCalcFields, so the handler can build on lookup results. An exception leaves the vector partly
// filled, so callers mark a row as valid only after the return.
void SClientDataSet::ComputeCalcFor(int row, std::vector<QVariant>& into)
{
    into.assign(m_calcCount, QVariant());
    if (m_calcCount == 0 || row < 0 || row >= m_order.size()) return;
    const CalcScope scope(*this, row, &into, DataSetState::CalcFields);
    for (SField* f : m_fields) {
        if (f->Kind() != FieldKind::Lookup || !f->LookupDataSet()) continue;
        QVariantList keys;
        for (const QString& k : f->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            SField* kf = FindField(k);
            // An unknown key field contributes NULL instead of being left out. The key list keeps
            // its length, and the lookup then finds no row.
            keys << (kf ? kf->Value() : QVariant());
        }
        into[f->m_slot] = f->LookupDataSet()->LookupRowValue(
            f->LookupKeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts), keys, f->LookupResultField());
    }
    if (OnCalcFields) OnCalcFields(this);
}

// Calculates the current record, twice when questions can be asked ahead: the first run serves
// only to collect the questions and its values are thrown away, the second gives the real values.
// The Reuse object lives through both runs.
void SClientDataSet::CalculateFields()
{
    if (m_calcCount == 0 || m_current < 0) return;
    // The record's questions asked together, then the real calculation.
    SDCOMConnection* ahead = AskAheadConnection();
    const SDCOMConnection::Reuse reuse(ahead);
    if (ahead)
        ahead->AskAhead({[this] {
            std::vector<QVariant> ahead;
            ComputeCalcFor(m_current, ahead);
        }});
    // Calculated into a local vector and moved in at the end, so a handler that throws leaves the
    // earlier values of m_currentCalc whole.
    std::vector<QVariant> values;
    ComputeCalcFor(m_current, values);
    m_currentCalc = std::move(values);
    // The copy cached for this position is now out of date. It is marked so, and the row is
    // calculated again if it is read after the cursor has left it.
    if (m_current < static_cast<int>(m_rowCalcValid.size())) m_rowCalcValid[m_current] = 0;
    emit rowChanged(m_current);
}

// Reads a field of any row without moving the cursor. Data fields come from the edit buffer for
// the record being edited and from the store otherwise; calculated ones come from m_currentCalc or
// the row cache, and are calculated on first use.
QVariant SClientDataSet::RowValue(int row, SField* field)
{
    if (!field || row < 0 || row >= m_order.size()) return QVariant();
    if (!field->IsCalculated()) {
        if (row == m_current && IsEditing(m_state)) return LocalValue(m_buffer.value(field->m_slot));
        return LocalValue(StoredValue(row, field->m_slot));
    }
    if (row == m_current) {
        // Adopt and Close empty m_currentCalc, and a calculation that failed may have left it so.
        // The values are made here before they are indexed.
        if (static_cast<int>(m_currentCalc.size()) < m_calcCount) CalculateFields();
        return LocalValue(m_currentCalc[field->m_slot]);
    }
    if (static_cast<int>(m_rowCalcValid.size()) < m_order.size()) {
        m_rowCalc.resize(m_order.size());
        m_rowCalcValid.resize(m_order.size(), 0);
    }
    if (!m_rowCalcValid[row]) {
        // A view reads a screen of rows: their questions go together.
        if (m_rowsShown > 1 && AskAheadConnection()) CalculateRows(row, m_rowsShown);
        // Still not valid when rows are not calculated in groups: then this row is calculated
        // alone. The mark is set after the calculation, so one that throws is tried again at the
        // next read.
        if (!m_rowCalcValid[row]) {
            ComputeCalcFor(row, m_rowCalc[row]);
            m_rowCalcValid[row] = 1;
        }
    }
    return LocalValue(m_rowCalc[row][field->m_slot]);
}

QString SClientDataSet::RowDisplayText(int row, SField* field)
{
    if (!field) return QString();
    if (row == m_current) return field->DisplayText();
    // Read the row through the field so its formats apply.
    std::vector<QVariant> calc;
    if (field->IsCalculated()) {
        // Called for its effect, not its result: it makes sure that m_rowCalc holds this row
        // before the copy is taken.
        RowValue(row, field);
        calc = m_rowCalc[row];
    }
    // The present state is passed instead of CalcFields, because nothing is calculated here; only
    // the row that the field reads changes. Since the row is not the current one, the edit buffer
    // is left out.
    const CalcScope scope(*this, row, &calc, m_state);
    return field->DisplayText();
}

// ---------------------------------------------------------------- open, close, move

void SClientDataSet::Open()
{
    if (Active()) return;
    if (!m_remoteServer) throw Error(QStringLiteral("'%1' no tiene conexión con el servidor.").arg(objectName()));
    // Runs before the parse and before the parameter values are read, so the handler can still
    // change the statement or its parameters.
    if (BeforeOpen) BeforeOpen(this);
    EnsureParsed();
    const QVariantList values = m_params.Values();
    // Asked ahead: a question not known yet is noted, and the dataset stands empty meanwhile.
    if (m_remoteServer->AskingAhead()) {
        // When the question is noted, no rows exist yet, so the calling work goes on with an empty
        // dataset. When its answer is already known, the dataset opens with real rows below.
        // Paging is skipped in both cases.
        if (m_remoteServer->NoteIfUnknown(Question{m_providerName, m_parsed, values, QString(), QVariant()})) {
            OpenEmptyAhead();
            return;
        }
        Adopt(m_remoteServer->AppServer()->Open(m_providerName, m_parsed, values));
        return;
    }
    if (Pages()) {
        // -1 stands for a paged opening whose total is unknown. It differs from kNotPaged, which
        // tells Adopt that every row has arrived.
        qint64 count = -1;
        ResultSet first = FirstPage(&count);
        Adopt(std::move(first), count);
        return;
    }
    Adopt(m_remoteServer->AppServer()->Open(m_providerName, m_parsed, values));
}

// Replaces the statement and the rows together. The new rows are read while the old ones still
// stand, so a failing query leaves the dataset open on its old rows, with its old statement and
// parameter values.
void SClientDataSet::Requery(const QString& commandText, const QVariantMap& params)
{
    if (!m_remoteServer) throw Error(QStringLiteral("'%1' no tiene conexión con el servidor.").arg(objectName()));
    const QString previousText = CommandText();
    QList<QPair<QString, QVariant>> previousValues;
    for (int i = 0; i < Params().Count(); ++i) previousValues.append({m_params[i].Name(), m_params[i].Value()});
    ResultSet result;
    qint64 count = kNotPaged;
    try {
        SetCommandText(commandText);
        for (auto it = params.cbegin(); it != params.cend(); ++it) ParamByName(it.key()).SetValue(it.value());
        EnsureParsed();
        if (Pages()) result = FirstPage(&count);
        else result = m_remoteServer->AppServer()->Open(m_providerName, m_parsed, m_params.Values());
    } catch (...) {
        // Restoring the text alone is not enough: the parse rebuilds the parameter list for the
        // old names, and only then can the saved values be put back into it.
        SetCommandText(previousText);
        EnsureParsed();
        for (const auto& [name, value] : previousValues) m_params.ParamByName(name).SetValue(value);
        throw;
    }
    Close();
    // At this point the query has already run, so unlike in Open, a change this handler makes to
    // the statement does not affect the rows being adopted.
    if (BeforeOpen) BeforeOpen(this);
    Adopt(std::move(result), count);
}

void SClientDataSet::OpenEmptyAhead()
{
    // Without events or signals: nothing is shown of a dataset opened only to learn a question.
    m_emptyAhead = true;
    m_state = DataSetState::Browse;
    m_store = ResultRows();
    m_columnCount = 0;
    m_order.clear();
    m_current = -1;
    // Both ends are set, so a loop that runs until the end of the rows stops at once. With
    // m_allRead set below, no page is asked for either.
    m_bof = m_eof = true;
    m_inserting = false;
    m_modified = false;
    m_buffer.clear();
    m_original.clear();
    m_currentCalc.clear();
    ClearCalcCache();
    m_allRead = true;
}

// Takes over a fresh result. Fields are bound before the rows are replaced, because the slots are
// needed to read the last key and to calculate. Every cache, buffer and paging record of the
// previous rows is reset here.
void SClientDataSet::Adopt(ResultSet result, qint64 count)
{
    m_emptyAhead = false;
    BindFields(result);
    m_columnCount = static_cast<int>(result.columns.size());
    m_store = std::move(result.rows);
    m_order.resize(m_store.size());
    for (int i = 0; i < m_order.size(); ++i) m_order[i] = i;
    m_current = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_inserting = false;
    m_modified = false;
    m_buffer.clear();
    m_original.clear();
    m_currentCalc.clear();
    ClearCalcCache();
    m_postedKeys.clear();
    m_countChange = 0;
    if (count == kNotPaged) {
        m_allRead = true;
        m_serverCount = -1;
    } else {
        // A page that is not full proves that nothing follows. With packets of 50, 30 rows end the
        // reading, while exactly 50 leave it open until the next page tells.
        m_allRead = m_store.size() < m_packetRecords;
        m_serverCount = count;
        // Pages double in size: with packets of 50 the requests are for 50, 100, 200 and so on, so
        // a long list takes few round trips.
        m_nextPage = m_packetRecords * 2;
        m_lastKey.clear();
        // Pages are ordered by key, so the last row holds the highest key read, and the next page
        // starts after it.
        if (!m_store.isEmpty())
            for (SField* k : KeyFields()) m_lastKey << m_store.Value(m_store.size() - 1, k->m_slot);
    }
    m_eof = m_order.isEmpty();
    m_state = DataSetState::Browse;
    // The first screen a view shows is calculated with the current record, its questions asked
    // together, before the views hear of the rows (a view reading one would ask on its own).
    // A failure of the current record's calculation goes out once the views know the rows.
    std::exception_ptr failure;
    SDCOMConnection* ahead = AskAheadConnection();
    if (ahead && m_rowsShown > 1 && m_current >= 0) {
        const SDCOMConnection::Reuse reuse(ahead);
        const int last = std::min(static_cast<int>(m_order.size()), m_current + m_rowsShown);
        std::vector<std::function<void()>> works;
        // This pass covers the current record as well as the rows below it. The two calculations
        // that follow then run while the Reuse object is still alive.
        for (int r = m_current; r < last; ++r)
            works.push_back([this, r] {
                std::vector<QVariant> values;
                ComputeCalcFor(r, values);
            });
        ahead->AskAhead(works);
        try {
            CalculateFields();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            CalculateRows(m_current + 1, last - m_current - 1);
        } catch (...) {
            // The row is calculated again, and fails in sight, when a view reads it.
        }
    } else {
        try {
            CalculateFields();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    emit rowsReset();
    emit activeChanged();
    emit stateChanged();
    // Thrown only after views have been told of the rows: the dataset stays open and usable, but
    // currentChanged, AfterOpen and AfterScroll are skipped.
    if (failure) std::rethrow_exception(failure);
    emit currentChanged(m_current);
    if (AfterOpen) AfterOpen(this);
    if (AfterScroll) AfterScroll(this);
}

// Closes without posting: a record being edited loses its buffer, so a caller who wants it kept
// has to post first. The state and rows are cleared before the signals go out, so listeners find
// the dataset already closed.
void SClientDataSet::Close()
{
    if (!Active()) return;
    // A dataset opened empty gave no opening events, so it gives no closing ones either.
    if (m_emptyAhead) {
        m_emptyAhead = false;
        m_state = DataSetState::Inactive;
        return;
    }
    if (BeforeClose) BeforeClose(this);
    m_state = DataSetState::Inactive;
    m_store = ResultRows();
    m_order.clear();
    m_buffer.clear();
    m_original.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_inserting = false;
    m_modified = false;
    m_currentCalc.clear();
    ClearCalcCache();
    m_allRead = true;
    m_serverCount = -1;
    m_postedKeys.clear();
    emit stateChanged();
    emit activeChanged();
    emit rowsReset();
    if (AfterClose) AfterClose(this);
}

// ---------------------------------------------------------------- rows read on demand

std::vector<SField*> SClientDataSet::KeyFields() const
{
    // The order of the fields here is the order of the key in the page's ORDER BY, in m_lastKey
    // and in KeyOf, which all have to agree. Dynamic fields do not count.
    std::vector<SField*> keys;
    for (SField* f : m_fields)
        if (!f->IsCalculated() && !f->m_dynamic && (f->ProviderFlags() & pfInKey)) keys.push_back(f);
    return keys;
}

// Paging needs declared key fields, because both the order of the pages and the place to resume
// come from the key. Otherwise the whole result is read at once.
bool SClientDataSet::Pages() const
{
    return m_packetRecords > 0 && m_persistent && !KeyFields().empty();
}

QByteArray SClientDataSet::KeyOf(const QVariantList& values) const
{
    QByteArray key;
    for (SField* k : KeyFields()) {
        const QVariant v = values.value(k->m_slot);
        // The type number and the closing separator keep different keys apart: the texts "1" and
        // "23" do not give the same bytes as "12" and "3", and an integer 1 differs from a text
        // "1".
        key += QByteArray::number(v.metaType().id()) + ':' + v.toString().toUtf8() + '\x1f';
    }
    return key;
}

// Wraps the statement so that it reads in key order and resumes after a key. With keys a and b and
// a limit of 100, the text ends in WHERE (a, b) > (:ZPAGINA1, :ZPAGINA2) ORDER BY a, b LIMIT 100.
// Resuming by key and not by offset means that rows added or deleted earlier in the list do not
// shift the next page.
QString SClientDataSet::PageText(bool after, int limit) const
{
    QStringList keys;
    QStringList marks;
    for (SField* k : KeyFields()) {
        keys << k->FieldName();
        marks << QStringLiteral(":ZPAGINA%1").arg(marks.size() + 1);
    }
    const QString order = keys.join(QStringLiteral(", "));
    // The line break before the closing parenthesis matters: if the statement ends in a line
    // comment, the parenthesis would otherwise become part of it.
    QString text = QStringLiteral("SELECT * FROM (\n") + m_parsed.Text() + QStringLiteral("\n) ZPAGINA");
    if (after) {
        text += keys.size() == 1 ? QStringLiteral(" WHERE %1 > %2").arg(keys.first(), marks.first())
                                 : QStringLiteral(" WHERE (%1) > (%2)").arg(order, marks.join(QStringLiteral(", ")));
    }
    text += QStringLiteral(" ORDER BY ") + order;
    // A limit of zero or less asks for all the remaining rows, which is how FetchAll uses it.
    if (limit > 0) text += QStringLiteral(" LIMIT %1").arg(limit);
    return text;
}

QString SClientDataSet::CountText() const
{
    // Counted without its order, which only costs (SQLite reads every column of a subquery that
    // orders instead of counting from an index); an order that a limit depends on stays.
    QString text = m_parsed.Text();
    const SqlAnalyzer sql(text);
    const qsizetype order = sql.ConditionPoint();
    // With no cutting point, or with one of these words at the top level, the text is counted
    // whole. For a statement limited to 10 rows, the limit has to stay or the count would be too
    // high.
    if (order >= 0 && !sql.HasTopLevelWord(QLatin1String("LIMIT")) && !sql.HasTopLevelWord(QLatin1String("OFFSET")) &&
        !sql.HasTopLevelWord(QLatin1String("FETCH")))
        text.truncate(order);
    return QStringLiteral("SELECT COUNT(*) FROM (\n") + text + QStringLiteral("\n) ZPAGINA");
}

// Sends the first page and the count together. A page that fails or has no answer throws, but a
// failed count only leaves -1, and KnownRecordCount then falls back on the rows read so far.
ResultSet SClientDataSet::FirstPage(qint64* count)
{
    const QVariantList values = m_params.Values();
    const std::vector<Question> questions{
        Question{m_providerName, ParsedSql(PageText(false, m_packetRecords)), values, QString(), QVariant()},
        Question{m_providerName, ParsedSql(CountText()), values, QString(), QVariant()},
    };
    std::vector<Reply> replies = m_remoteServer->AppServer()->AskMany(questions);
    if (replies.empty() || !replies[0].answered)
        throw Error(QStringLiteral("'%1': el servidor no respondió la consulta.").arg(objectName()));
    if (replies[0].failure) throw Error(*replies[0].failure);
    *count = -1;
    if (replies.size() > 1 && replies[1].answered && !replies[1].failure && !replies[1].rows.rows.isEmpty())
        *count = replies[1].rows.rows.Value(0, 0).toLongLong();
    return std::move(replies[0].rows);
}

// Adds a page below the rows already read and returns how many became visible, which can be fewer
// than arrived.
int SClientDataSet::AppendPage(ResultSet page, int limit)
{
    const qsizetype read = page.rows.size();
    if (read > 0) {
        // The resume key comes from the page as it arrived, before any row is passed over. Taken
        // from the visible rows, it could point too far back and bring the same rows again.
        m_lastKey.clear();
        for (SField* k : KeyFields()) m_lastKey << page.rows.Value(read - 1, k->m_slot);
    }
    const int firstStored = static_cast<int>(m_store.size());
    m_store.Append(std::move(page.rows));
    const int firstRow = static_cast<int>(m_order.size());
    for (int p = firstStored; p < static_cast<int>(m_store.size()); ++p) {
        // A record posted here is already in the list. Its second copy stays in m_store but gets
        // no place in m_order, so it is not shown twice.
        if (!m_postedKeys.isEmpty() && m_postedKeys.contains(KeyOf(m_store.Row(p)))) continue;
        m_order.append(p);
    }
    // Judged by the rows that arrived, not by those added: a page of 100 with 3 passed over is
    // still full, and more may follow.
    m_allRead = limit <= 0 || read < limit;
    const int added = static_cast<int>(m_order.size()) - firstRow;
    if (added > 0) {
        // The cursor may have been at the end of the rows read; with new rows below it, it no
        // longer is.
        if (m_current >= 0) m_eof = false;
        emit rowsAppended(firstRow, static_cast<int>(m_order.size()) - 1);
    }
    return added;
}

// Reads the next page. A return of 0 does not prove the end, because a page may hold only records
// already posted here; m_allRead tells.
int SClientDataSet::FetchMore()
{
    if (!Active() || m_allRead || m_emptyAhead) return 0;
    if (!m_remoteServer) throw Error(QStringLiteral("'%1' no tiene conexión con el servidor.").arg(objectName()));
    const int limit = std::max(m_nextPage, m_packetRecords);
    m_nextPage = limit * 2;
    QVariantList values = m_params.Values();
    // The key values follow the statement's own, in the same order as their placeholders: the
    // inner statement comes first in the text, the :ZPAGINA marks after it.
    values += m_lastKey;
    return AppendPage(m_remoteServer->AppServer()->Open(m_providerName, ParsedSql(PageText(true, limit)), values),
                      limit);
}

// Reads everything after the last key in a single request, instead of page by page.
void SClientDataSet::FetchAll()
{
    if (!Active() || m_allRead || m_emptyAhead) return;
    if (!m_remoteServer) throw Error(QStringLiteral("'%1' no tiene conexión con el servidor.").arg(objectName()));
    QVariantList values = m_params.Values();
    values += m_lastKey;
    AppendPage(m_remoteServer->AppServer()->Open(m_providerName, ParsedSql(PageText(true, -1)), values), -1);
}

// The row counts from 0. With 50 rows read and pages growing from there, row 119 takes one request
// for 100 more. It ends when the row is there or the server has no more, so callers must still
// check the range.
void SClientDataSet::ReadUpTo(int row)
{
    while (row >= m_order.size() && !m_allRead) FetchMore();
}

// Answers without reading rows. While pages remain, the server's count is corrected by what was
// posted and deleted here: 1200 with two inserts and one delete gives 1201. A record still being
// inserted is not counted.
int SClientDataSet::KnownRecordCount() const
{
    if (m_allRead || m_serverCount < 0) return static_cast<int>(m_order.size()) - (m_inserting ? 1 : 0);
    return static_cast<int>(m_serverCount) + m_countChange;
}

// Gives the connection only when asking ahead can help: it is switched on, there is a handler that
// may ask questions, and the server is connected. During an ask-ahead pass it gives null, so
// passes do not nest.
SDCOMConnection* SClientDataSet::AskAheadConnection() const
{
    if (!m_calcAskAhead || !OnCalcFields || !m_remoteServer || !m_remoteServer->Connected()) return nullptr;
    return m_remoteServer->AskingAhead() ? nullptr : m_remoteServer.data();
}

// Fills the cache for a stretch of rows, clipped to those read. The current row is passed over,
// since its values are kept in m_currentCalc, and so are rows already valid.
void SClientDataSet::CalculateRows(int first, int count)
{
    if (m_calcCount == 0 || !Active()) return;
    const int last = std::min(static_cast<int>(m_order.size()), first + count);
    if (static_cast<int>(m_rowCalcValid.size()) < m_order.size()) {
        m_rowCalc.resize(m_order.size());
        m_rowCalcValid.resize(m_order.size(), 0);
    }
    std::vector<int> rows;
    for (int r = std::max(first, 0); r < last; ++r)
        if (r != m_current && !m_rowCalcValid[r]) rows.push_back(r);
    if (rows.empty()) return;
    SDCOMConnection* ahead = AskAheadConnection();
    const SDCOMConnection::Reuse reuse(ahead);
    if (ahead) {
        std::vector<std::function<void()>> works;
        for (const int r : rows)
            works.push_back([this, r] {
                std::vector<QVariant> values;
                ComputeCalcFor(r, values);
            });
        ahead->AskAhead(works);
    }
    std::exception_ptr failure;
    for (const int r : rows) {
        try {
            ComputeCalcFor(r, m_rowCalc[r]);
            m_rowCalcValid[r] = 1;
        } catch (...) {
            // Only the first row's failure is reported, after the other rows have had their turn.
            // A different row that fails stays not valid, and is calculated again when something
            // reads it.
            if (r == first) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Closes and opens again, then returns to the same record by key, or by its number when there is
// no key. A closed dataset is simply opened. Because Close drops an edit in progress, its changes
// are not posted.
void SClientDataSet::Refresh()
{
    if (!Active()) {
        Open();
        return;
    }
    std::vector<SField*> keys;
    for (SField* f : m_fields)
        if (!f->IsCalculated() && (f->ProviderFlags() & pfInKey)) keys.push_back(f);
    QVariantList keyValues;
    // The old values are taken, so that a key changed in an unposted edit does not send the search
    // after a record the server does not have.
    for (SField* f : keys) keyValues << f->OldValue();
    const int recNo = RecNo();
    Close();
    Open();
    if (keys.empty()) {
        if (recNo > 1) ReadUpTo(recNo - 1);
        if (recNo > 1 && recNo <= RecordCount()) SetRecNo(recNo);
        return;
    }
    // There was no current record to return to, so the dataset stays on the first row.
    if (keyValues.isEmpty() || !keyValues.first().isValid()) return;
    // Back on the same record, reading page by page only as far as it.
    int row = FindRow(keys, keyValues, 0, 0);
    // Each round searches only the rows that the last page added. If the record no longer exists,
    // the whole result is read and the cursor stays on the first row.
    while (row < 0 && !m_allRead) {
        const int from = static_cast<int>(m_order.size());
        FetchMore();
        row = FindRow(keys, keyValues, 0, from);
    }
    if (row < 0 || row == m_current) return;
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(this);
    m_bof = m_eof = false;
    SetCurrent(row, true);
}

// The last step of the moves. Callers fire BeforeScroll and set the begin and end marks first;
// here the fields are calculated before currentChanged, so listeners find values that fit the new
// row.
void SClientDataSet::SetCurrent(int row, bool fireScroll)
{
    m_current = row;
    CalculateFields();
    emit currentChanged(row);
    if (fireScroll && AfterScroll) AfterScroll(this);
}

static void RequireActive(const SClientDataSet* ds)
{
    if (!ds->Active()) throw Error(QStringLiteral("'%1' no está abierto.").arg(ds->objectName()));
}

void SClientDataSet::UpdateRecord()
{
    if (IsEditing(m_state)) emit updateRecord();
}

void SClientDataSet::CheckBrowseMode()
{
    RequireActive(this);
    if (!IsEditing(m_state)) return;
    // Sent before m_modified is looked at, because a listener that stores a value now sets that
    // flag, and the record must then be posted, not cancelled.
    emit updateRecord();
    if (m_modified) Post();
    else Cancel();
}

void SClientDataSet::First()
{
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(this);
    m_bof = true;
    m_eof = m_order.isEmpty();
    SetCurrent(m_order.isEmpty() ? -1 : 0, true);
}

// Reads all remaining rows first, since the last record is not known until then. On an empty
// dataset the current row becomes -1, with both ends set.
void SClientDataSet::Last()
{
    CheckBrowseMode();
    FetchAll();
    if (BeforeScroll) BeforeScroll(this);
    m_eof = true;
    m_bof = m_order.size() <= 1;
    SetCurrent(static_cast<int>(m_order.size()) - 1, true);
}

// Moves as far as the rows allow and returns the distance covered. On row 7 of rows 0 to 9, a move
// of 5 reaches row 9, returns 2 and sets the end mark. Next on the last row returns 0 and sets the
// mark without scroll events, which is what ends a loop over the rows.
int SClientDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    // Pages are read before the target is clamped; otherwise the last row read would pass for the
    // last one of all.
    if (distance > 0) ReadUpTo(m_current + distance);
    if (m_order.isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int target = std::clamp(m_current + distance, 0, static_cast<int>(m_order.size()) - 1);
    const int moved = target - m_current;
    if (distance > 0 && moved < distance) m_eof = true;
    if (distance < 0 && moved > distance) m_bof = true;
    if (moved == 0) return 0;
    if (BeforeScroll) BeforeScroll(this);
    if (moved > 0) m_bof = false;
    if (moved < 0) m_eof = false;
    SetCurrent(target, true);
    return moved;
}

void SClientDataSet::Next() { MoveBy(1); }
void SClientDataSet::Prior() { MoveBy(-1); }

bool SClientDataSet::IsEmpty() const
{
    return m_order.isEmpty();
}

// This can cost a long read, since every remaining row is fetched. Where an estimate will do,
// KnownRecordCount answers from what is at hand.
int SClientDataSet::RecordCount() const
{
    // Every row counts: those not read yet are read first (the rows the dataset stands for do
    // not change by being read).
    if (!m_allRead) const_cast<SClientDataSet*>(this)->FetchAll();
    return static_cast<int>(m_order.size()) - (m_inserting ? 1 : 0);
}

// Record numbers count from 1. A number out of range leaves the cursor in place without an error,
// but an edit in progress has by then been posted or cancelled.
void SClientDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    const int target = recNo - 1;
    ReadUpTo(target);
    if (target < 0 || target >= m_order.size() || target == m_current) return;
    if (BeforeScroll) BeforeScroll(this);
    m_bof = m_eof = false;
    SetCurrent(target, true);
}

// Returns the first row at or after `from` whose fields all match, or -1. It looks only at rows
// already read, and values go through RowValue, so calculated fields can be searched and the
// record being edited is compared by its buffer.
int SClientDataSet::FindRow(const std::vector<SField*>& fields, const QVariantList& wanted, int options, int from)
{
    const bool caseless = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    const bool folded = options & loAccentInsensitive;
    // Each wanted text folded once, not once per row.
    QStringList foldedWanted;
    if (folded)
        for (const QVariant& w : std::as_const(wanted)) foldedWanted << FoldText(w.toString());
    for (int r = from; r < m_order.size(); ++r) {
        if (m_inserting && r == m_current) continue;
        bool match = true;
        for (std::size_t i = 0; i < fields.size() && match; ++i) {
            const QVariant v = RowValue(r, fields[i]);
            const QVariant w = wanted.value(static_cast<qsizetype>(i));
            const bool vn = !v.isValid() || v.isNull(), wn = !w.isValid() || w.isNull();
            // A NULL matches only a NULL, so searching for NULL finds records without a value.
            if (vn || wn) { match = vn && wn; continue; }
            // Ignoring accents takes precedence over the case option, because the folded form
            // already disregards case. One text side is enough for a comparison as text; dates and
            // then numbers follow.
            if (folded && (v.typeId() == QMetaType::QString || w.typeId() == QMetaType::QString)) {
                const QString& b = foldedWanted.at(static_cast<qsizetype>(i));
                match = partial ? FoldedStartsWith(v.toString(), b) : FoldText(v.toString()) == b;
            } else if (v.typeId() == QMetaType::QString || w.typeId() == QMetaType::QString) {
                const QString a = v.toString(), b = w.toString();
                const Qt::CaseSensitivity cs = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            } else if (v.typeId() == QMetaType::QDateTime || w.typeId() == QMetaType::QDateTime) {
                match = v.toDateTime() == w.toDateTime();
            } else {
                match = v.toDouble() == w.toDouble();
            }
        }
        if (match) return r;
    }
    return -1;
}

bool SClientDataSet::Locate(const QString& fieldNames, const QVariant& values, int options)
{
    RequireActive(this);
    std::vector<SField*> fields;
    for (const QString& n : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(FieldByName(n.trimmed()));
    QVariantList wanted;
    // A single field may be given its plain value, while several fields need a list in the order
    // of their names. A list that is too short leaves NULL for the remaining fields.
    if (fields.size() == 1 && values.typeId() != QMetaType::QVariantList) wanted << values;
    else wanted = values.toList();
    int r = FindRow(fields, wanted, options, 0);
    // The first match of every row: those not read yet are read when none read matches.
    if (r < 0 && !m_allRead) {
        const int from = static_cast<int>(m_order.size());
        FetchAll();
        r = FindRow(fields, wanted, options, from);
    }
    if (r < 0) return false;
    // The edit is settled only once a match is known, so a search that finds nothing leaves an
    // edit in progress as it was.
    CheckBrowseMode();
    if (r != m_current) {
        if (BeforeScroll) BeforeScroll(this);
        m_bof = m_eof = false;
        SetCurrent(r, true);
    }
    return true;
}

// Sorts the rows in memory by rearranging m_order; neither m_store nor the statement changes. The
// current record stays current at its new position.
void SClientDataSet::SortRows(SField* field, Qt::SortOrder order)
{
    RequireActive(this);
    if (IsEditing(m_state)) throw Error(QStringLiteral("Grabe o cancele los cambios antes de ordenar la lista."));
    if (!field || field->IsCalculated() || field->DataSet() != this || field->m_slot < 0)
        throw Error(QStringLiteral("La lista solo se ordena por campos guardados."));
    // All rows are needed first: a page read later would be added at the bottom in key order and
    // break the sorting.
    FetchAll();
    const int slot = field->m_slot;
    // The column's values read once, not once per comparison.
    QVector<QVariant> valores(m_order.size());
    for (int i = 0; i < m_order.size(); ++i) {
        QVariant v = StoredValue(i, slot);
        if (v.typeId() == QMetaType::QString) v = QVariant(v.toString());
        valores[i] = std::move(v);
    }
    const auto menor = [&valores](int a, int b) {
        const QVariant& x = valores[a];
        const QVariant& y = valores[b];
        const bool xn = !x.isValid() || x.isNull(), yn = !y.isValid() || y.isNull();
        // NULL comes before every value, so such rows are first in ascending order and last in
        // descending order. Two NULLs count as equal, which the sort needs for a consistent order.
        if (xn || yn) return xn && !yn;
        if (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString)
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        if (x.typeId() == QMetaType::QDateTime) return x.toDateTime() < y.toDateTime();
        return x.toDouble() < y.toDouble();
    };
    // The current record is carried along by its position in a list of indexes.
    QVector<int> orden(m_order.size());
    for (int i = 0; i < orden.size(); ++i) orden[i] = i;
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        // Descending order swaps the two arguments instead of reversing the result, so rows with
        // equal values keep their earlier order in both directions. Sorting by a second column
        // therefore keeps the first as a tie-break.
        return order == Qt::AscendingOrder ? menor(a, b) : menor(b, a);
    });
    QVector<int> filas(m_order.size());
    int current = -1;
    for (int i = 0; i < orden.size(); ++i) {
        // Each index in the sorted list is an old position. For values C, A, B the list becomes
        // {1, 2, 0}, so a cursor that stood on C at position 0 moves to position 2.
        filas[i] = m_order[orden[i]];
        if (orden[i] == m_current) current = i;
    }
    m_order = std::move(filas);
    m_current = current;
    ClearCalcCache();
    emit rowsReset();
    emit currentChanged(m_current);
}

// ---------------------------------------------------------------- editing

void SClientDataSet::SetState(DataSetState state)
{
    // Signals only a real change. Places that have to put other things in order before listeners
    // react assign m_state directly and send the signal themselves.
    if (m_state == state) return;
    m_state = state;
    emit stateChanged();
}

// Takes a record that was not posted out of the list and returns to the position where the insert
// began, clipped to the rows left. Its stored row remains in m_store, but no position leads to it.
void SClientDataSet::DropInsertPlaceholder()
{
    if (!m_inserting) return;
    const int row = m_current;
    m_order.remove(row);
    m_inserting = false;
    ClearCalcCache();
    emit rowRemoved(row);
    m_current = m_order.isEmpty() ? -1 : std::clamp(m_insertedFrom, 0, static_cast<int>(m_order.size()) - 1);
}

// Shows an empty record at `row` and enters the Insert state. The record exists only here until
// Post sends it, and the place left behind is remembered for a Cancel.
void SClientDataSet::BeginInsert(int row)
{
    RequireActive(this);
    CheckBrowseMode();
    if (BeforeInsert) BeforeInsert(this);
    if (BeforeScroll) BeforeScroll(this);
    if (row < 0) row = 0;
    m_insertedFrom = m_current;
    // The new record's stored row comes after every row read; the list shows it at `row`.
    m_store.AppendRow(QVariantList(m_columnCount));
    m_order.insert(row, static_cast<int>(m_store.size()) - 1);
    m_inserting = true;
    m_current = row;
    ClearCalcCache();
    m_buffer = QVariantList(m_columnCount);
    m_original = QVariantList(m_columnCount);
    m_modified = false;
    m_currentCalc.assign(m_calcCount, QVariant());
    emit rowInserted(row);
    SetState(DataSetState::Insert);
    emit currentChanged(row);
    try {
        if (OnNewRecord) OnNewRecord(this);
        CalculateFields();
    } catch (...) {
        // A failing default or calculation undoes the whole insert: the empty record goes, the
        // earlier place returns, and views are told before the error goes on.
        m_buffer.clear();
        m_original.clear();
        m_modified = false;
        DropInsertPlaceholder();
        m_state = DataSetState::Browse;
        // A second failure here is swallowed so that the caller gets the first one, which tells
        // why the insert did not happen.
        try {
            CalculateFields();
        } catch (...) {
        }
        emit stateChanged();
        emit currentChanged(m_current);
        throw;
    }
    // The defaults are not the user's change: leaving an untouched new record drops it.
    m_modified = false;
    m_eof = m_bof = false;
    if (AfterInsert) AfterInsert(this);
    if (AfterScroll) AfterScroll(this);
}

void SClientDataSet::Insert()
{
    BeginInsert(m_current < 0 ? 0 : m_current);
}

// The record goes after the rows read so far, without fetching the rest; pages read later are
// added below it.
void SClientDataSet::Append()
{
    BeginInsert(static_cast<int>(m_order.size()));
}

// On an empty dataset this starts an insert, since there is no record to change. During an edit or
// insert it does nothing, so the buffer is not overwritten.
void SClientDataSet::Edit()
{
    RequireActive(this);
    if (IsEditing(m_state)) return;
    if (m_order.isEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit) BeforeEdit(this);
    m_buffer = StoredRow(m_current);
    // The copy stays as it was read. BuildDelta compares the buffer with it to find changes, and
    // its values go along as the old ones.
    m_original = m_buffer;
    m_modified = false;
    SetState(DataSetState::Edit);
    try {
        // Calculated again now that the state is Edit, so the fields read the buffer. A failure
        // returns to Browse, and no half-begun edit remains.
        CalculateFields();
    } catch (...) {
        m_buffer.clear();
        m_original.clear();
        SetState(DataSetState::Browse);
        throw;
    }
    if (AfterEdit) AfterEdit(this);
}

// Describes the current record's change, field by field, for the server. Only data fields flagged
// for updating, for the WHERE or for the key are included.
RowDelta SClientDataSet::BuildDelta(UpdateKind kind) const
{
    RowDelta delta;
    delta.kind = kind;
    delta.table = m_mainTable;
    // A delete, or a record that is not being edited, uses the stored row for both old and new
    // values, so a Modify built this way has no changed field. VerifyStoredRecord relies on that.
    const bool asRead = kind == UpdateKind::Delete || !IsEditing(m_state);
    const QVariantList stored = asRead ? StoredRow(m_current) : QVariantList();
    const QVariantList& current = asRead ? stored : m_buffer;
    const QVariantList& original = asRead ? stored : m_original;
    for (SField* f : m_fields) {
        if (f->IsCalculated() || f->m_slot < 0) continue;
        const int flags = f->ProviderFlags();
        if (!(flags & (pfInUpdate | pfInWhere | pfInKey))) continue;
        DeltaField d;
        d.name = f->FieldName();
        d.type = f->DataType();
        d.newValue = current.value(f->m_slot);
        d.oldValue = original.value(f->m_slot);
        // For an insert each field counts as changed, even a NULL one, because there is no earlier
        // record to compare with.
        d.changed = kind == UpdateKind::Insert || !SameValue(d.newValue, d.oldValue);
        d.inUpdate = flags & pfInUpdate;
        d.inWhere = flags & pfInWhere;
        d.inKey = flags & pfInKey;
        delta.fields.push_back(d);
    }
    return delta;
}

// Posts the record, and repeats the attempt as long as OnPostError answers Retry. Outside an edit
// it does nothing. m_postAttempt counts from 1 during the loop and gets its earlier value back
// afterwards, also when an error leaves the method.
void SClientDataSet::Post()
{
    RequireActive(this);
    if (!IsEditing(m_state)) return;
    const bool outermost = !m_remoteServer || m_remoteServer->SaveDepth() == 0;
    struct Attempt {
        int& counter;
        int saved;
        explicit Attempt(int& c) : counter(c), saved(c) {}
        ~Attempt() { counter = saved; }
    } attempt(m_postAttempt);
    for (m_postAttempt = 1;; ++m_postAttempt) {
        try {
            PostOnce();
            return;
        } catch (const Error& e) {
            // Inside a larger save the error goes straight out, because repeating only this record
            // could not repeat the work done before it; the outermost Post decides. A retry also
            // needs the record to be still in edit, as a handler may have cancelled it.
            if (!outermost || !OnPostError || !IsEditing(m_state) || OnPostError(this, e) != DataAction::Retry) throw;
        }
    }
}

void SClientDataSet::PostOnce()
{
    emit updateRecord();
    const UpdateKind kind = m_state == DataSetState::Insert ? UpdateKind::Insert : UpdateKind::Modify;
    SDCOMConnection::Save save(m_remoteServer);
    // Runs inside the save, so what the handler writes through the same connection belongs to it.
    // The delta is built afterwards, so values the handler sets in the record are sent too.
    if (BeforePost) BeforePost(this);
    CheckWritable();
    // Inside the save's transaction an insert goes with the next request (its failure fails that
    // request, and the save); a change waits for the rows it matched.
    m_remoteServer->AppServer()->ApplyUpdateDeferred(m_providerName, BuildDelta(kind));
    m_remoteServer->TouchInTransaction(this);
    save.Commit();
    // The rows in memory change only after Commit has returned. An error before that leaves the
    // buffer, the original values and the edit state untouched, and this is what makes a retry
    // possible.
    m_store.SetRow(m_order[m_current], m_buffer);
    // A page read later must not bring this record again.
    if (!m_allRead) {
        // Needed only while pages remain: AppendPage compares the keys of arriving rows with this
        // set.
        m_postedKeys.insert(KeyOf(m_buffer));
        if (kind == UpdateKind::Insert) ++m_countChange;
    }
    m_inserting = false;
    m_modified = false;
    m_buffer.clear();
    m_original.clear();
    // The values cached for this position were made from the old record.
    if (m_current < static_cast<int>(m_rowCalcValid.size())) m_rowCalcValid[m_current] = 0;
    SetState(DataSetState::Browse);
    emit rowChanged(m_current);
    if (AfterPost) AfterPost(this);
    emit posted(m_current);
}

void SClientDataSet::CheckWritable() const
{
    RequireActive(this);
    if (m_mainTable.isEmpty())
        throw Error(QStringLiteral("'%1' no tiene tabla principal para grabar.").arg(objectName()));
    if (!m_remoteServer) throw Error(QStringLiteral("'%1' no tiene conexión con el servidor.").arg(objectName()));
}

// Checks that the current record is still on the server as it was read, without changing it. It
// has to run outside an edit, where old and new values are the same stored ones, and inside a
// save, so the check belongs to the same transaction as the writes it protects.
void SClientDataSet::VerifyStoredRecord()
{
    RequireActive(this);
    if (IsEditing(m_state))
        throw Error(QStringLiteral("'%1' está en edición; grabe o cancele antes de continuar.").arg(objectName()));
    if (m_current < 0 || m_current >= m_order.size()) throw Error(QStringLiteral("No hay un registro actual."));
    CheckWritable();
    if (m_remoteServer->SaveDepth() == 0)
        throw Error(QStringLiteral("'%1': la verificación del registro va dentro de una grabación.").arg(objectName()));
    // An update of nothing whose WHERE holds every value as read: no row means another user's change.
    m_remoteServer->AppServer()->ApplyUpdate(m_providerName, BuildDelta(UpdateKind::Modify));
}

void SClientDataSet::Cancel()
{
    if (!IsEditing(m_state)) return;
    if (BeforeCancel) BeforeCancel(this);
    const bool wasInsert = m_state == DataSetState::Insert;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    // The empty record is removed while m_current still points at it. The state changes after
    // that, and the fields are then calculated from the stored values of the record returned to.
    if (wasInsert) DropInsertPlaceholder();
    m_state = DataSetState::Browse;
    CalculateFields();
    emit stateChanged();
    emit currentChanged(m_current);
    if (AfterCancel) AfterCancel(this);
    // Only a cancelled insert moves the cursor to another record; a cancelled edit stays where it
    // was.
    if (wasInsert && AfterScroll) AfterScroll(this);
}

// Deletes the current record on the server, then from the list. A record still being inserted is
// only cancelled, since the server does not have it, and a pending edit is posted or cancelled
// first.
void SClientDataSet::Delete()
{
    RequireActive(this);
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    CheckBrowseMode();
    if (m_order.isEmpty()) throw Error(QStringLiteral("No hay registros para eliminar."));
    SDCOMConnection::Save save(m_remoteServer);
    if (BeforeDelete) BeforeDelete(this);
    if (BeforeScroll) BeforeScroll(this);
    CheckWritable();
    m_remoteServer->AppServer()->ApplyUpdate(m_providerName, BuildDelta(UpdateKind::Delete));
    m_remoteServer->TouchInTransaction(this);
    save.Commit();
    const int row = m_current;
    // Done after the commit, so a refused delete leaves the list as it was.
    m_order.remove(row);
    // Keeps the estimated total right while pages remain unread.
    if (!m_allRead) --m_countChange;
    ClearCalcCache();
    emit rowRemoved(row);
    // An empty list is the end only when nothing is left to read on the server.
    m_eof = m_order.isEmpty() && m_allRead;
    m_bof = m_order.isEmpty();
    SetState(DataSetState::Browse);
    // The record below moves up into the same position; after deleting the last one, the one
    // before it becomes current.
    m_current = m_order.isEmpty() ? -1 : std::min(row, static_cast<int>(m_order.size()) - 1);
    CalculateFields();
    emit currentChanged(m_current);
    if (AfterDelete) AfterDelete(this);
    if (AfterScroll) AfterScroll(this);
}

}  // namespace zentra
