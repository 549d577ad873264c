/*
 * Holds the list in memory, reading it from the settings once at construction and writing the
 * whole list back after every add or remove.
 */
#include "desktop/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace orvex::desktop {

RecentFiles::RecentFiles(QString key, bool paths) : key_(std::move(key)), files_(paths) {
    paths_ = QSettings().value(key_).toStringList();
    while (paths_.size() > kMax) paths_.removeLast();
}

void RecentFiles::add(const QString& path) {
    const QString absolute = files_ ? QFileInfo(path).absoluteFilePath() : path;
    // An entry already listed moves to the front instead of appearing twice.
    paths_.removeAll(absolute);
    paths_.prepend(absolute);
    while (paths_.size() > kMax) paths_.removeLast();
    store();
}

void RecentFiles::remove(const QString& path) {
    paths_.removeAll(files_ ? QFileInfo(path).absoluteFilePath() : path);
    store();
}

void RecentFiles::store() const { QSettings().setValue(key_, paths_); }

}  // namespace orvex::desktop
