/*
 * Keeps a newest-first list of absolute paths, reading it from the settings once when constructed
 * and writing it back after each add or remove.
 */
#include "desktop/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace orvex::desktop {

RecentFiles::RecentFiles(QString key) : key_(std::move(key)) {
    paths_ = QSettings().value(key_).toStringList();
    while (paths_.size() > kMax) paths_.removeLast();
}

void RecentFiles::add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Dropping the old entry first moves a reopened file to the top instead of listing it twice.
    paths_.removeAll(absolute);
    paths_.prepend(absolute);
    while (paths_.size() > kMax) paths_.removeLast();
    store();
}

void RecentFiles::remove(const QString& path) {
    paths_.removeAll(QFileInfo(path).absoluteFilePath());
    store();
}

void RecentFiles::store() const { QSettings().setValue(key_, paths_); }

}  // namespace orvex::desktop
