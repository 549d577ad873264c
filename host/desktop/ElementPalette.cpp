/*
 * Builds one checkable button per palette entry, with the element code as its id in an exclusive
 * group, so the id leads from a click to the entry and from a code back to its button. A click
 * goes through choose, which updates the stored code, the pressed button and the label, and then
 * elementChosen is emitted. Calling choose directly makes the same changes without that signal.
 */
#include "desktop/ElementPalette.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/PaletteData.h"

namespace orvex::desktop {
using ui::kPaletteColumns;
using ui::kPaletteCount;
using ui::PaletteEntry;
using ui::paletteButtonTitle;
using ui::paletteEntries;
using ui::paletteEntry;

namespace {

constexpr int kButtonSize = 30;

// The buttons have a fixed size, so the layout ends at it whatever the hints say; a plain
// button's hint measures its bold label, which loads that font before the window can map.
class ElementButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return {kButtonSize, kButtonSize}; }
};

QString buttonStyle(const PaletteEntry& e) {
    // Dark text on light colours, light text on dark ones.
    const int luminance = (299 * e.red + 587 * e.green + 114 * e.blue) / 1000;
    // The weights add up to 1000, so channels from 0 to 255 give a luminance in the same range.
    // Pure yellow (255, 255, 0) comes to 225 and gets dark text; pure red comes to 76 and gets
    // light text.
    const QString text = luminance > 140 ? QStringLiteral("#111") : QStringLiteral("#fff");
    const QString fill = QStringLiteral("rgb(%1,%2,%3)").arg(e.red).arg(e.green).arg(e.blue);
    return QStringLiteral(
               "QToolButton { background: %1; color: %2; border: 1px solid #555; border-radius: 3px;"
               " font-weight: bold; }"
               "QToolButton:hover { border: 1px solid #fff; }"
               "QToolButton:checked { border: 3px solid #1e90ff; }")
        .arg(fill, text);
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 9pt;"));
    return label;
}

}  // namespace

ElementPalette::ElementPalette(QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), chosenLabel_(new QLabel(this)) {
    setObjectName(QStringLiteral("elementPalette"));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    group_->setExclusive(true);
    for (int i = 0; i < kPaletteCount; ++i) {
        const PaletteEntry& e = paletteEntries()[i];
        auto* b = new ElementButton(this);
        b->setObjectName(QStringLiteral("element%1").arg(e.code));
        // An entry with an empty symbol gets a dot, so its button is not blank.
        b->setText(*e.symbol != '\0' ? QString::fromUtf8(e.symbol) : QStringLiteral("·"));
        b->setToolTip(QString::fromUtf8(paletteButtonTitle(e.code)));
        b->setCheckable(true);
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setStyleSheet(buttonStyle(e));
        group_->addButton(b, e.code);
        grid->addWidget(b, e.row, e.column);
    }
    // The two headings take rows 6 and 10 across the whole grid, so an entry placed in either row
    // would overlap them.
    grid->addWidget(heading(tr("d-block"), this), 6, 0, 1, kPaletteColumns);
    grid->addWidget(heading(tr("special codes"), this), 10, 0, 1, kPaletteColumns);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    chosenLabel_->setObjectName(QStringLiteral("chosenElement"));
    chosenLabel_->setWordWrap(true);
    layout->addWidget(chosenLabel_);
    layout->addStretch(1);
    // idClicked comes from clicks and not from setChecked, so the setChecked in choose cannot lead
    // back here.
    connect(group_, &QButtonGroup::idClicked, this, [this](int code) {
        choose(code);
        emit elementChosen(code);
    });
}

void ElementPalette::choose(int code) {
    const PaletteEntry* e = paletteEntry(code);
    // An unknown code leaves the previous choice, its pressed button and the label as they were.
    if (e == nullptr) return;
    chosen_ = code;
    if (QAbstractButton* b = group_->button(code)) b->setChecked(true);
    chosenLabel_->setText(tr("Adding: <b>%1</b>").arg(QString::fromUtf8(e->name)));
}

// Null for a code without a button, as qobject_cast passes a null pointer through.
QToolButton* ElementPalette::button(int code) const { return qobject_cast<QToolButton*>(group_->button(code)); }

}  // namespace orvex::desktop
