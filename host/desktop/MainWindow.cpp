#include "desktop/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "desktop/ElementPalette.h"
#include "desktop/EventLog.h"
#include "desktop/MoleculeView.h"
#include "ui/PaletteData.h"
#include "desktop/ToolIcons.h"
#include "ui/WarningText.h"
#include "engine/Engine.h"

namespace orvex::desktop {
namespace {

constexpr int kWarningMs = 10000;
// An XML description larger than this is surely not one.
constexpr qint64 kMaxXmlBytes = 4 * 1024 * 1024;
const QString kFirstHint =
    QObject::tr("Click into the view to place the first atom; pick other elements on the left.");

}  // namespace

MainWindow::MainWindow(DialogAnswerer* answerer, QWidget* parent)
    : QMainWindow(parent), answerer_(answerer), view_(new MoleculeView(this)) {
    if (answerer_ == nullptr) {
        ownAnswerer_ = std::make_unique<QtDialogAnswerer>(this);
        answerer_ = ownAnswerer_.get();
    }
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(appIcon());
    setCentralWidget(view_);
    buildActions();
    buildDocks();
    buildMenus();
    buildToolBars();

    atomsLabel_ = new QLabel(this);
    atomsLabel_->setObjectName(QStringLiteral("atomCount"));
    selectionLabel_ = new QLabel(this);
    statusBar()->addPermanentWidget(selectionLabel_);
    statusBar()->addPermanentWidget(atomsLabel_);

    connect(view_, &MoleculeView::eventPosted, this, &MainWindow::onEvent);
    connect(view_, &MoleculeView::started, this, [this] {
        historyCommand("gethistory");
        if (atoms_ == 0) statusBar()->showMessage(kFirstHint);
    });
    connect(palette_, &ElementPalette::elementChosen, this, [this](int code) {
        view_->setElement(code);
        if (clickMode_ != 1) action(QStringLiteral("modeAdd"))->trigger();
    });
    vireo::Engine::instance().dialogs().setAsker(
        [this](const vireo::DialogRequest& request) { return askForFile(request); });

    // A new window: add mode, carbon, single links, balls and sticks, drags rotate.
    palette_->choose(5);
    view_->setElement(5);
    view_->command("ballandstics");
    view_->command("rtnmode");
    setClickMode(1);
    refreshTitle();
    refreshRecent();
    resize(1180, 760);
}

MainWindow::~MainWindow() { vireo::Engine::instance().dialogs().setAsker(nullptr); }

QAction* MainWindow::action(const QString& name) const { return findChild<QAction*>(name); }

QAction* MainWindow::makeAction(const QString& name, const QString& text, const QIcon& icon, const QString& tip,
                                const QKeySequence& key) {
    auto* a = new QAction(icon, text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    } else {
        a->setToolTip(tip);
    }
    a->setStatusTip(tip);
    return a;
}

QAction* MainWindow::commandAction(const QString& name, const QString& text, const QIcon& icon, const QString& tip,
                                   const char* command, const QKeySequence& key, QActionGroup* group) {
    QAction* a = makeAction(name, text, icon, tip, key);
    if (group != nullptr) {
        a->setCheckable(true);
        group->addAction(a);
    }
    const std::string c = command;
    connect(a, &QAction::triggered, this, [this, c] { view_->command(c); });
    return a;
}

void MainWindow::buildActions() {
    // File.
    connect(makeAction("actionNew", tr("&New"), glyphIcon("+"), tr("Start a new, empty molecule"), QKeySequence::New),
            &QAction::triggered, this, [this] { newMolecule(); });
    connect(makeAction("actionOpen", tr("&Open…"), glyphIcon("⤒"), tr("Open an Orvex molecule file (.ovx)"),
                       QKeySequence::Open),
            &QAction::triggered, this, [this] { openFile(); });
    connect(makeAction("actionSave", tr("&Save"), glyphIcon("↓"), tr("Save the molecule"), QKeySequence::Save),
            &QAction::triggered, this, [this] { save(); });
    connect(makeAction("actionSaveAs", tr("Save &As…"), QIcon(), tr("Save the molecule under a new name"),
                       QKeySequence::SaveAs),
            &QAction::triggered, this, [this] { saveAs(); });
    connect(makeAction("actionImportXml", tr("&Import XML description…"), QIcon(),
                       tr("Replace the molecule by one an XML description file gives")),
            &QAction::triggered, this, [this] { importXml(); });
    connect(makeAction("actionExportMolfile", tr("Export &molfile…"), QIcon(),
                       tr("Export the molecule as an MDL molfile for other chemistry programs")),
            &QAction::triggered, this, [this] { exportMolfile(); });
    connect(makeAction("actionExportPicture", tr("Export &picture…"), QIcon(),
                       tr("Save the view as a PNG picture"), QKeySequence(tr("Ctrl+E"))),
            &QAction::triggered, this, [this] { choosePictureAndExport(); });
    connect(makeAction("actionQuit", tr("&Quit"), QIcon(), tr("Close Orvex"), QKeySequence::Quit),
            &QAction::triggered, this, &QWidget::close);

    // History: enabled by what "onHistory" says.
    QAction* undo = makeAction("actionUndo", tr("&Undo"), historyIcon(false), tr("Undo the last edit"),
                               QKeySequence(tr("Ctrl+Z")));
    QAction* redo = makeAction("actionRedo", tr("&Redo"), historyIcon(true), tr("Redo the last undone edit"),
                               QKeySequence(tr("Ctrl+Shift+Z")));
    redo->setShortcuts({QKeySequence(tr("Ctrl+Shift+Z")), QKeySequence(tr("Ctrl+Y"))});
    for (QAction* a : {undo, redo}) a->setEnabled(false);
    connect(undo, &QAction::triggered, this, [this] { historyCommand("undo"); });
    connect(redo, &QAction::triggered, this, [this] { historyCommand("redo"); });

    // Click modes.
    clickModes_ = new QActionGroup(this);
    const struct {
        const char* name;
        QString text, glyph, tip;
        const char* key;
        int mode;
    } modes[] = {
        {"modeAdd", tr("&Add atoms"), "+C", tr("Add mode: a click adds the chosen element to the atom under the pointer"), "A", 1},
        {"modeSelect", tr("&Select"), "↖", tr("Select mode: a click selects an atom or a link"), "S", 0},
        {"modeDelete", tr("&Delete"), "✕", tr("Delete mode: deletes the selection, then a click deletes what is under the pointer"), "D", 2},
    };
    for (const auto& m : modes) {
        QAction* a = makeAction(m.name, m.text, glyphIcon(m.glyph), m.tip, QKeySequence(m.key));
        a->setCheckable(true);
        clickModes_->addAction(a);
        const int mode = m.mode;
        connect(a, &QAction::triggered, this, [this, mode] { setClickMode(mode); });
    }
    QAction* atomsDeleting = makeAction("allowDeletingAtoms", tr("Allow deleting &atoms"), QIcon(),
                                        tr("Whether delete-mode clicks may delete atoms"));
    QAction* linksDeleting = makeAction("allowDeletingLinks", tr("Allow deleting &links"), QIcon(),
                                        tr("Whether delete-mode clicks may delete links"));
    for (QAction* a : {atomsDeleting, linksDeleting}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(atomsDeleting, &QAction::toggled, this,
            [this](bool on) { view_->command("atoms_deleting", on ? "true" : "false"); });
    connect(linksDeleting, &QAction::toggled, this,
            [this](bool on) { view_->command("links_deleting", on ? "true" : "false"); });
    // The plug-in tells of no deselection here: the window forgets the selection itself.
    connect(commandAction("actionDeselectAll", tr("Deselect a&ll"), QIcon(), tr("Un-select every atom and link"),
                          "deselectall", QKeySequence(Qt::Key_Escape)),
            &QAction::triggered, this, [this] {
                state_.clearSelection();
                refreshSelection();
            });

    // Drag modes.
    dragModes_ = new QActionGroup(this);
    commandAction("dragRotate", tr("&Rotate"), glyphIcon("⟳"), tr("A drag turns the molecule"), "rtnmode",
                  QKeySequence("R"), dragModes_)->setChecked(true);
    commandAction("dragMove", tr("&Move"), glyphIcon("✥"), tr("A drag moves the molecule"), "trnmode",
                  QKeySequence("M"), dragModes_);
    commandAction("dragScale", tr("S&cale"), glyphIcon("⤢"), tr("A drag makes the molecule larger or smaller"),
                  "sclmode", QKeySequence("Z"), dragModes_);
    commandAction("dragTurnBranch", tr("&Turn a branch"), glyphIcon("↻—"),
                  tr("Select an atom, then a drag turns its branch about its link"), "bondrtn", QKeySequence("T"),
                  dragModes_);

    // Link orders.
    links_ = new QActionGroup(this);
    links_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QString linkTips[4] = {tr("No link"), tr("Single link"), tr("Double link"), tr("Triple link")};
    for (int order = 0; order <= 3; ++order) {
        QAction* a = makeAction(QStringLiteral("link%1").arg(order), linkTips[order], linkIcon(order),
                                tr("%1 for the next atom, or for the selected link").arg(linkTips[order]),
                                QKeySequence(QStringLiteral("Alt+%1").arg(order)));
        a->setCheckable(true);
        links_->addAction(a);
        connect(a, &QAction::triggered, this, [this, order, a] {
            a->setChecked(true);  // picking the checked one again keeps it
            setPendingLink(order);
        });
    }

    // Rings.
    rings_ = new QActionGroup(this);
    commandAction("ringNone", tr("No ring"), ringIcon(0), tr("The next addition is a single atom"), "nocycle",
                  QKeySequence("Ctrl+0"), rings_)->setChecked(true);
    for (int n = 3; n <= 6; ++n)
        commandAction(QStringLiteral("ring%1").arg(n), tr("%1-ring").arg(n), ringIcon(n),
                      tr("The next addition builds a ring of %1 atoms").arg(n),
                      n == 3 ? "cycle3" : n == 4 ? "cycle4" : n == 5 ? "cycle5" : "cycle6",
                      QKeySequence(QStringLiteral("Ctrl+%1").arg(n)), rings_);

    // Charges and element changes.
    charges_ = new QActionGroup(this);
    commandAction("chargeMinus", tr("Charge −"), glyphIcon("−"), tr("Lower the selected atoms' charge by one; while charge labels show, a click lowers an atom's"),
                  "setminuscharge", QKeySequence("-"), charges_);
    commandAction("chargeNeutral", tr("Neutral"), glyphIcon("±0"),
                  tr("Charge mode off: clicks select atoms again"), "setnocharge", QKeySequence("="), charges_)
        ->setChecked(true);
    commandAction("chargePlus", tr("Charge +"), glyphIcon("+1"), tr("Raise the selected atoms' charge by one; while charge labels show, a click raises an atom's"),
                  "setpluscharge", QKeySequence("+"), charges_);
    const struct {
        const char* name;
        const char* code;
        QString text;
    } changes[] = {{"changeToC", "5", tr("Make carbon")}, {"changeToN", "6", tr("Make nitrogen")},
                   {"changeToO", "7", tr("Make oxygen")}};
    for (const auto& c : changes) {
        QAction* a = makeAction(c.name, c.text, glyphIcon(QStringLiteral("→") + QString(c.name).back()),
                                tr("%1 of the selected atoms").arg(c.text),
                                QKeySequence(QStringLiteral("Ctrl+Shift+") + QString(c.name).back()));
        const std::string code = c.code;
        connect(a, &QAction::triggered, this, [this, code] {
            view_->command("uselect", code);
        });
    }

    // View styles.
    styles_ = new QActionGroup(this);
    const struct {
        const char* name;
        QString text;
        const char* command;
        const char* key;
    } styles[] = {
        {"styleWireframe", tr("&Wire frame"), "wireframe", "F5"},
        {"styleBallsAndSticks", tr("&Balls and sticks"), "ballandstics", "F6"},
        {"styleSpaceFilling", tr("&Space-filling"), "fullmodel", "F7"},
        {"styleClouds", tr("Electron &clouds"), "showclouds", "F8"},
        {"styleCloudsNoLobes", tr("Clouds &without side lobes"), "showcloudsne", "F9"},
        {"styleEffects", tr("&Polarity and electron shifts"), "showeffects", "F10"},
    };
    int style = 0;
    for (const auto& s : styles)
        commandAction(s.name, s.text, styleIcon(style++), QString(s.text).remove('&'), s.command,
                      QKeySequence(s.key), styles_);
    action("styleBallsAndSticks")->setChecked(true);
    QAction* cross = makeAction("crossClouds", tr("C&ross clouds"), QIcon(),
                                tr("Two atomic clouds per link instead of one combined cloud"));
    cross->setCheckable(true);
    connect(cross, &QAction::toggled, this, [this](bool on) { view_->command(on ? "crossclouds" : "nocrossclouds"); });
    const struct {
        const char* name;
        QString text;
        const char* on;
        const char* off;
        const char* glyph;
    } labels[] = {{"labelNames", tr("Show &names"), "drawnames", "notdrawnames", "Ab"},
                  {"labelCharges", tr("Show c&harges"), "drawcharges", "notdrawcharges", "q±"},
                  {"labelLengths", tr("Show &lengths"), "drawlength", "notdrawlength", "Å"}};
    for (const auto& l : labels) {
        QAction* a = makeAction(l.name, l.text, glyphIcon(QString::fromUtf8(l.glyph)), QString(l.text).remove('&'));
        a->setCheckable(true);
        const std::string on = l.on, off = l.off;
        connect(a, &QAction::toggled, this, [this, on, off](bool checked) { view_->command(checked ? on : off); });
    }
    connect(makeAction("actionFit", tr("&Fit"), glyphIcon("Fit"), tr("Fit the molecule to the view"),
                       QKeySequence("F")),
            &QAction::triggered, this, [this] {
                view_->setZoom(1.0f);
                view_->command("fit");
            });
    connect(makeAction("actionOptimize", tr("&Optimise"), glyphIcon("✓"),
                       tr("Spread the branches out as far as they go (forgets hand-turned links)"),
                       QKeySequence("Ctrl+Shift+M")),
            &QAction::triggered, this, [this] {
                view_->command("optimize");
            });
    QAction* freeze = makeAction("actionFreeze", tr("F&reeze"), glyphIcon("❄"),
                                 tr("Stop pointer editing (clicks and drags do nothing to the molecule)"),
                                 QKeySequence("Ctrl+Shift+F"));
    freeze->setCheckable(true);
    connect(freeze, &QAction::toggled, this, [this](bool on) { view_->command(on ? "freeze" : "unfreeze"); });
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({action("actionNew"), action("actionOpen")});
    recentMenu_ = file->addMenu(tr("Open &recent"));
    file->addSeparator();
    file->addActions({action("actionSave"), action("actionSaveAs")});
    file->addSeparator();
    file->addActions({action("actionImportXml"), action("actionExportMolfile"), action("actionExportPicture")});
    file->addSeparator();
    file->addAction(action("actionQuit"));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({action("actionUndo"), action("actionRedo")});
    edit->addSeparator();
    edit->addActions(clickModes_->actions());
    edit->addSeparator();
    edit->addActions({action("allowDeletingAtoms"), action("allowDeletingLinks"), action("actionDeselectAll")});
    edit->addSeparator();
    edit->addActions(dragModes_->actions());

    QMenu* molecule = menuBar()->addMenu(tr("&Molecule"));
    molecule->addSection(tr("Link order"));
    molecule->addActions(links_->actions());
    molecule->addSection(tr("Ring"));
    molecule->addActions(rings_->actions());
    molecule->addSection(tr("Charge and element"));
    molecule->addActions(charges_->actions());
    molecule->addActions({action("changeToC"), action("changeToN"), action("changeToO")});
    molecule->addSeparator();
    molecule->addActions({action("actionOptimize"), action("actionFreeze")});

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addActions(styles_->actions());
    view->addSeparator();
    view->addAction(action("crossClouds"));
    view->addActions({action("labelNames"), action("labelCharges"), action("labelLengths")});
    view->addSeparator();
    view->addAction(action("actionFit"));
    view->addSeparator();
    for (QDockWidget* dock : findChildren<QDockWidget*>()) view->addAction(dock->toggleViewAction());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About Orvex"), this, [this] {
        QMessageBox::about(this, tr("About Orvex"),
                           tr("<b>Orvex</b> builds molecules in 3D.<br>Pick an element, click into the view to "
                              "add it; drag to turn the molecule."));
    });
}

void MainWindow::buildToolBars() {
    auto bar = [this](const QString& name, const QString& title) {
        QToolBar* t = addToolBar(title);
        t->setObjectName(name);
        t->setIconSize(QSize(24, 24));
        return t;
    };
    QToolBar* file = bar("fileBar", tr("File"));
    file->addActions({action("actionNew"), action("actionOpen"), action("actionSave")});
    file->addSeparator();
    file->addActions({action("actionUndo"), action("actionRedo")});
    QToolBar* modes = bar("modeBar", tr("Click and drag"));
    modes->addActions(clickModes_->actions());
    modes->addSeparator();
    modes->addActions(dragModes_->actions());
    QToolBar* build = bar("buildBar", tr("Links, rings, charges"));
    build->addActions(links_->actions());
    build->addSeparator();
    build->addActions(rings_->actions());
    build->addSeparator();
    build->addActions(charges_->actions());
    chargeLabel_ = new QLabel(build);
    chargeLabel_->setObjectName(QStringLiteral("selectedCharge"));
    build->addWidget(chargeLabel_);
    build->addActions({action("changeToC"), action("changeToN"), action("changeToO")});
    addToolBarBreak();
    QToolBar* view = bar("viewBar", tr("View"));
    view->addActions(styles_->actions());
    view->addSeparator();
    view->addActions({action("labelNames"), action("labelCharges"), action("labelLengths")});
    view->addSeparator();
    view->addActions({action("actionFit"), action("actionOptimize"), action("actionFreeze")});
}

void MainWindow::buildDocks() {
    palette_ = new ElementPalette(this);
    auto* paletteDock = new QDockWidget(tr("Elements"), this);
    paletteDock->setObjectName(QStringLiteral("paletteDock"));
    auto* scroll = new QScrollArea(paletteDock);
    scroll->setWidget(palette_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    paletteDock->setWidget(scroll);
    paletteDock->setMinimumWidth(palette_->sizeHint().width() + 24);
    addDockWidget(Qt::LeftDockWidgetArea, paletteDock);

    log_ = new EventLog(this);
    addDockWidget(Qt::BottomDockWidgetArea, log_);
    resizeDocks({log_}, {120}, Qt::Vertical);

    // The common elements by their letter.
    for (const auto& [key, code] : {std::pair{"H", 0}, {"C", 5}, {"N", 6}, {"O", 7}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        const int c = code;
        connect(shortcut, &QShortcut::activated, this, [this, c] {
            palette_->choose(c);
            emit palette_->elementChosen(c);
        });
    }
}

void MainWindow::setClickMode(int mode) {
    clickMode_ = mode;
    const char* names[] = {"modeSelect", "modeAdd", "modeDelete"};
    action(names[mode])->setChecked(true);
    view_->command(mode == 0 ? "selatomsmode" : mode == 1 ? "addatomsmode" : "delatomsmode");
    if (mode == 1) {
        action(QStringLiteral("link%1").arg(addLinkOrder_))->setChecked(true);
        view_->command(addLinkOrder_ == 0   ? "setnolink"
                       : addLinkOrder_ == 1 ? "setsinglelink"
                       : addLinkOrder_ == 2 ? "setdoublelink"
                                            : "settroublink");
    } else {
        // Nothing pending: a click selects a link without changing it.
        if (QAction* checked = links_->checkedAction()) checked->setChecked(false);
        view_->command("setnolink");
    }
}

void MainWindow::setPendingLink(int order) {
    if (clickMode_ == 1) addLinkOrder_ = order;
    view_->command(order == 0   ? "setnolink"
                   : order == 1 ? "setsinglelink"
                   : order == 2 ? "setdoublelink"
                                : "settroublink");
}

void MainWindow::onEvent(const QString& line) {
    log_->append(line);
    const MoleculeState::Update update = state_.feed(line.toStdString());
    if (update.warning) {
        if (*update.warning == 6) fileWarning_ = true;
        showWarning(*update.warning);
    }
    if (update.changed || update.historyChanged) {
        refreshTitle();
        if (statusBar()->currentMessage() == kFirstHint) statusBar()->clearMessage();
    }
    if (update.historyChanged) refreshHistory();
    if (update.selectionChanged) refreshSelection();
    // The tree holds one molecule: an import of several parts says which it left out.
    if (update.leftOut)
        statusBar()->showMessage(tr("Imported: %1").arg(QString::fromStdString(*update.leftOut)), kWarningMs);
}

void MainWindow::refreshSelection() {
    QString text;
    if (const auto order = state_.selectedLinkOrder()) {
        action(QStringLiteral("link%1").arg(*order))->setChecked(true);
        const QString names[4] = {tr("no link"), tr("single"), tr("double"), tr("triple")};
        text = tr("Selected link: %1").arg(names[*order]);
    }
    // The charge buttons are modes (a click in charge mode changes charges instead of
    // selecting), so the selected atom's charge is shown beside them, not by them.
    if (const auto charge = state_.selectedCharge()) {
        const QString charges[3] = {tr("negative"), tr("neutral"), tr("positive")};
        const QString signs[3] = {QStringLiteral("−"), QStringLiteral("0"), QStringLiteral("+")};
        if (!text.isEmpty()) text += QStringLiteral("   ");
        text += tr("Selected atom: %1").arg(charges[int(*charge)]);
        chargeLabel_->setText(tr(" selected: %1 ").arg(signs[int(*charge)]));
        chargeLabel_->setToolTip(tr("The selected atom's charge is %1").arg(charges[int(*charge)]));
    } else {
        chargeLabel_->setText(QString());
        chargeLabel_->setToolTip(QString());
    }
    selectionLabel_->setText(text);
}

void MainWindow::historyCommand(const char* command) {
    state_.setMoving(true);
    view_->command(command);
    state_.setMoving(false);
}

void MainWindow::showWarning(int code) {
    statusBar()->showMessage(QString::fromStdString(ui::warningSentence(code)), kWarningMs);
}

void MainWindow::refreshHistory() {
    action("actionUndo")->setEnabled(state_.undoSteps() > 0);
    action("actionRedo")->setEnabled(state_.redoSteps() > 0);
    // Counted by the plug-in: a ring's closing node is no atom.
    atoms_ = state_.atoms();
    atomsLabel_->setText(atoms_ == 1 ? tr("1 atom") : tr("%1 atoms").arg(atoms_));
}

void MainWindow::refreshTitle() {
    const QString name = currentFile_.isEmpty() ? tr("untitled") : QFileInfo(currentFile_).fileName();
    setWindowTitle(tr("Orvex — %1[*]").arg(name));
    setWindowModified(state_.modified());
}

void MainWindow::refreshRecent() {
    recentMenu_->clear();
    const QStringList paths = recent_.list();
    for (const QString& path : paths)
        recentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] { openFile(path); })->setToolTip(path);
    recentMenu_->setEnabled(!paths.isEmpty());
}

std::optional<std::string> MainWindow::askForFile(const vireo::DialogRequest& request) {
    QStringList pairs;
    for (const std::string& f : request.filter) pairs << QString::fromStdString(f);
    const QString filter = qtFilter(pairs);
    const QString title = QString::fromStdString(request.title);
    std::optional<QString> path = request.kind == vireo::DialogRequest::Kind::Open
                                      ? answerer_->openFile(title, filter)
                                      : answerer_->saveFile(title, filter, QString::fromStdString(request.defaultExtension));
    lastChosen_ = path;
    if (!path) return std::nullopt;
    return path->toStdString();
}

bool MainWindow::fileCommand(const char* command, const std::optional<QString>& answer) {
    vireo::FileDialogs& dialogs = vireo::Engine::instance().dialogs();
    const int asked = dialogs.asked();
    lastChosen_ = answer;
    if (answer) dialogs.queueAnswer(answer->toStdString());
    fileWarning_ = false;
    view_->command(command);
    const bool confirmed = dialogs.asked() > asked && dialogs.last() && dialogs.last()->confirmed;
    if (answer && dialogs.asked() == asked) dialogs.clearAnswers();  // not asked: the answer must not linger
    return confirmed && !fileWarning_;
}

bool MainWindow::maybeDiscard(const QString& what) {
    if (!state_.modified()) return true;
    switch (answerer_->askUnsaved(what)) {
        case DialogAnswerer::Unsaved::Save: return save();
        case DialogAnswerer::Unsaved::Discard: return true;
        case DialogAnswerer::Unsaved::Cancel: return false;
    }
    return false;
}

bool MainWindow::newMolecule() {
    if (!maybeDiscard(tr("start a new molecule"))) return false;
    if (view_->atomCount() > 0) view_->command("deleteatom", "0");
    historyCommand("gethistory");  // the deletion ran silent
    view_->setZoom(1.0f);
    state_.setModified(false);
    state_.clearSelection();
    refreshSelection();
    currentFile_.clear();
    refreshTitle();
    statusBar()->showMessage(tr("New molecule."), kWarningMs);
    return true;
}

bool MainWindow::openFile(const std::optional<QString>& path) {
    if (!maybeDiscard(tr("open another molecule"))) return false;
    if (!fileCommand("loadlib", path)) {
        if (lastChosen_ && path) {  // a recent file that is gone or broken leaves the list
            recent_.remove(*path);
            refreshRecent();
        }
        // A file the plug-in refused has its warning's sentence already.
        if (lastChosen_ && !fileWarning_)
            statusBar()->showMessage(tr("%1 could not be opened.").arg(*lastChosen_), kWarningMs);
        return false;
    }
    currentFile_ = *lastChosen_;
    state_.setModified(false);
    state_.clearSelection();
    refreshSelection();
    recent_.add(currentFile_);
    refreshRecent();
    view_->setZoom(1.0f);
    view_->command("fit");
    refreshTitle();
    statusBar()->showMessage(tr("Opened %1.").arg(currentFile_), kWarningMs);
    return true;
}

bool MainWindow::save() {
    if (currentFile_.isEmpty()) return saveAs();
    if (!fileCommand("savelib", currentFile_)) return false;
    state_.setModified(false);
    refreshTitle();
    statusBar()->showMessage(tr("Saved %1.").arg(currentFile_), kWarningMs);
    return true;
}

bool MainWindow::saveAs() {
    if (!fileCommand("savelib", std::nullopt)) return false;
    currentFile_ = *lastChosen_;
    state_.setModified(false);
    recent_.add(currentFile_);
    refreshRecent();
    refreshTitle();
    statusBar()->showMessage(tr("Saved %1.").arg(currentFile_), kWarningMs);
    return true;
}

bool MainWindow::exportMolfile() {
    if (!fileCommand("savemol", std::nullopt)) return false;
    statusBar()->showMessage(tr("Exported %1.").arg(*lastChosen_), kWarningMs);
    return true;
}

bool MainWindow::importXml() {
    if (!maybeDiscard(tr("import another molecule"))) return false;
    const std::optional<QString> path =
        answerer_->openFile(tr("Import an XML description"), tr("XML descriptions (*.xml);;All files (*)"));
    if (!path) return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxXmlBytes) {
        statusBar()->showMessage(tr("%1 cannot be read as an XML description.").arg(*path), kWarningMs);
        return false;
    }
    const QByteArray text = file.readAll();
    fileWarning_ = false;
    view_->command("setxml", text.toStdString());
    // A text the plug-in refused left the molecule and its file as they were; the warning's
    // sentence is already in the status bar.
    if (fileWarning_) return false;
    view_->setZoom(1.0f);
    view_->command("fit");
    state_.setModified(atoms_ > 0);
    currentFile_.clear();
    refreshTitle();
    statusBar()->showMessage(tr("Imported %1: %2 atoms.").arg(QFileInfo(*path).fileName()).arg(atoms_), kWarningMs);
    return true;
}

bool MainWindow::exportPicture(const QString& path, QSize size) {
    const QImage image = view_->picture(size);
    if (image.isNull() || !image.save(path, "PNG")) {
        statusBar()->showMessage(tr("The picture could not be written to %1.").arg(path), kWarningMs);
        return false;
    }
    statusBar()->showMessage(tr("Picture written to %1 (%2 × %3).").arg(path).arg(image.width()).arg(image.height()),
                             kWarningMs);
    return true;
}

void MainWindow::choosePictureAndExport() {
    const qreal ratio = view_->devicePixelRatioF();
    const QSize own(qRound(view_->width() * ratio), qRound(view_->height() * ratio));
    QStringList sizes;
    for (int scale = 1; scale <= 4; ++scale)
        sizes << tr("%1 × %2 pixels%3")
                     .arg(own.width() * scale)
                     .arg(own.height() * scale)
                     .arg(scale == 1 ? tr(" (the view's size)") : QString());
    bool ok = false;
    const QString choice = QInputDialog::getItem(this, tr("Export picture"), tr("Size:"), sizes, 0, false, &ok);
    if (!ok) return;
    const int scale = sizes.indexOf(choice) + 1;
    const std::optional<QString> path = answerer_->saveFile(tr("Export picture"), tr("PNG pictures (*.png)"), "png");
    if (path) exportPicture(*path, own * scale);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (maybeDiscard(tr("quit"))) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace orvex::desktop
