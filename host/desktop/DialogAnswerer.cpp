/*
 * Asks through Qt's modal dialogs and reduces each outcome to a plain value. For files and text, a
 * cancelled dialog and an empty answer both come back as nullopt, so callers have one case to
 * handle, while the question about unsaved changes falls back to Cancel. qtFilter builds filter
 * text in the form the file dialogs take.
 */
#include "desktop/DialogAnswerer.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace orvex::desktop {

std::optional<QString> QtDialogAnswerer::openFile(const QString& title, const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent_, title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogAnswerer::saveFile(const QString& title, const QString& filter,
                                                  const QString& defaultSuffix) {
    // An instance rather than the static getSaveFileName, which takes no default suffix; the
    // dialog appends it to a name typed without one.
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

DialogAnswerer::Unsaved QtDialogAnswerer::askUnsaved(const QString& what) {
    const auto button = QMessageBox::question(
        parent_, QObject::tr("Unsaved changes"),
        QObject::tr("The molecule has changes that are not saved. Save them before you %1?").arg(what),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (button == QMessageBox::Save) return Unsaved::Save;
    if (button == QMessageBox::Discard) return Unsaved::Discard;
    // Dismissing the box with Escape ends here as well, not at Discard.
    return Unsaved::Cancel;
}

std::optional<QString> QtDialogAnswerer::askText(const QString& title, const QString& label,
                                                 const QStringList& history) {
    bool ok = false;
    // Editable: a new text is typed over the newest one, an old one chosen from the list.
    const QString text = QInputDialog::getItem(parent_, title, label, history.isEmpty() ? QStringList{QString()} : history,
                                               0, true, &ok);
    // Text of spaces alone counts as no answer, just like Cancel.
    if (!ok || text.trimmed().isEmpty()) return std::nullopt;
    return text.trimmed();
}

QString qtFilter(const QStringList& pairs) {
    QStringList parts;
    // Testing i + 1 drops a last description that has no pattern. The pair "Molecules", "*.a;*.b"
    // becomes "Molecules (*.a *.b)".
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        QString patterns = pairs[i + 1];
        patterns.replace(';', ' ');
        parts << QStringLiteral("%1 (%2)").arg(pairs[i], patterns);
    }
    return parts.join(QStringLiteral(";;"));
}

}  // namespace orvex::desktop
