#include "desktop/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include "desktop/ActionTable.h"
#include "desktop/ElementPalette.h"
#include "desktop/EventLog.h"
#include "desktop/MoleculeView.h"
#include "ui/PaletteData.h"
#include "desktop/ToolIcons.h"
#include "ui/FileProblem.h"
#include "ui/WarningText.h"
#include "engine/Engine.h"
#include "gl/FileReplace.h"
#include "ui/FileErrorLine.h"

namespace orvex::desktop {
namespace {

constexpr int kWarningMs = 10000;
// Larger files are surely not of their kind: an XML description, a molfile or SD file (only
// its first record is read), an Orvex file (68 bytes a node, at most 512 nodes).
constexpr std::uint64_t kMaxXmlBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kMaxMolfileBytes = 16 * 1024 * 1024;
constexpr std::uint64_t kMaxOvxBytes = 512 * 68;
const char* const kMolfileMime = "chemical/x-mdl-molfile";

enum class FileKind { Ovx, Molfile, Xml };

// By the extension; a name without a known one by the first bytes.
FileKind fileKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "ovx") return FileKind::Ovx;
    if (suffix == "mol" || suffix == "sdf" || suffix == "sd") return FileKind::Molfile;
    if (suffix == "xml") return FileKind::Xml;
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
    if (head.trimmed().startsWith('<')) return FileKind::Xml;
    if (head.contains("V2000") || head.contains("V3000") || head.contains("M  END")) return FileKind::Molfile;
    return FileKind::Ovx;
}

bool looksLikeMolfile(const QString& text) {
    return text.contains(QLatin1String("M  END")) || text.contains(QLatin1String("V2000")) ||
           text.contains(QLatin1String("V3000"));
}

// "+1", "−2", "0", as charges are written.
QString signedText(int value) {
    if (value > 0) return QStringLiteral("+%1").arg(value);
    if (value < 0) return QString::fromUtf8("−%1").arg(-value);
    return QStringLiteral("0");
}

QString sentence(const QString& doing, const QString& path, const QString& reason) {
    return QString::fromStdString(ui::fileSentence(doing.toStdString(), path.toStdString(), reason.toStdString()));
}

// On at first.
bool rememberedAutoHydrogens() { return QSettings().value(QStringLiteral("autoHydrogens"), true).toBool(); }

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
    connect(view_, &MoleculeView::clicked, this, &MainWindow::onViewClicked);
    connect(view_, &MoleculeView::picked, this, &MainWindow::onViewPicked);
    connect(view_, &MoleculeView::commandDone, this, &MainWindow::afterCommand);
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
    // A class's window: the view holds still while building, lengths in ångström, charges as
    // chemists count them, hydrogens as the user last chose (on at first).
    view_->command("autofit", "0");
    view_->command("lengthunit", "a");
    view_->command("chargelabels", "formal");
    // Checking the switch would run its handler, which tells the plug-in too: it is told once.
    const bool autoHydrogens = rememberedAutoHydrogens();
    {
        const QSignalBlocker quiet(action("autoHydrogens"));
        action("autoHydrogens")->setChecked(autoHydrogens);
    }
    view_->command("autohydrogens", autoHydrogens ? "1" : "0");
    setClickMode(1);
    refreshTitle();
    refreshRecent();
    resize(1180, 760);
    keepViewLarge();
}

MainWindow::~MainWindow() { vireo::Engine::instance().dialogs().setAsker(nullptr); }

QAction* MainWindow::action(const QString& name) const { return findChild<QAction*>(name); }

void MainWindow::buildActions() {
    clickModes_ = new QActionGroup(this);
    dragModes_ = new QActionGroup(this);
    links_ = new QActionGroup(this);
    links_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    rings_ = new QActionGroup(this);
    charges_ = new QActionGroup(this);
    styles_ = new QActionGroup(this);
    units_ = new QActionGroup(this);
    // A handler that sends a command; one that sends either of two by a switch's state.
    auto send = [this](const char* command, std::string argument = {}) {
        return [this, c = std::string(command), argument](bool) { view_->command(c, argument); };
    };
    auto either = [this](const char* on, const char* off) {
        return [this, on = std::string(on), off = std::string(off)](bool checked) { view_->command(checked ? on : off); };
    };
    auto key = [](const QString& text) { return QList<QKeySequence>{QKeySequence(text)}; };

    std::vector<ActionRow> rows = {
        // File.
        {"actionNew", tr("&New"), tr("Start a new, empty molecule"), {QKeySequence::New}, glyphIcon("+"), nullptr, false,
         false, [this](bool) { newMolecule(); }},
        {"actionOpen", tr("&Open…"),
         tr("Open a molecule: an Orvex file (.ovx), a molfile (.mol), an SD file (.sdf) or an XML description"),
         {QKeySequence::Open}, glyphIcon("⤒"), nullptr, false, false, [this](bool) { openFile(); }},
        {"actionSave", tr("&Save"), tr("Save the molecule"), {QKeySequence::Save}, glyphIcon("↓"), nullptr, false, false,
         [this](bool) { save(); }},
        {"actionSaveAs", tr("Save &As…"), tr("Save the molecule under a new name"), {QKeySequence::SaveAs}, {}, nullptr,
         false, false, [this](bool) { saveAs(); }},
        {"actionImportXml", tr("&Import XML description…"), tr("Replace the molecule by one an XML description file gives"),
         {}, {}, nullptr, false, false, [this](bool) { importXml(); }},
        {"actionExportMolfile", tr("Export &molfile…"), tr("Export the molecule as an MDL molfile for other chemistry programs"),
         {}, {}, nullptr, false, false, [this](bool) { exportMolfile(); }},
        {"actionExportPicture", tr("Export &picture…"), tr("Save the view as a PNG picture"), key(tr("Ctrl+E")), {}, nullptr,
         false, false, [this](bool) { choosePictureAndExport(); }},
        {"actionQuit", tr("&Quit"), tr("Close Orvex"), {QKeySequence::Quit}, {}, nullptr, false, false,
         [this](bool) { close(); }},
        // Edit.
        {"actionUndo", tr("&Undo"), tr("Undo the last edit"), key(tr("Ctrl+Z")), historyIcon(false), nullptr, false, false,
         [this](bool) { historyCommand("undo"); }},
        {"actionRedo", tr("&Redo"), tr("Redo the last undone edit"), {QKeySequence(tr("Ctrl+Shift+Z")), QKeySequence(tr("Ctrl+Y"))},
         historyIcon(true), nullptr, false, false, [this](bool) { historyCommand("redo"); }},
        {"actionCopy", tr("&Copy"), tr("Put the molecule on the clipboard as SMILES text and as a molfile"),
         {QKeySequence::Copy}, {}, nullptr, false, false, [this](bool) { copy(); }},
        {"actionPaste", tr("&Paste"), tr("Replace the molecule by the SMILES or molfile on the clipboard"),
         {QKeySequence::Paste}, {}, nullptr, false, false, [this](bool) { paste(); }},
        {"actionDeleteSelection", tr("Delete se&lection"),
         tr("Delete the selected atom with everything hanging off it, or the selected link"),
         {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)}, {}, nullptr, false, false,
         [this](bool) { deleteSelection(); }},
        {"modeAdd", tr("&Add atoms"), tr("Add mode: a click adds the chosen element to the atom under the pointer"), key("A"),
         glyphIcon("+C"), clickModes_, false, false, [this](bool) { setClickMode(1); }},
        {"modeSelect", tr("&Select"), tr("Select mode: a click selects an atom or a link"), key("S"), glyphIcon("↖"),
         clickModes_, false, false, [this](bool) { setClickMode(0); }},
        {"modeDelete", tr("&Delete"), tr("Delete mode: deletes the selection, then a click deletes what is under the pointer"),
         key("D"), glyphIcon("✕"), clickModes_, false, false, [this](bool) { setClickMode(2); }},
        {"modeMeasure", tr("&Measure"),
         tr("Measure mode: click two atoms for their distance, three for an angle, four for a dihedral; Esc clears"),
         key("G"), glyphIcon("⟷"), clickModes_, false, false, [this](bool) { setClickMode(3); }},
        {"allowDeletingAtoms", tr("Allow deleting &atoms"), tr("Whether delete-mode clicks may delete atoms"), {}, {},
         nullptr, true, true, [this](bool on) { view_->command("atoms_deleting", on ? "true" : "false"); }},
        {"allowDeletingLinks", tr("Allow deleting &links"), tr("Whether delete-mode clicks may delete links"), {}, {},
         nullptr, true, true, [this](bool on) { view_->command("links_deleting", on ? "true" : "false"); }},
        // The plug-in tells of no deselection here: the window forgets the selection itself.
        {"actionDeselectAll", tr("Deselect a&ll"), tr("Un-select every atom and link"), {QKeySequence(Qt::Key_Escape)}, {},
         nullptr, false, false,
         [this](bool) {
             view_->command("deselectall");
             state_.clearSelection();
             refreshSelection();
             clearMeasurement();
         }},
        {"dragRotate", tr("&Rotate"), tr("A drag turns the molecule"), key("R"), glyphIcon("⟳"), dragModes_, false, true,
         send("rtnmode")},
        {"dragMove", tr("&Move"), tr("A drag moves the molecule"), key("M"), glyphIcon("✥"), dragModes_, false, false,
         send("trnmode")},
        {"dragScale", tr("S&cale"), tr("A drag makes the molecule larger or smaller"), key("Z"), glyphIcon("⤢"), dragModes_,
         false, false, send("sclmode")},
        {"dragTurnBranch", tr("&Turn a branch"), tr("Select an atom, then a drag turns its branch about its link"), key("T"),
         glyphIcon("↻—"), dragModes_, false, false, send("bondrtn")},
        // Molecule.
        {"actionFromSmiles", tr("From &SMILES…"), tr("Replace the molecule by one a SMILES string describes"),
         key(tr("Ctrl+Shift+I")), {}, nullptr, false, false, [this](bool) { fromSmiles(); }},
        {"autoHydrogens", tr("&Automatic hydrogens"),
         tr("Every edit gives the atoms it touches exactly the hydrogens their valence wants"), key(tr("Ctrl+Shift+H")),
         glyphIcon("H±"), nullptr, true, false,
         [this](bool on) {
             // Written only when it changes: the window checks the remembered value at start,
             // and a write there would put the settings file on the disk before the window maps.
             if (on != rememberedAutoHydrogens()) QSettings().setValue(QStringLiteral("autoHydrogens"), on);
             view_->command("autohydrogens", on ? "1" : "0");
         }},
        {"actionAddHydrogens", tr("Add &hydrogens"), tr("Fill every atom's free valences with hydrogens"), {}, {}, nullptr,
         false, false, send("addhydrogens")},
        {"actionRemoveHydrogens", tr("&Remove hydrogens"), tr("Take every hydrogen off the molecule"), {}, {}, nullptr,
         false, false, send("removehydrogens")},
        {"ringNone", tr("No ring"), tr("The next addition is a single atom"), key("Ctrl+0"), ringIcon(0), rings_, false,
         true, send("nocycle")},
        {"chargeMinus", tr("Charge −"),
         tr("Lower the selected atoms' charge by one; while charge labels show, a click lowers an atom's"), key("-"),
         glyphIcon("−"), charges_, false, false, send("setminuscharge")},
        {"chargeNeutral", tr("Neutral"), tr("Charge mode off: clicks select atoms again"), key("="), glyphIcon("±0"),
         charges_, false, true, send("setnocharge")},
        {"chargePlus", tr("Charge +"),
         tr("Raise the selected atoms' charge by one; while charge labels show, a click raises an atom's"), key("+"),
         glyphIcon("+1"), charges_, false, false, send("setpluscharge")},
        {"changeToC", tr("Make carbon"), tr("Make carbon of the selected atoms"), key("Ctrl+Shift+C"), glyphIcon("→C"),
         nullptr, false, false, send("uselect", "5")},
        {"changeToN", tr("Make nitrogen"), tr("Make nitrogen of the selected atoms"), key("Ctrl+Shift+N"), glyphIcon("→N"),
         nullptr, false, false, send("uselect", "6")},
        {"changeToO", tr("Make oxygen"), tr("Make oxygen of the selected atoms"), key("Ctrl+Shift+O"), glyphIcon("→O"),
         nullptr, false, false, send("uselect", "7")},
        {"actionOptimize", tr("&Optimise"), tr("Spread the branches out as far as they go (forgets hand-turned links)"),
         key("Ctrl+Shift+M"), glyphIcon("✓"), nullptr, false, false, send("optimize")},
        {"actionFreeze", tr("F&reeze"), tr("Stop pointer editing (clicks and drags do nothing to the molecule)"),
         key("Ctrl+Shift+F"), glyphIcon("❄"), nullptr, true, false, either("freeze", "unfreeze")},
        // View.
        {"crossClouds", tr("C&ross clouds"), tr("Two atomic clouds per link instead of one combined cloud"), {}, {}, nullptr,
         true, false, either("crossclouds", "nocrossclouds")},
        {"labelNames", tr("Show &names"), tr("Show names"), {}, glyphIcon("Ab"), nullptr, true, false,
         either("drawnames", "notdrawnames")},
        {"labelCharges", tr("Show c&harges"), tr("Show charges"), {}, glyphIcon("q±"), nullptr, true, false,
         either("drawcharges", "notdrawcharges")},
        {"labelLengths", tr("Show &lengths"), tr("Show lengths"), {}, glyphIcon("Å"), nullptr, true, false,
         either("drawlength", "notdrawlength")},
        {"actionFit", tr("&Fit"), tr("Fit the molecule to the view"), key("F"), glyphIcon("Fit"), nullptr, false, false,
         [this](bool) {
             view_->setZoom(1.0f);
             view_->command("fit");
         }},
    };

    const QString linkNames[4] = {tr("No link"), tr("Single link"), tr("Double link"), tr("Triple link")};
    for (int order = 0; order <= 3; ++order) {
        QList<QKeySequence> keys{QKeySequence(QStringLiteral("Alt+%1").arg(order))};
        if (order > 0) keys << QKeySequence(QString::number(order));
        rows.push_back({QStringLiteral("link%1").arg(order), linkNames[order],
                        order == 0 ? tr("No link: in select mode, for the selected link (a new atom always has a link)")
                                   : tr("%1: in add mode, the order of the next new link; in select mode, changes the "
                                        "selected link")
                                         .arg(linkNames[order]),
                        keys, linkIcon(order), links_, false, false, [this, order](bool) {
                            action(QStringLiteral("link%1").arg(order))->setChecked(true);  // picked again, it stays
                            setPendingLink(order);
                        }});
    }
    const char* const ringCommands[] = {"cycle3", "cycle4", "cycle5", "cycle6"};
    for (int n = 3; n <= 6; ++n)
        rows.push_back({QStringLiteral("ring%1").arg(n), tr("%1-ring").arg(n),
                        tr("A ring of %1 atoms, pending until the next click: on an atom it fuses or attaches the "
                           "ring there (with Shift held it is attached by a link instead of fused), on the empty "
                           "view it starts a ring molecule")
                            .arg(n),
                        key(QStringLiteral("Ctrl+%1").arg(n)), ringIcon(n), rings_, false, false, send(ringCommands[n - 3])});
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
    for (const auto& st : styles)
        rows.push_back({st.name, st.text, QString(st.text).remove('&'), key(st.key), styleIcon(style++), styles_, false,
                        std::string(st.name) == "styleBallsAndSticks", send(st.command)});
    const struct {
        const char* name;
        QString text;
        const char* argument;
    } units[] = {{"unitAngstrom", tr("&Ångström (Å)"), "a"},
                 {"unitNanometre", tr("&Nanometres (nm)"), "nm"},
                 {"unitPicometre", tr("&Picometres (pm)"), "pm"},
                 {"unitDefault", tr("Plug-in &default"), "default"}};
    for (const auto& u : units)
        rows.push_back({u.name, u.text, tr("Length labels in %1").arg(QString(u.text).remove('&')), {}, {}, units_, false,
                        std::string(u.argument) == "a", send("lengthunit", u.argument)});

    makeActions(this, rows);
    // Enabled by what "onHistory" says.
    action("actionUndo")->setEnabled(false);
    action("actionRedo")->setEnabled(false);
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
    edit->addActions({action("actionCopy"), action("actionPaste"), action("actionDeleteSelection")});
    edit->addSeparator();
    edit->addActions(clickModes_->actions());
    edit->addSeparator();
    edit->addActions({action("allowDeletingAtoms"), action("allowDeletingLinks"), action("actionDeselectAll")});
    edit->addSeparator();
    edit->addActions(dragModes_->actions());

    QMenu* molecule = menuBar()->addMenu(tr("&Molecule"));
    molecule->addAction(action("actionFromSmiles"));
    molecule->addSection(tr("Hydrogens"));
    molecule->addActions({action("autoHydrogens"), action("actionAddHydrogens"), action("actionRemoveHydrogens")});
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
    view->addMenu(tr("Length &unit"))->addActions(units_->actions());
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
    build->addSeparator();
    build->addAction(action("autoHydrogens"));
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
    // Narrower than the palette it scrolls: a small window keeps its view.
    paletteDock->setMinimumWidth(4 * 32);
    addDockWidget(Qt::LeftDockWidgetArea, paletteDock);

    // For those who want the raw events; View > Event log opens it.
    log_ = new EventLog(this);
    addDockWidget(Qt::BottomDockWidgetArea, log_);
    resizeDocks({log_}, {120}, Qt::Vertical);
    log_->hide();
    log_->toggleViewAction()->setObjectName(QStringLiteral("viewEventLog"));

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
    const char* names[] = {"modeSelect", "modeAdd", "modeDelete", "modeMeasure"};
    action(names[mode])->setChecked(true);
    // Measuring picks atoms itself; the plug-in only turns the molecule.
    view_->setClicksToPlugin(mode != 3);
    if (mode != 3) clearMeasurement();
    view_->command(mode == 0 || mode == 3 ? "selatomsmode" : mode == 1 ? "addatomsmode" : "delatomsmode");
    // Nothing pending in any mode: add mode sets the order of new links instead, and a click in
    // the others selects a link without changing it.
    if (QAction* checked = links_->checkedAction()) checked->setChecked(false);
    view_->command("setnolink");
    action("link0")->setEnabled(mode != 1);
    if (mode == 1) {
        action(QStringLiteral("link%1").arg(addLinkOrder_))->setChecked(true);
        view_->command("newlinkorder", std::to_string(addLinkOrder_));
    }
}

void MainWindow::setPendingLink(int order) {
    const char* command = order == 0   ? "setnolink"
                          : order == 1 ? "setsinglelink"
                          : order == 2 ? "setdoublelink"
                                       : "settroublink";
    if (clickMode_ == 1) {
        if (order == 0) return;  // disabled in add mode
        addLinkOrder_ = order;
        view_->command("newlinkorder", std::to_string(order));
        return;
    }
    // Outside add mode the buttons change the selected link and leave nothing pending, so
    // the next click on a link selects it without changing it.
    if (!state_.selectedLinkOrder()) {
        if (QAction* checked = links_->checkedAction()) checked->setChecked(false);
        showProblem(tr("No link is selected: click a link first, then choose its order."));
        return;
    }
    linkEdit_ = true;
    view_->command(command);
    linkEdit_ = false;
    view_->command("setnolink");
    refreshSelection();  // a refused order leaves the old one pressed
}

void MainWindow::onEvent(const QString& line) {
    log_->append(line);
    if (linkEdit_ && line.startsWith(QLatin1String("onLinkChanged "))) {
        bool ok = false;
        const int order = line.section(' ', 2, 2).toInt(&ok);
        if (ok && order >= 0 && order <= 3) state_.setSelectedLinkOrder(order);
    } else if (line.startsWith(QLatin1String("nocycle"))) {
        action("ringNone")->setChecked(true);  // the ring was built or refused: none pending
    } else if (line.startsWith(QLatin1String("onImportError "))) {
        importError_ = line.mid(int(sizeof "onImportError"));
    } else if (const auto error = ui::readFileErrorLine(line.toStdString())) {
        fileError_ = QString::fromStdString(error->reason);
    } else if (line.startsWith(QLatin1String("onCharges "))) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        netCharge_ = words.value(1).toInt();
        formalCharges_.clear();
        for (qsizetype i = 2; i < words.size(); ++i) formalCharges_.push_back(words[i].toInt());
        refreshCounts();
        refreshSelection();
    } else if (line.startsWith(QLatin1String("onMeasure "))) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const double value = words.value(1).toDouble();
        QStringList atoms = words.mid(2);
        const QString chain = atoms.join(QStringLiteral("–"));
        measurement_ = atoms.size() == 2   ? tr("%1 Å").arg(value, 0, 'f', 3)
                       : QString::fromUtf8("%1°").arg(value, 0, 'f', 1);
        const QString what = atoms.size() == 2 ? tr("Distance") : atoms.size() == 3 ? tr("Angle") : tr("Dihedral");
        statusBar()->showMessage(tr("%1 %2: %3").arg(what, chain, measurement_));
    } else if (line.startsWith(QLatin1String("onSmiles "))) {
        smiles_text_ = line.mid(int(sizeof "onSmiles"));
    } else if (line.startsWith(QLatin1String("onRefused "))) {
        const QString command = line.section(' ', 1, 1), reason = line.section(' ', 2);
        showProblem(tr("Not done (%1): %2.").arg(command, reason));
    }
    lastEvent_ = line;
    const MoleculeState::Update update = state_.feed(line.toStdString());
    if (update.warning) {
        if (*update.warning == 6) fileWarning_ = true;
        showWarning(*update.warning);
    }
    if (update.changed) structureChanged_ = true;
    if (update.historyChanged) chargesStale_ = true;
    if (line.startsWith(QLatin1String("onRootAdded"))) fitWanted_ = true;
    if (update.changed || update.historyChanged) {
        refreshTitle();
        const QString shown = statusBar()->currentMessage();
        if (shown == kFirstHint || (update.changed && !problem_.isEmpty() && shown == problem_)) {
            statusBar()->clearMessage();
            problem_.clear();
        }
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
        if (!text.isEmpty()) text += QStringLiteral("   ");
        // The formal charge a class counts, when the window knows which atom was picked.
        if (selectedAtom_ && *selectedAtom_ < int(formalCharges_.size())) {
            const QString formal = signedText(formalCharges_[std::size_t(*selectedAtom_)]);
            text += tr("Selected atom: formal charge %1").arg(formal);
            chargeLabel_->setText(tr(" selected: %1 ").arg(formal));
            chargeLabel_->setToolTip(tr("The selected atom's formal charge is %1").arg(formal));
        } else {
            const QString charges[3] = {tr("negative"), tr("neutral"), tr("positive")};
            const QString signs[3] = {QStringLiteral("−"), QStringLiteral("0"), QStringLiteral("+")};
            text += tr("Selected atom: %1").arg(charges[int(*charge)]);
            chargeLabel_->setText(tr(" selected: %1 ").arg(signs[int(*charge)]));
            chargeLabel_->setToolTip(tr("The selected atom's charge is %1").arg(charges[int(*charge)]));
        }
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

void MainWindow::showWarning(int code) { showProblem(QString::fromStdString(ui::warningSentence(code))); }

void MainWindow::showProblem(const QString& sentence) {
    problem_ = sentence;
    statusBar()->showMessage(sentence, kWarningMs);
}

void MainWindow::onViewClicked(QPoint at) {
    // An atom just selected: which one, for its formal charge.
    if (clickMode_ == 0 && lastEvent_.startsWith(QLatin1String("selectcharge"))) {
        selectedAtom_ = view_->atomAt(at);
        refreshSelection();
    }
    if (action("actionFreeze")->isChecked()) {
        showProblem(tr("The molecule is frozen: clicks leave it alone (Molecule > Freeze, Ctrl+Shift+F, edits again)."));
        return;
    }
    const QAction* style = styles_->checkedAction();
    if (style != nullptr && style != action("styleBallsAndSticks") && style != action("styleSpaceFilling"))
        showProblem(tr("Clicks do not edit in the %1 style: choose Balls and sticks (F6) or Space-filling (F7) to build.")
                        .arg(style->text().remove('&').toLower()));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    keepViewLarge();
}

void MainWindow::keepViewLarge() {
    auto* dock = findChild<QDockWidget*>(QStringLiteral("paletteDock"));
    if (dock == nullptr || dock->isFloating()) return;
    const int wanted = std::min(palette_->sizeHint().width() + 24, width() * 2 / 5);
    if (dock->width() != wanted) resizeDocks({dock}, {wanted}, Qt::Horizontal);
}

void MainWindow::refreshHistory() {
    action("actionUndo")->setEnabled(state_.undoSteps() > 0);
    action("actionRedo")->setEnabled(state_.redoSteps() > 0);
    // Counted by the plug-in: a ring's closing node is no atom.
    atoms_ = state_.atoms();
    refreshCounts();
}

void MainWindow::refreshCounts() {
    QString text = atoms_ == 1 ? tr("1 atom") : tr("%1 atoms").arg(atoms_);
    if (netCharge_ && atoms_ > 0) text += tr(" · net charge %1").arg(signedText(*netCharge_));
    atomsLabel_->setText(text);
}

void MainWindow::afterCommand() {
    // Asked here, not while the plug-in is still telling of the edit.
    if (structureChanged_ && !fitWanted_ && atoms_ > 1) {
        // The view holds still until the molecule would leave it.
        const QRect inside = view_->rect().adjusted(8, 8, -8, -8);
        for (const std::optional<QPoint>& at : view_->atomPositions())
            if (at && !inside.contains(*at)) fitWanted_ = true;
    }
    structureChanged_ = false;
    if (fitWanted_) {
        fitWanted_ = false;
        view_->command("fit");
    }
    if (chargesStale_) {
        chargesStale_ = false;
        view_->command("getcharges");
    }
}

void MainWindow::onViewPicked(QPoint at) {
    if (clickMode_ != 3) return;
    const std::optional<int> atom = view_->atomAt(at);
    if (!atom) {
        statusBar()->showMessage(tr("Click on an atom to measure: two for a distance, three for an angle, four for a dihedral."),
                                 kWarningMs);
        return;
    }
    if (measured_.size() == 4 || (!measured_.empty() && measured_.back() == *atom)) measured_.clear();
    measured_.push_back(*atom);
    measurement_.clear();
    if (measured_.size() >= 2) {
        std::string indices;
        for (int i : measured_) {
            if (!indices.empty()) indices += ' ';
            indices += std::to_string(i);
        }
        view_->command("measure", indices);
    } else {
        statusBar()->showMessage(tr("Atom %1: click the next one.").arg(*atom), kWarningMs);
    }
    view_->setOverlay(measured_, measurement_);
}

void MainWindow::clearMeasurement() {
    measured_.clear();
    measurement_.clear();
    view_->setOverlay({}, QString());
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
    const bool open = request.kind == vireo::DialogRequest::Kind::Open;
    std::optional<QString> path = open ? answerer_->openFile(title, filter)
                                       : answerer_->saveFile(title, filter, QString::fromStdString(request.defaultExtension));
    lastChosen_ = path;
    if (!path) return std::nullopt;
    // Refused here, before the plug-in opens it: a FIFO would block the window for good.
    const std::optional<std::string> problem =
        open ? ui::readProblem(path->toStdString(), kMaxMolfileBytes) : ui::writeProblem(path->toStdString());
    if (problem) {
        refusedFile_ = sentence(open ? tr("open") : tr("save"), *path, QString::fromStdString(*problem));
        return std::nullopt;
    }
    return path->toStdString();
}

bool MainWindow::fileCommand(const char* command, const std::optional<QString>& answer) {
    vireo::FileDialogs& dialogs = vireo::Engine::instance().dialogs();
    const int asked = dialogs.asked();
    lastChosen_ = answer;
    if (answer) dialogs.queueAnswer(answer->toStdString());
    fileWarning_ = false;
    fileError_.reset();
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
    const std::optional<QString> chosen =
        path ? path
             : answerer_->openFile(tr("Open a molecule"),
                                   tr("Molecules (*.ovx *.mol *.sdf *.xml);;Orvex molecules (*.ovx);;"
                                      "Molfiles and SD files (*.mol *.sdf);;XML descriptions (*.xml);;All files (*)"));
    if (!chosen) return false;
    if (!loadFile(*chosen)) {
        if (path) {  // a recent file that is gone or broken leaves the list
            recent_.remove(*path);
            refreshRecent();
        }
        return false;
    }
    recent_.add(*chosen);
    refreshRecent();
    return true;
}

bool MainWindow::loadFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const FileKind kind = [&] {
        // Only a regular file is looked into.
        return ui::readProblem(path.toStdString(), kMaxMolfileBytes) ? FileKind::Ovx : fileKind(path);
    }();
    const std::uint64_t bound = kind == FileKind::Xml ? kMaxXmlBytes : kind == FileKind::Molfile ? kMaxMolfileBytes : kMaxOvxBytes;
    if (const auto problem = ui::readProblem(path.toStdString(), bound)) {
        showProblem(sentence(tr("open"), path, QString::fromStdString(*problem)));
        return false;
    }
    if (kind == FileKind::Ovx) {
        if (!fileCommand("loadlib", path)) {
            showProblem(sentence(tr("open"), path, fileError_.value_or(tr("not an Orvex molecule file, or one of a molecule it cannot build"))));
            return false;
        }
        currentFile_ = path;
        state_.setModified(false);
        tookNewMolecule();
        statusBar()->showMessage(tr("Opened %1.").arg(currentFile_), kWarningMs);
        return true;
    }
    std::optional<QString> refused;
    if (kind == FileKind::Molfile) {
        refused = importText("loadmol", "", path);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            showProblem(sentence(tr("open"), path, file.errorString().toLower()));
            return false;
        }
        refused = importText("setxml", file.readAll().toStdString());
        // The XML reader gives no reason of its own.
        if (refused && !importError_) refused = tr("not an XML description of a molecule the constructor can build");
    }
    if (refused) {
        showProblem(sentence(tr("open"), path, *refused));
        return false;
    }
    tookImportedMolecule(tr("Imported %1: %2 atoms.").arg(name).arg(atoms_));
    return true;
}

std::optional<QString> MainWindow::importText(const char* command, const std::string& argument,
                                              const std::optional<QString>& answer) {
    importError_.reset();
    fileWarning_ = false;
    bool built = true;
    if (answer) {
        built = fileCommand(command, answer);
    } else {
        view_->command(command, argument);
    }
    if (built && !fileWarning_) return std::nullopt;
    if (importError_) return *importError_;
    if (fileError_) return *fileError_;
    return tr("the molecule could not be built");
}

void MainWindow::tookImportedMolecule(const QString& said) {
    // Saving writes an Orvex file, never over the molfile, description or clipboard read.
    currentFile_.clear();
    state_.setModified(atoms_ > 0);
    tookNewMolecule();
    statusBar()->showMessage(said, kWarningMs);
}

void MainWindow::tookNewMolecule() {
    state_.clearSelection();
    refreshSelection();
    view_->setZoom(1.0f);
    view_->command("fit");
    refreshTitle();
}

bool MainWindow::save() {
    if (currentFile_.isEmpty()) return saveAs();
    if (const auto problem = ui::writeProblem(currentFile_.toStdString())) {
        showProblem(sentence(tr("save"), currentFile_, QString::fromStdString(*problem)));
        return false;
    }
    if (!fileCommand("savelib", currentFile_)) {
        showProblem(sentence(tr("save"), currentFile_, fileError_.value_or(tr("the file could not be written"))));
        return false;
    }
    state_.setModified(false);
    refreshTitle();
    statusBar()->showMessage(tr("Saved %1.").arg(currentFile_), kWarningMs);
    return true;
}

bool MainWindow::writeThroughDialog(const char* command, const QString& doing) {
    refusedFile_.reset();
    if (fileCommand(command, std::nullopt)) return true;
    if (refusedFile_) {
        showProblem(*refusedFile_);
    } else if (lastChosen_) {
        showProblem(sentence(doing, *lastChosen_, fileError_.value_or(tr("the file could not be written"))));
    }
    return false;
}

bool MainWindow::saveAs() {
    if (!writeThroughDialog("savelib", tr("save"))) return false;
    currentFile_ = *lastChosen_;
    state_.setModified(false);
    recent_.add(currentFile_);
    refreshRecent();
    refreshTitle();
    statusBar()->showMessage(tr("Saved %1.").arg(currentFile_), kWarningMs);
    return true;
}

bool MainWindow::exportMolfile() {
    if (!writeThroughDialog("savemol", tr("export"))) return false;
    statusBar()->showMessage(tr("Exported %1.").arg(*lastChosen_), kWarningMs);
    return true;
}

bool MainWindow::importXml() {
    if (!maybeDiscard(tr("import another molecule"))) return false;
    const std::optional<QString> path =
        answerer_->openFile(tr("Import an XML description"), tr("XML descriptions (*.xml);;All files (*)"));
    if (!path) return false;
    return loadFile(*path);
}

bool MainWindow::fromSmiles(const std::optional<QString>& text) {
    const std::optional<QString> smiles =
        text ? text : answerer_->askText(tr("From SMILES"), tr("SMILES:"), smiles_.list());
    if (!smiles || smiles->trimmed().isEmpty()) return false;
    const QString line = smiles->trimmed();
    smiles_.add(line);
    if (!maybeDiscard(tr("build another molecule"))) return false;
    if (const auto refused = importText("setsmiles", line.toStdString())) {
        showProblem(tr("Cannot build the SMILES %1: %2.").arg(line, *refused));
        return false;
    }
    tookImportedMolecule(tr("Built %1: %2 atoms.").arg(line).arg(atoms_));
    return true;
}

bool MainWindow::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QString text;
    if (data != nullptr && data->hasFormat(kMolfileMime)) {
        text = QString::fromUtf8(data->data(kMolfileMime));
    } else if (data != nullptr) {
        text = data->text();
    }
    const bool molfile = looksLikeMolfile(text);
    if (text.trimmed().isEmpty() || (!molfile && text.trimmed().contains('\n'))) {
        showProblem(tr("Nothing to paste: the clipboard holds neither a SMILES line nor a molfile."));
        return false;
    }
    if (!molfile) return fromSmiles(text);
    if (!maybeDiscard(tr("paste another molecule"))) return false;
    // The molfile reader reads files: the text goes through one of its own.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pasted.mol"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        showProblem(tr("Cannot paste: no temporary file could be written."));
        return false;
    }
    file.close();
    if (const auto refused = importText("loadmol", "", path)) {
        showProblem(tr("Cannot paste the molfile: %1.").arg(*refused));
        return false;
    }
    tookImportedMolecule(tr("Pasted a molfile: %1 atoms.").arg(atoms_));
    return true;
}

bool MainWindow::copy() {
    if (atoms_ == 0) {
        showProblem(tr("Nothing to copy: the molecule is empty."));
        return false;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("copied.mol"));
    QByteArray molfile;
    if (folder.isValid() && fileCommand("savemol", path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) molfile = file.readAll();
    }
    if (molfile.isEmpty()) {
        showProblem(tr("Cannot copy: the molfile could not be made."));
        return false;
    }
    smiles_text_.reset();
    view_->command("getsmiles");
    auto* data = new QMimeData;
    data->setData(kMolfileMime, molfile);
    data->setText(smiles_text_.value_or(QString::fromUtf8(molfile)));
    QApplication::clipboard()->setMimeData(data);
    statusBar()->showMessage(tr("Copied %1 (and its molfile).").arg(smiles_text_.value_or(tr("the molecule"))), kWarningMs);
    return true;
}

bool MainWindow::deleteSelection() {
    if (!state_.hasSelection()) {
        showProblem(tr("Nothing is selected to delete: in select mode (S) click an atom or a link first."));
        return false;
    }
    // Delete mode takes the selection at once, with its undo step; then the mode in use again.
    view_->command("delatomsmode");
    setClickMode(clickMode_);
    state_.clearSelection();
    refreshSelection();
    return true;
}

bool MainWindow::exportPicture(const QString& path, QSize size) {
    if (const auto problem = ui::writeProblem(path.toStdString())) {
        showProblem(sentence(tr("write the picture"), path, QString::fromStdString(*problem)));
        return false;
    }
    const QImage image = view_->picture(size);
    if (image.isNull()) {
        showProblem(sentence(tr("write the picture"), path, tr("the view could not be drawn at that size")));
        return false;
    }
    // Made whole in memory first: the PNG writer does not tell of a short write.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        showProblem(sentence(tr("write the picture"), path, tr("the picture could not be encoded")));
        return false;
    }
    std::string why;
    if (!vireo::replaceFile(path.toStdString(), png.constData(), std::size_t(png.size()), &why)) {
        showProblem(sentence(tr("write the picture"), path, QString::fromStdString(why)));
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
