// The questions the window asks a person: files to open or save, and whether unsaved changes
// may go. People get Qt's dialogs; tests give scripted answers.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace orvex::desktop {

class DialogAnswerer {
public:
    enum class Unsaved { Save, Discard, Cancel };

    virtual ~DialogAnswerer() = default;
    // filter as Qt writes it ("Orvex molecules (*.ovx)"); nothing when cancelled.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter) = 0;
    virtual std::optional<QString> saveFile(const QString& title, const QString& filter,
                                            const QString& defaultSuffix) = 0;
    virtual Unsaved askUnsaved(const QString& what) = 0;
    // A line of text; history: earlier answers, newest first, offered for choosing again.
    virtual std::optional<QString> askText(const QString& title, const QString& label, const QStringList& history) = 0;
};

class QtDialogAnswerer : public DialogAnswerer {
public:
    explicit QtDialogAnswerer(QWidget* parent) : parent_(parent) {}
    std::optional<QString> openFile(const QString& title, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& defaultSuffix) override;
    Unsaved askUnsaved(const QString& what) override;
    std::optional<QString> askText(const QString& title, const QString& label, const QStringList& history) override;

private:
    QWidget* parent_;
};

// The plug-in's dialog filter ("description", "pattern", ...) as a Qt filter.
QString qtFilter(const QStringList& pairs);

}  // namespace orvex::desktop
