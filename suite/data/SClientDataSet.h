#pragma once
// The suite's remote client dataset. Rows come from a named provider of the application server
// behind RemoteServer (an SDCOMConnection); posted changes go back to that provider's main table
// (SMainTable) at once, as one server transaction per Post or Delete (see SDCOMConnection).
//
// States and events:
//   Open:    BeforeOpen, rows fetched, Browse, AfterOpen, AfterScroll.
//   Close:   BeforeClose, Inactive (pending edits are discarded), AfterClose.
//   Insert/Append: (pending edits posted) BeforeInsert, BeforeScroll, Insert state with an empty
//            record, OnNewRecord, calculated fields, AfterInsert, AfterScroll.
//   Edit:    BeforeEdit, Edit state (buffer = current record), calculated fields, AfterEdit.
//   Post:    BeforePost, the row is written to the server, Browse, AfterPost.
//   Cancel:  BeforeCancel, buffer dropped, Browse, AfterCancel; after a cancelled insert
//            AfterScroll on the record that becomes current.
//   Delete:  (an insert or edit is cancelled instead) BeforeDelete, BeforeScroll, the row is
//            deleted on the server, Browse, AfterDelete, AfterScroll.
//   Moves (First, Next, Prior, Last, MoveBy, RecNo, Locate): pending edits are posted
//            (or cancelled when nothing changed), BeforeScroll, AfterScroll.
// A throw from a before-event or from OnNewRecord cancels the operation: the state stays, the
// edit buffer stays as it was when it threw (including what the handler assigned), and nothing
// reaches the server (an insert refused by OnNewRecord is dropped: Browse on the previous record).
// A failure of the server during Post or Delete leaves the state and buffer likewise.
//
// Calculated and lookup fields are computed when a record is read: when it becomes current, when
// a grid reads a row (RowValue), when editing begins, and after every assignment to a field of
// the record being inserted or edited — never for every fetched row at open.
//
// Errors are thrown as zentra::Error.
//
// Threads: a dataset, its fields and parameters, and the connection it names are used by one
// thread at a time (nothing inside is locked); datasets on different connections may work on
// different threads at once, as the tests' data modules do. Signals reach their receivers on the
// calling thread. What the datasets read process-wide (the format settings, the session globals)
// is not guarded: set it before such threads start.
#include "SField.h"
#include "SDCOMConnection.h"
#include "SParams.h"
#include "SStrings.h"
#include "SqlTypes.h"
#include "Error.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace zentra {


enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
// A record is being inserted or edited.
inline bool IsEditing(DataSetState s) { return s == DataSetState::Insert || s == DataSetState::Edit; }

// loAccentInsensitive: texts compare in their search form (FoldText: without regard to case or
// accents), as a clerk types them.
enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2, loAccentInsensitive = 4 };

// What OnPostError decides about a save that failed (and was rolled back).
enum class DataAction { Fail, Retry };

class SClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* owner = nullptr, const QString& name = QString());
    ~SClientDataSet() override;

    // --- configuration
    const QString& ProviderName() const { return m_providerName; }
    void SetProviderName(const QString& name) { m_providerName = name; }
    // The connection is not owned. It is held by a guarded pointer (QPointer): once the connection
    // is destroyed, RemoteServer() is null; the rows already fetched stay and can be browsed, but
    // Open, Post, Delete and VerifyStoredRecord throw "'<name>' no tiene conexión con el servidor."
    // (Refresh closes first, then throws so). The connection must be destroyed on the thread that
    // uses the dataset, and not while one of the dataset's calls is running.
    SDCOMConnection* RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(SDCOMConnection* connection);
    const QString& SMainTable() const { return m_mainTable; }
    void SetSMainTable(const QString& table) { m_mainTable = table; }
    bool SAuditFields() const { return m_auditFields; }
    void SetSAuditFields(bool on) { m_auditFields = on; }
    int Company() const { return m_company; }
    void SetCompany(int company) { m_company = company; }
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on) { m_filtered = on; }

    // The statement: SQL line by line, or CommandText as one text; both are the same statement.
    // Setting it (re)creates the parameters from its :NAME placeholders (values kept by name).
    SStrings& SQL() { return m_sql; }
    QString CommandText() const { return m_sql.Text(); }
    void SetCommandText(const QString& text);
    SParams& Params();
    SParam& ParamByName(const QString& name) { return Params().ParamByName(name); }
    // The statement as parsed for the server (placeholders found once per statement text).
    const ParsedSql& Statement();

    // --- fields
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    SField* Field(int index) const { return m_fields.at(index); }
    // Fields made from a result's columns stay after Close (reading NULL) until an Open brings
    // other columns.
    SField* FindField(const QString& name) const;       // case-insensitive; null when none
    SField* FieldByName(const QString& name) const;     // throws NotFound "Campo 'X' no encontrado"
    const std::vector<SField*>& Fields() const { return m_fields; }
    bool HasPersistentFields() const { return m_persistent; }

    // --- opening and moving
    void Open();
    // A new statement that must not cost the rows shown: the server runs `commandText` with the
    // parameters given (by name) first, and only once it answers does the dataset close and open
    // on the new rows (BeforeClose … AfterOpen, AfterScroll; BeforeOpen then comes after the rows,
    // so it cannot change what was asked). When the server refuses, or a value does not fit its
    // parameter, nothing changes: the statement, the parameters' values, the rows and the current
    // record stay as they were, and the error goes out. Pending edits are the caller's to post.
    void Requery(const QString& commandText, const QVariantMap& params = {});
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    // Closes and opens again with the same statement and parameters, back on the same record
    // (same key when the dataset has key fields, else the same position) when it still exists.
    void Refresh();
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const { return m_current + 1; }   // 1-based; 0 when empty
    void SetRecNo(int recNo);
    // Moves to the first record whose fields (';'-separated names) match the values; stays and
    // returns false when none matches.
    bool Locate(const QString& fieldNames, const QVariant& values, int options = 0);

    // --- the controls
    // While disabled, the data sources over this dataset forward none of its notifications, so
    // no grid or edit follows a walk over the rows (a report's); the dataset's own events
    // (AfterScroll, OnCalcFields, the field rules) run as always. Counted: the last
    // EnableControls of as many as DisableControls were made emits controlsEnabled, and each data
    // source refreshes its controls once with what it missed.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls()
    {
        if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) emit controlsEnabled();
    }
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }
    // DisableControls for a scope, EnableControls however it ends.
    class ControlsDisabledScope {
    public:
        explicit ControlsDisabledScope(SClientDataSet* dataSet) : m_dataSet(dataSet)
        {
            if (m_dataSet) m_dataSet->DisableControls();
        }
        ~ControlsDisabledScope()
        {
            if (m_dataSet) m_dataSet->EnableControls();
        }
        ControlsDisabledScope(const ControlsDisabledScope&) = delete;
        ControlsDisabledScope& operator=(const ControlsDisabledScope&) = delete;

    private:
        QPointer<SClientDataSet> m_dataSet;
    };

    // --- editing
    DataSetState State() const { return m_state; }
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Controls holding typed text write it to their fields now (a refusal throws); afterwards
    // Modified() tells whether the record being inserted or edited holds changes.
    void UpdateRecord();
    // Posts pending edits (or cancels them when nothing changed).
    void CheckBrowseMode();
    // Inside a save (SDCOMConnection::BeginSave), while browsing: checks that the current record is
    // stored as it was read (the key and every in-where field by its original value: the check a
    // Post of an unchanged record makes) and holds it so until the save ends (the engine keeps the
    // row locked). Throws Conflict with the stale-record message when another user changed or
    // removed it.
    void VerifyStoredRecord();

    // --- events (handlers get this dataset)
    using Handler = std::function<void(SClientDataSet*)>;
    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Handler BeforeInsert, OnNewRecord, AfterInsert;
    Handler BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Handler BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Handler OnCalcFields;
    // A Post that failed as an outermost save (its transaction rolled back): Retry runs the whole
    // Post again, before-event included; Fail (the default) lets the error through. A post made
    // inside another save never asks: its failure belongs to the outer save.
    std::function<DataAction(SClientDataSet*, const Error&)> OnPostError;
    // 1 during the first attempt of a Post, 2 during its first retry, and so on.
    int PostAttempt() const { return m_postAttempt; }

    // The chain of field rules running now: an assignment to a field of this dataset made while
    // none runs starts a new chain (a new number), and every rule it sets off, nested assignments
    // included, runs in it. 0 while no assignment runs. A chain is one reuse of answers on the
    // dataset's connection (SDCOMConnection): what its rules and calculations ask of the server
    // is asked once in it, and forgotten when it ends.
    quint64 AssignmentChain() const { return m_assignDepth > 0 ? m_assignChain : 0; }
    class AssignmentScope {
    public:
        explicit AssignmentScope(SClientDataSet* dataSet) : m_dataSet(dataSet)
        {
            if (m_dataSet->m_assignDepth++ == 0) {
                ++m_dataSet->m_assignChain;
                m_connection = m_dataSet->m_remoteServer;
                if (m_connection) m_connection->BeginReuse();
            }
        }
        ~AssignmentScope()
        {
            --m_dataSet->m_assignDepth;
            if (m_connection) m_connection->EndReuse();
        }
        AssignmentScope(const AssignmentScope&) = delete;
        AssignmentScope& operator=(const AssignmentScope&) = delete;

    private:
        SClientDataSet* m_dataSet;
        QPointer<SDCOMConnection> m_connection;
    };

    // --- calculated fields asked ahead
    // On: OnCalcFields asks the server only questions (look-ups) and changes nothing but the
    // calculated fields and scratch datasets, so the dataset may run it ahead
    // (SDCOMConnection::AskAhead) to ask all its questions together: the current record's at every
    // calculation, and a screen of rows at once (SetRowsShown). It then runs for real, and only
    // that run counts: its values, its exceptions. Off by default (the handler runs once per
    // calculation).
    void SetCalcFieldsAskAhead(bool on) { m_calcAskAhead = on; }
    bool CalcFieldsAskAhead() const { return m_calcAskAhead; }
    // How many rows the views of this dataset show at once (0: none shown). With the calculated
    // fields asked ahead, the first row a view reads that is not calculated yet is calculated with
    // the next ones up to that many (CalculateRows), and so is the first screen when the dataset
    // opens, with the current record's own calculation.
    void SetRowsShown(int rows) { m_rowsShown = rows < 0 ? 0 : rows; }
    int RowsShown() const { return m_rowsShown; }
    // Calculates the rows [first, first + count) not calculated yet, their questions asked
    // together within one reuse of answers; the current record keeps its own calculation. A row
    // whose calculation fails is calculated again when it is read; the failure of `first` goes out.
    void CalculateRows(int first, int count);

    // --- rows read on demand
    // PacketRecords, as a client dataset's: -1 (the default) reads every row when the dataset
    // opens. n > 0, for a dataset with key fields (pfInKey) among its persistent fields: the rows
    // come in the order of those fields, and opening reads the first n of them together with the
    // server's count of all (one request); the rest are read on demand, each page again by key
    // after the last row read (WHERE keys > last ORDER BY keys LIMIT m, m doubling from n), with no
    // cursor or transaction held between pages. Moving past the last row read reads the next page;
    // what needs every row reads the rest first: RecordCount, Last, SortRows, Locate (when no row
    // read matches). A row this dataset posted is not read again by a later page.
    void SetPacketRecords(int rows) { m_packetRecords = rows; }
    int PacketRecords() const { return m_packetRecords; }
    bool AllRowsRead() const { return m_allRead; }
    // The next page (nothing when every row is read); returns the rows added.
    int FetchMore();
    // Every row not read yet, in one request.
    void FetchAll();
    // For a status line, without reading what is not read: RecordCount once every row is read;
    // before that, the server's count of the statement's rows when the dataset opened, with the
    // records posted and deleted here since.
    int KnownRecordCount() const;

    // --- row access for grids and reports (row from 0; includes a record being inserted)
    int RowCount() const { return static_cast<int>(m_order.size()); }
    int CurrentRow() const { return m_current; }
    // The row's value of a field; computes the row's calculated fields when they are asked for.
    QVariant RowValue(int row, SField* field);
    QString RowDisplayText(int row, SField* field);
    // Recomputes the calculated fields of the current record.
    void CalculateFields();
    // Orders the rows read by a stored field (NULL first; texts without regard to case), the same
    // record staying current; nothing is asked of the server. Refused while editing (Error).
    void SortRows(SField* field, Qt::SortOrder order);

    // Used by the fields.
    QVariant FieldValue(const SField* field) const;
    QVariant FieldOldValue(const SField* field) const;
    void StoreFieldValue(SField* field, const QVariant& value);  // after validation

signals:
    void stateChanged();
    void activeChanged();
    void rowsReset();              // opened, closed or refreshed
    void rowsAppended(int first, int last);  // rows read on demand, added after the others
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);      // a row's values changed (post, assignment while editing)
    void currentChanged(int row);  // another record became current
    void fieldChanged(zentra::SField* field);  // an assignment stored a value
    void posted(int row);          // a Post made a record durable (after AfterPost)
    // Before a post: controls holding typed text write it to their fields now (a refusal
    // thrown from a field cancels the post).
    void updateRecord();
    // The last EnableControls: the controls catch up with what they missed.
    void controlsEnabled();

private:
    friend class SField;
    void AddField(SField* field);
    void RemoveField(SField* field);
    void StatementChanged();
    void EnsureParsed();
    void DropDynamicFields();
    void DropInsertPlaceholder();
    // Value of resultField in the first row whose keyFields equal keyValues (lookup fields).
    QVariant LookupRowValue(const QStringList& keyFields, const QVariantList& keyValues,
                            const QString& resultField) const;
    void BindFields(const ResultSet& result);
    // The rows of an opening: fields bound, Browse on the first row, the open's events. `count`:
    // the server's count of a paged statement's rows (-1 unknown), kNotPaged for every row read.
    static constexpr qint64 kNotPaged = -2;
    void Adopt(ResultSet result, qint64 count = kNotPaged);
    void SetState(DataSetState state);
    void SetCurrent(int row, bool fireScroll);
    void ClearCalcCache();
    void ComputeCalcFor(int row, std::vector<QVariant>& into);
    void BeginInsert(int row);
    void PostOnce();
    // What a write to the server needs: open, a main table, a connection.
    void CheckWritable() const;
    RowDelta BuildDelta(UpdateKind kind) const;
    // Paging helpers.
    std::vector<SField*> KeyFields() const;
    bool Pages() const;
    QByteArray KeyOf(const QVariantList& values) const;
    // The page statement over the dataset's statement: after the key of the last row read when
    // `after`, at most `limit` rows (none: every row).
    QString PageText(bool after, int limit) const;
    QString CountText() const;
    // The first page of the statement as it stands, with the server's count of its rows.
    ResultSet FirstPage(qint64* count);
    int AppendPage(ResultSet page, int limit);
    // The first row from `from` on whose fields match (Locate's rules); -1 when none.
    int FindRow(const std::vector<SField*>& fields, const QVariantList& wanted, int options, int from);
    void OpenEmptyAhead();
    // Whether a move to `row` needs rows not read yet, which it reads first.
    void ReadUpTo(int row);
    SDCOMConnection* AskAheadConnection() const;
    // The stored value of the list's row `row` at `slot`; NULL out of range.
    QVariant StoredValue(int row, int slot) const;
    QVariantList StoredRow(int row) const;
    // Reads one row as the record being calculated (its values into a given slot list) for the
    // guard's lifetime; restores what was being calculated before, also when a handler throws.
    class CalcScope;

    QString m_providerName, m_mainTable, m_filter;
    QPointer<SDCOMConnection> m_remoteServer;
    bool m_auditFields = false, m_filtered = false;
    int m_company = 0;
    SStrings m_sql;
    ParsedSql m_parsed;
    bool m_parsedValid = false;
    SParams m_params;

    std::vector<SField*> m_fields;
    bool m_persistent = false;
    int m_columnCount = 0;      // columns of a row
    int m_calcCount = 0;        // calculated slots

    DataSetState m_state = DataSetState::Inactive;
    // The rows read, by column and type; the list shows them in m_order's order (positions of
    // stored rows), so that sorting, inserting and deleting move indexes, not rows.
    ResultRows m_store;
    QVector<int> m_order;
    int m_current = -1;
    bool m_eof = true, m_bof = true;
    // Edit buffer and the row as read (for the update's WHERE).
    QVariantList m_buffer;
    QVariantList m_original;
    bool m_modified = false;
    int m_postAttempt = 0;
    int m_controlsDisabled = 0;
    int m_assignDepth = 0;
    bool m_calcAskAhead = false;
    int m_rowsShown = 0;
    // Paging (PacketRecords).
    int m_packetRecords = -1;
    bool m_allRead = true;
    int m_nextPage = 0;            // rows the next page asks for
    QVariantList m_lastKey;        // the key of the last row read
    qint64 m_serverCount = -1;     // the server's count at opening; -1 unknown
    int m_countChange = 0;         // records posted (+) and deleted (-) here since
    QSet<QByteArray> m_postedKeys; // keys of rows posted here while not every row was read
    bool m_emptyAhead = false;     // opened empty while its connection asks ahead
    quint64 m_assignChain = 0;
    bool m_inserting = false;   // the current row is a placeholder for the record being inserted
    int m_insertedFrom = -1;    // record current before the insert
    // Calculated values: of the current record, and of rows read by grids.
    std::vector<QVariant> m_currentCalc;
    std::vector<std::vector<QVariant>> m_rowCalc;
    std::vector<char> m_rowCalcValid;
    // While a row is being calculated, fields read from it.
    int m_calcRow = -1;
    std::vector<QVariant>* m_calcInto = nullptr;
    DataSetState m_stateBeforeCalc = DataSetState::Inactive;
};

}  // namespace zentra
