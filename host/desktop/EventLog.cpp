#include "desktop/EventLog.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace orvex::desktop {

EventLog::EventLog(QWidget* parent) : QDockWidget(tr("Event log"), parent), view_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("eventLog"));
    view_->setReadOnly(true);
    view_->setMaximumBlockCount(kMaxLines);
    view_->setPlaceholderText(tr("The plug-in's events appear here, one a line."));
    setWidget(view_);
}

void EventLog::append(const QString& line) { view_->appendPlainText(line); }

QString EventLog::text() const { return view_->toPlainText(); }

// The fixed font is looked up and the lines laid out in it only when the log first shows:
// the window starts with the log closed, and this would cost it a good part of its start.
void EventLog::setVisible(bool visible) {
    if (visible && !fontSet_) {
        view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        fontSet_ = true;
    }
    QDockWidget::setVisible(visible);
}

}  // namespace orvex::desktop
