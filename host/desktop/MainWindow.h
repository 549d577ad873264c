// The constructor's window: the view in the centre, the element palette and the event log
// docked beside it, tool bars and menus for every mode and view, files through the plug-in's
// own dialogs.
#pragma once
#include <QMainWindow>
#include <memory>
#include <optional>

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const QString& name, const QString& text, const QIcon& icon, const QString& tip,
                        const QKeySequence& key = {});
    QAction* commandAction(const QString& name, const QString& text, const QIcon& icon, const QString& tip,
                           const char* command, const QKeySequence& key = {}, QActionGroup* group = nullptr);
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
    void setClickMode(int mode);
    void setPendingLink(int order);
    // True when unsaved changes may go (saved, discarded, or none).
    bool maybeDiscard(const QString& what);
    // Runs a file command; true when its dialog was answered and no file warning came.
    bool fileCommand(const char* command, const std::optional<QString>& answer);
    std::optional<std::string> askForFile(const vireo::DialogRequest& request);
    void showWarning(int code);
    // The link order and charge of the selection, where the tool bars and status bar show them.
    void refreshSelection();
    void choosePictureAndExport();

    std::unique_ptr<DialogAnswerer> ownAnswerer_;
    DialogAnswerer* answerer_;
    MoleculeView* view_;
    ElementPalette* palette_ = nullptr;
    EventLog* log_ = nullptr;
    MoleculeState state_;
    RecentFiles recent_;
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
    QString currentFile_;
    int atoms_ = 0;
    int clickMode_ = 1;
    int addLinkOrder_ = 1;  // what add mode gets back when it is chosen again
    bool fileWarning_ = false;
    std::optional<QString> lastChosen_;
};

}  // namespace orvex::desktop
