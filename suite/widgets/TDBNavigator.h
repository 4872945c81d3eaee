#pragma once
// Data-aware navigator: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
// Buttons are enabled by the dataset's state and position: nothing while it is closed; moving
// while not at that end and not inserting (a move would save the new record unasked); insert
// always when open; delete with a current record and not while inserting; edit with a current
// record; post and cancel only while inserting or editing; refresh while browsing. A delete asks
// for confirmation through ConfirmDeleteHook (default: the message service's question, "No" by
// default) unless ConfirmDelete is off. Every click goes through the guard: BeforeAction may throw to
// stop it, OnClick runs after it.
#include "SDataSource.h"
#include "TDataSourceLinks.h"
#include <QFlags>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

namespace zentra {

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum NavButton {
        nbFirst = 0x001, nbPrior = 0x002, nbNext = 0x004, nbLast = 0x008, nbInsert = 0x010,
        nbDelete = 0x020, nbEdit = 0x040, nbPost = 0x080, nbCancel = 0x100, nbRefresh = 0x200,
    };
    Q_DECLARE_FLAGS(NavButtons, NavButton)
    static constexpr NavButtons AllButtons = NavButtons(0x3FF);

    explicit TDBNavigator(QWidget* parent = nullptr, const QString& name = QString());

    SDataSource* DataSource() const { return m_links.Source(); }
    void SetDataSource(SDataSource* source);
    NavButtons VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(NavButtons buttons);
    // Tooltips in button order; an empty list restores the default ones.
    void SetHints(const QStringList& hints);
    // Keys that do what the button does, shown after its tooltip ("Grabar cambios (Ctrl+S)").
    void SetShortcutText(NavButton button, const QString& keys);
    bool Flat() const { return m_flat; }
    void SetFlat(bool on);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool on) { m_confirmDelete = on; }
    // Asked before a delete; true deletes.
    std::function<bool(TDBNavigator*)> ConfirmDeleteHook;
    std::function<void(TDBNavigator*, NavButton)> BeforeAction;
    std::function<void(TDBNavigator*, NavButton)> OnClick;

    QToolButton* Button(NavButton button) const;
    // Does what a click on the button does (also when hidden or disabled: callers decide).
    void BtnClick(NavButton button);
    void UpdateButtons();

signals:
    void clicked(zentra::TDBNavigator::NavButton button);

private:
    void Act(NavButton button);
    void ApplyHints();
    QStringList m_hints;
    QHash<NavButton, QString> m_shortcuts;
    TDataSourceLinks m_links;
    QList<QToolButton*> m_buttons;
    NavButtons m_visible = AllButtons;
    bool m_flat = false;
    bool m_confirmDelete = true;
};

}  // namespace zentra

Q_DECLARE_OPERATORS_FOR_FLAGS(zentra::TDBNavigator::NavButtons)
