/*
 * Ownership is a plain list of pointers that Adopt fills and Free empties. Each object's destroyed
 * signal also takes it off the list, so lookups never meet a deleted object.
 */
#include "Application.h"
#include <algorithm>

namespace zentra {

SApplication& SApplication::Instance()
{
    static SApplication* instance = new SApplication;
    return *instance;
}

void SApplication::Adopt(QObject* object)
{
    if (!object || Owns(object)) return;
    m_owned.push_back(object);
    // An owned object deleted by someone else must not be deleted again.
    QObject::connect(object, &QObject::destroyed, [this](QObject* gone) {
        m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), gone), m_owned.end());
    });
}

bool SApplication::Free(QObject* object)
{
    auto it = std::find(m_owned.begin(), m_owned.end(), object);
    if (it == m_owned.end()) return false;
    // Off the list before the delete, so the destroyed signal finds nothing left to remove.
    m_owned.erase(it);
    delete object;
    return true;
}

bool SApplication::Owns(const QObject* object) const
{
    return std::find(m_owned.begin(), m_owned.end(), object) != m_owned.end();
}

QObject* SApplication::FindComponent(const QString& name) const
{
    for (QObject* o : m_owned)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
}

}  // namespace zentra
