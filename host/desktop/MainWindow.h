// The constructor's window: the view in the centre, the element palette and the event log
// docked beside it, tool bars and menus for every mode and view, files through the plug-in's
// own dialogs.
#pragma once
#include <QMainWindow>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/DialogAnswerer.h"
#include "ui/MoleculeState.h"
#include "desktop/RecentFiles.h"

class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace vireo {
struct DialogRequest;
}

namespace orvex::desktop {

using ui::MoleculeState;

class ElementPalette;
class EventLog;
class MoleculeView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // answerer: the questions' answers (null: Qt's dialogs). Not owned.
    explicit MainWindow(DialogAnswerer* answerer = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MoleculeView* view() const { return view_; }
    ElementPalette* palette() const { return palette_; }
    EventLog* eventLog() const { return log_; }
    const MoleculeState& state() const { return state_; }
    // An action by its object name ("actionSave", "styleWireframe", ...).
    QAction* action(const QString& name) const;
    QString currentFile() const { return currentFile_; }
    int atomCount() const { return atoms_; }

    // The actions' work, reachable by tests; false when cancelled or failed.
    bool newMolecule();
    bool openFile(const std::optional<QString>& path = std::nullopt);
    bool save();
    bool saveAs();
    bool importXml();
    bool exportMolfile();
    bool exportPicture(const QString& path, QSize size = QSize());
    // Molecule > From SMILES: the text given, or asked for with the last ones offered.
    bool fromSmiles(const std::optional<QString>& text = std::nullopt);
    // Edit > Paste: a SMILES line or a molfile from the clipboard.
    bool paste();
    // Edit > Copy: the molecule as SMILES text and as a molfile on the clipboard.
    bool copy();
    // Delete and Backspace: the selection goes as a delete-mode click would take it.
    bool deleteSelection();
    QStringList recentSmiles() const { return smiles_.list(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildDocks();
    void onEvent(const QString& line);
    // "undo", "redo" or "gethistory": moves along the history or asks, never a new step.
    void historyCommand(const char* command);
    // The undo and redo actions and the atom count, from the last "onHistory".
    void refreshHistory();
    void refreshTitle();
    void refreshRecent();
    // 0 select, 1 add, 2 delete, 3 measure.
    void setClickMode(int mode);
    void setPendingLink(int order);
    // True when unsaved changes may go (saved, discarded, or none).
    bool maybeDiscard(const QString& what);
    // Runs a file command; true when its dialog was answered and no file warning came.
    bool fileCommand(const char* command, const std::optional<QString>& answer);
    // "savelib" or "savemol" through the plug-in's dialog; false with the sentence shown.
    bool writeThroughDialog(const char* command, const QString& doing);
    std::optional<std::string> askForFile(const vireo::DialogRequest& request);
    void showWarning(int code);
    // The link order and charge of the selection, where the tool bars and status bar show them.
    void refreshSelection();
    void choosePictureAndExport();
    // Reads a molecule file of any kind Open takes; false with the sentence shown.
    bool loadFile(const QString& path);
    // A sentence about something that went wrong, cleared by the next edit that succeeds.
    void showProblem(const QString& sentence);
    void onViewClicked(QPoint at);
    void onViewPicked(QPoint at);
    // Once the plug-in has returned: what the events asked to be asked or done next.
    void afterCommand();
    void clearMeasurement();
    void refreshCounts();
    // The palette gives up width before the view has less than half the window.
    void keepViewLarge();
    // Replaces the molecule by "setsmiles" or "loadmol"; the importer's reason when refused.
    std::optional<QString> importText(const char* command, const std::string& argument,
                                      const std::optional<QString>& answer = std::nullopt);
    // What to do after a whole replacement: fit, not the saved file, the title.
    void tookNewMolecule();
    // The same for a molecule that came from no Orvex file; said: the status bar's sentence.
    void tookImportedMolecule(const QString& said);

    std::unique_ptr<DialogAnswerer> ownAnswerer_;
    DialogAnswerer* answerer_;
    MoleculeView* view_;
    ElementPalette* palette_ = nullptr;
    EventLog* log_ = nullptr;
    MoleculeState state_;
    RecentFiles recent_;
    RecentFiles smiles_{QStringLiteral("recentSmiles"), false};
    QMenu* recentMenu_ = nullptr;
    QLabel* atomsLabel_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QLabel* chargeLabel_ = nullptr;
    QActionGroup* clickModes_ = nullptr;
    QActionGroup* dragModes_ = nullptr;
    QActionGroup* links_ = nullptr;
    QActionGroup* rings_ = nullptr;
    QActionGroup* charges_ = nullptr;
    QActionGroup* styles_ = nullptr;
    QActionGroup* units_ = nullptr;
    QString currentFile_;
    int atoms_ = 0;
    int clickMode_ = 1;
    int addLinkOrder_ = 1;  // what add mode gets back when it is chosen again
    bool fileWarning_ = false;
    bool linkEdit_ = false;  // a link order command on the selected link is running
    bool chargesStale_ = true;
    bool structureChanged_ = false;
    bool fitWanted_ = false;
    std::optional<int> netCharge_;
    std::vector<int> formalCharges_;  // by atom index, from "onCharges"
    std::optional<int> selectedAtom_;
    QString lastEvent_;
    std::vector<int> measured_;
    QString measurement_;
    std::optional<QString> smiles_text_;
    QString problem_;
    std::optional<QString> importError_;
    std::optional<QString> fileError_;  // the reason "onFileError" gave for the last file command
    std::optional<QString> refusedFile_;  // the sentence when a dialog's answer was refused
    std::optional<QString> lastChosen_;
};

}  // namespace orvex::desktop
