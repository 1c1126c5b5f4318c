/*
 * Turns a window description into live Qt widgets. BuildForm sets up the window, then walks the
 * controls in their listed order: MakeControl makes each one under the parent the description
 * names, and the widget is recorded by name and by tab order. SetTabOrder then links the recorded
 * widgets into one chain. A parent must come earlier in the list than its children.
 */
#include "app/qt/form_builder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <map>
#include <vector>

namespace vortaboot::app {
namespace {

// The length is passed explicitly, so the string_view does not need to end in a null.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

Qt::Alignment AlignmentOf(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return Qt::AlignLeft | Qt::AlignTop;
    case TextAlignment::CentreTop:
      return Qt::AlignHCenter | Qt::AlignTop;
    case TextAlignment::Centre:
      return Qt::AlignCenter;
  }
  // A value outside the enumeration is laid out like Left.
  return Qt::AlignLeft | Qt::AlignTop;
}

QLabel* MakeLabel(const ControlDescription& control, QWidget* parent) {
  auto* label = new QLabel(Text(control.text), parent);
  label->setAlignment(AlignmentOf(control.alignment));
  label->setWordWrap(true);
  return label;
}

QLabel* MakeImage(QWidget* parent) {
  auto* image = new QLabel(parent);
  // Stretches whatever pixmap is set to the label's rectangle.
  image->setScaledContents(true);
  return image;
}

QProgressBar* MakeGauge(QWidget* parent) {
  auto* gauge = new QProgressBar(parent);
  // The range is in percent, to match the percentages that setGauge passes straight through.
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setTextVisible(true);
  return gauge;
}

QWidget* MakeControl(const ControlDescription& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::OkButton:
    case ControlKind::CancelButton:
      return new QPushButton(Text(control.text), parent);
    case ControlKind::GroupBox:
      return new QGroupBox(Text(control.text), parent);
    case ControlKind::Label:
      return MakeLabel(control, parent);
    case ControlKind::DropDownList:
      return new QComboBox(parent);
    case ControlKind::Image:
      return MakeImage(parent);
    case ControlKind::Gauge:
      return MakeGauge(parent);
  }
  return nullptr;
}

void SetTabOrder(const std::map<int, QWidget*>& byTabOrder) {
  QWidget* previous = nullptr;
  // std::map walks its keys in ascending order, so gaps do no harm: orders 0, 2 and 5 chain as
  // 0→2→5.
  for (const auto& [order, control] : byTabOrder) {
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace

QFont FormFont(const FontDescription& description) {
  QFont font;
  // DejaVu Sans is the fallback when the described family is missing.
  font.setFamilies({Text(description.family), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(description.pixelHeight);
  font.setBold(description.bold);
  return font;
}

void BuildForm(QWidget& form, const FormDescription& description) {
  form.setObjectName(Text(description.name));
  form.setWindowTitle(Text(description.caption));
  form.setFont(FormFont(description.font));
  form.setFixedSize(description.clientWidth, description.clientHeight);
  // The window is registered under its own name, so top-level controls can find it as their
  // parent.
  std::map<std::string_view, QWidget*> byName{{description.name, &form}};
  std::map<int, QWidget*> byTabOrder;
  for (const auto& control : description.controls) {
    // at() throws std::out_of_range when the parent was not made before this control.
    QWidget* widget = MakeControl(control, byName.at(control.parent));
    widget->setObjectName(Text(control.name));
    const PixelRect& r = control.rect;
    widget->setGeometry(r.left, r.top, r.width, r.height);
    byName[control.name] = widget;
    // A negative tabOrder keeps the control out of the chain. A repeated one replaces the earlier
    // control, which then drops out of the chain.
    if (control.tabOrder >= 0) byTabOrder[control.tabOrder] = widget;
  }
  SetTabOrder(byTabOrder);
}

}  // namespace vortaboot::app
