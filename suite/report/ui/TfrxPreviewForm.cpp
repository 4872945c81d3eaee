/*
 * Builds the preview window and connects its commands to the page view, the thumbnail model and
 * the shared printer. The view owns the current page, the zoom and the matches; the form reads
 * them back and refreshes its own controls, with signals blocked so that a refresh is not taken
 * for user input. New pages, whether opened or returned by RecordOutput, enter through SetPages,
 * which hands them to the view before anything that depends on it. Button handlers ask for a file
 * or a page range first and then run the work inside Guard.
 */
#include "TfrxPreviewForm.h"
#include "DocumentsFolder.h"
#include "Error.h"
#include "MessageService.h"
#include "ReportItemKind.h"
#include "ReportPrinter.h"
#include "TPrinterSetupDialog.h"
#include "TfrxPreviewPages.h"
#include "TfrxProgressWindow.h"
#include "TfrxThumbnailModel.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zentra {

namespace {

// Must stay in ascending order: ZoomIn takes the first entry above the current zoom, and ZoomOut
// takes the first one below it from the end. The same values fill the zoom list.
const double kSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
const QString kPdfFilter = QStringLiteral("Documento PDF (*.pdf)");
const QString kPreparedFilter = QStringLiteral("Reporte preparado (*.zrp)");

// Rounds to a whole percentage for display only: a zoom of 0.876 reads "88 %" while the view keeps
// 0.876.
QString Percent(double zoom) { return QStringLiteral("%1 %").arg(std::lround(zoom * 100)); }

}  // namespace

TfrxPreviewForm::TfrxPreviewForm(std::shared_ptr<const ReportDocument> pages, const ReportDefinition::Preview& preview,
                                 const PdfExportSettings& pdf, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), m_preview(preview), m_pdf(pdf), m_title(title)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Vista previa") : QStringLiteral("Vista previa - %1").arg(title));
    resize(1100, 820);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tlbVistaPrevia"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* print = MakeAction(QStringLiteral("Imprimir"), QStringLiteral("Imprimir el reporte (Ctrl+P)"),
                                QKeySequence::Print, &TfrxPreviewForm::PrintClicked);
    QAction* open = MakeAction(QStringLiteral("Abrir"), QStringLiteral("Abrir un reporte preparado (Ctrl+O)"),
                               QKeySequence::Open, &TfrxPreviewForm::OpenClicked);
    QAction* save = MakeAction(QStringLiteral("Guardar"), QStringLiteral("Guardar el reporte preparado (Ctrl+S)"),
                               QKeySequence::Save, &TfrxPreviewForm::SaveClicked);
    // No slot: the button only opens its menu, through the InstantPopup mode set below.
    QAction* exportAs = MakeAction(QStringLiteral("Exportar"), QStringLiteral("Exportar el reporte a otro formato"),
                                   QKeySequence(), nullptr);
    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("mnuExportar"));
    QAction* exportPdf = exportMenu->addAction(QStringLiteral("Documento PDF…"));
    exportPdf->setToolTip(QStringLiteral("Exportar el reporte a un documento PDF"));
    connect(exportPdf, &QAction::triggered, this, &TfrxPreviewForm::ExportClicked);
    exportAs->setMenu(exportMenu);
    QAction* quickPdf = MakeAction(QStringLiteral("PDF"), QStringLiteral("Exportar a PDF (Ctrl+E)"),
                                   QKeySequence(Qt::CTRL | Qt::Key_E), &TfrxPreviewForm::ExportClicked);
    QAction* zoomIn = MakeAction(QStringLiteral("Acercar"), QStringLiteral("Acercar (Ctrl++)"), QKeySequence::ZoomIn,
                                 &TfrxPreviewForm::ZoomIn);
    // Replaces the single key given to MakeAction, so ZoomIn has to be listed again. Ctrl+= serves
    // keyboards where the plus sign needs Shift.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = MakeAction(QStringLiteral("Alejar"), QStringLiteral("Alejar (Ctrl+-)"), QKeySequence::ZoomOut,
                                  &TfrxPreviewForm::ZoomOut);
    QAction* actual = MakeAction(QStringLiteral("Tamaño real"), QStringLiteral("Tamaño real, 100 % (Ctrl+0)"),
                                 QKeySequence(Qt::CTRL | Qt::Key_0), &TfrxPreviewForm::ActualSize);
    QAction* find = MakeAction(QStringLiteral("Buscar"), QStringLiteral("Buscar un texto en el reporte (Ctrl+F)"),
                               QKeySequence::Find, &TfrxPreviewForm::FindClicked);
    QAction* findNext = MakeAction(QStringLiteral("Siguiente"), QStringLiteral("Ir a la siguiente coincidencia (F3)"),
                                   QKeySequence::FindNext, &TfrxPreviewForm::FindNext);
    m_thumbAction = MakeAction(QStringLiteral("Miniaturas"),
                               QStringLiteral("Mostrar u ocultar las miniaturas de las páginas (Ctrl+M)"),
                               QKeySequence(Qt::CTRL | Qt::Key_M), &TfrxPreviewForm::ToggleThumbnails);
    m_thumbAction->setCheckable(true);
    QAction* pageSetup =
        MakeAction(QStringLiteral("Configurar página"), QStringLiteral("Configurar la página de impresión"),
                   QKeySequence(), &TfrxPreviewForm::PageSetupClicked);
    QAction* tools = MakeAction(QStringLiteral("Herramientas"), QStringLiteral("Herramientas de la vista previa"),
                                QKeySequence(), nullptr);
    auto* toolsMenu = new QMenu(this);
    toolsMenu->setObjectName(QStringLiteral("mnuHerramientas"));
    connect(toolsMenu->addAction(QStringLiteral("Ajustar al ancho de la página")), &QAction::triggered, this,
            &TfrxPreviewForm::FitWidth);
    connect(toolsMenu->addAction(QStringLiteral("Página completa")), &QAction::triggered, this,
            &TfrxPreviewForm::FitPage);
    toolsMenu->addAction(actual);
    toolsMenu->addSeparator();
    // The same action serves the menu and the toolbar button, so their check marks cannot
    // disagree.
    toolsMenu->addAction(m_thumbAction);
    tools->setMenu(toolsMenu);
    m_edit =
        MakeAction(QStringLiteral("Editar"), QStringLiteral("Editar el reporte (no se permite desde la vista previa)"),
                   QKeySequence(), nullptr);
    m_edit->setEnabled(false);
    QAction* first = MakeAction(QStringLiteral("|<"), QStringLiteral("Primera página (Ctrl+Inicio)"),
                                QKeySequence(Qt::CTRL | Qt::Key_Home), &TfrxPreviewForm::FirstPage);
    QAction* prior = MakeAction(QStringLiteral("<"), QStringLiteral("Página anterior (RePág)"),
                                QKeySequence(Qt::Key_PageUp), &TfrxPreviewForm::PriorPage);
    QAction* next = MakeAction(QStringLiteral(">"), QStringLiteral("Página siguiente (AvPág)"),
                               QKeySequence(Qt::Key_PageDown), &TfrxPreviewForm::NextPage);
    QAction* last = MakeAction(QStringLiteral(">|"), QStringLiteral("Última página (Ctrl+Fin)"),
                               QKeySequence(Qt::CTRL | Qt::Key_End), &TfrxPreviewForm::LastPage);
    QAction* closeWindow = MakeAction(QStringLiteral("Cerrar"), QStringLiteral("Cerrar la vista previa (Esc)"),
                                      QKeySequence(Qt::Key_Escape), nullptr);
    // Connected here because MakeAction takes a void method of this class, while QWidget::close
    // returns bool.
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);

    AddButton(bar, print, QStringLiteral("btnImprimir"), QStringLiteral("print"));
    AddButton(bar, open, QStringLiteral("btnAbrir"), QStringLiteral("load"));
    AddButton(bar, save, QStringLiteral("btnGuardar"), QStringLiteral("save"));
    AddButton(bar, exportAs, QStringLiteral("btnExportar"), QStringLiteral("export"))
        ->setPopupMode(QToolButton::InstantPopup);
    AddButton(bar, quickPdf, QStringLiteral("btnPdf"), QStringLiteral("quickExport"));
    // The separator joins the print group so that it disappears together with the print button.
    m_groups[QStringLiteral("print")] << bar->addSeparator();
    AddButton(bar, zoomOut, QStringLiteral("btnAlejar"), QStringLiteral("zoom"));
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom de la vista previa"));
    m_zoom->setEditable(true);
    // A typed zoom such as "137 %" is applied but not added to the list, which keeps the entries
    // fixed with the values stored in them.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (double z : kSteps) m_zoom->addItem(Percent(z), z);
    // Negative values are marks, not zooms: -1 asks for the page width and -2 for the whole page.
    // The activated handler tests for them before it calls SetZoom, because the real zoom depends
    // on the view at that moment.
    m_zoom->addItem(QStringLiteral("Ancho de página"), -1.0);
    m_zoom->addItem(QStringLiteral("Página completa"), -2.0);
    m_groups[QStringLiteral("zoom")] << bar->addWidget(m_zoom);
    AddButton(bar, zoomIn, QStringLiteral("btnAcercar"), QStringLiteral("zoom"));
    m_groups[QStringLiteral("zoom")] << bar->addSeparator();
    AddButton(bar, find, QStringLiteral("btnBuscar"), QStringLiteral("find"));
    AddButton(bar, m_thumbAction, QStringLiteral("btnMiniaturas"), QStringLiteral("outline"));
    AddButton(bar, pageSetup, QStringLiteral("btnConfigurarPagina"), QStringLiteral("pageSetup"));
    AddButton(bar, tools, QStringLiteral("btnHerramientas"), QStringLiteral("tools"))
        ->setPopupMode(QToolButton::InstantPopup);
    AddButton(bar, m_edit, QStringLiteral("btnEditar"), QStringLiteral("edit"));
    bar->addSeparator();
    // The empty group keeps this button out of m_groups, so the preview settings cannot hide it.
    AddButton(bar, closeWindow, QStringLiteral("btnCerrar"), QString());

    // The navigator and the page being read, under the pages.
    auto* nav = new QToolBar(this);
    nav->setObjectName(QStringLiteral("tlbNavegador"));
    AddButton(nav, first, QStringLiteral("btnPrimera"), QStringLiteral("navigator"));
    AddButton(nav, prior, QStringLiteral("btnAnterior"), QStringLiteral("navigator"));
    m_page = new QSpinBox(nav);
    m_page->setObjectName(QStringLiteral("edtPagina"));
    m_page->setToolTip(QStringLiteral("Número de la página que se muestra; escriba otro y pulse Intro"));
    // Without this, typing 12 would go to page 1 and then to page 12; now the value is reported
    // once the entry is finished.
    m_page->setKeyboardTracking(false);
    m_groups[QStringLiteral("navigator")] << nav->addWidget(m_page);
    m_pageCount = new QLabel(nav);
    m_pageCount->setObjectName(QStringLiteral("lblPaginas"));
    m_groups[QStringLiteral("navigator")] << nav->addWidget(m_pageCount);
    AddButton(nav, next, QStringLiteral("btnSiguiente"), QStringLiteral("navigator"));
    AddButton(nav, last, QStringLiteral("btnUltima"), QStringLiteral("navigator"));
    nav->addSeparator();
    m_status = new QLabel(nav);
    m_status->setObjectName(QStringLiteral("lblEstado"));
    m_status->setContentsMargins(8, 0, 8, 0);
    nav->addWidget(m_status);
    // Hides the toolbar entries, not the commands. The command actions were also added to the
    // window by MakeAction, so the key of a hidden button still works. The group names must match
    // the names that HasButton knows.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        for (QAction* a : it.value()) a->setVisible(m_preview.HasButton(it.key()));

    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("pnlBuscar"));
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 2, 6, 2);
    auto* findLabel = new QLabel(QStringLiteral("&Buscar:"), m_findBar);
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("edtBuscar"));
    m_findEdit->setToolTip(
        QStringLiteral("Texto que se busca en todas las páginas; Intro va a la siguiente coincidencia"));
    findLabel->setBuddy(m_findEdit);
    auto* findNextButton = new QToolButton(m_findBar);
    findNextButton->setObjectName(QStringLiteral("btnBuscarSiguiente"));
    findNextButton->setDefaultAction(findNext);
    m_findResult = new QLabel(m_findBar);
    m_findResult->setObjectName(QStringLiteral("lblCoincidencias"));
    findLayout->addWidget(findLabel);
    findLayout->addWidget(m_findEdit, 1);
    findLayout->addWidget(findNextButton);
    findLayout->addWidget(m_findResult, 1);
    m_findBar->hide();
    // The search runs again at each change of the text; clearing the box removes the highlights,
    // since Find with an empty text sets no matches.
    connect(m_findEdit, &QLineEdit::textChanged, this, [this](const QString& text) { Find(text); });
    connect(m_findEdit, &QLineEdit::returnPressed, this, &TfrxPreviewForm::FindNext);

    m_split = new QSplitter(this);
    m_thumbs = new QListView(m_split);
    m_thumbs->setObjectName(QStringLiteral("lstMiniaturas"));
    m_thumbs->setToolTip(QStringLiteral("Miniaturas de las páginas: elija una para ir a ella"));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setMovement(QListView::Static);
    // Multiplies before dividing because these are integers: 13 / 10 on its own would be 1. A
    // width of 100 would give a height of 130.
    m_thumbs->setIconSize(QSize(TfrxThumbnailModel::kWidth, TfrxThumbnailModel::kWidth * 13 / 10));
    // Lets the list take one item's size for the rest instead of measuring them one by one, which
    // matters in a long report.
    m_thumbs->setUniformItemSizes(true);
    m_thumbModel = new TfrxThumbnailModel(this);
    m_thumbs->setModel(m_thumbModel);
    m_thumbs->hide();
    // What counts as activation depends on the platform (Enter, one click or two), so clicked is
    // connected as well. When both arrive they ask for the same page. Rows count from 0 and pages
    // from 1.
    connect(m_thumbs, &QListView::activated, this, [this](const QModelIndex& i) { GoToPage(i.row() + 1); });
    connect(m_thumbs, &QListView::clicked, this, [this](const QModelIndex& i) { GoToPage(i.row() + 1); });
    m_view = new TfrxPreviewPages(m_split);
    m_view->setObjectName(QStringLiteral("pgsVistaPrevia"));
    // Index 1 is the page view, the second child created in the splitter. It takes the extra width
    // when the window grows; creating the two children in another order would give it to the
    // thumbnails.
    m_split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_findBar);
    layout->addWidget(m_split, 1);
    layout->addWidget(nav);

    // Scrolling in the view also changes the page, so the page number, the status and the
    // thumbnail follow this signal and not the navigation commands.
    connect(m_view, &TfrxPreviewPages::currentPageChanged, this, [this](int) { UpdateState(); });
    // Only the sign counts: a request for 3 steps still moves to the next entry of kSteps.
    connect(m_view, &TfrxPreviewPages::zoomStepRequested, this,
            [this](int steps) { steps > 0 ? ZoomIn() : ZoomOut(); });
    // The comparison stops a needless jump when the number already matches the page shown, which
    // would move the view within that page.
    connect(m_page, qOverload<int>(&QSpinBox::valueChanged), this, [this](int page) {
        if (page != CurrentPage()) GoToPage(page);
    });
    // The activated signal comes only from the user's choice, so the text that ShowZoom writes
    // does not lead back here.
    connect(m_zoom, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const double z = m_zoom->itemData(index).toDouble();
        if (z == -1.0) FitWidth();
        else if (z == -2.0) FitPage();
        else SetZoom(z);
    });
    // Accepts the text with or without the percent sign: "125 %" becomes 125 and then a zoom of
    // 1.25. Text that is not a number, or is outside 10 to 800, changes nothing. ShowZoom runs in
    // both cases, so a rejected entry is replaced by the zoom in use.
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this]() {
        QString t = m_zoom->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = t.trimmed().toDouble(&ok);
        if (ok && percent >= 10 && percent <= 800) SetZoom(percent / 100);
        ShowZoom();
    });

    // Must come after the widgets and connections above: SetPages and SetZoom use the view, the
    // model, the page box, the labels and the zoom list without checking for null.
    SetPages(std::move(pages));
    SetZoom(m_preview.zoomPercent / 100.0);
    m_view->setFocus();
}

TfrxPreviewForm::~TfrxPreviewForm() = default;

// Creates a command owned by the window. Adding it to the window itself, and not only to a button
// or menu, is what makes its key work anywhere in the window. A null slot leaves the action for
// the caller to connect or to give a menu.
QAction* TfrxPreviewForm::MakeAction(const QString& text, const QString& tip, const QKeySequence& key,
                                     void (TfrxPreviewForm::*slot)())
{
    auto* action = new QAction(text, this);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    if (slot) connect(action, &QAction::triggered, this, slot);
    return action;
}

// Puts a button for the action on the bar and files its toolbar entry under the group. The entry
// returned by addWidget is kept, not the button, because a toolbar shows or hides a widget through
// that entry's visibility.
QToolButton* TfrxPreviewForm::AddButton(QToolBar* bar, QAction* action, const QString& objectName, const QString& group)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* entry = bar->addWidget(button);
    if (!group.isEmpty()) m_groups[group] << entry;
    return button;
}

// The single way to change the document shown. A null pointer becomes an empty document, so the
// rest of the class can use m_pages without testing it. The status line is rewritten at the end,
// so a caller with its own message must set it afterwards.
void TfrxPreviewForm::SetPages(std::shared_ptr<const ReportDocument> pages)
{
    m_pages = pages ? std::move(pages) : std::make_shared<const ReportDocument>();
    // The view comes first: the page range, Find and UpdateState below all lead to its current
    // page.
    m_view->SetDocument(m_pages);
    m_thumbModel->SetDocument(m_pages);
    // Ten pages give 1 to 10 and an empty report gives 0 to 0. Changing the range can itself move
    // the value and emit valueChanged, whose handler reads the view's page.
    m_page->setRange(m_pages->PageCount() > 0 ? 1 : 0, m_pages->PageCount());
    m_pageCount->setText(QStringLiteral(" de %1 ").arg(m_pages->PageCount()));
    // Matches are pairs of page and item indexes into the previous document, so the search is
    // repeated on the new one.
    if (!m_findText.isEmpty()) Find(m_findText);
    UpdateState();
}

void TfrxPreviewForm::UpdateState()
{
    const int page = CurrentPage();
    {
        // Without the blocker, writing the number would run the valueChanged handler, as if the
        // user had typed a page.
        const QSignalBlocker block(m_page);
        m_page->setValue(page);
    }
    m_status->setText(m_pages->PageCount() == 0
                          ? QStringLiteral("El reporte no tiene páginas")
                          : QStringLiteral("Página %1 de %2").arg(page).arg(m_pages->PageCount()));
    // Selecting a row from code emits neither clicked nor activated, so it does not navigate
    // again. A hidden list is skipped; ToggleThumbnails brings it up to date when it appears.
    if (m_thumbs->isVisible() && page > 0) m_thumbs->setCurrentIndex(m_thumbModel->index(page - 1));
}

void TfrxPreviewForm::ShowZoom()
{
    const QSignalBlocker block(m_zoom);
    m_zoom->setEditText(Percent(Zoom()));
}

double TfrxPreviewForm::Zoom() const { return m_view->Zoom(); }

void TfrxPreviewForm::SetZoom(double zoom)
{
    // The text is read back from the view afterwards, so the box shows the zoom the view really
    // holds, even if that differs from the one asked for.
    m_view->SetZoom(zoom);
    ShowZoom();
}

void TfrxPreviewForm::ZoomIn()
{
    // From 0.9 this goes to 1.0, and from 1.0 to 1.25. The margin of 1e-6 keeps a zoom already on
    // a step from matching that same step through rounding. At 4.0 or above nothing happens.
    for (double z : kSteps)
        if (z > Zoom() + 1e-6) {
            SetZoom(z);
            return;
        }
}

void TfrxPreviewForm::ZoomOut()
{
    // The mirror of ZoomIn, scanning from the largest step down: 0.9 goes to 0.75, and at 0.25 or
    // below nothing happens.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < Zoom() - 1e-6) {
            SetZoom(*it);
            return;
        }
}

void TfrxPreviewForm::ActualSize() { SetZoom(1.0); }
void TfrxPreviewForm::FitWidth() { SetZoom(m_view->PageWidthZoom()); }
void TfrxPreviewForm::FitPage() { SetZoom(m_view->WholePageZoom()); }

// The view counts pages from 0 and this class from 1. The two conversions are made here and in
// GoToPage, so other methods can work with the numbers the user sees.
int TfrxPreviewForm::CurrentPage() const { return m_view->CurrentPage() + 1; }
// Does not limit the number: on page 1, PriorPage asks for page 0 and the view receives index -1.
// The limits belong to the view.
void TfrxPreviewForm::GoToPage(int page) { m_view->SetCurrentPage(page - 1); }
void TfrxPreviewForm::FirstPage() { GoToPage(1); }
void TfrxPreviewForm::PriorPage() { GoToPage(CurrentPage() - 1); }
void TfrxPreviewForm::NextPage() { GoToPage(CurrentPage() + 1); }
void TfrxPreviewForm::LastPage() { GoToPage(m_pages->PageCount()); }

void TfrxPreviewForm::ToggleThumbnails()
{
    // The action is checkable and has already changed its state when triggered arrives, so
    // isChecked gives the state wanted now.
    m_thumbs->setVisible(m_thumbAction->isChecked());
    if (m_thumbs->isVisible()) UpdateState();
}

// Collects the matching items in page order and hands them to the view with the one to start from.
// An item counts once even if it holds the text several times. The text is remembered for FindNext
// and for repeating the search when the document changes.
int TfrxPreviewForm::Find(const QString& text)
{
    m_findText = text;
    std::vector<std::pair<int, int>> matches;
    int current = -1;
    if (!text.isEmpty()) {
        for (int p = 0; p < m_pages->PageCount(); ++p) {
            const auto& items = m_pages->PageAt(p).items;
            for (size_t i = 0; i < items.size(); ++i)
                if (ReportItemKinds::Of(items[i].kind).ShownText(items[i]).contains(text, Qt::CaseInsensitive)) {
                    // Taken before the match is added, so the size is its index. On page 3 with
                    // matches on pages 1, 1 and 4, the third one is chosen, index 2.
                    if (current < 0 && p + 1 >= CurrentPage()) current = static_cast<int>(matches.size());
                    matches.emplace_back(p, static_cast<int>(i));
                }
        }
        // With matches only before the current page, the search wraps to the first one in the
        // report.
        if (current < 0 && !matches.empty()) current = 0;
    }
    // Counted before the list is moved into the view, since the moved vector can no longer be
    // relied on.
    const int count = static_cast<int>(matches.size());
    m_view->SetMatches(std::move(matches), current);
    ShowFindResult();
    return count;
}

void TfrxPreviewForm::FindNext()
{
    // F3 before any search opens the find bar instead.
    if (m_findText.isEmpty()) {
        FindClicked();
        return;
    }
    const int count = static_cast<int>(m_view->Matches().size());
    // Also protects the remainder below from a division by zero.
    if (count == 0) return;
    // Wraps around: with 3 matches, index 2 is followed by index 0.
    m_view->SetCurrentMatch((m_view->CurrentMatch() + 1) % count);
    ShowFindResult();
}

void TfrxPreviewForm::ShowFindResult()
{
    const int count = static_cast<int>(m_view->Matches().size());
    m_findResult->setText(m_findText.isEmpty() ? QString()
                              : count == 0
                              ? QStringLiteral("Sin coincidencias")
                              : QStringLiteral("Coincidencia %1 de %2").arg(m_view->CurrentMatch() + 1).arg(count));
}

void TfrxPreviewForm::FindClicked()
{
    m_findBar->show();
    m_findEdit->setFocus();
    // Selects the earlier text so that typing replaces it, while Enter goes on with the same
    // search.
    m_findEdit->selectAll();
}

QString TfrxPreviewForm::AskFile(bool save, const QString& filter, const QString& suggested)
{
    if (AskFileName) return AskFileName(save, filter, suggested);
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como"), suggested, filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), suggested, filter);
}

void TfrxPreviewForm::LoadPrepared(const QString& path)
{
    // The file is loaded completely before SetPages is called, so a load that throws leaves the
    // current document in place. The message comes last because SetPages writes the status line
    // too.
    SetPages(std::make_shared<const ReportDocument>(ReportDocument::LoadFromFile(path)));
    m_status->setText(QStringLiteral("Se abrió «%1»").arg(QFileInfo(path).fileName()));
}

void TfrxPreviewForm::SavePrepared(const QString& path) const { m_pages->SaveToFile(path); }

// Returns true when the file was written and false when nothing was; a failure leaves as an
// exception before the status changes. With RecordOutput set, the pages written are the ones its
// owner supplies, and they replace those shown.
bool TfrxPreviewForm::ExportPdf(const QString& path)
{
    // Captures path by reference, as the undo function does, so RecordOutput may use both only
    // until it returns.
    const Output exportPdf = [&](const ReportDocument& pages) {
        return TfrxProgressWindow::ExportPdf(pages, path, m_pdf, m_title, this);
    };
    bool written = false;
    if (RecordOutput) {
        std::shared_ptr<const ReportDocument> output = RecordOutput(exportPdf, [&] { QFile::remove(path); });
        // A null result is the owner's way of saying that nothing was output, and it is reported
        // as a cancelled export.
        written = output != nullptr;
        if (output) SetPages(std::move(output));
    } else {
        written = exportPdf(*m_pages);
    }
    m_status->setText(written ? QStringLiteral("Se exportó el reporte a «%1»").arg(QDir::toNativeSeparators(path))
                              : QStringLiteral("Se canceló la exportación"));
    return written;
}

void TfrxPreviewForm::OpenClicked()
{
    const QString path = AskFile(false, kPreparedFilter, DocumentsFolder());
    if (!path.isEmpty()) Guard([&]() { LoadPrepared(path); });
}

void TfrxPreviewForm::SaveClicked()
{
    QString path =
        AskFile(true, kPreparedFilter,
                QDir(DocumentsFolder())
                    .filePath((m_title.isEmpty() ? QStringLiteral("reporte") : m_title) + QStringLiteral(".zrp")));
    if (path.isEmpty()) return;
    // "ventas" becomes "ventas.zrp", while a name that already has a suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".zrp");
    Guard([&]() {
        SavePrepared(path);
        // Inside the guarded function, so an error from SavePrepared skips the message.
        m_status->setText(QStringLiteral("Se guardó el reporte en «%1»").arg(QDir::toNativeSeparators(path)));
    });
}

void TfrxPreviewForm::ExportClicked()
{
    QString path =
        AskFile(true, kPdfFilter,
                QDir(DocumentsFolder())
                    .filePath((m_title.isEmpty() ? QStringLiteral("reporte") : m_title) + QStringLiteral(".pdf")));
    if (path.isEmpty()) return;
    // Added before the test for an existing file, so the question is about the name that will
    // really be written.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    if (m_pdf.overwritePrompt && QFileInfo::exists(path)
        && QMessageBox::question(
               this, QStringLiteral("Exportar a PDF"),
               QStringLiteral("El archivo «%1» ya existe. ¿Desea reemplazarlo?").arg(QDir::toNativeSeparators(path)))
            != QMessageBox::Yes)
        return;
    Guard([&]() { ExportPdf(path); });
}

void TfrxPreviewForm::PrintClicked()
{
    // Without pages there is nothing to print, and the page range given to the dialog would run
    // from 1 to 0.
    if (m_pages->PageCount() == 0) return;
    if (!RecordOutput) {
        Guard([&]() { TPrinterSetupDialog::ShowPrint(*m_pages, this, m_title, CurrentPage()); });
        return;
    }
    // The dialog first: nothing is recorded while it waits on the user.
    int from = 0, to = 0;
    // Stays false if AskPrint throws, and also when the user cancels; either way RecordOutput is
    // not called.
    bool asked = false;
    if (!Guard([&]() { asked = TPrinterSetupDialog::AskPrint(*m_pages, this, m_title, CurrentPage(), &from, &to); })
        || !asked)
        return;
    Guard([&]() {
        // The page range was chosen against the pages shown but is applied to the ones the owner
        // passes in. The undo function is empty here, so the owner must test it before calling it.
        std::shared_ptr<const ReportDocument> output = RecordOutput(
            [&](const ReportDocument& pages) {
                ReportPrinter::Print(pages, ReportPrinter::DefaultPrinter(), from, to, m_title);
                return true;
            },
            {});
        // Null means nothing was output, so the pages and the status stay as they were.
        if (output) {
            SetPages(std::move(output));
            m_status->setText(QStringLiteral("Se imprimió el documento"));
        }
    });
}

void TfrxPreviewForm::PageSetupClicked()
{
    // The answer is not needed: accepting changes the shared printer for later prints, not the
    // pages on screen.
    TPrinterSetupDialog::ShowPageSetup(this, QStringLiteral("Configurar la página"));
}

}  // namespace zentra
