/*
 * Keeps event lines in a read-only dock: append adds at the end, text returns what is still held,
 * and the block limit bounds the memory a long session takes.
 */
#include "desktop/EventLog.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace orvex::desktop {

EventLog::EventLog(QWidget* parent) : QDockWidget(tr("Event log"), parent), view_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("eventLog"));
    view_->setReadOnly(true);
    view_->setMaximumBlockCount(kMaxLines);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setPlaceholderText(tr("The plug-in's events appear here, one a line."));
    setWidget(view_);
}

void EventLog::append(const QString& line) { view_->appendPlainText(line); }

QString EventLog::text() const { return view_->toPlainText(); }

}  // namespace orvex::desktop
