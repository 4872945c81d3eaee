#pragma once
// The process-wide application object of the suite. Its Tag is the current company code; it owns
// the objects created through it (a module's data module, forms and dialogs) until they are freed.
// Ownership is the suite's own and not Qt parenthood: a QWidget cannot have a plain QObject parent,
// and an embedding host may re-parent a form without taking it over.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace zentra {

class SApplication {
public:
    // The one instance; created on first use, never destroyed (objects left at exit are the
    // process's to drop).
    static SApplication& Instance();

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Creates T (constructed with `args`), gives it `name` as object name and keeps it.
    template <typename T, typename... Args>
    T* CreateForm(const QString& name, Args&&... args)
    {
        auto* object = new T(std::forward<Args>(args)...);
        object->setObjectName(name);
        Adopt(object);
        return object;
    }

    // Takes ownership of an object created elsewhere.
    void Adopt(QObject* object);
    // Deletes an object it owns; false (and nothing deleted) when it does not own it.
    bool Free(QObject* object);
    bool Owns(const QObject* object) const;
    // The owned object with that object name, or null.
    QObject* FindComponent(const QString& name) const;
    int ComponentCount() const { return static_cast<int>(m_owned.size()); }

private:
    SApplication() = default;
    int m_tag = 0;
    std::vector<QObject*> m_owned;
};

inline SApplication& Application() { return SApplication::Instance(); }

}  // namespace zentra
