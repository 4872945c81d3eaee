/*
 * Changes which source is followed, cutting the old connections before the new pointer is stored.
 */
#include "TDataSourceLinks.h"

namespace zentra {

bool TDataSourceLinks::Follow(SDataSource* source)
{
    if (m_source == source) return false;
    for (const QMetaObject::Connection& c : m_links) QObject::disconnect(c);
    m_links.clear();
    m_source = source;
    return true;
}

}  // namespace zentra
