// The window driven as a person drives it: clicks on the palette and into the view, menu
// actions, and scripted answers to the dialogs. Runs on an X server (tests/desktop/xvfb.sh).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <deque>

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
        window_ = std::make_unique<MainWindow>(answers_.get());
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
        QCOMPARE(window_->statusBar()->currentMessage(), QString::fromStdString(warningSentence(6)));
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

    void screenshotOfTheWindow() {
        buildEthanol();
        view()->command("rotate", "x:0.5");  // a little from above, so every atom shows
        view()->command("rotate", "z:0.3");
        window_->action("actionFit")->trigger();
        clickPalette(5);
        QTest::mouseMove(view(), QPoint(4, 4));  // no hover highlight in the picture
        QTest::qWait(100);
        const QImage shot = window_->grab().toImage();
        QDir().mkpath(QStringLiteral(ORVEX_PICTURES));
        QVERIFY(shot.save(QStringLiteral(ORVEX_PICTURES "/window.png")));
        // The view holds more than the background.
        const QImage viewPart = view()->picture();
        QImage background(viewPart.size(), QImage::Format_RGB32);
        background.fill(QColor(0x20, 0x22, 0x26));
        QVERIFY(differingPixels(viewPart, background) > 5000);
    }
};

int main(int argc, char** argv) {
    MoleculeView::prepareApplication();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OrvexTests"));
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
