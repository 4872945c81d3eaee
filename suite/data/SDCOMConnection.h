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
#include "AppServer.h"
#include <QObject>
#include <QPointer>
#include <QVector>
#include <memory>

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
    // The server, connecting first when needed.
    IAppServer* AppServer();
    std::shared_ptr<IAppServer> SharedAppServer();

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
        explicit Save(SDCOMConnection* connection) : m_connection(connection) { if (m_connection) m_connection->BeginSave(); }
        ~Save() { if (m_connection && !m_done) m_connection->EndSave(false); }
        void Commit() { if (m_connection && !m_done) { m_done = true; m_connection->EndSave(true); } }
        Save(const Save&) = delete;
        Save& operator=(const Save&) = delete;
    private:
        SDCOMConnection* m_connection;
        bool m_done = false;
    };

private:
    QString m_serverGuid, m_serverName;
    std::shared_ptr<IAppServer> m_server;
    int m_company = -1;  // none handed yet
    int m_depth = 0;
    bool m_failed = false;
    void RollbackAndReopen() noexcept;
    QVector<QPointer<SClientDataSet>> m_touched;
};

}  // namespace zentra
