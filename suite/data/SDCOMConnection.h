#pragma once
// The main form's connection to the application server. Connects on first use with the session
// (SessionConfig) through the process's SessionRegistry, so the very session the host verified is
// reused and not verified again, unless a server was handed to it; hands the server the current
// company (SetCompany) as soon as there is one and whenever it changes. Connections to that same
// session share its server and so its transaction: their saves take turns (a save begun while
// another's is open is refused by the server).
//
// Saves: every Post and Delete of a dataset runs inside BeginSave/EndSave. The outermost save
// begins one server transaction, which commits when it ends well and rolls back on any exception;
// a save made inside another's before-event joins it (no second BEGIN). When the outer save rolls
// back, every dataset that posted or deleted inside it (and every dataset marked with
// TouchInTransaction) is reopened, so what the user sees is what is stored; the dataset whose own
// save failed keeps its edit buffer.
//
// Answers reused within one operation. Nothing is cached between operations: an answer of the
// server (an Open's rows, the result of a remote function that only reads) is reused only while a
// reuse lasts, and is dropped when the outermost one ends. A reuse lasts one chain of field rules
// (SField's assignments, while SClientDataSet::AssignmentChain runs), one save (BeginSave to
// EndSave), one screen of rows being calculated (SClientDataSet::CalculateRows), or the rows of
// one page of a report being laid out (TfrxDBDataset). A write
// through this connection forgets what it may have changed: the answers that name the table it
// wrote (ApplyUpdate's table; an EjecutarSQL of one INSERT INTO, UPDATE or DELETE FROM names its
// table) and every function's answer that does not say which tables it reads
// (IAppServer::QueryFunctionTables), or every answer (any other EjecutarSQL, a remote function
// that writes, a hold, a transaction's start or end, a change of company). What a trigger writes
// into another table is not seen: the reuse is only as long as one operation.
//
// Asking ahead (AskAhead): a work is run once with the connection answering only what the reuse
// knows; every question it does not know is noted and answered as empty (a dataset opens empty,
// without events or signals), and any request that is not a question ends the work (AskedAheadEnd).
// Then every noted question goes to the server at once (IAppServer::AskMany: one round trip on
// PostgreSQL) and its answer is known for the rest of the reuse. Nothing the work computed is kept:
// its caller then runs the real work, which finds the answers. A work asked ahead must be one that
// only reads (look-ups, calculated fields); whatever it changes on its way (scratch datasets) its
// real run sets again.
#include "AppServer.h"
#include "ClientAppServer.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace zentra {

class SClientDataSet;

class SDCOMConnection : public QObject {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* owner = nullptr, const QString& name = QString());
    ~SDCOMConnection() override;

    const QString& ServerGUID() const { return m_serverGuid; }
    void SetServerGUID(const QString& guid) { m_serverGuid = guid; }
    const QString& ServerName() const { return m_serverName; }
    void SetServerName(const QString& name) { m_serverName = name; }

    // The session globals as the server is handed them: gStProtocolo, gStAliasCnx, gStParSrv
    // (read by ServerAddress, not for SQLite: one server or a list of the primary and its
    // standbys; a text it refuses throws General), gStParUsu, gStParPas.
    static ServerConfig SessionConfig();

    bool Connected() const { return m_server != nullptr; }
    // true: connects with SessionConfig through SessionRegistry::Process() (throws
    // Login/ConnectionLost); false: disconnects.
    void SetConnected(bool on);
    // Uses an existing server (tests, a host that connected already); shared with the caller.
    // A company handed to this connection before goes to that server too.
    void SetAppServer(std::shared_ptr<IAppServer> server);
    // The client's current company: handed to the server now when connected, else when it connects.
    void SetCompany(int company);
    // The server, connecting first when needed: the session's server seen through this
    // connection's reuse of answers (ClientAppServer.h).
    IAppServer* AppServer();
    // The session's server itself.
    std::shared_ptr<IAppServer> SharedAppServer();

    // A begin of this connection's, ended when the scope ends (a connection gone meanwhile is
    // left alone).
    template <void (SDCOMConnection::*Begin)(), void (SDCOMConnection::*End)() noexcept>
    class Scope {
    public:
        explicit Scope(SDCOMConnection* connection) : m_connection(connection)
        {
            if (m_connection) (m_connection->*Begin)();
        }
        ~Scope()
        {
            if (m_connection) (m_connection->*End)();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QPointer<SDCOMConnection> m_connection;
    };

    // --- answers reused within one operation (above)
    void BeginReuse();
    void EndReuse() noexcept;
    bool Reusing() const { return m_reuseDepth > 0; }
    using Reuse = Scope<&SDCOMConnection::BeginReuse, &SDCOMConnection::EndReuse>;
    // Asks ahead what the works will ask (above); does nothing outside a reuse, while already
    // asking ahead, or where the server takes as many round trips for the questions together as
    // one by one (IAppServer::AsksManyAtOnce). A failure of a question is known as its answer
    // (its real request throws it); nothing is thrown here.
    void AskAhead(const std::vector<std::function<void()>>& works);
    bool AskingAhead() const { return m_askingAhead; }
    // While asking ahead: true, and the question noted, when the reuse does not know it.
    bool NoteIfUnknown(const Question& question);
    // The answers the current reuse knows (for tests and measurements).
    qsizetype KnownAnswers() const { return m_answers.Count(); }

    // --- one snapshot for the reads of one page of a report (IAppServer::ShareReads)
    void BeginSharedReads();
    void EndSharedReads() noexcept;
    using SharedReads = Scope<&SDCOMConnection::BeginSharedReads, &SDCOMConnection::EndSharedReads>;

    // --- one save, one transaction
    void BeginSave();
    // ok: commit when this is the outermost save; !ok: roll back (outermost) or mark the outer
    // save failed. Reopens the touched datasets after a rollback. A commit that stands but whose
    // copy on the synchronous standby was not confirmed shows the server's warning through the
    // message service (MessageKind::Warning) and returns normally: the save went through.
    void EndSave(bool ok);
    int SaveDepth() const { return m_depth; }
    // A dataset whose stored rows the current save changed (posted, deleted, or changed through
    // EjecutarSQL); reopened when the save rolls back. No-op outside a save.
    void TouchInTransaction(SClientDataSet* dataSet);

    // RAII form of BeginSave/EndSave: EndSave(false) unless Commit() was called.
    class Save {
    public:
        explicit Save(SDCOMConnection* connection) : m_connection(connection)
        {
            if (m_connection) m_connection->BeginSave();
        }
        ~Save() { if (m_connection && !m_done) m_connection->EndSave(false); }
        void Commit() { if (m_connection && !m_done) { m_done = true; m_connection->EndSave(true); } }
        Save(const Save&) = delete;
        Save& operator=(const Save&) = delete;
    private:
        SDCOMConnection* m_connection;
        bool m_done = false;
    };

private:
    friend class ClientAppServer;
    QString m_serverGuid, m_serverName;
    std::shared_ptr<IAppServer> m_server;
    int m_company = -1;  // none handed yet
    int m_depth = 0;
    bool m_failed = false;
    void RollbackAndReopen() noexcept;
    QVector<QPointer<SClientDataSet>> m_touched;
    int m_sharedReadsDepth = 0;
    std::shared_ptr<IAppServer> m_sharedReadsServer;  // the server told to share them
    // The reuse of answers.
    int m_reuseDepth = 0;
    bool m_askingAhead = false;
    ReusedAnswers m_answers;
    std::vector<Question> m_noted;
    QSet<QByteArray> m_notedKeys;
    ClientAppServer m_client{this};
};

}  // namespace zentra
