#pragma once
// The connections a data-aware control keeps to the one data source it follows. Following another
// source drops every connection to the one before first, so nothing the old source signals
// reaches the control again. The source is held by a guarded pointer: null once it is destroyed
// (already so while its destroyed() signal runs). Not copyable; used on the control's thread.
#include "SDataSource.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <utility>

namespace zentra {

class TDataSourceLinks {
public:
    TDataSourceLinks() = default;
    TDataSourceLinks(const TDataSourceLinks&) = delete;
    TDataSourceLinks& operator=(const TDataSourceLinks&) = delete;

    SDataSource* Source() const { return m_source; }
    // Drops the connections to the source followed so far and follows `source` (null: none);
    // false, with nothing changed, when `source` is the one followed already. The caller then makes
    // the new source's connections with Connect.
    bool Follow(SDataSource* source);
    // Connects `signal` of the source followed (not null) to `slot` in the context of `receiver`.
    template <typename Signal, typename Receiver, typename Slot>
    void Connect(Signal signal, const Receiver* receiver, Slot&& slot)
    {
        m_links << QObject::connect(m_source.data(), signal, receiver, std::forward<Slot>(slot));
    }

private:
    QPointer<SDataSource> m_source;
    QList<QMetaObject::Connection> m_links;
};

}  // namespace zentra
