/*
 * Gives the marked captions of a window letters that do not clash, moving or removing marks where
 * two want the same one. AssignAccelerators collects an Entry for each caption, with the text its
 * code set and a function that writes a new text back; Assign sorts the entries, picks the letters
 * and calls those functions. The items of each menu go through the same steps on their own. What
 * was set and what was last shown are kept as dynamic properties on the widget or action, so a
 * later run starts again from the original marks.
 */
#include "AcceleratorAssigner.h"
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QVariant>
#include <algorithm>
#include <functional>

namespace zentra {

namespace {

// What the code set (the caption to assign from) and what was shown for it last.
const char* const kSet = "zentraCaptionSet";
// Written each time a marked caption is assigned. On a tab bar both properties hold a list with
// one element per tab index; elsewhere they hold one text.
const char* const kShown = "zentraCaptionShown";

// The order of the names is the priority: when two captions mark the same letter, the one with the
// earlier rank keeps it.
enum Rank { MenuTitle, Tab, Button, Label, GroupBox, Choice };

// One caption while letters are being handed out. marked and chosen are positions in plain, and -1
// means none: marked stays -1 for a caption without a mark, which is left alone, and chosen stays
// -1 when no free letter was found. tab is -1 for everything but tabs.
struct Entry {
    Rank rank;
    int order;
    QObject* owner;
    int tab;
    QString set;      // the caption as its code set it
    QString plain;    // without its mark ("&&" as one '&')
    int marked = -1;  // index into plain of the marked character
    std::function<void(const QString&)> show;
    int chosen = -1;
};

// Only unaccented letters and digits can receive a moved mark; "ñ" or "á" cannot.
bool Usable(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Splits a caption into its text and the place of its mark.
void Parse(const QString& caption, QString* plain, int* marked)
{
    plain->clear();
    *marked = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
            // Only the first mark counts, and later ones are dropped from the text. "A && B &C"
            // gives the text "A & B C" with the mark at 6; a single '&' at the very end has
            // nothing to mark and is kept as a character.
            if (caption.at(i) != QLatin1Char('&') && *marked < 0) *marked = static_cast<int>(plain->size());
        }
        plain->append(caption.at(i));
    }
}

// The reverse of Parse: puts '&' before the marked position and doubles each literal '&', which
// would otherwise be read as a mark. With -1 no position matches, so the caption comes out without
// a mark.
QString Compose(const QString& plain, int marked)
{
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == marked) out += QLatin1Char('&');
        out += plain.at(i);
        if (plain.at(i) == QLatin1Char('&')) out += QLatin1Char('&');
    }
    return out;
}

// The caption to assign from: what the code set, unless the code set another since it was shown.
QString SetCaption(QObject* holder, const char* set, const char* shown, const QString& now)
{
    const QVariant last = holder->property(shown);
    // The caption still reads as it was last shown, so the text its code set is used again.
    // Without this a moved mark would be taken for the original, and a mark once lost could not
    // come back.
    if (last.isValid() && last.toString() == now) return holder->property(set).toString();
    holder->setProperty(set, now);
    return now;
}

// Works in two passes over the sorted entries, so that all the marks that can stay are reserved
// before another is moved; in a single pass a moved mark could take a letter that a later caption
// rightly has.
void Assign(QList<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    // A mark stays unless one before it in rank and place has its letter: a letter no one else
    // marks always stays where it is.
    QSet<QChar> taken;
    for (Entry& e : entries) {
        // Letters are compared in upper case, so "&a" and "&A" clash. Usable is not asked here: a
        // mark the code put on an accented letter stays if it is free.
        if (e.marked < 0 || taken.contains(e.plain.at(e.marked).toUpper())) continue;
        e.chosen = e.marked;
        taken.insert(e.plain.at(e.marked).toUpper());
    }
    // The others move to a free letter of their own: the first letters of words, then the rest.
    for (Entry& e : entries) {
        if (e.marked < 0 || e.chosen >= 0) continue;
        QList<int> places;
        for (int i = 0; i < e.plain.size(); ++i)
            if (i == 0 || !e.plain.at(i - 1).isLetterOrNumber()) places.append(i);
        for (int i = 0; i < e.plain.size(); ++i)
            if (!places.contains(i)) places.append(i);
        for (int i : places) {
            const QChar c = e.plain.at(i);
            if (!Usable(c) || taken.contains(c.toUpper())) continue;
            e.chosen = i;
            taken.insert(c.toUpper());
            break;
        }
    }
    for (Entry& e : entries)
        if (e.marked >= 0) e.show(Compose(e.plain, e.chosen));
}

Entry Make(Rank rank, int order, QObject* owner, int tab, const QString& set, std::function<void(const QString&)> show)
{
    Entry e{rank, order, owner, tab, set, QString(), -1, std::move(show)};
    Parse(set, &e.plain, &e.marked);
    return e;
}

// A widget of the window `scope` is in (not of a dialog or other window inside it) and not of a
// menu: `scope` may be a form that a host embeds.
bool OfWindow(const QWidget* w, const QWidget* scope)
{
    // Dialogs inside the form have a window of their own and fail this first test. The walk up the
    // parents then rejects widgets placed inside a menu.
    if (w->window() != scope->window()) return false;
    for (const QWidget* p = w; p && p != scope; p = p->parentWidget())
        if (qobject_cast<const QMenu*>(p)) return false;
    return true;
}

// All the items get the same rank, so only their position in the menu decides who keeps a letter.
// Letters taken in the window do not count here.
void AssignMenu(QMenu* menu)
{
    QList<Entry> items;
    int order = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString set = SetCaption(a, kSet, kShown, a->text());
        items.append(Make(Button, order++, a, -1, set, [a](const QString& text) {
            a->setProperty(kShown, text);
            if (a->text() != text) a->setText(text);
        }));
    }
    Assign(items);
}

}  // namespace

QChar MnemonicLetter(const QString& caption)
{
    QString plain;
    int marked = -1;
    Parse(caption, &plain, &marked);
    return marked >= 0 ? plain.at(marked).toUpper() : QChar();
}

QList<Accelerator> AssignAccelerators(QWidget* window)
{
    QList<Entry> entries;
    if (!window) return {};
    int order = 0;
    // apply is captured by value because the stored function runs later, in Assign, when the call
    // that passed it has ended.
    const auto widgetEntry = [&](Rank rank, QWidget* w, const QString& now, std::function<void(const QString&)> apply) {
        const QString set = SetCaption(w, kSet, kShown, now);
        entries.append(Make(rank, order++, w, -1, set, [w, apply](const QString& text) {
            w->setProperty(kShown, text);
            apply(text);
        }));
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        if (!OfWindow(bar, window)) continue;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            const QString set = SetCaption(a, kSet, kShown, a->text());
            entries.append(Make(MenuTitle, order++, a, -1, set, [a](const QString& text) {
                a->setProperty(kShown, text);
                if (a->text() != text) a->setText(text);
            }));
        }
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!OfWindow(bar, window)) continue;
        QVariantList set = bar->property(kSet).toList(), shown = bar->property(kShown).toList();
        set.resize(bar->count());
        shown.resize(bar->count());
        for (int i = 0; i < bar->count(); ++i) {
            // A tab that is new, or whose text differs from the one last shown, takes its present
            // text as the one set; the others keep their remembered caption.
            if (shown.at(i).toString() != bar->tabText(i) || !shown.at(i).isValid()) set[i] = bar->tabText(i);
            const QString caption = set.at(i).toString();
            entries.append(Make(Tab, order++, bar, i, caption, [bar, i](const QString& text) {
                // The list is read afresh because the function of each tab of the bar changes its
                // own element; writing back an earlier copy would undo the others.
                QVariantList now = bar->property(kShown).toList();
                now.resize(bar->count());
                now[i] = text;
                bar->setProperty(kShown, now);
                if (bar->tabText(i) != text) bar->setTabText(i, text);
            }));
        }
        bar->setProperty(kSet, set);
        if (!bar->property(kShown).isValid()) bar->setProperty(kShown, shown);
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!OfWindow(b, window) || qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)) continue;
        widgetEntry(Button, b, b->text(), [b](const QString& text) {
            if (b->text() != text) b->setText(text);
        });
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        // A label answers a letter only by passing the focus to its buddy, so one without a buddy
        // does not take part.
        if (!OfWindow(l, window) || !l->buddy()) continue;
        widgetEntry(Label, l, l->text(), [l](const QString& text) {
            if (l->text() != text) l->setText(text);
        });
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (!OfWindow(g, window)) continue;
        widgetEntry(GroupBox, g, g->title(), [g](const QString& text) {
            if (g->title() != text) g->setTitle(text);
        });
    }
    // A second walk over the same buttons, now for those the first one skipped, gives them the
    // last rank.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!OfWindow(b, window) || !(qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b))) continue;
        widgetEntry(Choice, b, b->text(), [b](const QString& text) {
            if (b->text() != text) b->setText(text);
        });
    }
    Assign(entries);

    for (QMenu* menu : window->findChildren<QMenu*>()) AssignMenu(menu);

    QList<Accelerator> out;
    // The captions are read back from the widgets, so unmarked ones are reported too. Assign has
    // sorted the entries, so the result comes in order of rank and then of place.
    for (const Entry& e : entries) {
        QString now;
        if (e.tab >= 0) now = static_cast<QTabBar*>(e.owner)->tabText(e.tab);
        else if (auto* a = qobject_cast<QAction*>(e.owner)) now = a->text();
        else if (auto* g = qobject_cast<QGroupBox*>(e.owner)) now = g->title();
        else if (auto* l = qobject_cast<QLabel*>(e.owner)) now = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(e.owner)) now = b->text();
        out.append({e.owner, e.tab, now, MnemonicLetter(now)});
    }
    return out;
}

}  // namespace zentra
