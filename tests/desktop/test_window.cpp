// The window driven as a person drives it: clicks on the palette and into the view, menu
// actions, and scripted answers to the dialogs. Runs on an X server (tests/desktop/xvfb.sh).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QClipboard>
#include <QMimeData>
#include <csignal>
#include <deque>
#include <sys/resource.h>
#include <sys/stat.h>

#include "desktop/DialogAnswerer.h"
#include "desktop/ElementPalette.h"
#include "desktop/EventLog.h"
#include "desktop/MainWindow.h"
#include "desktop/MoleculeView.h"
#include "ui/WarningText.h"

using namespace orvex::desktop;
using orvex::ui::warningSentence;

namespace {

class ScriptedAnswerer : public DialogAnswerer {
public:
    // The dialogs' answers in turn; an empty one (or none left) cancels.
    std::deque<QString> files;
    std::deque<Unsaved> unsaved;
    int fileQuestions = 0, unsavedQuestions = 0;
    QString lastFilter;

    std::optional<QString> openFile(const QString&, const QString& filter) override { return next(filter); }
    std::optional<QString> saveFile(const QString&, const QString& filter, const QString&) override {
        return next(filter);
    }
    std::deque<QString> texts;
    QStringList lastHistory;
    std::optional<QString> askText(const QString&, const QString&, const QStringList& history) override {
        lastHistory = history;
        if (texts.empty()) return std::nullopt;
        const QString t = texts.front();
        texts.pop_front();
        return t;
    }
    Unsaved askUnsaved(const QString&) override {
        ++unsavedQuestions;
        if (unsaved.empty()) return Unsaved::Cancel;
        const Unsaved u = unsaved.front();
        unsaved.pop_front();
        return u;
    }

private:
    std::optional<QString> next(const QString& filter) {
        ++fileQuestions;
        lastFilter = filter;
        if (files.empty()) return std::nullopt;
        const QString f = files.front();
        files.pop_front();
        if (f.isEmpty()) return std::nullopt;
        return f;
    }
};

// What RDKit reads from a molfile: atoms (hydrogens too), then the formal charges, one line.
QString rdkitReads(const QString& molfile) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import rdMolDescriptors\nm = Chem.MolFromMolFile(sys.argv[1], removeHs=False)\n"
                  "print(m.GetNumAtoms(), Chem.rdMolDescriptors.CalcMolFormula(m), "
                  "' '.join(str(a.GetFormalCharge()) for a in m.GetAtoms()))",
                  molfile});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) return "RDKit failed: " + python.readAllStandardError();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// RDKit's answer to a few lines of Python run on a molfile (sys.argv[1]) and the arguments after it.
QString rdkit(const QString& program, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{"-c", "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import rdMolTransforms as T\n" + program} +
                     arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) return "RDKit failed: " + python.readAllStandardError();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels that differ by more than a little in some channel.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                    std::abs(qBlue(p[col]) - qBlue(q[col])) > 24)
                ++n;
    }
    return n;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedAnswerer> answers_;
    std::unique_ptr<MainWindow> window_;
    QTemporaryDir folder_;
    QStringList events_;
    bool autoHydrogensAtStart_ = false;

    MoleculeView* view() { return window_->view(); }

    void clickPalette(int code) {
        QToolButton* b = window_->palette()->button(code);
        QVERIFY(b != nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(window_->palette()->chosen(), code);
    }
    // A click on the atom with this index, at the place the plug-in reports for it.
    void clickAtom(int index) {
        const std::optional<QPoint> at = view()->atomPosition(index);
        QVERIFY2(at.has_value(), qPrintable(QStringLiteral("no place for atom %1").arg(index)));
        QVERIFY(view()->rect().contains(*at));
        // The frame the press is found in shows the atom where the click aims.
        QCOMPARE(view()->atomPosition(index), at);
        QTest::mouseMove(view(), *at);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, *at);
    }
    void clickEmpty() {
        const QPoint at(view()->width() / 2, view()->height() / 2);
        QTest::mouseMove(view(), at);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QStringList structureEvents() const {
        QStringList out;
        for (const QString& e : events_)
            if (e.startsWith("onRootAdded") || e.startsWith("onAtomAdded") || e.startsWith("onWarning")) out << e;
        return out;
    }
    // Ethanol with clicks alone, in the order of examples/ethanol.orvex.
    void buildEthanol() {
        clickEmpty();                      // the carbon chosen at start
        clickAtom(0);                      // 1: the second carbon
        clickPalette(7);
        clickAtom(1);                      // 2: the oxygen
        clickPalette(0);
        for (int parent : {2, 1, 1, 0, 0, 0}) clickAtom(parent);
    }

private slots:
    void init() {
        answers_ = std::make_unique<ScriptedAnswerer>();
        QSettings().remove(QStringLiteral("autoHydrogens"));  // as on a first start
        window_ = std::make_unique<MainWindow>(answers_.get());
        // Most tests place every hydrogen by hand, as before automatic hydrogens.
        autoHydrogensAtStart_ = window_->action("autoHydrogens")->isChecked();
        window_->action("autoHydrogens")->trigger();
        events_.clear();
        connect(view(), &MoleculeView::eventPosted, this, [this](const QString& l) { events_ << l; });
        window_->resize(1180, 760);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY(view()->running());
    }
    void cleanup() {
        window_->state();
        // Closing asks about unsaved changes; these tests throw them away.
        answers_->unsaved.assign(4, DialogAnswerer::Unsaved::Discard);
        window_.reset();
        answers_.reset();
    }

    void startsInAddModeWithCarbon() {
        QVERIFY(autoHydrogensAtStart_);
        QVERIFY(window_->action("modeAdd")->isChecked());
        QVERIFY(window_->action("link1")->isChecked());
        QCOMPARE(window_->palette()->chosen(), 5);
        QVERIFY(window_->windowTitle().startsWith("Orvex"));
        clickEmpty();
        QCOMPARE(structureEvents(), QStringList{"onRootAdded 5"});
        QTRY_COMPARE(window_->atomCount(), 1);
        QVERIFY(window_->isWindowModified());
        // Keyboard: the common elements by their letter.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_O);
        QCOMPARE(window_->palette()->chosen(), 7);
        QCOMPARE(view()->element(), 7);
    }

    void ethanolByClicksSavesAndOpens() {
        buildEthanol();
        QCOMPARE(structureEvents(),
                 (QStringList{"onRootAdded 5", "onAtomAdded 0 5", "onAtomAdded 1 7", "onAtomAdded 2 0",
                              "onAtomAdded 1 0", "onAtomAdded 1 0", "onAtomAdded 0 0", "onAtomAdded 0 0",
                              "onAtomAdded 0 0"}));
        QTRY_COMPARE(window_->atomCount(), 9);
        QVERIFY(window_->statusBar()->findChild<QWidget*>("atomCount") != nullptr);

        const QString saved = folder_.filePath("ethanol.ovx");
        answers_->files.push_back(saved);
        QVERIFY(window_->saveAs());
        QVERIFY(answers_->lastFilter.contains("*.ovx"));
        QCOMPARE(window_->currentFile(), saved);
        QVERIFY(!window_->isWindowModified());
        QVERIFY(window_->windowTitle().contains("ethanol.ovx"));
        // It heads the recent files, and a recent file opens without a question.
        QMenu* recent = nullptr;
        for (QMenu* m : window_->findChildren<QMenu*>())
            if (m->title().contains("recent")) recent = m;
        QVERIFY(recent != nullptr && !recent->actions().isEmpty());
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("ethanol.ovx"));

        // The same molecule built by commands through orvex-run gives the same bytes.
        const QString script = folder_.filePath("ethanol.orvex");
        const QString reference = folder_.filePath("reference.ovx");
        {
            QFile in(QStringLiteral(ORVEX_EXAMPLES "/ethanol.orvex"));
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray text;
            for (const QByteArray& line : in.readAll().split('\n'))
                if (line.startsWith("cmd addatom")) text += line + "\n";
            text += "dialog " + reference.toUtf8() + "\ncmd savelib\n";
            QFile out(script);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
        }
        QProcess run;
        run.start(QStringLiteral(ORVEX_RUN_PATH), {"--no-gl", script});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        const QByteArray bytes = readAll(saved);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(bytes, readAll(reference));

        // The molfile export goes through its own dialog.
        const QString molfile = folder_.filePath("ethanol.mol");
        answers_->files.push_back(molfile);
        QVERIFY(window_->exportMolfile());
        QVERIFY(answers_->lastFilter.contains("*.mol"));
        const QByteArray mol = readAll(molfile);
        QVERIFY2(mol.contains("V2000") && mol.contains("M  END"), mol.constData());
        QCOMPARE(window_->currentFile(), saved);

        // Save again goes to the same file without asking.
        const int asked = answers_->fileQuestions;
        QVERIFY(window_->save());
        QCOMPARE(answers_->fileQuestions, asked);

        // Open: a new molecule, then the file back through the dialog.
        QVERIFY(window_->newMolecule());
        QCOMPARE(window_->atomCount(), 0);
        answers_->files.push_back(saved);
        QVERIFY(window_->openFile());
        QCOMPARE(window_->atomCount(), 9);
        QCOMPARE(window_->currentFile(), saved);
        QVERIFY(!window_->isWindowModified());

        QVERIFY(window_->newMolecule());
        const int questions = answers_->fileQuestions;
        recent->actions().first()->trigger();
        QCOMPARE(window_->atomCount(), 9);
        QCOMPARE(answers_->fileQuestions, questions);

        // A cancelled dialog changes nothing; a file that is not a molecule is refused.
        QVERIFY(!window_->openFile());
        QCOMPARE(window_->currentFile(), saved);
        const QString junk = folder_.filePath("junk.ovx");
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a molecule");
        }
        answers_->files.push_back(junk);
        QVERIFY(!window_->openFile());
        QCOMPARE(window_->atomCount(), 9);
        QCOMPARE(window_->currentFile(), saved);
        QVERIFY2(window_->statusBar()->currentMessage().startsWith("Cannot open " + junk + ": ") &&
                     window_->statusBar()->currentMessage().contains("not an Orvex molecule file"),
                 qPrintable(window_->statusBar()->currentMessage()));
    }

    void refusedAdditionIsExplainedInTheStatusBar() {
        clickPalette(0);
        clickEmpty();     // H
        clickAtom(0);     // H-H
        QCOMPARE(structureEvents(), (QStringList{"onRootAdded 0", "onAtomAdded 0 0"}));
        clickAtom(0);     // a third H has no room
        QVERIFY(structureEvents().contains("onWarning 0"));
        QCOMPARE(window_->statusBar()->currentMessage(), QString::fromStdString(warningSentence(0)));
        QTRY_COMPARE(window_->atomCount(), 2);
        QVERIFY(window_->eventLog()->text().contains("onWarning 0"));
    }

    void selectionIsReflectedAndSelectModeLeavesLinksAlone() {
        clickEmpty();
        clickAtom(0);
        // The link's middle: halfway between its atoms.
        const QPoint a = *view()->atomPosition(0), b = *view()->atomPosition(1);
        window_->action("modeSelect")->trigger();
        QVERIFY(window_->action("link1")->isChecked() == false);
        const QPoint middle = (a + b) / 2;
        const qsizetype before = events_.size();
        QTest::mouseMove(view(), middle);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, middle);
        QVERIFY2(events_.contains("selectlink 1.00"), qPrintable(events_.join(" | ")));
        QVERIFY(window_->action("link1")->isChecked());
        QVERIFY(!events_.mid(before).join(" ").contains("onLinkChanged"));
        // Picking an order now changes the selected link.
        window_->action("link2")->trigger();
        QVERIFY(events_.contains("onLinkChanged 1 2"));

        // The selected atom's charge shows beside the charge buttons.
        auto* charge = window_->findChild<QLabel*>("selectedCharge");
        QVERIFY(charge != nullptr);
        window_->action("actionDeselectAll")->trigger();
        clickAtom(0);
        QVERIFY2(events_.contains("selectcharge 0"), qPrintable(events_.join(" | ")));
        QVERIFY(charge->text().contains("0"));
        window_->action("chargePlus")->trigger();   // the selected atom goes up by one
        window_->action("chargeNeutral")->trigger();  // clicks select again
        window_->action("actionDeselectAll")->trigger();
        clickAtom(0);
        QVERIFY2(events_.contains("selectcharge 2"), qPrintable(events_.join(" | ")));
        QVERIFY(charge->text().contains("+"));
    }

    void viewStyleChangesThePicture() {
        clickEmpty();
        clickAtom(0);
        window_->action("actionFit")->trigger();
        const QImage before = view()->picture();
        QVERIFY(!before.isNull());
        window_->action("styleSpaceFilling")->trigger();
        const QImage filled = view()->picture();
        QVERIFY(window_->action("styleSpaceFilling")->isChecked());
        QVERIFY2(differingPixels(before, filled) > 1000, "space-filling looks like balls and sticks");
        window_->action("styleBallsAndSticks")->trigger();
        QVERIFY(differingPixels(before, view()->picture()) < 50);
        // A larger picture than the view.
        const QString path = folder_.filePath("big.png");
        const QSize big = before.size() * 2;
        QVERIFY(window_->exportPicture(path, big));
        QCOMPARE(QImage(path).size(), big);
    }

    void dragDrawsDraftsAndRotates() {
        clickEmpty();
        clickAtom(0);
        window_->action("actionFit")->trigger();
        const QImage before = view()->picture();
        const QPoint start(20, 20);
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 10; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(8 * i, 3 * i)), view()->mapToGlobal(QPointF(start + QPoint(8 * i, 3 * i))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view(), &move);
        }
        QVERIFY(view()->drafting());
        // A draft is the same picture with rough edges: single-sampled, depth-tested alike.
        const QImage draft = view()->picture();
        QTRY_VERIFY(!view()->drafting());  // the pointer rests
        const QImage full = view()->picture();
        const int rough = differingPixels(draft, full);
        QVERIFY2(rough > 0, "the draft was multisampled too");
        QVERIFY2(rough < full.width() * full.height() / 50, qPrintable(QString::number(rough)));
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, start + QPoint(80, 30));
        QVERIFY(!view()->drafting());
        QVERIFY(differingPixels(before, view()->picture()) > 500);
        // A drag is not a click: nothing was added.
        QCOMPARE(structureEvents().size(), 2);

        // The wheel zooms in about the centre; fit goes back to the whole molecule.
        const QPoint centre(view()->width() / 2, view()->height() / 2);
        QWheelEvent wheel(QPointF(centre), view()->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
        QVERIFY(view()->zoom() > 1.2f);
        window_->action("actionFit")->trigger();
        QCOMPARE(view()->zoom(), 1.0f);
    }

    // The frame after a drag's release is the settled picture: drawing the view again once
    // everything has been placed changes no pixel. Most drags end with their last move drawn,
    // as when the pointer is let go after the frames caught up with it; two are let go at once.
    void dragReleaseRestsOnTheSettledPicture() {
        QVERIFY(window_->fromSmiles(QStringLiteral("CC(=O)Nc1ccc(O)cc1")));
        window_->action("actionFit")->trigger();
        view()->command("drawnames");
        view()->command("drawlength");
        struct Case {
            const char* mode;
            const char* autofit;
            bool fromAtom;  // the press lands on an atom (a link turn in bondrtn)
            bool lastMoveDrawn;
        };
        const Case cases[] = {{"rtnmode", "0", false, true}, {"rtnmode", "1", false, true},
                              {"rtnmode", "1", true, true},  {"trnmode", "0", false, true},
                              {"sclmode", "1", false, true}, {"bondrtn", "0", true, true},
                              {"rtnmode", "1", false, false}, {"bondrtn", "1", true, false}};
        for (const Case& c : cases) {
            const QString label = QStringLiteral("%1 autofit %2 from %3%4")
                                      .arg(c.mode, c.autofit, c.fromAtom ? "an atom" : "nothing",
                                           c.lastMoveDrawn ? "" : ", last move not drawn");
            view()->command(c.mode);
            view()->command("autofit", c.autofit);
            const std::optional<QPoint> atom = view()->atomPosition(3);
            QVERIFY2(atom.has_value(), qPrintable(label));
            const QPoint start = c.fromAtom ? *atom : QPoint(20, 20);
            QTest::mouseMove(view(), start);
            const QImage still = view()->picture();
            QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, start);
            QPoint at = start;
            QImage draft;
            for (int i = 1; i <= 6; ++i) {
                at = start + QPoint(9 * i, 4 * i);
                QMouseEvent move(QEvent::MouseMove, QPointF(at), view()->mapToGlobal(QPointF(at)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view(), &move);
                if (i == 6 && !c.lastMoveDrawn) break;
                const std::uint64_t drawn = view()->framesDrawn();
                QTRY_VERIFY(view()->framesDrawn() > drawn);
                if (i == 5) draft = view()->picture();
            }
            QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, at);
            const QImage rest = view()->picture();
            view()->command("gethistory");  // a command: the next picture is drawn twice
            const QImage settled = view()->picture();
            QVERIFY2(rest == settled, qPrintable(label + ": " + QString::number(differingPixels(rest, settled))));
            QVERIFY2(differingPixels(draft, rest) > 0, qPrintable(label + ": the rest frame is a draft"));
            QVERIFY2(differingPixels(still, rest) > 200, qPrintable(label + ": the drag changed nothing"));
        }
    }

    void newAndQuitAskBeforeThrowingChangesAway() {
        clickEmpty();
        QTRY_COMPARE(window_->atomCount(), 1);
        answers_->unsaved = {DialogAnswerer::Unsaved::Cancel};
        QVERIFY(!window_->newMolecule());
        QCOMPARE(answers_->unsavedQuestions, 1);
        QCOMPARE(window_->atomCount(), 1);
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(window_->newMolecule());
        QCOMPARE(answers_->unsavedQuestions, 2);
        QCOMPARE(window_->atomCount(), 0);
        QVERIFY(!window_->isWindowModified());
        // Nothing to lose: no question.
        QVERIFY(window_->newMolecule());
        QCOMPARE(answers_->unsavedQuestions, 2);
        // Save first: the dialog gives the file, then the new molecule.
        clickEmpty();
        const QString path = folder_.filePath("kept.ovx");
        answers_->unsaved = {DialogAnswerer::Unsaved::Save};
        answers_->files.push_back(path);
        QVERIFY(window_->newMolecule());
        QVERIFY(QFile::exists(path));
        // Quit with changes, cancelled: the window stays.
        clickEmpty();
        answers_->unsaved = {DialogAnswerer::Unsaved::Cancel};
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
    }

    void importsAnXmlDescription() {
        const QString path = folder_.filePath("methanol.xml");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"(<molecule><atom type="C"><atom type="O"><atom type="H"/></atom>)"
                    R"(<atom type="H"/><atom type="H"/><atom type="H"/></atom></molecule>)");
        }
        answers_->files.push_back(path);
        QVERIFY(window_->importXml());
        QCOMPARE(window_->atomCount(), 6);
        QVERIFY(window_->isWindowModified());
        QVERIFY(answers_->lastFilter.contains("*.xml"));
        // A missing file: a message, the molecule kept.
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        answers_->files.push_back(folder_.filePath("missing.xml"));
        QVERIFY(!window_->importXml());
        QCOMPARE(window_->atomCount(), 6);
        QVERIFY(window_->statusBar()->currentMessage().contains("missing.xml"));
        // A text the plug-in cannot read: its warning, the molecule and the title kept.
        const QString broken = folder_.filePath("broken.xml");
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"(<molecule><atom type="C"><atom type="O">)");
        }
        const QString title = window_->windowTitle();
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        answers_->files.push_back(broken);
        QVERIFY(!window_->importXml());
        QCOMPARE(window_->atomCount(), 6);
        QCOMPARE(window_->windowTitle(), title);
        QVERIFY(!window_->statusBar()->currentMessage().contains("Imported"));
    }

    // A salt from SMILES: the tree holds one molecule, the status bar says what was left out.
    void importOfSeveralPartsSaysWhatItLeftOut() {
        view()->command("setsmiles", "[Na+].[O-]C(=O)c1ccccc1");
        QCOMPARE(window_->atomCount(), 14);
        QVERIFY2(window_->statusBar()->currentMessage().contains("left out Na+ (atom 1)"),
                 qPrintable(window_->statusBar()->currentMessage()));
        window_->action("actionFit")->trigger();
        QTest::qWait(100);
        QDir().mkpath(QStringLiteral(ORVEX_PICTURES));
        QVERIFY(window_->grab().toImage().save(QStringLiteral(ORVEX_PICTURES "/window-salt.png")));
    }

    // A window that starts reads the hydrogens setting and writes nothing; a change is kept.
    void startingReadsTheSettingsWithoutWritingThem() {
        answers_->unsaved.assign(4, DialogAnswerer::Unsaved::Discard);
        for (const bool remembered : {false, true}) {
            window_.reset();
            QSettings().setValue(QStringLiteral("autoHydrogens"), remembered);
            QSettings().sync();
            const QString file = QSettings().fileName();
            const QByteArray before = readAll(file);
            window_ = std::make_unique<MainWindow>(answers_.get());
            QCOMPARE(window_->action("autoHydrogens")->isChecked(), remembered);
            QCOMPARE(readAll(file), before);
            // The plug-in is told the switch once, before it runs.
            QStringList told;
            for (const auto& [name, argument] : window_->view()->waitingCommands())
                if (name == "autohydrogens") told << QString::fromStdString(argument);
            QCOMPARE(told, QStringList{remembered ? "1" : "0"});
            window_->action("autoHydrogens")->trigger();
            QCOMPARE(QSettings().value(QStringLiteral("autoHydrogens")).toBool(), !remembered);
        }
        window_.reset();
        QSettings().remove(QStringLiteral("autoHydrogens"));
        window_ = std::make_unique<MainWindow>(answers_.get());
        QVERIFY(window_->action("autoHydrogens")->isChecked());  // on at first
        QVERIFY(!QSettings().contains(QStringLiteral("autoHydrogens")));
    }

    // Every tool button shows its icon: its picture changes when the icon is taken away, and
    // no two buttons look alike.
    void toolButtonsShowTheirIcons() {
        QVERIFY(window_->grab().save(QStringLiteral(ORVEX_PICTURES "/window-at-start.png")));
        QList<QImage> seen;
        for (QToolBar* bar : window_->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
                if (a->isSeparator() || button == nullptr) continue;
                const QImage shown = button->grab().toImage();
                const QIcon icon = a->icon();
                a->setIcon(QIcon());
                button->setText(QString());
                const QImage bare = button->grab().toImage();
                a->setIcon(icon);
                QVERIFY2(differingPixels(shown, bare) > 20, qPrintable(a->objectName() + " shows no icon"));
                for (const QImage& other : seen)
                    QVERIFY2(differingPixels(shown, other) > 0, qPrintable(a->objectName() + " looks like another button"));
                seen << shown;
            }
        }
        QAction* undo = window_->action("actionUndo");
        QVERIFY(!undo->isEnabled());
        QVERIFY(undo->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage() !=
                undo->icon().pixmap(QSize(24, 24), QIcon::Disabled).toImage());
    }

    // A delete-mode click by mistake, put right through Edit > Undo; undoing back to the
    // saved state clears the modified mark, and the actions follow the history's ends.
    void undoPutsAMistakeRight() {
        QAction* undo = window_->action("actionUndo");
        QAction* redo = window_->action("actionRedo");
        QVERIFY(undo != nullptr && redo != nullptr);
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        QVERIFY(undo->toolTip().contains("Ctrl+Z"));
        for (QAction* a : {undo, redo}) {
            auto* button = qobject_cast<QToolButton*>(window_->findChild<QToolBar*>("fileBar")->widgetForAction(a));
            QVERIFY(button != nullptr && !button->icon().isNull());
        }

        clickEmpty();
        clickAtom(0);
        window_->action("ring3")->trigger();
        clickAtom(1);  // a 3-ring on the second carbon
        QCOMPARE(window_->atomCount(), 5);  // its closing node is no atom
        QVERIFY(undo->isEnabled() && !redo->isEnabled());
        const QString path = folder_.filePath("ring.ovx");
        answers_->files.push_back(path);
        QVERIFY(window_->saveAs());
        const QByteArray saved = readAll(path);
        QVERIFY(!saved.isEmpty());

        window_->action("actionFit")->trigger();
        window_->action("modeDelete")->trigger();
        clickAtom(1);  // meant the ring's last atom: the second carbon goes, and the ring with it
        QCOMPARE(window_->atomCount(), 1);
        QVERIFY(window_->isWindowModified());
        undo->trigger();
        QCOMPARE(window_->atomCount(), 5);
        QVERIFY(!window_->isWindowModified());
        QVERIFY(undo->isEnabled() && redo->isEnabled());
        QFile::remove(path);
        QVERIFY(window_->save());
        QCOMPARE(readAll(path), saved);

        redo->trigger();  // the redo end
        QCOMPARE(window_->atomCount(), 1);
        QVERIFY(window_->isWindowModified());
        QVERIFY(undo->isEnabled() && !redo->isEnabled());
        int undone = 0;
        while (undo->isEnabled() && undone < 10) {
            undo->trigger();
            ++undone;
        }
        QCOMPARE(undone, 4);  // root, carbon, ring, deletion: the undo end
        QCOMPARE(window_->atomCount(), 0);
        QVERIFY(window_->isWindowModified());
        QVERIFY(!undo->isEnabled() && redo->isEnabled());

        // The shortcuts.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(window_->atomCount(), 2);
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window_->atomCount(), 1);

        // New is a step too: undone, the molecule comes back unsaved.
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(window_->newMolecule());
        QVERIFY(!window_->isWindowModified());
        QCOMPARE(window_->atomCount(), 0);
        undo->trigger();
        QCOMPARE(window_->atomCount(), 1);
        QVERIFY(window_->isWindowModified());
        redo->trigger();
        QVERIFY(!window_->isWindowModified());
    }

    // Larger pictures are the same picture, upright, with labels grown alike.
    void largerPicturesAreTheViewScaled() {
        clickEmpty();
        clickAtom(0);
        window_->action("labelNames")->trigger();
        clickPalette(7);
        clickAtom(1);
        // The first frame after the edit already has every label at its atom.
        const QImage first = view()->picture();
        QCOMPARE(differingPixels(first, view()->picture()), 0);
        window_->action("actionFit")->trigger();
        QTest::mouseMove(view(), QPoint(2, 2));
        const QImage one = view()->picture();
        window_->action("labelNames")->trigger();
        const QImage unlabelled = view()->picture();
        window_->action("labelNames")->trigger();
        const int labelPixels = differingPixels(one, unlabelled);
        QVERIFY2(labelPixels > 20, qPrintable(QString::number(labelPixels)));
        for (int scale : {2, 3}) {
            const QString path = folder_.filePath(QStringLiteral("x%1.png").arg(scale));
            QVERIFY(window_->exportPicture(path, one.size() * scale));
            const QImage big(path);
            QCOMPARE(big.size(), one.size() * scale);
            QVERIFY(big.save(QStringLiteral(ORVEX_PICTURES "/export_%1x.png").arg(scale)));
            const QImage shrunk = big.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const int same = differingPixels(one, shrunk);
            const int mirrored = differingPixels(one, shrunk.mirrored(false, true));
            QVERIFY2(same < one.width() * one.height() / 200, qPrintable(QStringLiteral("%1 pixels differ at %2x").arg(same).arg(scale)));
            QVERIFY2(mirrored > 20 * same, qPrintable(QStringLiteral("upright %1, mirrored %2").arg(same).arg(mirrored)));
            // The labels cover scale² times the pixels.
            window_->action("labelNames")->trigger();
            const int grown = differingPixels(big, view()->picture(one.size() * scale));
            window_->action("labelNames")->trigger();
            const double ratio = double(grown) / labelPixels / (scale * scale);
            QVERIFY2(ratio > 0.4 && ratio < 1.6, qPrintable(QStringLiteral("labels %1 pixels at 1x, %2 at %3x").arg(labelPixels).arg(grown).arg(scale)));
        }
        // The view itself is drawn as before.
        QVERIFY(differingPixels(one, view()->picture()) < 50);
    }

    // The status bar and the buttons say what is so now, not what was so before.
    void statusAndButtonsFollowTheMolecule() {
        clickEmpty();
        clickPalette(0);
        clickAtom(0);  // C-H
        clickPalette(5);
        clickAtom(0);  // C-C
        // A refusal's sentence goes with the next edit that succeeds.
        clickPalette(7);
        window_->action("link3")->trigger();
        window_->action("modeSelect")->trigger();
        const QPoint c = *view()->atomPosition(0), h = *view()->atomPosition(1), c2 = *view()->atomPosition(2);
        QTest::mouseMove(view(), (c + h) / 2);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, (c + h) / 2);
        QVERIFY2(events_.contains("selectlink 1.00"), qPrintable(events_.join(" | ")));
        const QList<QLabel*> selection = window_->statusBar()->findChildren<QLabel*>();
        auto selectionText = [&] {
            QString all;
            for (QLabel* l : selection) all += l->text() + "|";
            return all;
        };
        // A double link to the hydrogen is refused: the single one stays pressed and named.
        window_->action("link2")->trigger();
        QVERIFY(events_.contains("onWarning 0"));
        QCOMPARE(window_->statusBar()->currentMessage(), QString::fromStdString(warningSentence(0)));
        QVERIFY(window_->action("link1")->isChecked());
        QVERIFY2(selectionText().contains("Selected link: single"), qPrintable(selectionText()));
        // Between the carbons it is taken, and the status bar says so; the refusal is gone.
        window_->action("actionDeselectAll")->trigger();
        QTest::mouseMove(view(), (c + c2) / 2);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, (c + c2) / 2);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_2);
        QVERIFY2(events_.contains("onLinkChanged 2 2"), qPrintable(events_.join(" | ")));
        QVERIFY(window_->action("link2")->isChecked());
        QVERIFY2(selectionText().contains("Selected link: double"), qPrintable(selectionText()));
        QVERIFY(window_->statusBar()->currentMessage().isEmpty());
        QTest::keyClick(window_.get(), Qt::Key_3);
        QVERIFY(events_.contains("onLinkChanged 2 3"));
        QVERIFY(window_->action("link3")->isChecked());
        QVERIFY2(selectionText().contains("Selected link: triple"), qPrintable(selectionText()));
        // Nothing stays pending: a click on the other link selects it as it is.
        const QPoint hydrogenLink = (*view()->atomPosition(0) + *view()->atomPosition(1)) / 2;
        QTest::mouseMove(view(), hydrogenLink);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, hydrogenLink);
        QCOMPARE(events_.last(), QStringLiteral("selectlink 1.00"));
        QVERIFY(window_->action("link1")->isChecked());

        // A ring button is pressed while its ring waits for the click, and only then.
        window_->action("modeAdd")->trigger();
        QVERIFY(window_->action("ring5")->toolTip().contains("empty view"));
        window_->action("ring5")->trigger();
        QVERIFY(window_->action("ring5")->isChecked());
        clickPalette(5);
        clickAtom(2);
        QVERIFY(events_.contains("nocycle 0"));
        QVERIFY(window_->action("ringNone")->isChecked());
        QTRY_COMPARE(window_->atomCount(), 8);
    }

    // Clicks that do nothing say why.
    void ignoredClicksAreExplained() {
        clickEmpty();
        const qsizetype before = structureEvents().size();
        for (const char* style : {"styleWireframe", "styleClouds"}) {
            window_->action(style)->trigger();
            clickAtom(0);
            QCOMPARE(structureEvents().size(), before);
            const QString text = window_->action(style)->text().remove('&').toLower();
            QVERIFY2(window_->statusBar()->currentMessage().contains(text), qPrintable(window_->statusBar()->currentMessage()));
        }
        window_->action("styleBallsAndSticks")->trigger();
        window_->action("actionFreeze")->trigger();
        clickAtom(0);
        QCOMPARE(structureEvents().size(), before);
        QVERIFY(window_->statusBar()->currentMessage().contains("frozen"));
        window_->action("actionFreeze")->trigger();
        clickAtom(0);
        QCOMPARE(structureEvents().size(), before + 1);
        QVERIFY(window_->statusBar()->currentMessage().isEmpty());
    }

    // Delete and Backspace take the selected atom and its branch, as delete mode would, undoably.
    void deleteKeysDeleteTheSelection() {
        clickEmpty();
        clickAtom(0);
        clickPalette(7);
        clickAtom(1);
        QTRY_COMPARE(window_->atomCount(), 3);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_Delete);  // nothing selected
        QCOMPARE(window_->atomCount(), 3);
        QVERIFY(window_->statusBar()->currentMessage().contains("Nothing is selected"));
        window_->action("modeSelect")->trigger();
        for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            clickAtom(1);
            QVERIFY2(events_.last().startsWith("selectcharge"), qPrintable(events_.join(" | ")));
            QTest::keyClick(window_.get(), key);
            QCOMPARE(window_->atomCount(), 1);  // the carbon and the oxygen on it
            QVERIFY(window_->action("modeSelect")->isChecked());
            window_->action("actionUndo")->trigger();
            QCOMPARE(window_->atomCount(), 3);
        }
        // The mode in use goes on: a click selects, it does not delete.
        clickAtom(2);
        QCOMPARE(window_->atomCount(), 3);
    }

    // A small window keeps most of itself for the view; the event log waits in the View menu.
    void smallWindowKeepsTheView() {
        QAction* log = window_->action("viewEventLog");
        QVERIFY(log != nullptr);
        QVERIFY(!window_->eventLog()->isVisible());
        QVERIFY(!log->isChecked());
        QCOMPARE(log->text().remove('&'), QStringLiteral("Event log"));
        for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1180, 760)}) {
            window_->resize(size);
            QTRY_COMPARE(window_->size(), size);
            QTest::qWait(50);
            QVERIFY2(view()->width() * 2 >= window_->width(),
                     qPrintable(QStringLiteral("view %1 of %2").arg(view()->width()).arg(window_->width())));
            QVERIFY2(view()->height() * 2 >= window_->height(),
                     qPrintable(QStringLiteral("view height %1 of %2").arg(view()->height()).arg(window_->height())));
            if (size.width() == 640) QVERIFY(window_->grab().save(QStringLiteral(ORVEX_PICTURES "/small_window.png")));
        }
        // A large window shows the whole palette.
        QVERIFY(window_->palette()->isVisible());
        QVERIFY(window_->palette()->visibleRegion().boundingRect().width() >= window_->palette()->sizeHint().width());
        log->trigger();
        QTRY_VERIFY(window_->eventLog()->isVisible());
        // Shown, the log sets its lines in the fixed font it leaves out of the start.
        const auto* lines = window_->eventLog()->findChild<QPlainTextEdit*>();
        QVERIFY(lines != nullptr);
        QCOMPARE(lines->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    // Files are judged before they are opened; every sentence names the file and the reason.
    void unsuitableFilesAreRefusedWithTheirReason() {
        clickEmpty();
        QTRY_COMPARE(window_->atomCount(), 1);
        const QString fifo = folder_.filePath("pipe.xml");
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        const QString huge = folder_.filePath("huge.ovx");
        writeFile(huge, QByteArray(512 * 68 + 1, '\0'));
        const struct {
            QString path;
            const char* reason;
        } cases[] = {{fifo, "not a regular file"},
                     {folder_.path(), "not a regular file"},
                     {folder_.filePath("gone.mol"), "not found"},
                     {huge, "too large"}};
        for (const auto& c : cases) {
            answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
            QVERIFY(!window_->openFile(c.path));
            QCOMPARE(window_->statusBar()->currentMessage().left(QStringLiteral("Cannot open %1: %2").arg(c.path, c.reason).size()),
                     QStringLiteral("Cannot open %1: %2").arg(c.path, c.reason));
            QCOMPARE(window_->atomCount(), 1);
        }
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        answers_->files.push_back(fifo);
        QVERIFY(!window_->importXml());  // returns: no blocking open
        QVERIFY(window_->statusBar()->currentMessage().contains("pipe.xml: not a regular file"));
        answers_->files.push_back(fifo);
        QVERIFY(!window_->saveAs());  // nor a blocking write
        QCOMPARE(window_->statusBar()->currentMessage(), "Cannot save " + fifo + ": not a regular file.");

        // A picture that cannot be written whole keeps the old one (the disk fills up).
        const QString picture = folder_.filePath("old.png");
        writeFile(picture, QByteArray(100, 'x'));
        struct rlimit old {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 200;
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = window_->exportPicture(picture);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QCOMPARE(readAll(picture), QByteArray(100, 'x'));
        QVERIFY2(window_->statusBar()->currentMessage().startsWith("Cannot write the picture " + picture + ": "),
                 qPrintable(window_->statusBar()->currentMessage()));
        QCOMPARE(QDir(folder_.path()).entryList({"old.png*"}, QDir::Files), QStringList{"old.png"});
        QVERIFY(window_->exportPicture(picture));
        QVERIFY(!QImage(picture).isNull());
    }

    // SMILES, molfiles, SD files and XML come in by their names or, failing that, their content.
    void moleculesComeInEveryWay() {
        QVERIFY(window_->fromSmiles(QStringLiteral("CC(=O)O")));
        QCOMPARE(window_->atomCount(), 8);
        QVERIFY(window_->isWindowModified());
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(!window_->fromSmiles(QStringLiteral("C1CCCCCCCC1")));
        QCOMPARE(window_->atomCount(), 8);
        QVERIFY2(window_->statusBar()->currentMessage().contains("C1CCCCCCCC1: a ring of 9 atoms"),
                 qPrintable(window_->statusBar()->currentMessage()));
        // Asked for: the last strings come first.
        answers_->texts = {QStringLiteral("c1ccccc1")};
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        window_->action("actionFromSmiles")->trigger();
        QCOMPARE(answers_->lastHistory.mid(0, 2), (QStringList{"C1CCCCCCCC1", "CC(=O)O"}));
        QCOMPARE(window_->atomCount(), 12);
        QCOMPARE(window_->recentSmiles().first(), QStringLiteral("c1ccccc1"));

        const QString mol = folder_.filePath("benzene.mol");
        answers_->files.push_back(mol);
        QVERIFY(window_->exportMolfile());
        QCOMPARE(rdkitReads(mol).section(' ', 0, 1), QStringLiteral("12 C6H6"));
        const QByteArray molfile = readAll(mol);
        const QString sdf = folder_.filePath("benzene.sdf"), bare = folder_.filePath("benzene"),
                      xml = folder_.filePath("water-description");
        writeFile(sdf, molfile + "$$$$\n" + molfile + "$$$$\n");
        writeFile(bare, molfile);
        writeFile(xml, R"(<molecule><atom type="O"><atom type="H"/><atom type="H"/></atom></molecule>)");
        const struct {
            QString path;
            int atoms;
        } files[] = {{mol, 12}, {xml, 3}, {sdf, 12}, {xml, 3}, {bare, 12}};
        for (const auto& f : files) {
            answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
            QVERIFY2(window_->openFile(f.path), qPrintable(window_->statusBar()->currentMessage()));
            QCOMPARE(window_->atomCount(), f.atoms);
            QVERIFY(window_->currentFile().isEmpty());  // Save asks for an Orvex file
        }
        // The importer's reason, with the file's name.
        const QString nineRing = folder_.filePath("nine.mol");
        {
            QByteArray text = "cyclononane\n  by hand\n\n  9  9  0  0  0  0  0  0  0  0999 V2000\n";
            for (int i = 0; i < 9; ++i) text += "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
            for (int i = 1; i <= 9; ++i) text += QByteArray::number(i).rightJustified(3, ' ') + QByteArray::number(i % 9 + 1).rightJustified(3, ' ') + "  1  0\n";
            writeFile(nineRing, text + "M  END\n");
        }
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(!window_->openFile(nineRing));
        QVERIFY2(window_->statusBar()->currentMessage().startsWith("Cannot open " + nineRing + ": a ring of 9 atoms"),
                 qPrintable(window_->statusBar()->currentMessage()));
    }

    // Copy puts a molfile RDKit reads; Paste takes a SMILES or a molfile back.
    void copyAndPasteGoThroughTheClipboard() {
        QVERIFY(window_->fromSmiles(QStringLiteral("OCC")));
        QCOMPARE(window_->atomCount(), 9);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr && data->hasFormat("chemical/x-mdl-molfile"));
        const QByteArray copied = data->data("chemical/x-mdl-molfile");
        const QString path = folder_.filePath("copied.mol");
        writeFile(path, copied);
        QCOMPARE(rdkitReads(path), QStringLiteral("9 C2H6O 0 0 0 0 0 0 0 0 0"));

        QApplication::clipboard()->setText(QStringLiteral("C#N"));
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(window_->atomCount(), 3);
        auto* back = new QMimeData;
        back->setData("chemical/x-mdl-molfile", copied);
        QApplication::clipboard()->setMimeData(back);
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(window_->paste());
        QCOMPARE(window_->atomCount(), 9);
        QApplication::clipboard()->setText(QStringLiteral("two\nlines"));
        QVERIFY(!window_->paste());
        QCOMPARE(window_->atomCount(), 9);
        QVERIFY(window_->statusBar()->currentMessage().contains("Nothing to paste"));
    }

    // Save failing inside the unsaved-changes question: the window and the molecule stay.
    void failedSaveInTheQuestionKeepsEverything() {
        clickEmpty();
        clickAtom(0);
        const QString path = folder_.filePath("kept.ovx");
        answers_->files.push_back(path);
        QVERIFY(window_->saveAs());
        clickAtom(0);
        QTRY_COMPARE(window_->atomCount(), 3);
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));  // the file became a folder
        for (int attempt = 0; attempt < 2; ++attempt) {
            answers_->unsaved = {DialogAnswerer::Unsaved::Save};
            if (attempt == 0) {
                QVERIFY(!window_->newMolecule());
            } else {
                QVERIFY(!window_->close());
                QVERIFY(window_->isVisible());
            }
            QCOMPARE(window_->atomCount(), 3);
            QVERIFY(window_->isWindowModified());
            QCOMPARE(window_->statusBar()->currentMessage(), "Cannot save " + path + ": not a regular file.");
        }
    }

    // With automatic hydrogens, ethanol is three clicks, and the view holds still meanwhile.
    void ethanolInThreeClicks() {
        window_->action("autoHydrogens")->trigger();
        QVERIFY(window_->action("autoHydrogens")->isChecked());
        QVERIFY(QSettings().value("autoHydrogens").toBool());
        clickEmpty();
        QTRY_COMPARE(window_->atomCount(), 5);
        clickAtom(0);
        QTRY_COMPARE(window_->atomCount(), 8);
        const std::optional<QPoint> before = view()->atomPosition(0);
        clickPalette(7);
        clickAtom(4);  // the second carbon: the root's fourth child, after its hydrogens
        QTRY_COMPARE(window_->atomCount(), 9);
        QCOMPARE(view()->atomPosition(0), before);
        const QString saved = folder_.filePath("ethanol.ovx"), reference = folder_.filePath("reference.ovx");
        answers_->files.push_back(saved);
        QVERIFY(window_->saveAs());
        const QString script = folder_.filePath("three.orvex");
        writeFile(script, "cmd autohydrogens 1\ncmd addatom -1:5\ncmd addatom 0:5\ncmd addatom 4:7\ndialog " +
                              reference.toUtf8() + "\ncmd savelib\n");
        QProcess run;
        run.start(QStringLiteral(ORVEX_RUN_PATH), {"--no-gl", script});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(!readAll(saved).isEmpty());
        QCOMPARE(readAll(saved), readAll(reference));
        const QString mol = folder_.filePath("ethanol.mol");
        answers_->files.push_back(mol);
        QVERIFY(window_->exportMolfile());
        QCOMPARE(rdkitReads(mol), QStringLiteral("9 C2H6O 0 0 0 0 0 0 0 0 0"));
        // Remembered for the next window.
        window_.reset();
        answers_->unsaved.clear();
        window_ = std::make_unique<MainWindow>(answers_.get());
        QVERIFY(window_->action("autoHydrogens")->isChecked());
        // Taken off and put back by the menu.
        window_->show();
        QTRY_VERIFY(view()->running());
        connect(view(), &MoleculeView::eventPosted, this, [this](const QString& l) { events_ << l; });
        QVERIFY(window_->fromSmiles("CCO"));
        window_->action("actionRemoveHydrogens")->trigger();
        QCOMPARE(window_->atomCount(), 3);
        window_->action("actionAddHydrogens")->trigger();
        QCOMPARE(window_->atomCount(), 9);
    }

    // In add mode the link buttons and keys set the next link's order: acetic acid.
    void linkKeysSetTheNextLinkInAddMode() {
        window_->action("autoHydrogens")->trigger();
        QVERIFY(window_->action("link2")->toolTip().contains("in add mode, the order of the next new link"));
        QVERIFY(!window_->action("link0")->isEnabled());
        clickEmpty();
        clickAtom(0);
        clickPalette(7);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_2);
        QVERIFY(window_->action("link2")->isChecked());
        QVERIFY(events_.contains("onLinkChanged 2 2") == false);
        clickAtom(4);
        QTest::keyClick(window_.get(), Qt::Key_1);
        clickAtom(4);
        QTRY_COMPARE(window_->atomCount(), 8);
        // Copied as SMILES text, which RDKit reads as acetic acid.
        QVERIFY(window_->copy());
        const QString text = QApplication::clipboard()->text();
        QCOMPARE(rdkit("print(Chem.MolToSmiles(Chem.MolFromSmiles(sys.argv[1])) == Chem.MolToSmiles(Chem.MolFromSmiles('CC(=O)O')))",
                       {text}),
                 QStringLiteral("True"));
        // Select mode keeps its own meaning, and add mode its order.
        window_->action("modeSelect")->trigger();
        QVERIFY(window_->action("link0")->isEnabled());
        QVERIFY(!window_->action("link1")->isChecked());
        window_->action("modeAdd")->trigger();
        QVERIFY(window_->action("link1")->isChecked());
    }

    // Measure mode: the value RDKit finds in the exported molfile, in the status bar and over the view.
    void measuringMatchesRdkit() {
        QVERIFY(window_->fromSmiles("OCC"));
        const QString mol = folder_.filePath("ethanol.mol");
        answers_->files.push_back(mol);
        QVERIFY(window_->exportMolfile());
        // An H on the last carbon, for the dihedral O-C-C-H.
        const QString hydrogen = rdkit("m = Chem.MolFromMolFile(sys.argv[1], removeHs=False)\n"
                                       "print([n.GetIdx() for n in m.GetAtomWithIdx(2).GetNeighbors() if n.GetSymbol() == 'H'][0])",
                                       {mol});
        bool ok = false;
        const int h = hydrogen.toInt(&ok);
        QVERIFY2(ok, qPrintable(hydrogen));
        window_->action("modeMeasure")->trigger();
        window_->action("actionFit")->trigger();
        const struct {
            std::vector<int> atoms;
            const char* rdkit;
        } cases[] = {{{0, 1}, "print(T.GetBondLength(c, 0, 1))"},
                     {{0, 1, 2}, "print(T.GetAngleDeg(c, 0, 1, 2))"},
                     {{0, 1, 2, h}, "print(T.GetDihedralDeg(c, 0, 1, 2, int(sys.argv[2])))"}};
        for (const auto& c : cases) {
            window_->action("actionDeselectAll")->trigger();
            QVERIFY(view()->overlayText().isEmpty());
            for (int atom : c.atoms) clickAtom(atom);
            const QString expected = rdkit(QStringLiteral("c = Chem.MolFromMolFile(sys.argv[1], removeHs=False).GetConformer()\n") + c.rdkit,
                                           {mol, QString::number(h)});
            const double value = expected.toDouble(&ok);
            QVERIFY2(ok, qPrintable(expected));
            const QString shown = window_->statusBar()->currentMessage();
            const QString number = shown.section(": ", 1).section(QRegularExpression("[ °]"), 0, 0);
            QVERIFY2(std::abs(number.toDouble() - value) < (c.atoms.size() == 2 ? 0.002 : 0.1),
                     qPrintable(shown + " against RDKit's " + expected));
            QVERIFY(view()->overlayText().startsWith(number));
        }
        const QImage marked = view()->picture();
        QVERIFY(marked.save(QStringLiteral(ORVEX_PICTURES "/measured_dihedral.png")));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(view()->overlayText().isEmpty());
        QVERIFY2(differingPixels(marked, view()->picture()) > 200, "the measurement was not drawn over the view");
        QCOMPARE(window_->atomCount(), 9);  // measuring changed nothing
    }

    // Formal charges as a class counts them: the net charge beside the atom count, the selected
    // atom's in the tool bar, the labels with "+" and "−".
    void chargesAsChemistsCountThem() {
        auto* counts = window_->statusBar()->findChild<QLabel*>("atomCount");
        auto* selected = window_->findChild<QLabel*>("selectedCharge");
        const struct {
            const char* smiles;
            const char* net;
            int atom;
            const char* formal;
        } cases[] = {{"[NH4+]", "net charge +1", 0, "+1"}, {"CC(=O)[O-]", "net charge −1", 3, "−1"}, {"CCO", "net charge 0", 2, "0"}};
        for (const auto& c : cases) {
            answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
            QVERIFY(window_->fromSmiles(c.smiles));
            QVERIFY2(counts->text().contains(QString::fromUtf8(c.net)), qPrintable(counts->text()));
            const QString mol = folder_.filePath("ion.mol");
            QFile::remove(mol);
            answers_->files.push_back(mol);
            QVERIFY(window_->exportMolfile());
            const QString rdkitCharge = rdkit("m = Chem.MolFromMolFile(sys.argv[1], removeHs=False)\n"
                                              "print(Chem.GetFormalCharge(m), m.GetAtomWithIdx(int(sys.argv[2])).GetFormalCharge())",
                                              {mol, QString::number(c.atom)});
            window_->action("modeSelect")->trigger();
            window_->action("actionDeselectAll")->trigger();
            clickAtom(c.atom);
            QVERIFY2(selected->text().contains(QString::fromUtf8(c.formal)), qPrintable(selected->text() + " / RDKit " + rdkitCharge));
            QCOMPARE(QString::fromUtf8(c.formal).replace(QString::fromUtf8("−"), "-").remove('+'), rdkitCharge.section(' ', 1));
            window_->action("modeAdd")->trigger();
        }
        answers_->unsaved = {DialogAnswerer::Unsaved::Discard};
        QVERIFY(window_->fromSmiles("C[NH3+]"));
        window_->action("labelCharges")->trigger();
        window_->action("actionFit")->trigger();
        QTest::mouseMove(view(), QPoint(2, 2));
        QVERIFY(view()->picture().save(QStringLiteral(ORVEX_PICTURES "/formal_charges.png")));
    }

    // Length labels read in ångström from the start; the View menu changes the unit.
    void lengthsAreInAngstromAtFirst() {
        QVERIFY(window_->fromSmiles("C#N"));
        window_->action("labelLengths")->trigger();
        QTest::mouseMove(view(), QPoint(2, 2));
        QVERIFY(window_->action("unitAngstrom")->isChecked());
        const QImage first = view()->picture();
        QVERIFY(first.save(QStringLiteral(ORVEX_PICTURES "/lengths_angstrom.png")));
        for (const char* unit : {"unitNanometre", "unitPicometre", "unitDefault"}) {
            window_->action(unit)->trigger();
            QVERIFY2(differingPixels(first, view()->picture()) > 20, unit);
        }
        window_->action("unitAngstrom")->trigger();
        QCOMPARE(differingPixels(first, view()->picture()), 0);
    }

    // The README's picture: ethanol in three clicks, its C-C-O angle measured.
    void screenshotOfTheWindow() {
        window_->action("autoHydrogens")->trigger();
        clickEmpty();
        clickAtom(0);
        clickPalette(7);
        clickAtom(4);
        view()->command("rotate", "x:0.5");  // a little from above, so every atom shows
        view()->command("rotate", "z:0.3");
        window_->action("actionFit")->trigger();
        window_->action("modeMeasure")->trigger();
        for (int atom : {0, 4, 7}) clickAtom(atom);
        QVERIFY2(window_->statusBar()->currentMessage().startsWith("Angle 0–4–7: "),
                 qPrintable(window_->statusBar()->currentMessage()));
        QTest::mouseMove(view(), QPoint(4, 4));  // no hover highlight in the picture
        QTest::qWait(100);
        // From the screen: what is painted over the view shows only there, not in a widget's grab.
        const QImage shot = window_->screen()->grabWindow(window_->winId()).toImage();
        QDir().mkpath(QStringLiteral(ORVEX_PICTURES));
        QVERIFY(shot.save(QStringLiteral(ORVEX_PICTURES "/window.png")));
        // The view holds more than the background.
        const QImage viewPart = view()->picture();
        QImage background(viewPart.size(), QImage::Format_RGB32);
        background.fill(QColor(0x20, 0x22, 0x26));
        QVERIFY(differingPixels(viewPart, background) > 5000);
    }

    QString exportedSmiles(const QString& name) {
        const QString molfile = folder_.filePath(name);
        answers_->files.push_back(molfile);
        if (!window_->exportMolfile()) return "no export";
        // Without hydrogens the carbons are read as radicals: the skeleton as saturated.
        return rdkit("m = Chem.MolFromMolFile(sys.argv[1])\nfor a in m.GetAtoms():\n    a.SetNumRadicalElectrons(0)\n"
                     "    a.SetNoImplicit(False)\nChem.SanitizeMol(m)\n"
                     "print(Chem.MolToSmiles(m), m.GetNumAtoms(), m.GetRingInfo().NumRings())",
                     {molfile});
    }

    // A ring click on a ring atom fuses the new ring; with Shift held it hangs it on by a link,
    // and the next plain ring click fuses again.
    void shiftAttachesRingByLink() {
        QVERIFY(window_->action("ring6")->toolTip().contains("Shift"));
        clickEmpty();  // node 0, a carbon
        window_->action("ring6")->trigger();
        clickAtom(0);  // nodes 1 to 6 the ring, 7 its closing node
        QCOMPARE(exportedSmiles("methyl.mol"), QStringLiteral("CC1CCCCC1 7 1"));
        window_->action("ring6")->trigger();
        const std::optional<QPoint> at = view()->atomPosition(4);
        QVERIFY(at.has_value());
        QTest::mouseMove(view(), *at);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::ShiftModifier, *at);
        QCOMPARE(exportedSmiles("linked.mol"), QStringLiteral("CC1CCC(C2CCCCC2)CC1 13 2"));
        // Shift is not left on: a plain ring click fuses.
        window_->action("ring6")->trigger();
        clickAtom(2);
        // Fused, the new ring shares a link: four carbons more, not six.
        const QStringList fused = exportedSmiles("fused.mol").split(' ');
        QCOMPARE(fused.mid(1), (QStringList{"17", "3"}));
    }

    // Benzene from one ring click and three link-order changes, hydrogens following on their own.
    void benzeneFromOneRingClick() {
        window_->action("autoHydrogens")->trigger();
        QVERIFY(window_->action("autoHydrogens")->isChecked());
        window_->action("ring6")->trigger();
        clickEmpty();  // nodes 0 to 5 the ring, 6 its closing node
        window_->action("modeSelect")->trigger();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        for (int k = 0; k < 3; ++k) {
            window_->action("actionDeselectAll")->trigger();
            const QPoint middle = (*view()->atomPosition(2 * k) + *view()->atomPosition(2 * k + 1)) / 2;
            QTest::mouseMove(view(), middle);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, middle);
            QTest::keyClick(window_.get(), Qt::Key_2);
        }
        const QString molfile = folder_.filePath("benzene.mol");
        answers_->files.push_back(molfile);
        QVERIFY(window_->exportMolfile());
        QCOMPARE(rdkitReads(molfile), QStringLiteral("12 C6H6 0 0 0 0 0 0 0 0 0 0 0 0"));
        QCOMPARE(rdkit("m = Chem.MolFromMolFile(sys.argv[1])\nprint(Chem.MolToSmiles(m))", {molfile}), QStringLiteral("c1ccccc1"));
    }
};

int main(int argc, char** argv) {
    MoleculeView::prepareApplication();
    // Settings of this run's own: runs at the same time do not meet in them.
    const QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OrvexTests"));
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
